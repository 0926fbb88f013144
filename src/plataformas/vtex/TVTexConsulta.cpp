// The product statement of the catalogue export: one row per code, colour and size with its
// price, stock, texts and VTEX ids. Its column list and order fix the row MD5.
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/vtex/TVTex.h"
#include "rtl/Strings.h"

void TVTex::MontaSQLProdutos(db::TJovQuery& query, const std::string& colecaoPedido) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  // No dispatch column: the stock sent is what is on hand less what orders hold.
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = exportaveis.Depositos(),
      .porColecao = !rtl::Trim(colecaoPedido).empty(),
      .colecao = colecaoPedido,
      .expedicao = false};
  auto& s = query.SQL();
  s.Clear();
  s.Add("SELECT DISTINCT TABPRECO.CODIGO, MAX(TABPRECO.PRECO_00) AS PRECO, PRODUTO.DESCRICAO,");
  s.Add("PRODUTO.COMP1, PRODUTO.PESO, PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM,");
  s.Add("PAITEN.ID_ECOM, PAITEN.MD5, CADCOR.DESCRICAO AS DESCOR, ETQPROD.DESCRICAO AS CATEGORIA,");
  s.Add("PAITEN.BARRA, MARCA.DESCRICAO AS DESC_MARCA, ");
  estoque.Adiciona(s);
  s.Add(", ");
  s.Add(
      "PROD_ECOM.DETALHE, PROD_ECOM.GENERO_MEDIDA, PROD_ECOM.GENERO_MARKET, PROD_ECOM.MARCA, "
      "PROD_ECOM.INTEGRA_MARKET, ");
  s.Add(
      "PROD_ECOM.DESCRICAO AS META_DESCRICAO, PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, "
      "PROD_ECOM.MODELAGEM, ");
  s.Add(
      "CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000)) AS "
      "DESC_DETALHADA, PRODUTO.ORIGEM, PRODUTO.DATA_CAD, ");
  s.Add("TABFIS.DESCRICAO AS CODIGONCM, ");
  // Any SKU of the product already on VTEX. The price row's own conditions are the outer
  // statement's, so a code priced in several tables still gives one row per item.
  s.Add("(SELECT MAX(IDPA_ITEN.ID_ECOM) FROM " + DBLocal("PA_ITEN") + " IDPA_ITEN ");
  s.Add("WHERE IDPA_ITEN.CODIGO = TABPRECO.CODIGO");
  s.Add("AND " + exportaveis.CondicaoItem("IDPA_ITEN") + ") AS ID_ECOMPA, ");
  s.Add("PRODUTO.LARGURA, PRODUTO.COMPRI, PRODUTO.ESPESSURA, FAIXA_ITEN.POSICAO, ");
  // The VTEX product created for the code, kept even while none of its SKUs is there.
  s.Add("PRODUTO.ID_ECOM AS ID_ECOM_PRODUTO ");
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR) ");
  s.Add("LEFT JOIN " + DBLocal("ETQ_PROD") + " ETQPROD ON (PRODUTO.ETIQUETA = ETQPROD.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("PRODUTO_ECOM") +
        " PROD_ECOM ON (TABPRECO.CODIGO = PROD_ECOM.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("TABFIS") + " TABFIS ON (PRODUTO.CODFIS = TABFIS.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("FAIXA_ITEN") +
        " FAIXA_ITEN ON (PRODUTO.FAIXA = FAIXA_ITEN.FAIXA AND PAITEN.TAM = FAIXA_ITEN.TAMANHO) ");
  s.Add("LEFT JOIN " + DBLocal("MARCA") + " MARCA ON (PRODUTO.MARCA = MARCA.CODIGO)");
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  s.Add(
      "GROUP BY TABPRECO.CODIGO,PRODUTO.DESCRICAO, PRODUTO.COMP1, PRODUTO.PESO, PRODUTO.UNIDADE, ");
  s.Add(
      "PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM, PAITEN.MD5, CADCOR.DESCRICAO, ETQPROD.DESCRICAO, ");
  s.Add("PAITEN.BARRA, PROD_ECOM.DETALHE, PROD_ECOM.MARCA, PROD_ECOM.INTEGRA_MARKET, ");
  s.Add("PROD_ECOM.DESCRICAO, PROD_ECOM.PALAVRA_CHAVE, PROD_ECOM.TITULO, PROD_ECOM.MODELAGEM, ");
  s.Add(
      "CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000)), "
      "PRODUTO.ORIGEM, ");
  s.Add("PROD_ECOM.GENERO_MEDIDA, PROD_ECOM.GENERO_MARKET, PRODUTO.DATA_CAD, TABFIS.DESCRICAO, ");
  s.Add(
      "FAIXA_ITEN.POSICAO, MARCA.DESCRICAO, PRODUTO.LARGURA, PRODUTO.COMPRI, PRODUTO.ESPESSURA, ");
  s.Add("PRODUTO.ID_ECOM ");
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, FAIXA_ITEN.POSICAO");
  exportaveis.Liga(query);
  estoque.Liga(query);
}
