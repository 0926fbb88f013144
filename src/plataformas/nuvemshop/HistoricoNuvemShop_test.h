#pragma once
// A Nuvemshop store with a long order history, for the benchmark: its order list follows
// `created_at_min`, `page` and `per_page` (30 by default, at most 200) as the store does,
// answering a page past the last with its "Last page is" refusal. Every order is of
// customer 501 with one item of variant 40001.
#include <algorithm>
#include <memory>
#include <string>

#include "fakes/FakePlatformServer.h"
#include "fakes/HistoricoPedidos.h"

namespace nuvemteste {

inline std::string PedidoDoHistorico(const fakes::PedidoHistorico& p) {
  return R"({"id":)" + std::to_string(p.id) + R"(,"created_at":")" + p.data +
         R"(T10:15:00-0300","discount":"0.00","shipping_cost_owner":"0.00",)"
         R"("customer":{"id":501},)"
         R"("products":[{"variant_id":"40001","quantity":"1","price":"49.90"}]})";
}

// Serves `historico` at `caminho` (the store's "/v1/<store>/orders") of `loja`.
inline void ServeHistorico(fakes::FakePlatformServer& loja, const std::string& caminho,
                           std::shared_ptr<const fakes::HistoricoPedidos> historico) {
  loja.OnRequest("GET", caminho, [historico](const fakes::RecordedRequest& r) {
    const std::string limite = r.Query("per_page"), pagina = r.Query("page");
    const std::size_t porPagina =
        std::min<std::size_t>(200, limite.empty() ? 30 : std::stoul(limite));
    const std::size_t numero = pagina.empty() ? 1 : std::max<std::size_t>(1, std::stoul(pagina));
    const std::string desde = r.Query("created_at_min");
    const std::size_t ultima = (historico->Quantos(desde) + porPagina - 1) / porPagina;
    if (numero > ultima)
      return fakes::CannedReply(
          404, R"({"code":404,"message":"Not Found","description":"Last page is )" +
                   std::to_string(ultima) + "\"}");
    std::string corpo;
    for (const auto& p : historico->Pagina(desde, (numero - 1) * porPagina, porPagina))
      corpo += (corpo.empty() ? "" : ",") + PedidoDoHistorico(p);
    return fakes::CannedReply(200, "[" + corpo + "]");
  });
}

}  // namespace nuvemteste
