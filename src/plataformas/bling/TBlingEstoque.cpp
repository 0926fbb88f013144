// The stock export: every changed item row the platform knows (PA_ITEN.ID_ECOM) sends its
// stock, summed over the selected deposits, as a small XML document; the row's digest is
// stored only when the platform accepted it.
#include <algorithm>
#include <exception>
#include <pugixml.hpp>
#include <sstream>

#include "jovlib/data/DataSet.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/bling/TBling.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "rtl/Strings.h"

using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

// Event name shared by the success log, the failure record and the exception log of the stock
// export, so all three land under one event.
const char* const kEnvioEstoque = "Envio de Estoque";

// Reads a column of the current row as text; EnviaEstoque uses it for ID_ECOM, CODIGO, COR and
// TAM.
std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

// Invariant settings give a point for decimals whatever the machine's locale, so 2.5 is written
// "2.5" both in the XML and in the log line, and 7 is written "7".
std::string Numero(double valor) {
  return rtl::FloatToStr(valor, rtl::FormatSettings::Invariant());
}

}  // namespace

// Builds the one-line body the platform takes: a declaration, then produto/codigo and
// deposito/id/estoque. pugixml escapes the text, so "A&B<1>" becomes "A&amp;B&lt;1&gt;".
std::string DocumentoEstoque(const std::string& codigo, const std::string& deposito,
                             double estoque) {
  pugi::xml_document doc;
  pugi::xml_node declaracao = doc.append_child(pugi::node_declaration);
  declaracao.append_attribute("version") = "1.0";
  declaracao.append_attribute("encoding") = "UTF-8";
  pugi::xml_node produto = doc.append_child("produto");
  produto.append_child("codigo").text().set(codigo.c_str());
  pugi::xml_node dep = produto.append_child("deposito");
  dep.append_child("id").text().set(deposito.c_str());
  dep.append_child("estoque").text().set(Numero(estoque).c_str());
  std::ostringstream texto;
  // format_raw with no indent keeps the document on one line; it is sent inside the query string,
  // not as a body.
  doc.save(texto, "", pugi::format_raw, pugi::encoding_utf8);
  return texto.str();
}

// Stock is QUANTIDADE + QTDE_EXPEDICAO - QTDE_PEND, floored at 0. VEN 20 "S" counts every part;
// otherwise a part counts only when its letter (E, X, P) is in the value. With 10, 2 and 7
// pending: "S" gives 5, "EP" gives 3, "EX" gives 12, and "P" gives max(0, -7) = 0.
double TBling::Estoque(const data::DataSet& linha) const {
  const bool todos = FParamVEN20 == "S";
  const auto parte = [&](char letra, const char* campo) {
    const bool conta = todos || FParamVEN20.find(letra) != std::string::npos;
    return conta ? linha.FieldByName(campo).AsFloat() : 0.0;
  };
  return std::max(
      0.0, parte('E', "QUANTIDADE") + parte('X', "QTDE_EXPEDICAO") - parte('P', "QTDE_PEND"));
}

// The SQL must be complete before the two Liga calls bind their parameters. The stock columns come
// from ColunasEstoque over the exportable deposits, limited to a collection only when the order
// defaults name one.
void TBling::MontaSQLEstoque(db::TJovQuery& query, const std::string& colecaoPedido) const {
  const integracao::ProdutosExportaveis x = Exportaveis();
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = x.Depositos(),
      .porColecao = !colecaoPedido.empty(),
      .colecao = colecaoPedido};
  auto& s = query.SQL();
  s.Clear();
  s.Add(
      "SELECT DISTINCT TABPRECO.CODIGO, PRODUTO.DESCRICAO, PAITEN.MD5, PAITEN.DEPOSITO, "
      "PAITEN.ID_ECOM, ");
  s.Add("PAITEN.COR, PAITEN.TAM, ");
  estoque.Adiciona(s);
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
  x.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  // Every plain column of the SELECT is listed here; a column added to the select list must be
  // added here too.
  s.Add("GROUP BY TABPRECO.CODIGO,PRODUTO.DESCRICAO, PAITEN.COR, PAITEN.TAM,");
  s.Add("PAITEN.MD5, PAITEN.DEPOSITO, PAITEN.ID_ECOM ");
  // The rows, and so the sends, go in code, colour and size order: 1001-001-M (40002) comes before
  // 1001-001-P (40001).
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, PAITEN.TAM");
  x.Liga(query);
  estoque.Liga(query);
}

// Product export on this platform is only the stock export.
bool TBling::EnviaProdutos() {
  return EnviaEstoque();
}

bool TBling::EnviaEstoque() {
  try {
    auto q = NovaQuery();
    MontaSQLEstoque(*q, plataformas::ColecaoPadrao(FDadosPadraoPed));
    q->Open();
    plataformas::RegrasExportacao regras;
    // The stock is summed over the deposits: every deposit's row of an item has one digest,
    // so one send stamps them all and none is sent again at every pass.
    regras.foraDoMD5 = {"ID_ECOM", "MD5", "DEPOSITO"};
    // Called for each digest stamp, with erro null on success; either way the outcome is logged
    // under "Grava MD5" with the product's name.
    regras.avisoCarimbo = [this](const integracao::VinculoProduto& v, const std::exception* erro) {
      const std::string nome = v.Nome();
      if (erro)
        GravaLogIntegracao(
            "", Plataforma(), "Grava MD5",
            "Nao foi possivel gravar o MD5 do produto " + nome + ". Excecao: " + erro->what(), 1);
      else
        GravaLogIntegracao("", Plataforma(), "Grava MD5", "Gravado o MD5 do produto " + nome, 0);
    };
    plataformas::ExportaProdutos exporta(*this, regras);
    SessaoRest sessao(Rest());
    for (q->First(); !q->Eof(); q->Next()) {
      // A blank or null ID_ECOM means the row has no platform product, so there is nothing to
      // update.
      const std::string id = rtl::Trim(Campo(*q, "ID_ECOM"));
      if (id.empty()) continue;
      const std::string md5 = exporta.MD5(*q);
      // A row whose digest matches the stored one is not sent again.
      if (exporta.Inalterada(*q, md5)) continue;
      const std::string codigo = Campo(*q, "CODIGO"), cor = Campo(*q, "COR"),
                        tam = Campo(*q, "TAM");
      // Used only in messages, for example "1001-001-P".
      const std::string sku = codigo + "-" + cor + "-" + tam;
      const double estoque = Estoque(*q);
      const Falha falha{
          .chave = id,
          .evento = kEnvioEstoque,
          .descricao = "Nao foi possivel integrar o estoque do produto. SKU " + sku + ".",
          .dump = "AtualizaEstoque_" + codigo};
      // The XML travels as the "xml" query parameter and the POST has no body. The XML's codigo is
      // the platform id, not the ERP code.
      const auto recurso = plataformas::Recurso("/v2/produto/{id}/json/")
                               .Segmento("id", id)
                               .Consulta("xml", DocumentoEstoque(id, FDepositoSite, estoque));
      // Only 201 counts as accepted. Any other result leaves the old digest in place, so the row
      // is sent again on the next pass while the loop goes on to the next row.
      if (Envia(sessao, net::HttpMethod::Post, plataformas::Efeito::Atualizacao, recurso, nullptr, {201}, falha) != Resultado::Aceito)
        continue;
      GravaLogIntegracao(id, Plataforma(), kEnvioEstoque,
                         "Estoque integrado. Estoque " + Numero(estoque) + " SKU " + sku, 0);
      exporta.Carimba({codigo, cor, tam, std::nullopt, md5});
    }
    // Refused rows do not fail the step; only an exception makes it return false.
    return true;
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", Plataforma(), kEnvioEstoque,
        std::string("Nao foi possivel integrar o estoque do produto. Excecao: ") + e.what(), 1);
    return false;
  }
}
