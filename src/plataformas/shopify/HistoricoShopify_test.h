#pragma once
// A Shopify store with a long order history, for the scale test and benchmark: its order
// list follows `updated_at_min`, `limit` (50 by default, at most 250) and the `page_info`
// of its Link headers as the store does. Every order is paid, of one customer, with one
// item of variant 40001.
#include <algorithm>
#include <memory>
#include <string>

#include "fakes/FakePlatformServer.h"
#include "fakes/HistoricoPedidos.h"

namespace shopifyteste {

inline std::string PedidoDoHistorico(const fakes::PedidoHistorico& p) {
  const std::string id = std::to_string(p.id);
  const std::string quando = p.data + "T10:00:00-03:00";
  return R"({"id":)" + id + R"(,"name":"#)" + id + R"(","created_at":")" + quando +
         R"(","updated_at":")" + quando +
         R"(","currency":"BRL","financial_status":"paid","total_price":"65.50",)"
         R"("customer":{"id":7001,"email":"ana@example.com","first_name":"Ana","last_name":"Lima",)"
         R"("default_address":{"first_name":"Ana","last_name":"Lima","company":"390.533.447-05",)"
         R"("address1":"Rua das Acácias","address2":"Jardim Paulista","city":"São Paulo",)"
         R"("province":"São Paulo","zip":"01310-100","phone":"+55 11 98765-4321"}},)"
         R"("shipping_address":{"name":"Ana Lima","address1":"Rua das Acácias",)"
         R"("city":"São Paulo","zip":"01310-100"},)"
         R"("note_attributes":[{"name":"shipping_street_number","value":"120"}],)"
         R"("line_items":[{"id":)" +
         id +
         R"(1,"variant_id":40001,"product_id":30001,)"
         R"("title":"Camiseta","sku":"1001-001-P","quantity":1,"price":"50.00",)"
         R"("discount_allocations":[]}],)"
         R"("shipping_lines":[{"id":6001,"code":"001","title":"Correios","price":"15.50"}]})";
}

// Serves `historico` at `api` + "/orders.json" of `loja`. A next page's `page_info` carries
// the position and the date asked for.
inline void ServeHistorico(fakes::FakePlatformServer& loja, const std::string& api,
                           std::shared_ptr<const fakes::HistoricoPedidos> historico) {
  const std::string lista = loja.BaseUrl() + api + "/orders.json";
  loja.OnRequest("GET", api + "/orders.json", [historico, lista](const fakes::RecordedRequest& r) {
    const std::string limite = r.Query("limit");
    const std::size_t porPagina =
        std::min<std::size_t>(250, limite.empty() ? 50 : std::stoul(limite));
    std::size_t inicio = 0;
    std::string desde = r.Query("updated_at_min");
    if (const std::string cursor = r.Query("page_info"); !cursor.empty()) {
      const auto corte = cursor.find('_');
      inicio = std::stoul(cursor.substr(0, corte));
      desde = corte == std::string::npos ? "" : cursor.substr(corte + 1);
    }
    bool mais = false;
    std::string corpo;
    for (const auto& p : historico->Pagina(desde, inicio, porPagina, &mais))
      corpo += (corpo.empty() ? "" : ",") + PedidoDoHistorico(p);
    fakes::CannedReply resposta(200, R"({"orders":[)" + corpo + "]}");
    if (mais)
      resposta.WithHeader("Link", "<" + lista + "?limit=" + std::to_string(porPagina) +
                                      "&page_info=" + std::to_string(inicio + porPagina) + "_" +
                                      desde + ">; rel=\"next\"");
    return resposta;
  });
}

}  // namespace shopifyteste
