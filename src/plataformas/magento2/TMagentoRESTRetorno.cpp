// Invoices, dispatches and deliveries of the ERP back to the store's orders: status
// comments and the shipment with its tracking number. Each order moves one step at a time:
// the store's status says which step is due, PEDIDO.RASTREIO_ECOM which steps were taken
// ("FAT" invoiced, "EXP" dispatched, "ENV" shipped, "ENT" delivered), so no comment or
// shipment is sent twice, also when the store kept the order's status.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "net/Json.h"
#include "plataformas/magento2/TMagentoREST.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Falha;

namespace {

// Portal address placed in the semicolon-separated invoice comment, the form sent for every
// payment method except checkmo.
const char* const kPortalNFe = "https://www.nfe.fazenda.gov.br/portal";
// Portal page address placed in the readable invoice sentence, sent only when the payment method
// is checkmo.
const char* const kPortalNFePrincipal = "https://www.nfe.fazenda.gov.br/portal/principal.aspx";

// Reads a column of the query's current row as text; the phases call it only while the cursor sits
// on a row.
std::string Campo(db::TJovQuery& query, const char* nome) {
  return query.FieldByName(nome).AsString();
}

}  // namespace

// Runs the three phases in this order on one shared query. An order invoiced in FaseFaturados can
// reach FaseEnviados in the same pass if the store already answers it as faturado. Returns true in
// every case, even with the tracking option off. A failed order is only reported and left
// unmarked, so a later pass picks it up again.
bool TMagentoREST::GravaRetorno() {
  if (!FbExpRastreamento) return true;
  RegistraLog("Inicio da atualização do status/rastreamento no pedido da API", "I");
  auto query = NovaQuery();
  FaseFaturados(*query);
  FaseEnviados(*query);
  FaseEntregues(*query);
  // Closes the last phase's result set; each phase reopens the same query through AbreSQLRetorno.
  query->Close();
  RegistraLog("Fim da atualização do status/rastreamento no pedido da API", "I");
  return true;
}

void TMagentoREST::FaseFaturados(db::TJovQuery& query) {
  RegistraLog("Inicio da atualização do status do pedido na API de pago para faturado", "I");
  // Selects invoices whose IMPRESSO is not 'C', issued on or after :DATA, with an NFe key and no
  // step recorded yet. The length test keeps only store order numbers of nine or more characters.
  if (AbreSQLRetorno(query,
                     {"SELECT P.PED_CLI, N.FATURA, N.CHAVE_NFE, P.NUMERO, N.DT_EMISSAO, N.SERIE ",
                      "FROM " + DBLocal("PEDIDO") + " P ",
                      "JOIN " + DBLocal("NOTA") + " N ON P.NOTA = N.FATURA",
                      "WHERE CHAR_LENGTH(P.PED_CLI) >= 9", "AND N.IMPRESSO <> 'C'",
                      "AND N.DT_EMISSAO >= :DATA", "AND N.CHAVE_NFE IS NOT NULL",
                      "AND COALESCE(P.RASTREIO_ECOM, '') = ''"},
                     "P", 1, "pago")) {
    for (query.First(); !query.Eof(); query.Next()) {
      const std::string chave = Campo(query, "PED_CLI"), numero = Campo(query, "NUMERO");
      const auto pedido = BuscaPedidoAPI(chave);
      // An order the store lookup does not return is skipped unmarked, so the next pass tries it
      // again.
      if (!pedido) continue;
      const std::string status = LeCampoJSON(*pedido, "status");
      if (status == "faturado") {  // taken at an earlier pass whose ERP write failed
        MarcaRetorno(numero, "FAT", chave);
        continue;
      }
      // Any other status leaves the order unmarked, and it is selected again on each pass until
      // the store shows processing.
      if (status != "processing") continue;
      const std::string fatura = Campo(query, "FATURA"), nfe = Campo(query, "CHAVE_NFE");
      // Trimmed so a method with surrounding spaces still matches checkmo below.
      const std::string metodo = rtl::Trim(LeCampoJSON(*pedido, "payment.method"));
      // The other methods get invoice;series;key;portal;date, with the date passed through
      // dd/mm/yyyy and then ConverteData. For example, an emission on 2024-03-06 ends as 2024-3-6.
      const std::string comentario =
          metodo == "checkmo"
              ? "Nota Fiscal: " + fatura + " Chave: " + nfe + " url: " + kPortalNFePrincipal +
                    " Pedido: " + numero
              : fatura + ";" + Campo(query, "SERIE") + ";" + nfe + ";" + kPortalNFe + ";" +
                    ConverteData(rtl::FormatDateTime("dd/mm/yyyy",
                                                     query.FieldByName("DT_EMISSAO").AsDateTime()));
      // FAT is written only when the store accepted the comment. After a refusal the order stays
      // processing and unmarked, so the comment is sent again on the next pass.
      if (AtualizaStatusPedidoAPI(LeCampoJSON(*pedido, "entity_id"), chave, comentario, "faturado",
                                  fatura) == Resultado::Aceito)
        MarcaRetorno(numero, "FAT", chave);
    }
  }
  RegistraLog("Fim da atualização do status do pedido na API de pago para faturado", "I");
}

void TMagentoREST::FaseEnviados(db::TJovQuery& query) {
  RegistraLog("Inicio da atualização do status do pedido na API de faturado para enviado", "I");
  // Joins tracking rows whose CODIGO is '00' or '000' and accepts orders with no step, FAT or EXP.
  // This way an order whose shipment was refused is selected again. One order comes once for each
  // matching tracking row.
  if (AbreSQLRetorno(
          query,
          {"SELECT TRANS_RAST.CODTRAN, PED.PED_CLI, NOTA.FATURA, NOTA.CHAVE_NFE, PED.NUMERO,",
           "TRANS_RAST.DOCUMENTO, PED.ENTREGA, PED.RASTREIO_ECOM",
           "FROM " + DBLocal("PEDIDO") + " PED ",
           "INNER JOIN " + DBLocal("NOTA") + " NOTA ON (PED.NOTA = NOTA.FATURA)",
           "INNER JOIN " + DBLocal("TRANS_RASTREIO") +
               " TRANS_RAST ON (PED.NOTA = TRANS_RAST.NOTA)",
           "WHERE CHAR_LENGTH(PED.PED_CLI) >= 9", "AND NOTA.IMPRESSO <> 'C'",
           "AND NOTA.DT_EMISSAO >= :DATA",
           "AND (TRANS_RAST.CODIGO = '00' OR TRANS_RAST.CODIGO = '000')",
           "AND NOTA.CHAVE_NFE IS NOT NULL",
           "AND COALESCE(PED.RASTREIO_ECOM, '') IN ('', 'FAT', 'EXP')"},
          "PED", 31, "enviado")) {
    for (query.First(); !query.Eof(); query.Next()) {
      const std::string chave = Campo(query, "PED_CLI"), numero = Campo(query, "NUMERO");
      const std::string documento = Campo(query, "DOCUMENTO");
      std::string estado = rtl::Trim(Campo(query, "RASTREIO_ECOM"));
      const auto pedido = BuscaPedidoAPI(chave);
      if (!pedido) continue;
      const std::string status = LeCampoJSON(*pedido, "status");
      const std::string entityId = LeCampoJSON(*pedido, "entity_id");
      // EXP means the dispatch comment was already accepted on an earlier pass, so only the
      // shipment is still due and no second comment goes out.
      if (estado != "EXP") {
        if (status == "faturado") {
          // The shipment follows only a comment the store accepted.
          if (AtualizaStatusPedidoAPI(entityId, chave,
                                      "Documento: " + documento + " Pedido: " + numero, "expedicao",
                                      Campo(query, "FATURA")) != Resultado::Aceito)
            continue;
        } else if (status != "expedicao") {
          continue;
        }
        // Reached after an accepted comment, or when the store already shows expedicao but an
        // earlier ERP write failed. EXP is written before the shipment, so a refused shipment is
        // retried next pass without repeating the comment.
        MarcaRetorno(numero, "EXP", chave);
      }
      // ENV takes the order out of both this query and FaseFaturados' query for good.
      if (EnviaRastreio(entityId, chave, documento) == Resultado::Aceito)
        MarcaRetorno(numero, "ENV", chave);
    }
  }
  RegistraLog("Fim da atualização do status do pedido na API de faturado para enviado", "I");
}

void TMagentoREST::FaseEntregues(db::TJovQuery& query) {
  RegistraLog("Inicio da atualização do status do pedido na API de enviado para entregue", "I");
  // Delivery rows have CODIGO '01', dated on or after :DATA. Any mark except ENT qualifies, so
  // this phase does not wait for ENV.
  if (AbreSQLRetorno(query,
                     {"SELECT PED.NUMERO, PED.PED_CLI, PED.NOTA, TRANS_RAST.CODIGO, PED.DTDIGITA, "
                      "TRANS_RAST.DATA,",
                      "TRANS_RAST.DOCUMENTO", "FROM " + DBLocal("PEDIDO") + " PED ",
                      "INNER JOIN " + DBLocal("TRANS_RASTREIO") +
                          " TRANS_RAST ON (PED.NOTA = TRANS_RAST.NOTA)",
                      "WHERE CHAR_LENGTH(PED.PED_CLI) >= 9", "AND TRANS_RAST.DATA >= :DATA",
                      "AND TRANS_RAST.CODIGO = '01'",
                      "AND COALESCE(PED.RASTREIO_ECOM, '') <> 'ENT'", "ORDER BY PED.NUMERO"},
                     "PED", 31, "entregue")) {
    for (query.First(); !query.Eof(); query.Next()) {
      const std::string chave = Campo(query, "PED_CLI"), numero = Campo(query, "NUMERO");
      const auto pedido = BuscaPedidoAPI(chave);
      if (!pedido) continue;
      const std::string status = LeCampoJSON(*pedido, "status");
      // A store already showing entregue only needs the ERP mark, as after an earlier pass whose
      // write failed.
      if (status == "entregue") {
        MarcaRetorno(numero, "ENT", chave);
        continue;
      }
      // Only complete orders get the delivery comment; other statuses are looked up again on later
      // passes.
      if (status != "complete") continue;
      if (AtualizaStatusPedidoAPI(LeCampoJSON(*pedido, "entity_id"), chave,
                                  "Documento: " + Campo(query, "DOCUMENTO") + " Pedido: " + numero,
                                  "entregue", Campo(query, "NOTA")) == Resultado::Aceito)
        MarcaRetorno(numero, "ENT", chave);
    }
  }
  RegistraLog("Fim da atualização do status do pedido na API de enviado para entregue", "I");
}

TMagentoREST::Resultado TMagentoREST::AtualizaStatusPedidoAPI(const std::string& entityId,
                                                              const std::string& chave,
                                                              const std::string& comentario,
                                                              const std::string& status,
                                                              const std::string& nota) {
  // Shared tail of the start and end log lines and of the exception log text.
  const std::string sufixo = chave + " na API e associar a nota " + nota;
  RegistraLog("Inicio da atualização do status do pedido " + sufixo, "I");
  // Report for a refused reply. The copy below differs only in its log text and is passed to
  // EnviaComentario as the second report.
  const Falha falha{.chave = chave,
                    .evento = "Status do Pedido",
                    .log = "Não foi possível atualizar o status no pedido " + chave +
                           " e associar a nota " + nota + ".",
                    .descricao = "Nao foi possivel atualizar o status do pedido.",
                    .dump = "StatusPedido_" + chave};
  Falha excecao = falha;
  excecao.log = "Não foi possível atualizar o status do pedido " + sufixo + ".";
  // Status and comment travel in one body, so the status change and the text land together. The
  // result is returned unchanged, so only the calling phase decides whether to write its mark.
  const Resultado r =
      EnviaComentario(entityId, {{"status", status}, {"comment", comentario}}, falha, excecao);
  if (r == Resultado::Aceito)
    RegistraLog("Atualizado o status no pedido " + chave + " na API para " + status +
                    " e associado a nota " + nota,
                "I");
  RegistraLog("Fim da atualização do status do pedido " + sufixo, "I");
  return r;
}

TMagentoREST::Resultado TMagentoREST::EnviaRastreio(const std::string& entityId,
                                                    const std::string& chave,
                                                    const std::string& rastreio) {
  RegistraLog("Inicio do envio do rastreio " + rastreio + " para o pedido " + chave, "I");
  // Keyed by the tracking number rather than the order, and the same report fills both report
  // arguments of EnviaEnvio.
  const Falha falha{
      .chave = rastreio,
      .evento = "Envio de Rastreio",
      .log = "Não foi possível incluir o rastreio " + rastreio + " no pedido " + chave + ".",
      .descricao = "Nao foi possivel incluir o rastreio no pedido " + chave + " na API.",
      .dump = "EnvioRastreio_" + rastreio};
  // Empty items list, customer notification on, and a single Correios track whose number is the
  // ERP's DOCUMENTO.
  const net::Json corpo = {
      {"items", net::Json::array()},
      {"notify", true},
      {"tracks",
       net::Json::array(
           {{{"track_number", rastreio}, {"title", "Correios"}, {"carrier_code", "correios"}}})}};
  const Resultado r = EnviaEnvio(entityId, corpo, falha, falha);
  // Only the shipment records a success event; AtualizaStatusPedidoAPI just logs its success.
  if (r == Resultado::Aceito)
    Sucesso("Incluido o rastreio " + rastreio + " no pedido " + chave, rastreio,
            "Envio de Rastreio", "Incluido o rastreio no pedido " + chave);
  RegistraLog("Fim do envio do rastreio " + rastreio + " para o pedido " + chave, "I");
  return r;
}
