// Tracking numbers of invoiced orders to the first fulfilment of their store orders.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/shopify/TShopify.h"
#include "rtl/Strings.h"

using plataformas::Efeito;
using plataformas::Falha;
using plataformas::SessaoRest;

// Going by the collection test, passing true makes the last COLECAO entry of the order defaults
// win. For example, with "COLECAO=" followed by "COLECAO=07", the result is "07".
std::string TShopify::ColecaoPedido(bool ultima) const {
  return plataformas::ValorPadrao(FDadosPadraoPed, "COLECAO", ultima);
}

// Returns true whether or not anything was sent. Each order's failure is logged on its own and the
// order is simply picked up again on a later pass, and a query that fails to open sends nothing.
bool TShopify::GravaRetorno() {
  if (!FbExpRastreamento) return true;
  RegistraLog("Inicio da atualização do status/rastreamento no pedido da API", "I");
  {
    // The inner block ends the session and the query before the closing log line.
    SessaoRest sessao(Rest());
    auto query = NovaQuery();
    RegistraLog("Inicio do envio do rastreio dos pedidos para API", "I");
    if (AbreSQLPedidosEnviados(*query))
      for (query->First(); !query->Eof(); query->Next()) EnviaRastreio(sessao, *query);
    RegistraLog("Fim do envio do rastreio dos pedidos para API", "I");
  }
  RegistraLog("Fim da atualização do status/rastreamento no pedido da API", "I");
  return true;
}

// Runs in two steps. It reads the store order and takes the id of its first fulfilment, then PUTs
// the invoice's tracking number to that fulfilment. When there is no id, nothing is sent and the
// order stays untracked for the next pass.
void TShopify::EnviaRastreio(SessaoRest& sessao, db::TJovQuery& query) {
  const std::string numero = query.FieldByName("NUMERO").AsString();
  const std::string pedCli = query.FieldByName("PED_CLI").AsString();
  const std::string documento = query.FieldByName("DOCUMENTO").AsString();
  std::string idEnvio;
  net::Json corpo;
  const Falha busca{.chave = numero,
                    .evento = "Envio de Rastreio",
                    .log = "Não foi possível buscar o rastreio do pedido ERP " + numero +
                           " pedido API " + pedCli + ".",
                    .descricao = "Nao foi possivel buscar o rastreio do pedido na API."};
  try {
    if (Requisita(sessao, net::HttpMethod::Get,
                  plataformas::Recurso("/orders/{id}.json").Segmento("id", pedCli), nullptr, {200},
                  busca)) {
      const auto raiz = LeResposta(sessao, plataformas::Forma::Objeto, busca);
      // A missing reply becomes an empty node, so the IsObject test below fails instead of reading
      // from null.
      const integracao::JsonNode pedido = raiz ? (*raiz)["order"] : integracao::JsonNode();
      if (pedido.IsObject() && pedido.Value().contains("fulfillments")) {
        const integracao::JsonNode envios = pedido["fulfillments"];
        // Only the first fulfilment is used. The setup reply has two and the PUT goes to
        // 255858046. An empty array leaves the id empty, so no PUT is sent.
        idEnvio = integracao::LeCampoJSON(envios[0], "id");
        net::Json envio;
        envio["tracking_number"] = documento;
        // The id is sent as a JSON number, as in {"tracking_number":"BR123BR","id":255858046}.
        if (!rtl::Trim(idEnvio).empty()) envio["id"] = plataformas::NumeroJson(idEnvio);
        corpo["fulfillment"] = envio;
      }
    }
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, busca, e.what());
    // Clearing makes the check below return after an exception, even if an id was already read.
    idEnvio.clear();
  }
  if (rtl::Trim(idEnvio).empty()) return;

  // Refusals are logged under the tracking number and dumped. Exceptions use a copy keyed by the
  // fulfilment id with its own log text.
  const Falha retorno{
      .chave = documento,
      .evento = "Envio de Rastreio",
      .log =
          "Não foi possível atualizar o rastreio " + documento + " no pedido API " + pedCli + ".",
      .descricao =
          "Nao foi possivel atualizar o rastreio do pedido na API. Pedido: " + pedCli + ".",
      .dump = "EnvioRastreio_" + documento};
  Falha excecao = retorno;
  excecao.chave = idEnvio;
  excecao.log =
      "Não foi possível atualizar o rastreio " + idEnvio + " no pedido API " + pedCli + ".";
  try {
    if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                   plataformas::Recurso("/orders/{pedido}/fulfillments/{envio}.json")
                       .Segmento("pedido", pedCli)
                       .Segmento("envio", idEnvio),
                   &corpo, {200}, retorno, &excecao))
      return;
    Sucesso("Incluído o rastreio " + documento + " no pedido API " + pedCli, documento,
            "Envio de Rastreio", "Incluido o rastreio no pedido da API. Pedido: " + pedCli);
    // Marking the order "ENV" fills the column that the SELECT requires to be empty, so each
    // tracking number is sent once.
    AtualizaStatusPedido(numero, "ENV");
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, excecao, e.what());
  }
}

bool TShopify::AbreSQLPedidosEnviados(db::TJovQuery& query) {
  try {
    const std::string colecao = ColecaoPedido(true);
    query.Close();
    auto& sql = query.SQL();
    sql.Clear();
    // The SELECT keeps orders whose invoice is not cancelled, has an NFe key and was issued on or
    // after the start date, whose carrier code is '00' or '000', and whose tracking has not been
    // sent. It can also filter on the collection.
    sql.Add("SELECT TRANS_RAST.CODTRAN, PED.PED_CLI, NOTA.FATURA, NOTA.CHAVE_NFE, PED.NUMERO,");
    sql.Add("TRANS_RAST.DOCUMENTO, PED.ENTREGA");
    sql.Add("FROM " + DBLocal("PEDIDO") + " PED ");
    sql.Add("INNER JOIN " + DBLocal("NOTA") + " NOTA ON (PED.NOTA = NOTA.FATURA)");
    sql.Add("INNER JOIN " + DBLocal("TRANS_RASTREIO") +
            " TRANS_RAST ON (PED.NOTA = TRANS_RAST.NOTA)");
    sql.Add("WHERE NOTA.IMPRESSO <> 'C'");
    sql.Add("AND NOTA.DT_EMISSAO >= :DATA");
    sql.Add("AND (TRANS_RAST.CODIGO = '00' OR TRANS_RAST.CODIGO = '000')");
    sql.Add("AND NOTA.CHAVE_NFE IS NOT NULL");
    sql.Add("AND COALESCE(PED.RASTREIO_ECOM,'') = ''");
    if (!colecao.empty()) {
      sql.Add("AND PED.COLECAO = :COLECAO");
      query.ParamByName("COLECAO").SetAsString(colecao);
    }
    // The window starts 31 days before FDataInicial. In the tests an invoice issued 60 days before
    // today is left out.
    query.ParamByName("DATA").SetAsDate(FDataInicial - 31);
    query.Open();
    return true;
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível carregar a estrutura do SQL de status enviado ") + e.what(),
        "E");
    return false;
  }
}
