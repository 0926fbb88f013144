// The product query of the catalogue export: one row per code (per code, colour and size
// in colour and size mode) with the stock summed over the selected deposits, the price of
// the first selected price table that prices the code, and the link the item rows hold.
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/shopify/TShopify.h"
#include "rtl/Strings.h"

void TShopify::MontaSQLProdutos(db::TJovQuery& query, const std::string& colecaoPedido) const {
  const bool grade = FbExpCoresTamanhos;
  const bool colecao = !colecaoPedido.empty();
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  const std::string depositos = exportaveis.Depositos();
  const std::string preco =
      exportaveis.PrecoPrimeiraTabela("TABPRECO.CODIGO", DBLocal("TABPRECO")) + " AS PRECO";
  auto& s = query.SQL();
  s.Clear();
  // The item rows of one row (every deposit) share one link: the stored id, and the
  // digest only while all of them hold the same id and digest, so rows that disagree
  // count as changed and are stamped alike by the next send.
  s.Add("SELECT DISTINCT TABPRECO.CODIGO, PRODUTO.DESCRICAO, ");
  s.Add("CASE WHEN MIN(COALESCE(PAITEN.MD5, '')) = MAX(COALESCE(PAITEN.MD5, '')) ");
  s.Add("AND MIN(COALESCE(PAITEN.ID_ECOM, '')) = MAX(COALESCE(PAITEN.ID_ECOM, '')) ");
  s.Add("THEN MAX(PAITEN.MD5) END AS MD5, ");
  s.Add("MIN(PAITEN.DEPOSITO) AS DEPOSITO, MAX(PAITEN.ID_ECOM) AS ID_ECOM, ");
  s.Add(
      "PRODUTO.MARCA, MARCA.DESCRICAO AS DESC_MARCA, PRODUTO.GRUPO, GRUPO_PA.DESCRICAO AS "
      "DESC_GRUPO, ");
  s.Add("PRODUTO.PESO, ");
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = depositos,
      .porColecao = colecao,
      .colecao = colecaoPedido,
      .porCorTamanho = grade};
  estoque.Adiciona(s);
  s.Add(", ");
  if (grade) {
    s.Add("PAITEN.COR, PAITEN.TAM, " + preco + ", CADCOR.DESCRICAO AS DESC_COR, ");
    s.Add("(SELECT MAX(IDPA_ITEN.ID_ECOM) ");
    s.Add("FROM " + DBLocal("PA_ITEN") + " IDPA_ITEN ");
    s.Add("WHERE IDPA_ITEN.CODIGO = TABPRECO.CODIGO");
    s.Add("AND " + exportaveis.CondicaoItem("IDPA_ITEN") + ") AS ID_ECOMPA, ");
    s.Add("(SELECT CB.DESCRICAO FROM " + DBLocal("CADCOR") + " CB ");
    s.Add("WHERE CB.COR = CADCOR.CORBASE) AS DESCCOR_BASE ");
  } else {
    s.Add(preco);
  }
  s.Add(
      ",CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000)) AS "
      "DESC_DETALHADA ");
  // PostgreSQL orders a DISTINCT result only by selected columns; the change test
  // leaves this one out.
  if (grade) s.Add(", FAIXA_ITEN.POSICAO AS POSICAO_FAIXA ");
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("MARCA") + " MARCA ON (PRODUTO.MARCA = MARCA.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("GRUPO_PA") + " GRUPO_PA ON (PRODUTO.GRUPO = GRUPO_PA.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("PRODUTO_ECOM") +
        " PROD_ECOM ON (TABPRECO.CODIGO = PROD_ECOM.CODIGO)");
  if (grade) {
    s.Add("LEFT JOIN " + DBLocal("FAIXA_ITEN") +
          " FAIXA_ITEN ON (PRODUTO.FAIXA = FAIXA_ITEN.FAIXA AND PAITEN.TAM = FAIXA_ITEN.TAMANHO) ");
    s.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR) ");
  }
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  s.Add("GROUP BY TABPRECO.CODIGO, PRODUTO.DESCRICAO, ");
  s.Add("PRODUTO.MARCA, MARCA.DESCRICAO, PRODUTO.GRUPO, GRUPO_PA.DESCRICAO, PRODUTO.PESO, ");
  s.Add("CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000)) ");
  if (grade) {
    s.Add(",PAITEN.COR, PAITEN.TAM, FAIXA_ITEN.POSICAO, CADCOR.CORBASE, CADCOR.DESCRICAO ");
    s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, FAIXA_ITEN.POSICAO ");
  } else {
    s.Add("ORDER BY TABPRECO.CODIGO");
  }
  exportaveis.Liga(query);
  estoque.Liga(query);
}
