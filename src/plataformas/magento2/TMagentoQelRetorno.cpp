// Invoices, dispatches and tracking of the ERP back to the store's orders, one step per
// accepted request, kept in PEDIDO.RASTREIO_ECOM: "" → "FAT" (invoiced comment) → "ENV"
// (complete comment) → "RAS" (shipment with tracking). A step the store already holds (an
// earlier pass's ERP write failed) is written to the ERP without asking the store again.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "net/Json.h"
#include "plataformas/magento2/TMagentoQel.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::Falha;

namespace {

// Sent at the end of the invoiced comment, after the NFe key and issue date.
const char* const kPortalNFePrincipal = "https://www.nfe.fazenda.gov.br/portal/principal.aspx";

// Every simple item of the order already shipped.
bool Enviado(const JsonNode& pedido) {
  const JsonNode itens = pedido["items"];
  bool algum = false;
  // Only simple items with a positive ordered quantity count, e.g. 2 ordered and 1 shipped gives
  // false; an order with no such item also gives false.
  for (std::size_t i = 0; i < itens.Count(); ++i) {
    if (LeCampoJSON(itens[i], "product_type") != "simple") continue;
    const double pedida = LeValorJSON(itens[i], "qty_ordered");
    if (pedida <= 0) continue;
    if (LeValorJSON(itens[i], "qty_shipped") < pedida) return false;
    algum = true;
  }
  return algum;
}

}  // namespace

bool TMagentoQel::GravaRetorno() {
  // With tracking export off, nothing is done and the pass still counts as successful.
  if (!FbExpRastreamento) return true;
  RegistraLog("Inicio da atualização do status/rastreamento no pedido da API", "I");
  auto query = NovaQuery();
  // Shared SQL for the last two phases: a non-cancelled note with an NFe key and a tracking row of
  // code '00' or '000'; it ends in "RASTREIO_ECOM = " and each phase appends its state. PED_SITE
  // drops the first two characters of PED_CLI.
  const std::string enviados =
      "SELECT TRANS_RAST.CODTRAN, PED.PED_CLI, NOTA.FATURA, NOTA.CHAVE_NFE, PED.NUMERO, "
      "TRANS_RAST.DOCUMENTO, PED.ENTREGA, SUBSTRING(PED.PED_CLI FROM 3 FOR 30) AS PED_SITE "
      "FROM " +
      DBLocal("PEDIDO") + " PED INNER JOIN " + DBLocal("NOTA") +
      " NOTA ON (PED.NOTA = NOTA.FATURA) INNER JOIN " + DBLocal("TRANS_RASTREIO") +
      " TRANS_RAST ON (PED.NOTA = TRANS_RAST.NOTA) WHERE NOTA.IMPRESSO <> 'C' "
      "AND NOTA.DT_EMISSAO >= :DATA AND (TRANS_RAST.CODIGO = '00' OR TRANS_RAST.CODIGO = '000') "
      "AND NOTA.CHAVE_NFE IS NOT NULL AND PED.RASTREIO_ECOM = ";

  RegistraLog("Inicio da atualização do status do pedido na API de pago para faturado", "I");
  // The first phase reads orders with an empty state; it passes 1 to AbreSQLRetorno, where the two
  // later phases pass 31.
  FaseRetorno(*query, "pago",
              "SELECT P.PED_CLI, N.FATURA, N.CHAVE_NFE, P.NUMERO, SUBSTRING(P.PED_CLI FROM 3 FOR "
              "30) AS PED_SITE, N.DT_EMISSAO FROM " +
                  DBLocal("PEDIDO") + " P JOIN " + DBLocal("NOTA") +
                  " N ON P.NOTA = N.FATURA WHERE N.IMPRESSO <> 'C' AND N.DT_EMISSAO >= :DATA "
                  "AND N.CHAVE_NFE IS NOT NULL AND COALESCE(P.RASTREIO_ECOM, '') = ''",
              1, [this](const LinhaRetorno& l) {
                AtualizaStatusPedidoAPI("faturado",
                                        "Nota Fiscal: " + l.fatura + " Chave: " + l.chaveNfe +
                                            "; " + l.emissao + "; url: " + kPortalNFePrincipal +
                                            " Pedido: " + l.numero,
                                        "FAT", l);
              });
  RegistraLog("Fim da atualização do status do pedido na API de pago para faturado", "I");

  RegistraLog("Inicio da atualização do status do pedido na API de faturado para enviado", "I");
  // The phases run in this order, and each reads the state that the one before it writes, so an
  // order whose steps are all accepted can move through more than one state in one pass.
  FaseRetorno(*query, "enviado", enviados + "'FAT'", 31, [this](const LinhaRetorno& l) {
    AtualizaStatusPedidoAPI("complete", "Documento: " + l.documento + " Pedido: " + l.numero, "ENV",
                            l);
  });
  RegistraLog("Fim da atualização do status do pedido na API de faturado para enviado", "I");

  RegistraLog("Inicio da atualização do status do pedido na API de faturado para enviado", "I");
  FaseRetorno(*query, "enviado", enviados + "'ENV'", 31,
              [this](const LinhaRetorno& l) { EnviaRastreio(l); });
  RegistraLog("Fim da atualização do status do pedido na API de faturado para enviado", "I");

  query->Close();
  RegistraLog("Fim da atualização do status/rastreamento no pedido da API", "I");
  return true;
}

void TMagentoQel::FaseRetorno(db::TJovQuery& query, const std::string& palavra,
                              const std::string& sql, int dias,
                              const std::function<void(const LinhaRetorno&)>& acao) {
  // The alias matches the one used in each SQL: "P" in the invoiced query, "PED" in the shared
  // one.
  const std::string alias = palavra == "pago" ? "P" : "PED";
  if (!AbreSQLRetorno(query, {sql}, alias, dias, palavra)) return;
  // The rows are read first: each step writes the ERP while the query is open.
  std::vector<LinhaRetorno> linhas;
  for (query.First(); !query.Eof(); query.Next()) {
    LinhaRetorno l;
    l.numero = query.FieldByName("NUMERO").AsString();
    l.pedCli = query.FieldByName("PED_CLI").AsString();
    l.pedSite = rtl::Trim(query.FieldByName("PED_SITE").AsString());
    l.fatura = query.FieldByName("FATURA").AsString();
    l.chaveNfe = query.FieldByName("CHAVE_NFE").AsString();
    // DOCUMENTO exists only in the shared SQL and DT_EMISSAO only in the invoiced one, so each
    // field is looked up and left empty when absent.
    if (const auto* f = query.FindField("DOCUMENTO")) l.documento = f->AsString();
    if (const auto* f = query.FindField("DT_EMISSAO")) l.emissao = f->AsString();
    linhas.push_back(std::move(l));
  }
  query.Close();
  for (const LinhaRetorno& l : linhas) acao(l);
}

std::optional<JsonNode> TMagentoQel::BuscaPedidoAPI(const std::string& id) {
  plataformas::SessaoRest sessao(Rest());
  const Falha falha{.chave = id,
                    .evento = "Busca de Pedido",
                    .log = "Não foi possível buscar o status do pedido " + id + " na API.",
                    .descricao = "Nao foi possivel buscar o status do pedido."};
  Falha excecao = falha;
  excecao.log = "Não foi possível buscar os dados do pedido " + id + " na API.";
  // Returns nullopt when the request fails, with Requisita handling the failure record, or when
  // the body is not a JSON object.
  if (!Requisita(sessao, net::HttpMethod::Get,
                 plataformas::Recurso("/rest/default/V1/orders/{id}").Segmento("id", id), nullptr,
                 {200}, falha, &excecao))
    return std::nullopt;
  const JsonNode pedido = sessao.JsonRetorno();
  if (!pedido.IsObject()) return std::nullopt;
  return pedido;
}

void TMagentoQel::AtualizaStatusPedidoAPI(const std::string& status, const std::string& comentario,
                                          const std::string& estado, const LinhaRetorno& l) {
  const std::string sufixo = l.pedSite + " na API e associar a nota " + l.fatura;
  RegistraLog("Inicio da atualização do status do pedido " + sufixo, "I");
  // The store already at this status: only the ERP is behind.
  const auto pedido = BuscaPedidoAPI(l.pedSite);
  // If the order cannot be fetched, the status comment is still sent.
  if (pedido && LeCampoJSON(*pedido, "status") == status) {
    MarcaRetorno(l.numero, estado, l.pedSite);
  } else {
    const Falha falha{.chave = l.pedSite,
                      .evento = "Status do Pedido",
                      .log = "Não foi possível atualizar o status no pedido " + l.pedSite +
                             " e associar a nota " + l.fatura + ".",
                      .descricao =
                          "Nao foi possivel atualizar o status no pedido e associar a "
                          "nota " +
                          l.fatura + ".",
                      .dump = "StatusPedido_" + l.pedSite};
    Falha excecao = falha;
    excecao.chave = l.pedCli;
    excecao.log = "Não foi possível atualizar o status do pedido " + l.pedCli +
                  " na API e associar a nota " + l.fatura + ".";
    // Only an accepted comment marks the ERP; otherwise the state stays the same and the order is
    // tried again on the next pass.
    if (EnviaComentario(l.pedSite,
                        {{"status", status}, {"comment", comentario}, {"is_customer_notified", 1}},
                        falha, excecao) == Resultado::Aceito) {
      Sucesso("Atualizado o status no pedido " + l.pedSite + " na API para " + status +
                  " e associado a nota " + l.fatura,
              l.pedSite, "Status do Pedido",
              "Atualizado o status no pedido na API para " + status + " e associado a nota " +
                  l.fatura);
      MarcaRetorno(l.numero, estado, l.pedSite);
    }
  }
  RegistraLog("Fim da atualização do status do pedido " + sufixo, "I");
}

void TMagentoQel::EnviaRastreio(const LinhaRetorno& l) {
  RegistraLog("Inicio do envio do rastreio " + l.documento + " para o pedido " + l.pedCli, "I");
  const auto pedido = BuscaPedidoAPI(l.pedSite);
  const std::string descricao =
      pedido ? rtl::Trim(LeCampoJSON(*pedido, "shipping_description")) : "";
  // An order whose items are all shipped is only marked RAS, without posting a new shipment.
  if (pedido && Enviado(*pedido)) {
    MarcaRetorno(l.numero, "RAS", l.pedSite);
  } else if (descricao.empty()) {
    // A shipment needs its carrier: the order waits for the store's answer.
    RegistraEventoUmaVez("Não foi possível incluir o rastreio " + l.documento + " no pedido " +
                             l.pedSite + ". Pedido sem forma de envio na API",
                         l.documento, Plataforma(), "Envio de Rastreio",
                         "Nao foi possivel incluir o rastreio no pedido " + l.pedCli +
                             " na API. Pedido sem forma de envio");
  } else {
    const Falha falha{
        .chave = l.documento,
        .evento = "Envio de Rastreio",
        .log =
            "Não foi possível incluir o rastreio " + l.documento + " no pedido " + l.pedSite + ".",
        .descricao = "Nao foi possivel incluir o rastreio no pedido " + l.pedCli + " na API.",
        .dump = "EnvioRastreio_" + l.documento};
    // The store's shipping description serves as both the title and the carrier code of the track.
    const net::Json corpo = {{"tracks", net::Json::array({{{"track_number", l.documento},
                                                           {"title", descricao},
                                                           {"carrier_code", descricao}}})}};
    // The same failure record is used for both a rejected request and an exception; only an
    // accepted shipment marks the order RAS.
    if (EnviaEnvio(l.pedSite, corpo, falha, falha) == Resultado::Aceito) {
      Sucesso("Incluido o rastreio " + l.documento + " no pedido " + l.pedSite, l.documento,
              "Envio de Rastreio", "Incluido o rastreio no pedido " + l.pedCli);
      MarcaRetorno(l.numero, "RAS", l.pedSite);
    }
  }
  RegistraLog("Fim do envio do rastreio " + l.documento + " para o pedido " + l.pedSite, "I");
}
