// Invoiced orders of this store back to Tray Corp: first marked invoiced, then reported
// shipped with tracking and invoice, each stage recorded in PEDIDO.RASTREIO_ECOM ("FAT",
// then "ENV"). A row that fails keeps its stage and is selected again at the next pass.
#include <exception>

#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/traycorp/TTrayCorp.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using plataformas::Efeito;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::SessaoRest;

namespace {

// Where an invoice's key can be looked up.
const char* const kPortalNFe = "https://www.nfe.fazenda.gov.br/portal/principal.aspx";

// Status ids sent in the request bodies: 11 in the PUT to /pedidos/{id}/status, and 9 as
// situacaoPedidoId in the tracking POST.
const int kStatusFaturado = 11;
const int kStatusEnviado = 9;

std::string Campo(const db::TJovQuery& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

}  // namespace

// Returns true in every path, even after a logged exception, and does nothing when
// FbExpRastreamento is off. The invoiced stage must run before the shipped stage, because the
// second query selects only rows whose RASTREIO_ECOM is already 'FAT'.
bool TTrayCorp::GravaRetorno() {
  if (!FbExpRastreamento) return true;
  RegistraLog("Inicio da atualização do status/rastreamento no pedido na API", "I");
  try {
    // One REST session serves both stages. The single query is closed and its SQL rebuilt by each
    // AbreSQL call before it is reopened.
    SessaoRest sessao(Rest());
    auto query = NovaQuery();
    RegistraLog("Inicio da atualização do status do pedido na API de pago para faturado", "I");
    // If the query fails to open, AbreSQL has already logged the error, so this stage is skipped
    // and the shipped stage still runs.
    if (AbreSQLPedidosFaturados(*query))
      for (query->First(); !query->Eof(); query->Next()) InformaFaturado(sessao, *query);
    RegistraLog("Fim da atualização do status do pedido na API de pago para faturado", "I");

    RegistraLog("Inicio da atualização do status do pedido na API de faturado para enviado", "I");
    if (AbreSQLPedidosEnviados(*query))
      for (query->First(); !query->Eof(); query->Next()) InformaEnviado(sessao, *query);
    RegistraLog("Fim da atualização do status do pedido na API de faturado para enviado", "I");
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível atualizar o status dos pedidos na API. Exceção ") + e.what(),
        "E");
  }
  RegistraLog("Fim da atualização do status/rastreamento no pedido na API", "I");
  return true;
}

// Orders of this store ("EC" + the store's id) with a valid invoice not yet reported.
bool TTrayCorp::AbreSQLPedidosFaturados(db::TJovQuery& query) {
  try {
    query.Close();
    auto& sql = query.SQL();
    sql.Clear();
    // SUBSTRING from position 3 drops the two-character "EC" prefix, so PED_CLI 'EC1' gives
    // PED_SITE '1'. The result is capped at 30 characters.
    sql.Add(
        "SELECT PED.PED_CLI AS PED_ERP_SITE, SUBSTRING(PED.PED_CLI FROM 3 FOR 30) AS PED_SITE,");
    sql.Add("NOTA.FATURA, NOTA.CHAVE_NFE, PED.NUMERO, NOTA.DT_EMISSAO, NOTA.SERIE, NOTA.VALOR,");
    sql.Add("PED.RASTREIO_ECOM");
    sql.Add("FROM " + DBLocal("PEDIDO") + " PED");
    sql.Add("INNER JOIN " + DBLocal("NOTA") + " NOTA ON (PED.NOTA = NOTA.FATURA)");
    sql.Add("WHERE PED.PED_CLI LIKE 'EC%'");
    // Notes whose IMPRESSO is 'C' are left out. Under SQL comparison rules a NULL IMPRESSO also
    // fails this test, so such notes are skipped as well.
    sql.Add("AND NOTA.IMPRESSO <> 'C'");
    sql.Add("AND NOTA.DT_EMISSAO >= :DATA");
    sql.Add("AND NOTA.CHAVE_NFE IS NOT NULL");
    // COALESCE makes NULL and empty both mean not yet reported. Once 'FAT' or 'ENV' is written,
    // the order leaves this selection.
    sql.Add("AND COALESCE(PED.RASTREIO_ECOM, '') = ''");
    // DateOf drops the time before five days are subtracted. For example, a start date of the 10th
    // at 14:00 selects notes issued from the 5th at midnight.
    query.ParamByName("DATA").SetAsDate(rtl::IncDay(rtl::DateOf(FDataInicial), -5));
    query.Open();
    return true;
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível abrir SQL dos pedidos pagos. Exceção ") + e.what(),
                "E");
    return false;
  }
}

// Orders of this store marked invoiced whose carrier's tracking row is there.
bool TTrayCorp::AbreSQLPedidosEnviados(db::TJovQuery& query) {
  try {
    query.Close();
    auto& sql = query.SQL();
    sql.Clear();
    sql.Add("SELECT TRANS_RAST.CODTRAN, SUBSTRING(PED.PED_CLI FROM 3 FOR 30) AS PED_SITE,");
    sql.Add("NOTA.FATURA, NOTA.CHAVE_NFE, PED.NUMERO, TRANS_RAST.DOCUMENTO, PED.ENTREGA,");
    sql.Add("TRANS_RAST.DATA AS DATA_ENVIO, NOTA.SERIE, NOTA.NATUREZA, TABTRAN.SITE");
    sql.Add("FROM " + DBLocal("PEDIDO") + " PED");
    sql.Add("INNER JOIN " + DBLocal("NOTA") + " NOTA ON (PED.NOTA = NOTA.FATURA)");
    sql.Add("INNER JOIN " + DBLocal("TRANS_RASTREIO") +
            " TRANS_RAST ON (PED.NOTA = TRANS_RAST.NOTA)");
    sql.Add("LEFT JOIN " + DBLocal("TABTRAN") + " TABTRAN ON (NOTA.TRANSPORT = TABTRAN.CODIGO)");
    sql.Add("WHERE PED.PED_CLI LIKE 'EC%'");
    sql.Add("AND NOTA.IMPRESSO <> 'C'");
    sql.Add("AND NOTA.DT_EMISSAO >= :DATA");
    // Only tracking rows whose CODIGO is '00' or '000' make an order eligible for the shipped
    // report.
    sql.Add("AND (TRANS_RAST.CODIGO = '00' OR TRANS_RAST.CODIGO = '000')");
    sql.Add("AND NOTA.CHAVE_NFE IS NOT NULL");
    sql.Add("AND PED.RASTREIO_ECOM = 'FAT'");
    // This window is 31 days, wider than the invoiced stage's 5. For example, a start date of the
    // 31st reaches back to the 1st of the same month.
    query.ParamByName("DATA").SetAsDate(rtl::IncDay(rtl::DateOf(FDataInicial), -31));
    query.Open();
    return true;
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível carregar a estrutura do SQL de status enviado ") + e.what(),
        "E");
    return false;
  }
}

void TTrayCorp::InformaFaturado(SessaoRest& sessao, db::TJovQuery& query) {
  const std::string numero = Campo(query, "NUMERO");
  const std::string id = Campo(query, "PED_SITE");
  const std::string ped = " Pedido API " + id + " para faturado";
  // retorno describes a non-200 reply and excecao describes an exception. Here they differ only in
  // the lowercase "pedido" of excecao's descricao.
  const Falha retorno{
      .chave = numero,
      .evento = "Status do Pedido",
      .log = "Não foi possível atualizar o status do Pedido ERP " + numero + ped + ".",
      .descricao = "Nao foi possivel atualizar o status do Pedido." + ped + " na API.",
      .dump = "StatusPedido_" + numero};
  Falha excecao = retorno;
  excecao.descricao = "Nao foi possivel atualizar o status do pedido." + ped + " na API.";
  try {
    const net::Json corpo{{"id", kStatusFaturado}};
    // Only a 200 reply counts as success. On any failure the method returns without writing, so
    // RASTREIO_ECOM stays empty and the order is selected again at the next pass.
    if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                   plataformas::Recurso("/pedidos/{id}/status").Segmento("id", id), &corpo, {200},
                   retorno, &excecao))
      return;
    Sucesso("Atualizado o status do Pedido ERP " + numero + ped, numero, "Status do Pedido",
            "Atualizado o status do pedido." + ped + " na API.");
    // Written only after success, 'FAT' moves the order out of the invoiced selection and into the
    // shipped one.
    AtualizaStatusPedido(numero, "FAT");
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, excecao, e.what());
  }
}

void TTrayCorp::InformaEnviado(SessaoRest& sessao, db::TJovQuery& query) {
  const std::string numero = Campo(query, "NUMERO");
  const std::string id = Campo(query, "PED_SITE");
  const std::string documento = Campo(query, "DOCUMENTO");
  const std::string fatura = Campo(query, "FATURA");
  const std::string ped = " Pedido API " + id;
  const Falha retorno{
      .chave = numero,
      .evento = "Status do Pedido",
      .log = "Não foi possível atualizar o status do Pedido ERP " + numero + ped + " para enviado.",
      .descricao = "Nao foi possivel atualizar o status do Pedido para enviado na API." + ped,
      .dump = "StatusPedido_" + numero};
  Falha excecao = retorno;
  // In this stage excecao differs from retorno only by its evento text.
  excecao.evento = "Status de Pedido";
  try {
    std::string rastreio = documento;
    std::string data =
        rtl::FormatDateTime("yyyy-mm-dd", query.FieldByName("DATA_ENVIO").AsDateTime());
    // When the document is blank, the carrier's SITE value becomes the tracking value and today's
    // date replaces the shipping date. The success log below still quotes the blank document.
    if (rtl::Trim(rastreio).empty()) {
      rastreio = Campo(query, "SITE");
      data = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
    }
    // Ids written as numbers must be numbers: a body that would not be valid JSON is
    // never sent, and the row is reported.
    net::Json corpo = net::Json::object();
    corpo["situacaoPedidoId"] = kStatusEnviado;
    corpo["centroDistribuicaoId"] = NumeroJson(FDepositoAPI);
    corpo["rastreamento"] = rastreio;
    corpo["dataEvento"] = data;
    // numeroNotaFiscal and serieNFE go out as strings, while cfop and centroDistribuicaoId pass
    // through NumeroJson.
    corpo["numeroNotaFiscal"] = fatura;
    corpo["chaveAcessoNFE"] = Campo(query, "CHAVE_NFE");
    corpo["urlNFE"] = kPortalNFe;
    corpo["serieNFE"] = Campo(query, "SERIE");
    corpo["cfop"] = NumeroJson(Campo(query, "NATUREZA"));
    // The tracking report is a POST that expects only a 200 reply. Any other outcome leaves
    // RASTREIO_ECOM at 'FAT', so the order is retried at the next pass.
    if (!Requisita(sessao, net::HttpMethod::Post, Efeito::Criacao,
                   plataformas::Recurso("/pedidos/{id}/rastreamento").Segmento("id", id), &corpo,
                   {200}, retorno, &excecao))
      return;
    Sucesso("Atualizado o status do Pedido ERP " + numero + ped + " para enviado. " +
                "Incluído o rastreio " + documento + " Associado a nota " + fatura,
            numero, "Status do Pedido",
            "Atualizado o status do Pedido " + numero + ped + " para enviado. ");
    // 'ENV' matches neither selection, so an order reported as shipped is never sent again.
    AtualizaStatusPedido(numero, "ENV");
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, excecao, e.what());
  }
}
