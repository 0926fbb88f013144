/*
 * Builders for JSON shaped like the store's replies (an address, an order item and one page of the
 * order search), so a test assembles an order and changes only the fields it cares about.
 */
#pragma once
// Store replies shared by the Magento 2 connector tests.
#include <string>

#include "net/Json.h"

namespace magentoteste {

using net::Json;

inline Json Endereco(const std::string& vat, const std::string& cep, Json rua = nullptr) {
  // A null street, which is the default, becomes a fixed four-line array, so a caller passes one
  // only to test another street shape.
  if (rua.is_null()) rua = Json::array({"Rua das Flores", "100", "apto 2", "Centro"});
  return {{"firstname", "Ana"},  {"lastname", "Lima"},      {"email", "ana@example.com"},
          {"vat_id", vat},       {"postcode", cep},         {"city", "Curitiba"},
          {"telephone", "4133"}, {"street", std::move(rua)}};
}

inline Json Item(const std::string& sku, double qtde, double preco, double desconto = 0) {
  // original_price is always price plus 10 and product_type is always "simple", so every item
  // built here is one LeItens reads.
  return {{"product_type", "simple"},     {"sku", sku},
          {"qty_ordered", qtde},          {"price", preco},
          {"original_price", preco + 10}, {"discount_amount", desconto}};
}

// A page of the order search.
inline Json Pagina(const Json& pedidos, int total) {
  return {{"items", pedidos}, {"total_count", total}};
}

}  // namespace magentoteste
