#include "servico/ConnectorFactory.h"

#include <map>

#include "integracao/TComunicacao.h"
#include "plataformas/flexy/TFlexy.h"
#include "plataformas/mercos/TMercos.h"
#include "plataformas/shopify/TShopify.h"
#include "plataformas/woocommerce/TWooCommerce.h"

namespace {

using Maker = std::unique_ptr<TConector> (*)();

template <class Connector>
std::unique_ptr<TConector> Make() {
  return std::make_unique<Connector>();
}

// The connector class of each platform number: add one line per class.
const std::map<TComunicacao, Maker>& Conectores() {
  static const std::map<TComunicacao, Maker> table = {
      {TComunicacao::cFlexy, &Make<TFlexy>},
      {TComunicacao::cMeusPedidos, &Make<TMercos>},
      {TComunicacao::cShopify, &Make<TShopify>},
      {TComunicacao::cWooCommerce, &Make<TWooCommerce>},
  };
  return table;
}

}  // namespace

std::unique_ptr<TConector> CriaConector(int opcao) {
  if (!IsConnectorNumber(opcao)) return nullptr;
  auto it = Conectores().find(static_cast<TComunicacao>(opcao));
  return it == Conectores().end() ? nullptr : it->second();
}
