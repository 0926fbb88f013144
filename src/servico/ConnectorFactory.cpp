/*
 * Maps each platform number to a function that builds that platform's connector, and CriaConector
 * looks numbers up in that map. Each entry is an instance of one template that returns a new
 * object as a TConector. Adding a platform therefore takes one line here and one include. A number
 * that IsConnectorNumber rejects, or one with no entry, yields nullptr rather than an error.
 */
#include "servico/ConnectorFactory.h"

#include <map>

#include "integracao/TComunicacao.h"
#include "plataformas/adsomos/TADSomos.h"
#include "plataformas/bling/TBling.h"
#include "plataformas/flexy/TFlexy.h"
#include "plataformas/ideris/TIderis.h"
#include "plataformas/inovasse/TInovasse.h"
#include "plataformas/lojaintegrada/TLojaIntegrada.h"
#include "plataformas/magazord/TMagazord.h"
#include "plataformas/magento2/TMagentoQel.h"
#include "plataformas/magento2/TMagentoREST.h"
#include "plataformas/magentosoap/TMagento.h"
#include "plataformas/magentosoap/TMagentoDravi.h"
#include "plataformas/magentosoap/TMagentoFenwa.h"
#include "plataformas/mercos/TMercos.h"
#include "plataformas/neomode/TNeomode.h"
#include "plataformas/nuvemshop/TNuvemShop.h"
#include "plataformas/qcommerce/TQCommerce.h"
#include "plataformas/shopify/TShopify.h"
#include "plataformas/tray/TTray.h"
#include "plataformas/traycorp/TTrayCorp.h"
#include "plataformas/varejoonline/TVarejoOnline.h"
#include "plataformas/vtex/TVTex.h"
#include "plataformas/woocommerce/TWooCommerce.h"

namespace {

using Maker = std::unique_ptr<TConector> (*)();

// One function per connector class lets the table hold plain function pointers.
template <class Connector>
std::unique_ptr<TConector> Make() {
  return std::make_unique<Connector>();
}

// The connector class of each platform number: add one line per class.
const std::map<TComunicacao, Maker>& Conectores() {
  // Built on the first call and kept for the program's life; a function-local static is
  // initialised only once even under concurrent calls. A key repeated in this list would be
  // ignored, keeping its first entry.
  static const std::map<TComunicacao, Maker> table = {
      {TComunicacao::cAdsomos, &Make<TADSomos>},
      {TComunicacao::cBling, &Make<TBling>},
      {TComunicacao::cFlexy, &Make<TFlexy>},
      {TComunicacao::cMagazord, &Make<TMagazord>},
      {TComunicacao::cMagentoBis2Bis, &Make<TMagento>},
      {TComunicacao::cMagentoFenwa, &Make<TMagentoFenwa>},
      {TComunicacao::cMagentoHibrido, &Make<TMagentoDravi>},
      {TComunicacao::cMagentoREST, &Make<TMagentoREST>},
      {TComunicacao::cMagentoQel, &Make<TMagentoQel>},
      {TComunicacao::cMeusPedidos, &Make<TMercos>},
      {TComunicacao::cQCommerce, &Make<TQCommerce>},
      {TComunicacao::cInovasse, &Make<TInovasse>},
      {TComunicacao::cLojaIntegrada, &Make<TLojaIntegrada>},
      {TComunicacao::cShopify, &Make<TShopify>},
      {TComunicacao::cVTex, &Make<TVTex>},
      {TComunicacao::cIderis, &Make<TIderis>},
      {TComunicacao::cNeoMode, &Make<TNeomode>},
      {TComunicacao::cTrayBis2Bis, &Make<TTray>},
      {TComunicacao::cTrayCorp, &Make<TTrayCorp>},
      {TComunicacao::cVarejoOnline, &Make<TVarejoOnline>},
      {TComunicacao::cWooCommerce, &Make<TWooCommerce>},
      {TComunicacao::cNuvemShop, &Make<TNuvemShop>},
  };
  return table;
}

}  // namespace

std::unique_ptr<TConector> CriaConector(int opcao) {
  // Checked before the cast, so a number outside the enumeration's values is never converted or
  // looked up.
  if (!IsConnectorNumber(opcao)) return nullptr;
  auto it = Conectores().find(static_cast<TComunicacao>(opcao));
  // Each call builds a new connector, owned by the caller.
  return it == Conectores().end() ? nullptr : it->second();
}
