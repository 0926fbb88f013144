// The back-channel: the approval status and price table of the customers the ERP analysed,
// and the status of invoiced orders, each invoice sent once (PEDIDO.RASTREIO_ECOM marks it).
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "net/Json.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/qcommerce/TQCommerce.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::LeCampoJSON;
using plataformas::Efeito;
using plataformas::Falha;
using plataformas::Recurso;
using plataformas::SessaoRest;

namespace {

// What the store answers to a change it made.
constexpr std::initializer_list<int> kAceito = {200, 201, 204};

}  // namespace

// Runs AtualizaClientes and then EnviaNotas on one shared SessaoRest. Only an exception escaping a
// part turns the result false, and the second part still runs after the first one throws. Refusals
// that Requisita reports inside a part are handled there, so a pass with refused requests can
// still return true, as the invoice test expects.
bool TQCommerce::GravaRetorno() {
  RegistraLog("Inicio da gravação do retorno da API", "I");
  bool resposta = true;
  SessaoRest sessao(Rest());
  for (auto parte : {&TQCommerce::AtualizaClientes, &TQCommerce::EnviaNotas}) {
    try {
      (this->*parte)(sessao);
    } catch (const std::exception& e) {
      // The message goes through the session's Mascara before logging, because exception text may
      // carry request details, and the tests require that no log line holds the token.
      RegistraLog(sessao.Mascara(std::string("Não foi possível gravar o retorno da API. Exceção ") +
                                 e.what()),
                  "E");
      resposta = false;
    }
  }
  RegistraLog("Fim da gravação do retorno da API", "I");
  return resposta;
}

// Customers analysed on the settings date, joined with their refusal message and price-table
// description. The left joins leave MENSAGEM or DESTABELA null when the code has no match. The
// rows are sent in CODCLI order, which is the order of the store lookups.
void TQCommerce::AtualizaClientes(SessaoRest& sessao) {
  auto query = NovaQuery();
  auto& sql = query->SQL();
  sql.Add(
      "SELECT CLIENTE.BLOQUEIO, CLIENTE.CNPJ, CLIENTE.CODCLI, CLIENTE.TIPO, "
      "MENS.DESCRICAO AS MENSAGEM,");
  sql.Add("TABELA.DESCRICAO AS DESTABELA");
  sql.Add("FROM " + DBLocal("ENTIDADE") + " CLIENTE ");
  sql.Add("LEFT JOIN " + DBLocal("MENSAGEM") + " MENS ON MENS.CODMEN = CLIENTE.COD_MOT");
  sql.Add("LEFT JOIN " + DBLocal("REGIAO") + " TABELA ON CLIENTE.TABELA = TABELA.REGIAO");
  sql.Add("WHERE CLIENTE.DT_ANALISE = :DATA");
  sql.Add("ORDER BY CLIENTE.CODCLI");
  // DateOf drops the time so the equality matches a date column. With Data=10/03/2024, customers
  // analysed on 2024-03-10 are picked and one analysed on 2024-03-09 is not.
  query->ParamByName("DATA").SetAsDate(rtl::DateOf(FDataInicial));
  query->Open();
  for (query->First(); !query->Eof(); query->Next()) AtualizaCliente(sessao, *query);
}

// Looks up the store customer by document, and sends a status and then a price table only when the
// store's status differs from the ERP's.
void TQCommerce::AtualizaCliente(SessaoRest& sessao, db::TJovQuery& q) {
  const std::string codCli = q.FieldByName("CODCLI").AsString();
  // A blocked customer (BLOQUEIO "S") maps to store status "2", and any other value maps to "1".
  const std::string status = q.FieldByName("BLOQUEIO").AsString() == "S" ? "2" : "1";
  std::string id, statusLoja;
  if (!BuscaStatusCliente(sessao, q.FieldByName("CNPJ").AsString(),
                          q.FieldByName("TIPO").AsString(), id, statusLoja)) {
    MantemNaJanela(FDataInicial);  // asked again while the settings date stays
    return;
  }
  // With no store customer, or with the same status already there, nothing is sent, and that
  // includes the price table. For example, a store status "1" for an unblocked customer skips both
  // requests.
  if (rtl::Trim(id).empty() || statusLoja == status) return;
  // The success event is written before the request, so it appears even when the PUT later fails.
  Sucesso("Atualizando status cliente " + codCli, codCli, "Atualiza Status",
          "Atualizando status cliente na API.");
  const Falha falha{.chave = codCli,
                    .evento = "Atualiza Status",
                    .log = "Não foi possível atualizar o cliente " + codCli + ".",
                    .descricao = "Nao foi possivel atualizar o cliente na API."};
  // Building the body is guarded: a failure there is reported under the same Falha and ends this
  // customer before any request.
  net::Json corpo;
  try {
    corpo["status"] = plataformas::NumeroJson(status);
    const std::string mensagem = rtl::Trim(q.FieldByName("MENSAGEM").AsString());
    // The refusal reason is sent only for status "2" and only when the trimmed message is not
    // empty, so " Documentos pendentes " goes out as "Documentos pendentes".
    if (status == "2" && !mensagem.empty()) corpo["motivo_reprovacao"] = mensagem;
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, falha, e.what());
    return;
  }
  // A refused status update keeps the date in the window but does not stop the price-table update
  // below.
  if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                 Recurso("/clientes/{id}/status").Segmento("id", id), &corpo, kAceito, falha))
    MantemNaJanela(FDataInicial);

  const std::string tabela = q.FieldByName("DESTABELA").AsString();
  // The table description is upper-cased before the lookup in FLstTabPreco. A description with no
  // entry, including a null one, sends no price table.
  const auto it = FLstTabPreco.find(rtl::AnsiUpperCase(tabela));
  if (it == FLstTabPreco.end()) return;
  const Falha falhaTabela{.chave = tabela,
                          .evento = "Envio Tabela de Preco",
                          .log = "Não foi possível enviar tabela de preço " + tabela + ".",
                          .descricao = "Nao foi possivel enviar a tabela de preco para API."};
  try {
    net::Json corpoTabela;
    corpoTabela["tabela_preco"] = plataformas::NumeroJson(it->second);
    if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                   Recurso("/clientes/{id}/tabelapreco").Segmento("id", id), &corpoTabela, kAceito,
                   falhaTabela))
      MantemNaJanela(FDataInicial);
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, falhaTabela, e.what());
  }
}

// The store's customer with the document: its id and status ("" when it has none). False
// when the store could not be asked.
bool TQCommerce::BuscaStatusCliente(SessaoRest& sessao, const std::string& documento,
                                    const std::string& tipo, std::string& id, std::string& status) {
  // The outputs are cleared first, so every early return leaves id and status empty.
  id.clear();
  status.clear();
  // Only the digits are sent, so "45.997.418/0001-53" is queried as "45997418000153".
  const std::string digitos = integracao::SoNumeros(documento);
  const Falha falha{.chave = digitos,
                    .evento = "Busca Cliente",
                    .log = "Não foi possível buscar o cliente " + digitos + " na API.",
                    .descricao = "Nao foi possivel buscar o cliente na API."};
  // TIPO "2" queries by cnpj and any other value by cpf. Only 200 counts as an answer.
  if (!Requisita(sessao, net::HttpMethod::Get,
                 Recurso("/clientes/").Consulta(tipo == "2" ? "cnpj" : "cpf", digitos), nullptr,
                 {200}, falha))
    return false;
  const auto itens = LeEmbedded(sessao, "Cliente CNPJ");
  // An empty or missing list is still a successful lookup; the empty id makes the caller skip the
  // customer.
  if (!itens || itens->Count() == 0) return true;
  // Only the first item is used when the store returns several.
  id = LeCampoJSON((*itens)[0], "id", true);
  status = LeCampoJSON((*itens)[0], "status", true);
  return true;
}

// Invoiced store orders not yet reported, each sent by EnviaNota.
void TQCommerce::EnviaNotas(SessaoRest& sessao) {
  auto query = NovaQuery();
  auto& sql = query->SQL();
  sql.Add("SELECT P.PED_CLI, N.FATURA, N.CHAVE_NFE, P.NUMERO, N.DT_EMISSAO");
  sql.Add("FROM " + DBLocal("PEDIDO") + " P ");
  sql.Add("JOIN " + DBLocal("NOTA") + " N ON P.NOTA = N.FATURA");
  sql.Add("WHERE P.PED_CLI LIKE 'EC_%'");
  // Invoices with IMPRESSO 'C' are left out, and so are invoices without an electronic key.
  sql.Add("AND N.IMPRESSO <> 'C' AND N.DT_EMISSAO >= :DATA");
  sql.Add("AND N.CHAVE_NFE IS NOT NULL");
  // An empty RASTREIO_ECOM marks an order not yet reported; EnviaNota fills it after a successful
  // send.
  sql.Add("AND COALESCE(P.RASTREIO_ECOM,'') = ''");
  // The window opens one day before the settings date: Data=10/03/2024 includes invoices issued on
  // 2024-03-09.
  query->ParamByName("DATA").SetAsDate(rtl::IncDay(rtl::DateOf(FDataInicial), -1));
  query->Open();
  for (query->First(); !query->Eof(); query->Next()) EnviaNota(sessao, *query);
}

void TQCommerce::EnviaNota(SessaoRest& sessao, db::TJovQuery& q) {
  const std::string fatura = q.FieldByName("FATURA").AsString();
  const std::string pedCli = q.FieldByName("PED_CLI").AsString();
  const std::string numero = q.FieldByName("NUMERO").AsString();
  // The whole id after "EC_": a cut id would name another order.
  const std::string id = rtl::Copy(pedCli, 4, rtl::Length(pedCli));
  Sucesso("Processando nota " + fatura + " Pedido " + pedCli, fatura, "Envio de Nota",
          "Processando nota ");
  // Refusals are keyed by the ERP order number, while exceptions use falhaExcecao, which is keyed
  // by PED_CLI.
  const Falha falha{.chave = numero,
                    .evento = "Atualiza Status",
                    .log = "Problema ao atualizar status de pedido " + numero + ".",
                    .descricao = "Problema ao atualizar status do pedido na API."};
  const Falha falhaExcecao{.chave = pedCli,
                           .evento = "Atualiza Status",
                           .log = "Não foi possível atualizar o status do pedido " + pedCli + ".",
                           .descricao = "Nao foi possivel atualizar o status do pedido na API."};
  // The status change carries an empty JSON object as its body.
  const net::Json corpo = net::Json::object();
  bool enviado =
      Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                Recurso("/pedidos/{id}/status/").Segmento("id", id), &corpo, kAceito, falha,
                &falhaExcecao);
  // An accepted status code with no JSON reply is still reported as a failure and handled like a
  // refusal.
  if (enviado && sessao.JsonRetorno().IsNil()) {
    FalhaRetorno(sessao, falha);
    enviado = false;
  }
  if (!enviado) {
    // The invoice's own issue date is kept in the window, not the settings date, so a later pass
    // selects it again.
    MantemNaJanela(q.FieldByName("DT_EMISSAO").AsDateTime());
    return;
  }
  // The order is marked only after success, which keeps the COALESCE(P.RASTREIO_ECOM,'') filter
  // from sending it twice. A refused order stays unmarked and is sent again next pass.
  AtualizaStatusPedido(numero, "FAT");
}
