// Invoices, store status and tracking back to the store's orders; PEDIDO.RASTREIO_ECOM
// walks from empty to "NF" (invoice attached) to "FAT" (status accepted) to "ENV" (tracking
// sent), so an attached invoice is never attached again.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/tray/TTray.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using plataformas::ConectorRest;
using plataformas::Falha;
using plataformas::Recurso;
using plataformas::SessaoRest;

namespace {

const char* const kTray = "Tray";
// The status the store knows as sent, used when it has no "FATURADO" status.
const int kStatusEnviado = 342;
const char* const kPortalNFe = "https://www.nfe.fazenda.gov.br/portal/consultaRecaptcha.aspx";

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

// "YYYY-M-D" of a date.
std::string DataTray(rtl::TDateTime data) {
  int a = 0, m = 0, d = 0;
  rtl::DecodeDate(data, a, m, d);
  return std::to_string(a) + "-" + std::to_string(m) + "-" + std::to_string(d);
}

}  // namespace

// With tracking export off the pass sends nothing and reports success. Invoices are sent before
// tracking, so an order that reaches "FAT" in this pass is picked up by the tracking query in the
// same pass. The order in the first test gets its status and its tracking in one run. Only the
// tracking result is returned; invoice failures are only logged.
bool TTray::GravaRetorno() {
  if (!FbExpRastreamento) return true;
  SessaoRest sessao(Rest());
  // The status list is fetched once, when it is first needed, so that EnviaStatusFaturado can look
  // up "FATURADO" in it.
  if (FLstStatusPed.Vazia()) BuscaStatusPedido(sessao);
  EnviaNotas(sessao);
  return EnviaRastreios(sessao);
}

// Selects orders whose PED_CLI starts with "EC" and that have an invoice key. Invoices whose
// IMPRESSO is 'C' are skipped. Only invoices issued from five days before FDataInicial are taken.
// RASTREIO_ECOM must be empty or "NF", so a row comes back both before its invoice is attached and
// while its status is still pending.
void TTray::EnviaNotas(SessaoRest& sessao) {
  auto q = NovaQuery();
  try {
    auto& sql = q->SQL();
    // PED_SITE drops the two-character prefix, so "EC700" becomes "700", the id used in the
    // store's paths.
    sql.Add(
        "SELECT PED.PED_CLI AS PED_ERP_SITE, SUBSTRING(PED.PED_CLI FROM 3 FOR 30) AS PED_SITE, "
        "NOTA.FATURA, ");
    sql.Add(
        "NOTA.CHAVE_NFE, PED.NUMERO, NOTA.DT_EMISSAO, NOTA.SERIE, NOTA.VALOR, "
        "PED.RASTREIO_ECOM, NOTA_XML.XML AS XML_NOTA, ");
    sql.Add("PED.CODREP ");
    sql.Add("FROM " + DBLocal("PEDIDO") + " PED ");
    sql.Add("INNER JOIN " + DBLocal("NOTA") + " NOTA ON PED.NOTA = NOTA.FATURA");
    // LEFT JOIN keeps invoices that have no stored XML; XML_NOTA is then empty.
    sql.Add("LEFT JOIN " + DBLocal("NOTA_XML") + " NOTA_XML ON (NOTA.CHAVE_NFE = NOTA_XML.CHAVE)");
    sql.Add("WHERE PED.PED_CLI LIKE 'EC%'");
    sql.Add("AND NOTA.IMPRESSO <> 'C'");
    sql.Add("AND NOTA.DT_EMISSAO >= :DATA");
    sql.Add("AND NOTA.CHAVE_NFE IS NOT NULL");
    // COALESCE makes a NULL column count as empty.
    sql.Add("AND COALESCE(PED.RASTREIO_ECOM,'') IN ('', 'NF')");
    q->ParamByName("DATA").SetAsDate(FDataInicial - 5);
    q->Open();
  } catch (const std::exception& e) {
    // If the query fails to open, it is logged and no request is made in this pass.
    GravaLogIntegracao(
        "", kTray, "Envio de Nota",
        std::string("Nao foi possivel abrir SQL dos pedidos pagos. Excecao: ") + e.what(), 1);
    return;
  }
  // Each row is handled on its own; a failed row does not stop the ones after it.
  for (q->First(); !q->Eof(); q->Next()) EnviaNota(sessao, *q);
}

void TTray::EnviaNota(SessaoRest& sessao, db::TJovQuery& q) {
  const std::string id = Campo(q, "PED_SITE");
  const std::string fatura = Campo(q, "FATURA");
  // A row already at "NF" skips the POST and retries only the status.
  if (rtl::Trim(Campo(q, "RASTREIO_ECOM")) == "NF") {  // attached at an earlier pass
    EnviaStatusFaturado(sessao, q);
    return;
  }
  // An invoice whose earlier post lost its reply may be attached already: a person checks.
  const Criacao registro{fatura, "Envio de Nota", "A nota " + fatura + " do pedido " + id};
  // When an earlier pass left this invoice held, nothing is posted again. The test with orders 810
  // and 812 sees a single POST each over two passes.
  if (CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return;
  net::Json nota;
  nota["issue_date"] = DataTray(q.FieldByName("DT_EMISSAO").AsDateTime());
  nota["number"] = fatura;
  nota["serie"] = Campo(q, "SERIE");
  nota["value"] = plataformas::NumeroJson(q.FieldByName("VALOR").AsFloat());
  nota["key"] = Campo(q, "CHAVE_NFE");
  nota["link"] = kPortalNFe;
  nota["order"] = id;
  // The XML goes only for the representative named here. CR LF pairs are removed, then TiraBarras
  // runs; the first test sees a backslash gone as well.
  if (rtl::UpperCase(BuscaNomeRepresentante(Campo(q, "CODREP"))) == "MERCADO LIVRE")
    nota["xml_danfe"] =
        integracao::TiraBarras(rtl::StringReplace(Campo(q, "XML_NOTA"), "\r\n", ""));
  const Falha falha{.chave = fatura,
                    .evento = "Envio de Nota",
                    .descricao = "Nao foi possivel associar a nota ao pedido. Pedido API " + id,
                    .dump = "ProcessandoNota_" + fatura};
  // Same failure record with its dump name cleared, handed to Cria as its last argument.
  Falha excecao = falha;
  excecao.dump.clear();
  // Any result but Aceito leaves RASTREIO_ECOM as it was, so a refused invoice is posted again
  // next pass (order 811 is posted twice).
  if (Cria(sessao, net::HttpMethod::Post, Recurso("/orders/{id}/invoices").Segmento("id", id),
           &nota, {200}, falha, registro, &excecao) != ConectorRest::Resultado::Aceito)
    return;
  GravaLogIntegracao(fatura, kTray, "Envio de Nota",
                     "Associando a Nota ao pedido. Pedido API " + id, 0);
  // The status is sent only if GravaCriacao reports that the ERP write of "NF" went through. Order
  // 812, whose "NF" the database refuses, never gets a PUT.
  if (GravaCriacao(registro, [&] { AtualizaStatusPedido(Campo(q, "NUMERO"), "NF"); }))
    EnviaStatusFaturado(sessao, q);
}

// "FAT" only when the store accepted the status; a refusal leaves the order for the next
// pass.
bool TTray::EnviaStatusFaturado(SessaoRest& sessao, db::TJovQuery& q) {
  const std::string id = Campo(q, "PED_SITE");
  const std::string numero = Campo(q, "NUMERO");
  const std::string fatura = Campo(q, "FATURA");
  // An empty lookup means the store lists no such status. The 342 fallback is then used.
  const std::string faturado = FLstStatusPed.Procura("FATURADO");
  const bool conhecido = !faturado.empty();
  net::Json corpo;
  // NumeroJson turns the listed id into a JSON number: the second test sees its "5" arrive as 5.
  corpo["Order"]["status_id"] =
      conhecido ? plataformas::NumeroJson(faturado) : net::Json(kStatusEnviado);
  Falha falha{.chave = numero, .evento = "Status do Pedido", .dump = "AtualizaStatus_" + fatura};
  Falha excecao = falha;
  if (conhecido) {
    falha.descricao = excecao.descricao =
        "Nao foi possivel atualizar o status do pedido para faturado. Pedido API " + id;
  } else {
    falha.descricao = "Nao foi possivel atualizar o status do pedido para enviado.";
    // Without a known status, the exception path carries its own wording and no dump.
    excecao.descricao = "Nao foi possivel atualizar o status para enviado do pedido.";
    excecao.dump.clear();
  }
  if (!Requisita(sessao, net::HttpMethod::Put, plataformas::Efeito::Atualizacao,
                 Recurso("/orders/{id}").Segmento("id", id), &corpo,
                 {200}, falha, &excecao))
    return false;
  GravaLogIntegracao(numero, kTray, "Status do Pedido",
                     std::string("Atualizado o status do Pedido para ") +
                         (conhecido ? "faturado" : "enviado") + ". Pedido API " + id,
                     0);
  // "FAT" is the only value the tracking query accepts.
  AtualizaStatusPedido(numero, "FAT");
  return true;
}

// Takes "FAT" orders with a tracking document (CODIGO '000') or a carrier site, issued from 31
// days before FDataInicial.
bool TTray::EnviaRastreios(SessaoRest& sessao) {
  auto q = NovaQuery();
  try {
    auto& sql = q->SQL();
    sql.Add(
        "SELECT PED.PED_CLI AS PED_ERP_SITE, SUBSTRING(PED.PED_CLI FROM 3 FOR 30) AS PED_SITE, "
        "NOTA.FATURA,");
    sql.Add(
        "NOTA.CHAVE_NFE, PED.NUMERO, NOTA.DT_EMISSAO, NOTA.SERIE, NOTA.VALOR, "
        "PED.RASTREIO_ECOM,");
    sql.Add("TRANS_RAST.DOCUMENTO, TRANS_RAST.DATA AS DATA_ENVIO, TABTRAN.SITE");
    sql.Add("FROM " + DBLocal("PEDIDO") + " PED ");
    sql.Add("INNER JOIN " + DBLocal("NOTA") + " NOTA ON PED.NOTA = NOTA.FATURA");
    sql.Add("LEFT JOIN " + DBLocal("TRANS_RASTREIO") +
            " TRANS_RAST ON (PED.NOTA = TRANS_RAST.NOTA AND ");
    sql.Add("                                                        TRANS_RAST.CODIGO = '000')");
    sql.Add("LEFT JOIN " + DBLocal("TABTRAN") + " TABTRAN ON (NOTA.TRANSPORT = TABTRAN.CODIGO) ");
    sql.Add("WHERE PED.PED_CLI LIKE 'EC%'");
    sql.Add("AND NOTA.IMPRESSO <> 'C'");
    sql.Add("AND NOTA.DT_EMISSAO >= :DATA");
    sql.Add("AND NOTA.CHAVE_NFE IS NOT NULL");
    // A NULL compares as neither, so a row with no document and no site is not returned.
    sql.Add("AND (TRANS_RAST.DOCUMENTO <> '' OR TABTRAN.SITE <> '')");
    sql.Add("AND PED.RASTREIO_ECOM = 'FAT'");
    q->ParamByName("DATA").SetAsDate(FDataInicial - 31);
    q->Open();
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", kTray, "Envio de Rastreio",
        std::string("Nao foi possivel abrir o SQL dos pedidos enviados. Excecao: ") + e.what(), 1);
    return false;
  }
  bool resposta = true;
  // Every row is tried; the pass turns false if any one of them reports false.
  for (q->First(); !q->Eof(); q->Next())
    if (!EnviaRastreio(sessao, *q)) resposta = false;
  return resposta;
}

// False only when the exchange itself failed. Each row carries its own date: the day it
// was sent, else today.
bool TTray::EnviaRastreio(SessaoRest& sessao, db::TJovQuery& q) {
  const std::string id = Campo(q, "PED_SITE");
  const std::string numero = Campo(q, "NUMERO");
  std::string codigo = Campo(q, "DOCUMENTO");
  rtl::TDateTime data = rtl::Date();
  // The shipment date is used when present, else today.
  if (!q.FieldByName("DATA_ENVIO").IsNull()) data = q.FieldByName("DATA_ENVIO").AsDateTime();
  // Without a document the carrier's site stands as the code, always dated today (order 703).
  if (rtl::Trim(codigo).empty()) {
    codigo = Campo(q, "SITE");
    data = rtl::Date();
  }
  net::Json corpo;
  corpo["Order"]["sending_code"] = codigo;
  corpo["Order"]["sending_date"] = DataTray(data);
  const Falha falha{.chave = numero,
                    .evento = "Envio de Rastreio",
                    .descricao = "Nao foi possivel enviar o rastreio do pedido.",
                    .dump = "RastreioPedido_" + numero};
  const ConectorRest::Resultado r =
      Envia(sessao, net::HttpMethod::Put, plataformas::Efeito::Atualizacao, Recurso("/orders/{id}").Segmento("id", id), &corpo, {200},
            falha);
  // A refusal returns true and the order stays at "FAT" for the next pass; only an exception
  // returns false.
  if (r != ConectorRest::Resultado::Aceito) return r != ConectorRest::Resultado::Excecao;
  GravaLogIntegracao(numero, kTray, "Envio de Rastreio",
                     "Incluido o rastreio " + codigo + " no Pedido " + id + " na API.", 0);
  // "ENV" takes the order out of both queries for good.
  AtualizaStatusPedido(numero, "ENV");
  return true;
}
