#pragma once
#include <cstdint>

// The platform an installation serves; the ordinal is the settings key Opcao.
enum TComunicacao : std::uint8_t {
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
  cNenhum = 22,
};
