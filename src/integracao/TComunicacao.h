#pragma once
// The platform an installation serves. The ordinal is the settings key `Opcao`, the
// index of the worker's connector table and of the configurator's platform list.
#include <cstdint>
#include <functional>

enum class TComunicacao : std::uint8_t {
  cFlexy = 0,
  cMagentoBis2Bis = 1,
  cMagentoFenwa = 2,
  cMeusPedidos = 3,
  cQCommerce = 4,
  cInovasse = 5,
  cVarejoOnline = 6,
  cWooCommerce = 7,
  cMagentoHibrido = 8,
  cTrayBis2Bis = 9,
  cBling = 10,
  cLojaIntegrada = 11,
  cMagentoREST = 12,
  cShopify = 13,
  cVTex = 14,
  cTrayCorp = 15,
  cIderis = 16,
  cNeoMode = 17,
  cAdsomos = 18,
  cMagazord = 19,
  cMagentoQel = 20,
  cNuvemShop = 21,
  cNenhum = 22,  // no platform, no connector class
};

// Platform numbers that may have a connector class (cFlexy .. cNuvemShop).
constexpr bool IsConnectorNumber(int opcao) {
  return opcao >= static_cast<int>(TComunicacao::cFlexy) &&
         opcao <= static_cast<int>(TComunicacao::cNuvemShop);
}

// The connector contract: a class per platform derives from TProcJovECommerce, is
// created without arguments, runs Executa once and is destroyed through its virtual
// destructor, also when Executa threw. One object serves exactly one pass.


// What the worker thread needs of a connector object: one pass, and the pause and stop
// checks that the pass calls between its steps. TProcJovECommerce fulfils it for every
// platform.
class TConector {
 public:
  virtual ~TConector() = default;
  // Runs one complete pass; true when it ended without problems.
  virtual bool Executa() = 0;
  virtual void SetPauseCheck(std::function<void()> check) = 0;
  // True when the last Executa did nothing because another pass held the lock.
  virtual bool OutraExecucaoEmAndamento() const { return false; }
  // `stop` answers true once the service is stopping: the pass then runs no further step.
  virtual void SetStopCheck(std::function<bool()> stop) = 0;
};
