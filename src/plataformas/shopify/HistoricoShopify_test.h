#pragma once
// A Shopify store with a long order history, for the scale test and benchmarks: its order
// list follows `updated_at_min`, `limit` (50 by default, at most 250) and the `page_info`
// of its Link headers as the store does. Every order is paid; by default all of one
// customer, with one item of variant 40001.
#include <algorithm>
#include <memory>
#include <string>

#include "fakes/FakePlatformServer.h"
#include "fakes/HistoricoPedidos.h"

namespace shopifyteste {

// Who buys and what: order `id` is of customer `id % clientes` (each with a CPF of its
// own), with `itens` lines of variants 40001, 40002, ... (at most the five the ERP links).
struct FormaPedido {
  long long clientes = 1;
  int itens = 1;
};

// A valid CPF, formatted, from the nine digits of `base`.
inline std::string Cpf(long long base) {
  std::string d = std::to_string(base % 1000000000);
  d.insert(0, 9 - d.size(), '0');
  for (int n = 9; n <= 10; ++n) {
    int soma = 0;
    for (int i = 0; i < n; ++i) soma += (d[i] - '0') * (n + 1 - i);
    d += static_cast<char>('0' + (soma * 10 % 11) % 10);
  }
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9);
}

inline std::string ItensDoHistorico(const std::string& id, int itens) {
  std::string linhas;
  static const char* const kSkus[] = {"1001-001-P", "1001-001-M", "1001-002-M", "2001-001-40",
                                      "2001-001-42"};
  for (int i = 0; i < std::clamp(itens, 1, 5); ++i)
    linhas += std::string(i ? "," : "") + R"({"id":)" + id + std::to_string(i + 1) +
              R"(,"variant_id":)" + std::to_string(40001 + i) +
              R"(,"product_id":30001,"title":"Camiseta","sku":")" + kSkus[i] +
              R"(","quantity":1,"price":"50.00","discount_allocations":[]})";
  return linhas;
}

inline std::string PedidoDoHistorico(const fakes::PedidoHistorico& p, FormaPedido forma = {}) {
  const std::string id = std::to_string(p.id);
  const long long cliente = forma.clientes > 1 ? p.id % forma.clientes : 0;
  const std::string quando = p.data + "T10:00:00-03:00";
  const std::string email = cliente ? "ana" + std::to_string(cliente) + "@example.com"
                                    : std::string("ana@example.com");
  return R"({"id":)" + id + R"(,"name":"#)" + id + R"(","created_at":")" + quando +
         R"(","updated_at":")" + quando +
         R"(","currency":"BRL","financial_status":"paid","total_price":"65.50",)"
         R"("customer":{"id":)" + std::to_string(7001 + cliente) + R"(,"email":")" + email +
         R"(","first_name":"Ana","last_name":"Lima",)"
         R"("default_address":{"first_name":"Ana","last_name":"Lima","company":")" +
         Cpf(390533447 + cliente) +
         R"(","address1":"Rua das Acácias","address2":"Jardim Paulista","city":"São Paulo",)"
         R"("province":"São Paulo","zip":"01310-100","phone":"+55 11 98765-4321"}},)"
         R"("shipping_address":{"name":"Ana Lima","address1":"Rua das Acácias",)"
         R"("city":"São Paulo","zip":"01310-100"},)"
         R"("note_attributes":[{"name":"shipping_street_number","value":"120"}],)"
         R"("line_items":[)" + ItensDoHistorico(id, forma.itens) + "],"
         R"("shipping_lines":[{"id":6001,"code":"001","title":"Correios","price":"15.50"}]})";
}

// Serves `historico` at `api` + "/orders.json" of `loja`, its orders of `forma`. A next
// page's `page_info` carries the position and the date asked for. `bytes`, when given,
// adds up the bodies served.
inline void ServeHistorico(fakes::FakePlatformServer& loja, const std::string& api,
                           std::shared_ptr<const fakes::HistoricoPedidos> historico,
                           FormaPedido forma = {},
                           std::shared_ptr<std::size_t> bytes = nullptr) {
  const std::string lista = loja.BaseUrl() + api + "/orders.json";
  loja.OnRequest("GET", api + "/orders.json", [historico, lista, forma,
                                               bytes](const fakes::RecordedRequest& r) {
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
      corpo += (corpo.empty() ? "" : ",") + PedidoDoHistorico(p, forma);
    fakes::CannedReply resposta(200, R"({"orders":[)" + corpo + "]}");
    if (bytes) *bytes += resposta.body.size();
    if (mais)
      resposta.WithHeader("Link", "<" + lista + "?limit=" + std::to_string(porPagina) +
                                      "&page_info=" + std::to_string(inicio + porPagina) + "_" +
                                      desde + ">; rel=\"next\"");
    return resposta;
  });
}

// The settings of a pass against `loja` at `api`: paid orders since today, colours and sizes
// exported; the transactions and the location answered empty. `bytes`, when given, adds
// up the transaction bodies served.
inline std::string ServeLoja(fakes::FakePlatformServer& loja, const std::string& api,
                             const std::string& hoje,
                             std::shared_ptr<std::size_t> bytes = nullptr) {
  loja.OnRequest("GET", api + "/orders/{id}/transactions.json",
                 [bytes](const fakes::RecordedRequest&) {
                   fakes::CannedReply r(200, R"({"transactions":[]})");
                   if (bytes) *bytes += r.body.size();
                   return r;
                 });
  loja.On("GET", api + "/locations.json", {200, R"({"locations":[{"id":1}]})"});
  return "[OPCAO]\r\nOpcao=13\r\n[Site]\r\nEndereco=" + loja.BaseUrl() + api +
         "\r\nUsuario=loja\r\nSenha=senha\r\nStatusPedido=paid\r\nData=" + hoje +
         "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nCores/Tamanhos=S\r\n";
}

}  // namespace shopifyteste
