// Invoices and order status back to the Flexy store; progress kept in PEDIDO.RASTREIO_ECOM.
#include <exception>

#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "net/UrlEncoding.h"
#include "plataformas/flexy/FlexyCorpos.h"
#include "plataformas/flexy/TFlexy.h"
#include "rtl/Strings.h"

namespace {
// Event names for every success and failure logged here; the tests count log events by them.
const char* const kEnvioNota = "Envio de Nota";
const char* const kStatusPedido = "Status do Pedido";

std::string Texto(const db::TJovQuery& q, const char* campo) {
  return q.FieldByName(campo).AsString();
}
}  // namespace

// Writes the mark ('FAT' or 'ENT' from EnviaStatus) into RASTREIO_ECOM of order NUMERO and commits
// at once while keeping the transaction open, so the mark holds even if a later step of the pass
// fails.
void TFlexy::AtualizaStatusPedido(const std::string& Numero, const std::string& Status) {
  auto query = NovaQuery();
  query->SQL().Add("UPDATE " + DBLocal("PEDIDO") + " SET ");
  query->SQL().Add("RASTREIO_ECOM = :RASTREIO_ECOM");
  query->SQL().Add("WHERE NUMERO = :NUMERO");
  query->ParamByName("RASTREIO_ECOM").SetAsString(Status);
  query->ParamByName("NUMERO").SetAsString(Numero);
  query->ExecSQL();
  FConexaoJov->CommitRetaining();
}

// The COLECAO entry of the order defaults, or empty when it is absent, which means no collection
// filter in AbreRetorno.
std::string TFlexy::ColecaoRetorno() const {
  const TStrObj* colecao = FDadosPadraoPed.Find("COLECAO");
  return colecao ? colecao->Value : "";
}

// Reopens the query on one list: with notas, orders whose non-cancelled invoice has a key and no
// mark yet; otherwise orders marked 'FAT' or 'ENV' whose invoice has a tracking row of code '01'.
// Both keep only orders with a PED_CLI of at least ten characters. Closing and clearing first lets
// GravaRetorno use one query for both lists.
bool TFlexy::AbreRetorno(db::TJovQuery& query, bool notas, const std::string& colecao) {
  query.Close();
  query.SQL().Clear();
  if (notas) {
    query.SQL().Add(
        "SELECT P.PED_CLI, N.FATURA, N.CHAVE_NFE, P.NUMERO, P.RASTREIO_ECOM, N.DT_EMISSAO");
    query.SQL().Add("FROM " + DBLocal("PEDIDO") + " P ");
    query.SQL().Add("JOIN " + DBLocal("NOTA") + " N ON P.NOTA = N.FATURA");
    query.SQL().Add("WHERE CHAR_LENGTH(P.PED_CLI) >= 10");
    query.SQL().Add("AND N.IMPRESSO <> 'C' AND N.DT_EMISSAO >= :DATA");
    query.SQL().Add("AND N.CHAVE_NFE IS NOT NULL");
    query.SQL().Add("AND COALESCE(P.RASTREIO_ECOM,'') = ''");
    if (!colecao.empty()) query.SQL().Add("AND P.COLECAO = :COLECAO");
  } else {
    query.SQL().Add(
        "SELECT PED.NUMERO, PED.PED_CLI, PED.NOTA, TRANS_RAST.CODIGO, PED.DTDIGITA, "
        "TRANS_RAST.DATA, PED.RASTREIO_ECOM");
    query.SQL().Add("FROM " + DBLocal("PEDIDO") + " PED ");
    query.SQL().Add("INNER JOIN " + DBLocal("TRANS_RASTREIO") +
                    " TRANS_RAST ON (PED.NOTA = TRANS_RAST.NOTA)");
    query.SQL().Add("WHERE CHAR_LENGTH(PED.PED_CLI) >= 10");
    query.SQL().Add("AND TRANS_RAST.DATA >= :DATA");
    query.SQL().Add("AND TRANS_RAST.CODIGO = '01'");
    query.SQL().Add("AND (PED.RASTREIO_ECOM = 'FAT' OR PED.RASTREIO_ECOM = 'ENV')");
    if (!colecao.empty()) query.SQL().Add("AND PED.COLECAO = :COLECAO");
    query.SQL().Add("ORDER BY PED.NUMERO");
  }
  // With a start date D, invoices are read from D-1 and tracking rows from D-20.
  query.ParamByName("DATA").SetAsDateTime(FDataInicial - (notas ? 1 : 20));
  if (!colecao.empty()) query.ParamByName("COLECAO").SetAsString(colecao);
  // A failed open is logged and returned as false rather than thrown.
  try {
    query.Open();
    return true;
  } catch (const std::exception& e) {
    Falha("", kEnvioNota,
          std::string(notas ? "Nao foi possivel abrir o SQL dos pedidos pagos. Excecao: "
                            : "Nao foi possivel abrir SQL dos pedidos que foram enviados. "
                              "Excecao: ") +
              e.what());
    return false;
  }
}

// Returns false if a list failed to open or a step failed; a refused invoice alone keeps it true.
bool TFlexy::GravaRetorno() {
  if (!FbExpRastreamento) return true;
  bool resultado = true;
  const std::string colecao = ColecaoRetorno();
  auto query = NovaQuery();
  if (AbreRetorno(*query, true, colecao)) {
    // The running result is passed as comStatus: after an exception, later invoices are still sent
    // but get no billed status in this pass.
    for (; !query->Eof(); query->Next()) resultado = EnviaNota(*query, resultado) && resultado;
  } else {
    resultado = false;
  }
  // The tracking list reuses the query and is opened even after a failure, but walked only if
  // everything so far succeeded; every row is visited and a refusal only makes the result false.
  if (!AbreRetorno(*query, false, colecao)) resultado = false;
  if (resultado)
    for (; !query->Eof(); query->Next())
      if (!AtualizaStatusEntregue(*query)) resultado = false;
  return resultado;
}

// Returns false only for an exception from a send; refusals and exceptions caught below leave it
// true.
bool TFlexy::EnviaNota(const db::TJovQuery& nota, bool comStatus) {
  bool resultado = true;
  const std::string pedCli = Texto(nota, "PED_CLI");
  const std::string fatura = Texto(nota, "FATURA");
  const std::string numero = Texto(nota, "NUMERO");
  const std::string falhaStatus =
      "Nao foi possivel atualizar o status do pedido para faturado "
      "na API. Pedido ERP: " +
      numero + ".";
  plataformas::SessaoNoEscopo sessao(FREST, Rest());
  try {
    const net::Json corpo = flexy::CorpoNota(fatura, Texto(nota, "CHAVE_NFE"), pedCli);
    // umaVez reports this invoice's refusal once: the refusal test sees one event over two passes
    // that each send it.
    const plataformas::Falha falhaNota{.chave = fatura,
                                       .evento = kEnvioNota,
                                       .descricao = "Nao foi possivel atualizar os dados da nota.",
                                       .dump = "AtualizarStatusNota_" + fatura,
                                       .umaVez = true};
    // The order's invoice set by PUT: sent again while its reply cannot be read.
    const Resultado envio =
        Envia(*FREST, net::HttpMethod::Put, plataformas::Efeito::Atualizacao, "/invoices/",
              &corpo, {200}, falhaNota);
    if (envio == Resultado::Excecao) resultado = false;
    // A refused invoice is sent again until taken: its date stays in the window.
    if (envio == Resultado::Recusado) MantemNaJanela(nota.FieldByName("DT_EMISSAO").AsDateTime());
    // Only an invoice the platform took leads to the billed status: a refused one comes
    // again in the next pass.
    if (envio == Resultado::Aceito) {
      Feito(fatura, kEnvioNota, "Processando Nota no pedido " + pedCli);
      // A refused billed status leaves the order unmarked, so its invoice is picked up and sent
      // again next pass.
      if (comStatus &&
          EnviaStatus(pedCli, numero, "status.billed", "FAT", falhaStatus,
                      "Atualizado o status do pedido para faturado na API.") == Resultado::Excecao)
        resultado = false;
    }
  } catch (const std::exception& e) {
    // An exception outside the sends, such as from building the body, is only logged.
    Falha(pedCli, kStatusPedido, falhaStatus + " Excecao: " + e.what());
  }
  return resultado;
}

// Sets the order to delivered with mark 'ENT' when the platform's reply mentions its PED_CLI and a
// shipped or billed status; returns false only when the delivered status is refused.
bool TFlexy::AtualizaStatusEntregue(const db::TJovQuery& pedido) {
  const std::string pedCli = Texto(pedido, "PED_CLI");
  const std::string numero = Texto(pedido, "NUMERO");
  const std::string falhaStatus =
      "Nao foi possivel atualizar o status do pedido para entregue. "
      "Pedido ERP: " +
      numero + ".";
  plataformas::SessaoNoEscopo sessao(FREST, Rest());
  try {
    ExecutaRequisicao(net::HttpMethod::Get,
                      plataformas::Recurso("/orders").Consulta("numbers", pedCli));
    const std::string resposta = ConteudoRetorno();
    // The reply is searched as plain text: the number and either status word anywhere in it are
    // enough.
    if (StatusRetorno(200) && resposta.find(pedCli) != std::string::npos &&
        (resposta.find("status.shipped") != std::string::npos ||
         resposta.find("status.billed") != std::string::npos)) {
      // A refusal of the delivered status ends the walk for this pass; an exception does not.
      if (EnviaStatus(pedCli, numero, "status.delivered", "ENT", falhaStatus,
                      "Atualizado o status do pedido para entregue na API.") == Resultado::Recusado)
        return false;
    }
  } catch (const std::exception& e) {
    Falha(pedCli, kStatusPedido, falhaStatus + " Excecao: " + e.what());
  }
  return true;
}

// Sends the status by PUT; only an accepted one logs success and writes the mark, other results
// return as they came.
TFlexy::Resultado TFlexy::EnviaStatus(const std::string& pedCli, const std::string& numero,
                                      const std::string& status, const std::string& marca,
                                      const std::string& descricaoFalha,
                                      const std::string& descricaoFeito) {
  const net::Json corpo = flexy::CorpoStatus(pedCli, status);
  const plataformas::Falha falha{.chave = pedCli,
                                 .evento = kStatusPedido,
                                 .descricao = descricaoFalha,
                                 .dump = "AtualizarStatusPedido_" + numero};
  const Resultado envio =
      Envia(*FREST, net::HttpMethod::Put, plataformas::Efeito::Atualizacao, "/orders/status/",
            &corpo, {200}, falha);
  if (envio != Resultado::Aceito) return envio;
  // The platform has already taken the status here: if logging or the mark write throws, the order
  // keeps its old mark and is picked up again in a later pass.
  try {
    Feito(pedCli, kStatusPedido, descricaoFeito);
    AtualizaStatusPedido(numero, marca);
    return Resultado::Aceito;
  } catch (const std::exception& e) {
    FalhaExcecao(*FREST, falha, e.what());
    return Resultado::Excecao;
  }
}
