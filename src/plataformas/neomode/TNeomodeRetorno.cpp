// Invoice data back to the platform for every invoiced order imported from it; the order is
// marked "FAT" once the platform accepted it.
#include <exception>

#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/PedidosFaturados.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/neomode/TNeomode.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using plataformas::Efeito;
using plataformas::Falha;
using plataformas::SessaoRest;

// Always returns true: a statement that fails to open is only logged, and with tracking export off
// nothing is done.
bool TNeomode::GravaRetorno() {
  if (!FbExpRastreamento) return true;
  RegistraLog("Inicio da associação das notas aos pedidos na API ", "I");
  {
    auto query = NovaQuery();
    if (AbreSQLPedidosFaturados(*query)) {
      SessaoRest sessao(Rest());
      // One invoice at a time; a refused or failing one does not stop the rest.
      for (query->First(); !query->Eof(); query->Next()) EnviaNota(sessao, *query);
    }
  }
  RegistraLog("Fim da associação das notas aos pedidos", "I");
  return true;
}

bool TNeomode::AbreSQLPedidosFaturados(db::TJovQuery& query) {
  try {
    const plataformas::PedidosFaturados faturados{
        .tabela = [this](const std::string& t) { return DBLocal(t); },
        .plataforma = ExisteTabela("LOG_INTEGRACAO") ? NomePlataforma() : "",
        .inicio = FDataInicial,
        .colecao = plataformas::ValorPadrao(FDadosPadraoPed, "COLECAO", false),
        .colunas = "",
        .juncoes = ""};
    faturados.Abre(query);
    return true;
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível carregar a estrutura do SQL de status pago ") + e.what(),
        "E");
    return false;
  }
}

void TNeomode::EnviaNota(SessaoRest& sessao, db::TJovQuery& query) {
  const std::string numero = query.FieldByName("NUMERO").AsString();
  // Trimmed because it becomes the {id} segment of the request path.
  const std::string pedCli = rtl::Trim(query.FieldByName("PED_CLI").AsString());
  const std::string fatura = query.FieldByName("FATURA").AsString();
  const rtl::TDateTime emissao = query.FieldByName("DT_EMISSAO").AsDateTime();
  const std::string trecho = " pedido ERP " + numero + " ao pedido " + pedCli + " na API.";
  const Falha falha{.chave = fatura,
                    .evento = "Envio de Nota",
                    .log = "Não foi possível associar a nota " + fatura + trecho,
                    .descricao = "Nao foi possivel associar a nota ao" + trecho,
                    .dump = "EnvioNota_" + fatura};
  try {
    net::Json nota;
    nota["key"] = query.FieldByName("CHAVE_NFE").AsString();
    nota["number"] = fatura;
    nota["serieNumber"] = plataformas::NumeroJson(query.FieldByName("SERIE").AsString());
    // Only the date of issue is sent; the time is always midnight with a UTC suffix.
    nota["issuanceDate"] = rtl::FormatDateTime("yyyy-mm-dd", emissao) + "T00:00:00.000Z";
    const net::Json corpo = {{"invoice", nota}};
    if (Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                  plataformas::Recurso("/management/commerce/orders/{id}/invoicedetails")
                      .Segmento("id", pedCli),
                  &corpo, {204}, falha)) {
      Sucesso("Associado a nota " + fatura + trecho + " Retorno " + sessao.TrechoRetorno(),
              fatura, "Envio de Nota", "Associado a nota ao" + trecho);
      // The order is marked "FAT" only after the platform accepted the invoice.
      AtualizaStatusPedido(numero, "FAT");
      return;
    }
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, falha, e.what());
  }
  // Reached only when the invoice was refused or threw, and called with its issue date.
  MantemNaJanela(emissao);
}
