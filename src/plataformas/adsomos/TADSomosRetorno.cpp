// The back-channel: the NF-e of every newly invoiced order uploaded to the platform, then
// every reported order moved to the platform's status "ENVIADO". Only the platform's own
// orders (keyed "EC_" + id) are selected.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "net/Authenticators.h"
#include "plataformas/adsomos/TADSomos.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Efeito;
using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

// Base64 in lines of 76 characters joined by CR LF.
std::string Base64EmLinhas(std::string_view texto) {
  // Encodes the whole text first and then cuts it, so a 200-character encoding becomes lines of
  // 76, 76 and 48 characters joined by two CR LF pairs.
  const std::string b64 = net::Base64Encode(texto);
  std::string linhas;
  for (std::size_t i = 0; i < b64.size(); i += 76) {
    if (i > 0) linhas += "\r\n";
    linhas += b64.substr(i, 76);
  }
  return linhas;
}

// The order id as a JSON number when it is one (the platform's ids are).
net::Json Numero(const std::string& id) {
  const std::string digitos = integracao::SoNumeros(id);
  // Only an id made entirely of digits and shorter than 18 of them becomes a number, which keeps
  // std::stoll within range: "5001" gives 5001, while "50a1" or an empty id stays a string.
  if (!digitos.empty() && digitos == id && digitos.size() < 18) return std::stoll(digitos);
  return id;
}

}  // namespace

bool TADSomos::GravaRetorno() {
  // With tracking export off, nothing is sent and the step still counts as done.
  if (!FbExpRastreamento) return true;
  try {
    SessaoRest sessao(Rest());
    // The status is looked up before any invoice is sent. When "ENVIADO" is missing (0), invoices
    // are still sent but no history is posted.
    const int status = BuscaIDStatusPedido(sessao, "ENVIADO");
    bool resposta = AssociaNotas(sessao);
    // EnviaStatusEnviado runs after AssociaNotas so orders it marks "FAT" in this pass move on to
    // "ENVIADO" in the same pass. It comes first in the && so it runs even when AssociaNotas
    // failed.
    if (status > 0) resposta = EnviaStatusEnviado(sessao, status) && resposta;
    return resposta;
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", Plataforma(), "Associa a Nota",
        std::string("Nao foi possivel enviar o retorno para a API. Excecao: ") + e.what(), 1);
    return false;
  }
}

// The id of the platform's order status named `nome` (case ignored); 0 when none.
int TADSomos::BuscaIDStatusPedido(SessaoRest& sessao, const std::string& nome) {
  const Falha falha{.chave = nome,
                    .evento = "Busca de Status",
                    .descricao = "Nao foi possivel buscar o status na API."};
  if (Envia(sessao, net::HttpMethod::Get, "/statuses", nullptr, {200}, falha) != Resultado::Aceito)
    return 0;
  const JsonNode lista = sessao.JsonRetorno();
  // Names are compared upper-cased, so "Enviado" matches "ENVIADO". An order_status_id that is not
  // an integer gives 0, the same as no match.
  for (std::size_t i = 0; i < lista.Count(); ++i)
    if (rtl::AnsiUpperCase(LeCampoJSON(lista[i], "name", true)) == rtl::AnsiUpperCase(nome))
      return rtl::StrToIntDef(LeCampoJSON(lista[i], "order_status_id"), 0);
  return 0;
}

// Two selections. With an empty rastreio: uncancelled invoices with an NF-e key, issued from the
// day before FDataInicial, on orders not yet marked. With a rastreio: orders whose RASTREIO_ECOM
// equals it. Both keep only "EC_" orders and, when a standard collection is set, that collection.
void TADSomos::AbreSQLPedidos(db::TJovQuery& query, const std::string& rastreio) {
  const std::string colecao = plataformas::ColecaoPadrao(FDadosPadraoPed);
  auto& sql = query.SQL();
  sql.Add("SELECT P.NUMERO, P.PED_CLI, N.FATURA, N.CHAVE_NFE, N.DT_EMISSAO");
  // XML_NOTA exists only in the first selection, and AssociaNota reads it, so AssociaNota must
  // only see that query.
  if (rastreio.empty()) sql.Add(", NOTA_XML.XML AS XML_NOTA");
  sql.Add("FROM " + DBLocal("PEDIDO") + " P ");
  sql.Add("JOIN " + DBLocal("NOTA") + " N ON P.NOTA = N.FATURA");
  if (rastreio.empty()) {
    // A LEFT JOIN keeps an invoice with no stored XML; it is sent without "file".
    sql.Add("LEFT JOIN " + DBLocal("NOTA_XML") + " NOTA_XML ON (N.CHAVE_NFE = NOTA_XML.CHAVE)");
    sql.Add("WHERE N.IMPRESSO <> 'C' AND N.DT_EMISSAO >= :DATA");
    sql.Add("AND N.CHAVE_NFE IS NOT NULL");
    // COALESCE treats NULL and '' alike. Once an order is marked "FAT", it leaves this selection.
    sql.Add("AND COALESCE(P.RASTREIO_ECOM,'') = ''");
  } else {
    sql.Add("WHERE P.RASTREIO_ECOM = :RASTREIO");
  }
  sql.Add("AND SUBSTRING(P.PED_CLI FROM 1 FOR 3) = 'EC_'");
  if (!colecao.empty()) sql.Add("AND P.COLECAO = :COLECAO");
  if (rastreio.empty())
    query.ParamByName("DATA").SetAsDate(rtl::IncDay(rtl::DateOf(FDataInicial), -1));
  else
    query.ParamByName("RASTREIO").SetAsString(rastreio);
  if (!colecao.empty()) query.ParamByName("COLECAO").SetAsString(colecao);
  query.Open();
}

bool TADSomos::AssociaNotas(SessaoRest& sessao) {
  auto query = NovaQuery();
  try {
    AbreSQLPedidos(*query, "");
  } catch (const std::exception& e) {
    GravaLogIntegracao("", Plataforma(), "Associa a Nota",
                       std::string("Nao foi possivel carregar a estrutura do SQL de status pago. "
                                   "Excecao: ") +
                           e.what(),
                       1);
    // Only a failure to load the rows fails the step; refused invoices still end with true.
    return false;
  }
  // A refused invoice is reported and sent again next pass: its date stays in the window.
  for (query->First(); !query->Eof(); query->Next())
    if (!AssociaNota(sessao, *query)) MantemNaJanela(query->FieldByName("DT_EMISSAO").AsDateTime());
  return true;
}

bool TADSomos::AssociaNota(SessaoRest& sessao, db::TJovQuery& nota) {
  const std::string numero = nota.FieldByName("NUMERO").AsString();
  const std::string fatura = nota.FieldByName("FATURA").AsString();
  // Copy from position 4 drops the three-character "EC_" prefix: "EC_5001" becomes "5001".
  const std::string id = rtl::Copy(nota.FieldByName("PED_CLI").AsString(), 4, 40);
  const std::string pedidos = "pedido ERP " + numero + " e pedido API " + id;
  const Falha falha{.chave = fatura,
                    .evento = "Associa a Nota",
                    .descricao = "Nao foi possivel associar a nota ao " + pedidos + ".",
                    .dump = "AssociaNota_" + fatura};
  net::Json corpo = {
      {"extension", "xml"},
      {"nfe", {{"chave", nota.FieldByName("CHAVE_NFE").AsString()}, {"order_id", Numero(id)}}},
      {"type", "base64"},
      {"path", "nfes"}};
  const std::string xml = nota.FieldByName("XML_NOTA").AsString();
  if (!xml.empty())
    corpo["file"] = Base64EmLinhas(integracao::TiraBarras(rtl::StringReplace(xml, "\r\n", "")));
  // An invoice whose earlier post may have gone through waits for a person.
  const Criacao registro{fatura, "Associa a Nota", "A nota " + fatura + " do " + pedidos};
  if (CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return true;
  if (Cria(sessao, net::HttpMethod::Post, "/files", &corpo, {200}, falha, registro) !=
      Resultado::Aceito)
    return false;
  GravaLogIntegracao(fatura, Plataforma(), "Associa a Nota",
                     "Associado a nota ao " + pedidos + " na API. ", 0);
  // The record is saved together with the "FAT" mark, and that mark is what EnviaStatusEnviado
  // selects.
  return GravaCriacao(registro, [&] { AtualizaStatusPedido(numero, "FAT"); });
}

bool TADSomos::EnviaStatusEnviado(SessaoRest& sessao, int status) {
  auto query = NovaQuery();
  try {
    // "FAT" selects the orders whose invoice was accepted.
    AbreSQLPedidos(*query, "FAT");
  } catch (const std::exception& e) {
    GravaLogIntegracao("", Plataforma(), "Status do Pedido",
                       std::string("Nao foi possivel carregar a estrutura do SQL de status pago. "
                                   "Excecao: ") +
                           e.what(),
                       1);
    return false;
  }
  // A refused status is reported; the order stays "FAT" and is sent again next pass.
  for (query->First(); !query->Eof(); query->Next()) {
    const std::string numero = query->FieldByName("NUMERO").AsString();
    const std::string id = rtl::Copy(query->FieldByName("PED_CLI").AsString(), 4, 40);
    const Falha falha{.chave = id,
                      .evento = "Status do Pedido",
                      .descricao =
                          "Nao foi possivel atualizar o status do pedido na API para "
                          "Enviado.",
                      .dump = "AtualizaStatusPedido_" + id};
    // The history carries the NF-e key as its comment and asks the platform to notify.
    const net::Json corpo = {{"order_status_id", status},
                             {"notify", true},
                             {"comment", query->FieldByName("CHAVE_NFE").AsString()}};
    // Each post adds a history entry: accepted on its status, never sent twice.
    if (Envia(sessao, net::HttpMethod::Post, Efeito::Criacao,
              plataformas::Recurso("/orders/{id}/histories").Segmento("id", id), &corpo, {200},
              falha) != Resultado::Aceito)
      continue;
    GravaLogIntegracao(id, Plataforma(), "Status do Pedido",
                       "Atualizado o status do pedido na API para Enviado.", 0);
    // "ENV" takes the order out of both selections.
    AtualizaStatusPedido(numero, "ENV");
  }
  // Refused histories are only reported; the step still ends with true.
  return true;
}
