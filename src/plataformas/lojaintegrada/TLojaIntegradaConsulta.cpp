// The catalogue queries, and the simple products sent through the kit's export loop.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/lojaintegrada/TLojaIntegrada.h"
#include "rtl/Strings.h"

namespace {

const char* const kDescricao =
    "CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000))";

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

}  // namespace

// One row per code, colour and size: the price of the first selected table that prices the
// code (several tables give one row, not one each), the stock of the selected deposits less
// what orders hold, and the link its item rows keep (the digest only while every deposit's
// row holds the same one, so rows that disagree count as changed).
void TLojaIntegrada::MontaSQLGrade(db::TJovQuery& query, const std::string& colecaoPedido) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  auto& s = query.SQL();
  s.Clear();
  s.Add("SELECT DISTINCT TABPRECO.CODIGO, " +
        exportaveis.PrecoPrimeiraTabela("TABPRECO.CODIGO", DBLocal("TABPRECO")) +
        " AS PRECO, PRODUTO.DESCRICAO, PRODUTO.PESO, ");
  s.Add("PAITEN.COR, PAITEN.TAM, MAX(PAITEN.ID_ECOM) AS ID_ECOM, ");
  s.Add("CASE WHEN MIN(COALESCE(PAITEN.MD5, '')) = MAX(COALESCE(PAITEN.MD5, '')) ");
  s.Add("AND MIN(COALESCE(PAITEN.ID_ECOM, '')) = MAX(COALESCE(PAITEN.ID_ECOM, '')) ");
  s.Add("THEN MAX(PAITEN.MD5) END AS MD5, ");
  s.Add("CADCOR.DESCRICAO AS DESCOR, FAIXA_ITEN.POSICAO, MAX(PAITEN.BARRA) AS BARRA, ");
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = exportaveis.Depositos(),
      .porColecao = !colecaoPedido.empty(),
      .colecao = colecaoPedido,
      .expedicao = false};
  estoque.Adiciona(s);
  s.Add(", ");
  s.Add("(SELECT MAX(IDPA_ITEN.ID_ECOM)");
  s.Add("FROM " + DBLocal("PA_ITEN") + " IDPA_ITEN ");
  s.Add("WHERE IDPA_ITEN.CODIGO = TABPRECO.CODIGO");
  s.Add("AND " + exportaveis.CondicaoItem("IDPA_ITEN") + ") AS ID_ECOMPA, ");
  s.Add(std::string(kDescricao) + " AS DESC_DETALHADA ");
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR) ");
  s.Add("LEFT JOIN " + DBLocal("PRODUTO_ECOM") +
        " PROD_ECOM ON (TABPRECO.CODIGO = PROD_ECOM.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("FAIXA_ITEN") +
        " FAIXA_ITEN ON (PRODUTO.FAIXA = FAIXA_ITEN.FAIXA AND PAITEN.TAM = FAIXA_ITEN.TAMANHO) ");
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  s.Add("GROUP BY TABPRECO.CODIGO, PRODUTO.DESCRICAO, PAITEN.COR, PAITEN.TAM, ");
  s.Add("CADCOR.DESCRICAO, FAIXA_ITEN.POSICAO, PRODUTO.PESO, ");
  s.Add(std::string(kDescricao) + " ");
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, FAIXA_ITEN.POSICAO");
  exportaveis.Liga(query);
  estoque.Liga(query);
}

// One row per code: an id on any of its item rows means the product is in the store.
void TLojaIntegrada::MontaSQLSimples(db::TJovQuery& query) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  auto& s = query.SQL();
  s.Clear();
  s.Add("SELECT DISTINCT TABPRECO.CODIGO, PRODUTO.DESCRICAO, PRODUTO.DESCRICAO2, ");
  s.Add("MAX(PAITEN.ID_ECOM) AS ID_ECOM, MAX(PAITEN.MD5) AS MD5, ");
  s.Add("PRODUTO.PESO, TABFIS.DESCRICAO AS CODIGONCM");
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("TABFIS") + " TABFIS ON (PRODUTO.CODFIS = TABFIS.CODIGO)");
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  s.Add(
      "GROUP BY TABPRECO.CODIGO, PRODUTO.DESCRICAO, PRODUTO.DESCRICAO2, PRODUTO.PESO, "
      "TABFIS.DESCRICAO");
  s.Add("ORDER BY TABPRECO.CODIGO");
  exportaveis.Liga(query);
}

// Simple products are created once: a code with an id is passed over.
bool TLojaIntegrada::Prepara(data::DataSet& linha) {
  return rtl::Trim(Campo(linha, "ID_ECOM")).empty();
}

plataformas::EnvioProduto TLojaIntegrada::Envio(const data::DataSet& q, bool) {
  const std::string codigo = Campo(q, "CODIGO");
  plataformas::EnvioProduto envio;
  envio.metodo = net::HttpMethod::Post;
  envio.recurso = "/produto";
  envio.esperados = {201};
  envio.corpo["sku"] = codigo;
  envio.corpo["nome"] = Campo(q, "DESCRICAO");
  envio.corpo["peso"] = plataformas::NumeroJson(q.FieldByName("PESO").AsFloat());
  envio.corpo["ncm"] = Campo(q, "CODIGONCM");
  envio.corpo["tipo"] = "normal";
  envio.corpo["ativo"] = false;
  envio.corpo["destaque"] = false;
  envio.corpo["usado"] = false;
  envio.falha = {.chave = codigo,
                 .evento = "Envio de Produto",
                 .descricao = "Nao foi possivel integrar o produto na API.",
                 .dump = "EnvioProduto_" + codigo};
  return envio;
}

std::optional<integracao::VinculoProduto> TLojaIntegrada::Aceito(
    const plataformas::SessaoRest& sessao, const data::DataSet& q, const std::string&) {
  const std::string codigo = Campo(q, "CODIGO");
  // A reply without the id: the export loop holds the create.
  const std::string id = integracao::LeCampoJSON(sessao.JsonRetorno(), "id", true);
  if (rtl::Trim(id).empty()) return std::nullopt;
  Sucesso("", id, "Envio de Produto", "Produto integrado na API. Codigo ERP: " + codigo);
  // Every row of the code takes the id; no digest is kept for simple products.
  return integracao::VinculoProduto{codigo, std::nullopt, std::nullopt, id, ""};
}

// A send that never reached the store fails the step, as one in the row's own work does;
// a create whose reply was lost is held by its mark and the pass goes on.
void TLojaIntegrada::Enviado(const data::DataSet&, Resultado resultado) {
  if (resultado == Resultado::Excecao && !TalvezRecebida()) falhaSimples_ = true;
}

void TLojaIntegrada::FalhaLinha(const plataformas::SessaoRest& sessao, const data::DataSet& q,
                                const std::exception& e) {
  const std::string codigo = Campo(q, "CODIGO");
  FalhaExcecao(sessao,
               {.chave = codigo,
                .evento = "Envio de Produto",
                .descricao = "Nao foi possivel integrar o produto na API.",
                .dump = "EnvioProduto_" + codigo},
               e.what());
  falhaSimples_ = true;
}
