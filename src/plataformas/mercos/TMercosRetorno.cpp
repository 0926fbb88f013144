// Invoices issued in the ERP for platform orders, posted back once each (PEDIDO.RASTREIO_ECOM
// marks the accepted ones).
#include <exception>

#include "jovlib/db/JovQuery.h"
#include "net/Json.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/mercos/TMercos.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using plataformas::Falha;
using plataformas::SessaoRest;

namespace {
// Where the key of an invoice can be looked up.
const char* const kPortalNFe = "https://www.nfe.fazenda.gov.br/portal/principal.aspx";
}  // namespace

// Returns true on every path, so a failed pass never fails the caller. When FbExpRastreamento is
// false nothing is read or sent. Any exception from building or running the query, or escaping
// EnviaNota, is logged once and ends the loop, so the invoices after it wait for the next pass.
bool TMercos::GravaRetorno() {
  if (!FbExpRastreamento) return true;
  RegistraLog("Inicio da gravação do rastreamento na API", "I");
  try {
    SessaoRest sessao(Rest());
    auto query = NovaQuery();
    auto& sql = query->SQL();
    sql.Add(
        "SELECT NOTA.FATURA, NOTA.CHAVE_NFE, PED.NUMERO, NOTA.VALOR, NOTA.DT_EMISSAO, "
        "PED.ART_CLI ");
    sql.Add("FROM " + DBLocal("PEDIDO") + " PED ");
    sql.Add("JOIN " + DBLocal("NOTA") + " NOTA ON (PED.NOTA = NOTA.FATURA)");
    sql.Add("WHERE PED.ART_CLI LIKE 'EC_%'");
    // Invoices whose IMPRESSO is 'C' are left out.
    sql.Add("AND NOTA.IMPRESSO <> 'C'");
    sql.Add("AND NOTA.DT_EMISSAO >= :DATA");
    sql.Add("AND NOTA.CHAVE_NFE IS NOT NULL");
    // An empty or null RASTREIO_ECOM marks an order not yet accepted. Once "FAT" is written after
    // an accepted post, the order drops out of later passes, so each invoice is posted once.
    sql.Add("AND COALESCE(PED.RASTREIO_ECOM,'') = ''");
    // DateOf drops the time and one day is taken off. For example, a start date of 20/03/2024
    // gives a lower bound of 19/03/2024, so invoices issued on the start date itself are always
    // included.
    query->ParamByName("DATA").SetAsDate(rtl::IncDay(rtl::DateOf(FDataInicial), -1));
    query->Open();
    for (query->First(); !query->Eof(); query->Next()) EnviaNota(sessao, *query);
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível associar a nota ") + e.what(), "E");
  }
  RegistraLog("Fim da gravação do rastreamento na API", "I");
  return true;
}

// The steps run in a set order: the held-invoice check, then building the body, the POST, the
// success log and finally the ERP status write. An invoice returns early at any step that fails,
// so its order keeps an empty RASTREIO_ECOM.
void TMercos::EnviaNota(SessaoRest& sessao, db::TJovQuery& query) {
  const std::string fatura = query.FieldByName("FATURA").AsString();
  const std::string artCli = query.FieldByName("ART_CLI").AsString();
  // The whole id after "EC_": a cut id would name another order.
  const std::string id = artCli.size() > 3 ? artCli.substr(3) : "";
  RegistraLog("Processando Nota " + fatura + " Pedido " + artCli, "I");
  const Criacao registro{fatura, "Envio de Nota", "A nota " + fatura + " do pedido " + artCli};
  // When CriadoSemIdAntes returns true for this key, event and name, the invoice is not posted in
  // this pass. The test shows such invoices are held rather than posted again.
  if (CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return;
  const Falha falha{
      .chave = fatura,
      .evento = "Envio de Nota",
      .log = "Não foi possível associar a Nota " + fatura + " ao pedido " + artCli + " na API.",
      .descricao = "Nao foi possivel associar a nota ao pedido. Pedido API " + id,
      .dump = "EnvioNota_" + fatura};
  // excecao is a copy of falha that uses the bare id instead of ART_CLI in its log text. It is
  // handed to Cria and to FalhaExcecao for the exception paths.
  Falha excecao = falha;
  excecao.log = "Não foi possível associar a nota " + fatura + " Pedido " + id + " na API.";
  try {
    net::Json corpo;
    // Sent as a JSON number built from the whole id. The test expects pedido_id to dump as
    // 9000000123.
    corpo["pedido_id"] = plataformas::NumeroJson(id);
    corpo["valor_faturado"] = plataformas::NumeroJson(query.FieldByName("VALOR").AsFloat());
    corpo["data_faturamento"] =
        rtl::FormatDateTime("yyyy-mm-dd", query.FieldByName("DT_EMISSAO").AsDateTime());
    corpo["numero_nf"] = fatura;
    corpo["informacoes_adicionais"] =
        "Chave NF-e: " + query.FieldByName("CHAVE_NFE").AsString() + " " + kPortalNFe;
    // Only a 201 reply classified as Resultado::Aceito goes on. Any other result returns before
    // Sucesso and the status write.
    if (Cria(sessao, net::HttpMethod::Post, "/faturamento/", &corpo, {201}, falha, registro,
             &excecao) != Resultado::Aceito)
      return;
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, excecao, e.what());
    return;
  }
  Sucesso("Nota " + fatura + " associada ao pedido " + artCli, fatura, "Envio de Nota",
          "Associando a Nota ao pedido. Pedido API " + id);
  const std::string numero = query.FieldByName("NUMERO").AsString();
  // NUMERO is the ERP order number. "FAT" is written through GravaCriacao with registro, so a
  // refused write is tied to this creation record.
  GravaCriacao(registro, [&] { AtualizaStatusPedido(numero, "FAT"); });
}
