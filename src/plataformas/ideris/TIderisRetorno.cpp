// Invoices back to the hub: the NF-e of every invoiced order imported from it, with the
// invoice XML for the marketplaces that ask for it; the order is marked "FAT" once accepted.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/ideris/TIderis.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/PedidosFaturados.h"
#include "plataformas/kit/ValorJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

const char* const kEvento = "Envio de Nota";

// The issue date as year-month-day without leading zeros (2024-3-6).
std::string DataNota(rtl::TDateTime data) {
  int ano = 0, mes = 0, dia = 0;
  rtl::DecodeDate(data, ano, mes, dia);
  return std::to_string(ano) + "-" + std::to_string(mes) + "-" + std::to_string(dia);
}

// The hub's order ids are numbers: the invoice names its order as one.
bool SoDigitos(const std::string& texto) {
  return !texto.empty() && integracao::SoNumeros(texto) == texto;
}

}  // namespace

// A refused invoice is reported where it happens and its order kept in the window, to be
// sent again next pass; the step answers false only when its statement cannot be opened.
bool TIderis::GravaRetorno() {
  if (!FbExpRastreamento) return true;
  auto query = NovaQuery();
  if (!AbreSQLPedidosFaturados(*query)) return false;
  SessaoRest sessao(Rest());
  for (query->First(); !query->Eof(); query->Next())
    if (!EnviaNota(sessao, *query)) MantemNaJanela(query->FieldByName("DT_EMISSAO").AsDateTime());
  return true;
}

// Invoiced orders that this hub's import wrote (their "Importando Pedido" event) and whose
// invoice was not accepted yet.
bool TIderis::AbreSQLPedidosFaturados(db::TJovQuery& query) {
  try {
    const plataformas::PedidosFaturados faturados{
        .tabela = [this](const std::string& t) { return DBLocal(t); },
        .plataforma = ExisteTabela("LOG_INTEGRACAO") ? NomePlataforma() : "",
        .inicio = FDataInicial,
        .colecao = plataformas::ColecaoPadrao(FDadosPadraoPed),
        .colunas = "NOTA_XML.XML AS XML_NOTA",
        .juncoes =
            "LEFT JOIN " + DBLocal("NOTA_XML") + " NOTA_XML ON N.CHAVE_NFE = NOTA_XML.CHAVE "};
    faturados.Abre(query);
    return true;
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", Plataforma(), kEvento,
        std::string("Nao foi possivel carregar a estrutura do SQL de status pago. Excecao: ") +
            e.what(),
        1);
    return false;
  }
}

// One invoiced order; true when the hub accepted its invoice (or it is not the hub's).
bool TIderis::EnviaNota(SessaoRest& sessao, db::TJovQuery& query) {
  const std::string numero = query.FieldByName("NUMERO").AsString();
  const std::string pedCli = rtl::Trim(query.FieldByName("PED_CLI").AsString());
  const std::string fatura = query.FieldByName("FATURA").AsString();
  if (!SoDigitos(pedCli)) return true;
  // An invoice that may have gone without an answer waits for a person, not in the window.
  const Criacao registro{fatura, kEvento, "A nota " + fatura + " do pedido " + pedCli};
  if (CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return true;
  const Falha falha{.chave = fatura,
                    .evento = kEvento,
                    .descricao = "Nao foi possivel associar a nota ao pedido ERP " + numero +
                                 " pedido " + pedCli + " na API.",
                    .dump = "AssociaNota_" + fatura};
  try {
    bool reportado = false;
    const auto documento = BuscaPedidoAPI(pedCli, reportado);
    if (!documento) {
      if (!reportado)
        GravaLogIntegracao(fatura, Plataforma(), kEvento,
                           "Nao foi possivel associar a nota. Excecao: pedido " + pedCli +
                               " nao encontrado na API",
                           1);
      return false;
    }
    const std::string marketplace =
        integracao::LeCampoJSON(documento->Root()["result"][0], "marketplace");
    const bool comXml = marketplace == "Mercado Livre" || marketplace == "Mercado Shops";
    net::Json nota;
    nota["idPedido"] = plataformas::NumeroJson(pedCli);
    nota["processo"] = comXml ? 1 : 2;
    nota["chaveNota"] = query.FieldByName("CHAVE_NFE").AsString();
    nota["numeroNota"] = fatura;
    nota["serieNota"] = query.FieldByName("SERIE").AsString();
    nota["dataEmissaoNota"] = DataNota(query.FieldByName("DT_EMISSAO").AsDateTime());
    const std::string xml = comXml ? query.FieldByName("XML_NOTA").AsString() : "";
    if (!xml.empty()) nota["xmlNota"] = integracao::TiraBarras(rtl::StringReplace(xml, "\r\n", ""));
    try {
      if (Cria(sessao, net::HttpMethod::Post, "/NotaFiscal", &nota, {200, 207}, falha, registro) !=
          Resultado::Aceito)
        return false;
      GravaLogIntegracao(
          fatura, Plataforma(), kEvento,
          "Associado a nota ao pedido ERP " + numero + " pedido " + pedCli + " na API. ", 0);
      if (!GravaCriacao(registro, [&] { AtualizaStatusPedido(numero, "FAT"); })) return false;
    } catch (const std::exception& e) {
      FalhaExcecao(sessao, falha, e.what());
      return false;
    }
  } catch (const std::exception& e) {
    GravaLogIntegracao(fatura, Plataforma(), kEvento,
                       std::string("Nao foi possivel associar a nota. Excecao: ") + e.what(), 1);
    return false;
  }
  return true;
}
