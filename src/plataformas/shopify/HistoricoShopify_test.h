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
// `completo`: every member a store's order carries (billing address, the customer's
// details, item properties, taxes, discounts, money in both currencies), about 11 KB.
struct FormaPedido {
  long long clientes = 1;
  int itens = 1;
  bool completo = false;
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

// A money amount as the store gives it in both the shop's and the buyer's currency.
inline std::string Valores(const std::string& valor) {
  const std::string v = R"({"amount":")" + valor + R"(","currency_code":"BRL"})";
  return R"({"shop_money":)" + v + R"(,"presentment_money":)" + v + "}";
}

inline std::string Endereco(const std::string& cpf) {
  return R"({"first_name":"Ana","last_name":"Lima","company":")" + cpf +
         R"(","address1":"Rua das Acácias","address2":"Jardim Paulista","city":"São Paulo",)"
         R"("province":"São Paulo","zip":"01310-100","phone":"+55 11 98765-4321")";
}

// The members of an address beyond those the connector reads.
inline std::string EnderecoCompleto() {
  return R"(,"name":"Ana Lima","country":"Brazil","country_code":"BR","province_code":"SP",)"
         R"("latitude":-23.5613,"longitude":-46.6565)";
}

// The members of an item beyond those the connector reads.
inline std::string ItemCompleto(const std::string& itemId, int i) {
  return R"(,"admin_graphql_api_id":"gid://shopify/LineItem/)" + itemId +
         R"(","fulfillable_quantity":1,"fulfillment_service":"manual","fulfillment_status":null,)"
         R"("gift_card":false,"grams":300,"name":"Camiseta Básica Algodão - )" +
         std::to_string(i + 1) +
         R"(","price_set":)" + Valores("50.00") +
         R"(,"product_exists":true,"properties":[{"name":"Gravação","value":"Ana"},)"
         R"({"name":"Embalagem para presente","value":"Sim"},{"name":"_origem","value":"vitrine"}],)"
         R"("requires_shipping":true,"taxable":true,"total_discount":"0.00",)"
         R"("variant_inventory_management":"shopify","variant_title":"Azul / M","vendor":"Jov",)"
         R"("tax_lines":[{"channel_liable":false,"price":"4.50","price_set":)" +
         Valores("4.50") + R"(,"rate":0.09,"title":"ICMS"}],"duties":[],)"
         R"("discount_allocations":[{"amount":"5.00","amount_set":)" +
         Valores("5.00") + R"(,"discount_application_index":0}])";
}

inline std::string ItensDoHistorico(const std::string& id, int itens, bool completo = false) {
  std::string linhas;
  static const char* const kSkus[] = {"1001-001-P", "1001-001-M", "1001-002-M", "2001-001-40",
                                      "2001-001-42"};
  for (int i = 0; i < std::clamp(itens, 1, 5); ++i) {
    const std::string itemId = id + std::to_string(i + 1);
    linhas += std::string(i ? "," : "") + R"({"id":)" + itemId + R"(,"variant_id":)" +
              std::to_string(40001 + i) + R"(,"product_id":30001,"title":"Camiseta","sku":")" +
              kSkus[i] + R"(","quantity":1,"price":"50.00")" +
              (completo ? ItemCompleto(itemId, i) : R"(,"discount_allocations":[])") + "}";
  }
  return linhas;
}

// The members of an order beyond those the connector reads.
inline std::string PedidoCompleto(const std::string& id, const std::string& quando,
                                  const std::string& email, const std::string& cpf) {
  return R"("admin_graphql_api_id":"gid://shopify/Order/)" + id +
         R"(","app_id":580111,"browser_ip":"177.92.10.20","buyer_accepts_marketing":false,)"
         R"("cancel_reason":null,"cancelled_at":null,"cart_token":"c1-7f3a9b2e4d5c6a8b9c0d1e2f3a4b5c6d",)"
         R"("checkout_id":)" + id + R"(9,"checkout_token":"0f1e2d3c4b5a69788796a5b4c3d2e1f0",)"
         R"("client_details":{"accept_language":"pt-BR","browser_height":900,"browser_ip":"177.92.10.20",)"
         R"("browser_width":1440,"session_hash":null,"user_agent":"Mozilla/5.0 (Windows NT 10.0; )"
         R"(Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36"},)"
         R"("closed_at":null,"confirmation_number":"K7QX2M9PA","confirmed":true,"contact_email":")" +
         email + R"(","current_subtotal_price":"225.00","current_subtotal_price_set":)" +
         Valores("225.00") + R"(,"current_total_discounts":"25.00","current_total_discounts_set":)" +
         Valores("25.00") + R"(,"current_total_price":"240.50","current_total_price_set":)" +
         Valores("240.50") + R"(,"current_total_tax":"22.50","current_total_tax_set":)" +
         Valores("22.50") +
         R"(,"customer_locale":"pt-BR","discount_codes":[{"code":"BEMVINDA10","amount":"25.00",)"
         R"("type":"percentage"}],"email":")" + email +
         R"(","estimated_taxes":false,"fulfillment_status":null,"landing_site":"/collections/)"
         R"(camisetas?utm_source=newsletter&utm_medium=email","note":"Entregar no período da tarde",)"
         R"("number":)" + id + R"(,"order_number":)" + id +
         R"(,"order_status_url":"https://loja.example.com/1234567/orders/0f1e2d3c4b5a69788796a5b4c3d2e1f0/authenticate?key=a1b2c3d4e5f6",)"
         R"("payment_gateway_names":["mercado_pago"],"phone":"+5511987654321","presentment_currency":"BRL",)"
         R"("processed_at":")" + quando + R"(","reference":null,"referring_site":"https://www.google.com/",)"
         R"("source_name":"web","subtotal_price":"225.00","subtotal_price_set":)" +
         Valores("225.00") + R"(,"tags":"newsletter, primeira-compra","tax_lines":[{"price":"22.50",)"
         R"("rate":0.09,"title":"ICMS","price_set":)" + Valores("22.50") +
         R"(,"channel_liable":false}],"taxes_included":true,"test":false,)"
         R"("token":"0f1e2d3c4b5a69788796a5b4c3d2e1f0","total_discounts":"25.00","total_discounts_set":)" +
         Valores("25.00") + R"(,"total_line_items_price":"250.00","total_line_items_price_set":)" +
         Valores("250.00") + R"(,"total_outstanding":"0.00","total_price_set":)" +
         Valores("240.50") + R"(,"total_shipping_price_set":)" + Valores("15.50") +
         R"(,"total_tax":"22.50","total_tax_set":)" + Valores("22.50") +
         R"(,"total_tip_received":"0.00","total_weight":1500,"user_id":null,)"
         R"("billing_address":)" + Endereco(cpf) + EnderecoCompleto() +
         R"(},"shipping_address":)" + Endereco(cpf) + EnderecoCompleto() +
         R"(},"discount_applications":[{"target_type":"line_item","type":)"
         R"("discount_code","value":"10.0","value_type":"percentage","allocation_method":"across",)"
         R"("target_selection":"all","code":"BEMVINDA10"}],"fulfillments":[],"payment_terms":null,)"
         R"("refunds":[],)";
}

// The members of a customer beyond those the connector reads.
inline std::string ClienteCompleto(long long cliente, const std::string& quando) {
  return R"("created_at":")" + quando + R"(","updated_at":")" + quando +
         R"(","state":"enabled","note":null,"verified_email":true,"tax_exempt":false,)"
         R"("tags":"","currency":"BRL","phone":"+5511987654321","tax_exemptions":[],)"
         R"("email_marketing_consent":{"state":"not_subscribed","opt_in_level":"single_opt_in",)"
         R"("consent_updated_at":null},"admin_graphql_api_id":"gid://shopify/Customer/)" +
         std::to_string(7001 + cliente) + "\",";
}

inline std::string PedidoDoHistorico(const fakes::PedidoHistorico& p, FormaPedido forma = {}) {
  const std::string id = std::to_string(p.id);
  const long long cliente = forma.clientes > 1 ? p.id % forma.clientes : 0;
  const std::string quando = p.data + "T10:00:00-03:00";
  const std::string email = cliente ? "ana" + std::to_string(cliente) + "@example.com"
                                    : std::string("ana@example.com");
  const std::string cpf = Cpf(390533447 + cliente);
  const std::string frete =
      forma.completo
          ? R"(,"carrier_identifier":"a1b2c3d4","discounted_price":"15.50","discounted_price_set":)" +
                Valores("15.50") + R"(,"phone":null,"price_set":)" + Valores("15.50") +
                R"(,"requested_fulfillment_service_id":null,"source":"correios","tax_lines":[],)"
                R"("discount_allocations":[])"
          : std::string();
  return R"({"id":)" + id + R"(,"name":"#)" + id + R"(","created_at":")" + quando +
         R"(","updated_at":")" + quando + R"(",)" +
         (forma.completo ? PedidoCompleto(id, quando, email, cpf) : std::string()) +
         R"("currency":"BRL","financial_status":"paid","total_price":"65.50",)"
         R"("customer":{"id":)" + std::to_string(7001 + cliente) + R"(,"email":")" + email +
         R"(","first_name":"Ana","last_name":"Lima",)" +
         (forma.completo ? ClienteCompleto(cliente, quando) : std::string()) +
         R"("default_address":)" + Endereco(cpf) +
         (forma.completo ? EnderecoCompleto() + R"(,"default":true)" : std::string()) + "}}," +
         (forma.completo ? std::string()
                         : R"("shipping_address":{"name":"Ana Lima","address1":"Rua das Acácias",)"
                           R"("city":"São Paulo","zip":"01310-100"},)") +
         R"("note_attributes":[{"name":"shipping_street_number","value":"120"}],)"
         R"("line_items":[)" + ItensDoHistorico(id, forma.itens, forma.completo) + "],"
         R"("shipping_lines":[{"id":6001,"code":"001","title":"Correios","price":"15.50")" + frete +
         "}]}";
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
