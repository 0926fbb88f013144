// The product statement of the catalogue export: one row per code, colour and size with
// its price, stock, texts and platform ids. Its column list and order fix the row MD5.
#include "integracao/ProdutosExportaveis.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/traycorp/TTrayCorp.h"
#include "rtl/Strings.h"

void TTrayCorp::MontaSQLProdutos(db::TJovQuery& query, const std::string& colecaoPedido) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  // Dispatch of every order, with or without its customer row.
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = exportaveis.Depositos(),
      .porColecao = !rtl::Trim(colecaoPedido).empty(),
      .colecao = colecaoPedido,
      .expedicaoComCliente = false};
  const std::string descricao =
      "CAST(SUBSTRING(PROD_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000))";
  auto& s = query.SQL();
  s.Clear();
  s.Add("SELECT DISTINCT TABPRECO.CODIGO, MAX(TABPRECO.PRECO_00) AS PRECO, PRODUTO.DESCRICAO,");
  s.Add("PRODUTO.PESO, PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM, PAITEN.MD5,");
  s.Add("CADCOR.DESCRICAO AS DESCOR, ETQPROD.DESCRICAO AS CATEGORIA, PAITEN.BARRA,");
  s.Add("TABLIN.DESCRICAO AS DESC_LINHA, ETQPROD.ID_ECOM AS ID_ECOM_CATEGORIA,");
  estoque.Adiciona(s);
  s.Add(",");
  s.Add("FAIXA_ITEN.POSICAO, PRODUTO.MARCA, MARCA.DESCRICAO AS DESC_MARCA, PROD_ECOM.TITULO,");
  s.Add(descricao + " AS DESC_DETALHADA, PROD_ECOM.INTEGRA_MARKET, PROD_ECOM.DETALHE,");
  s.Add("PRODUTO.LARGURA, PRODUTO.ESPESSURA AS ALTURA, PRODUTO.COMPRI");
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR)");
  s.Add("LEFT JOIN " + DBLocal("ETQ_PROD") + " ETQPROD ON (PRODUTO.ETIQUETA = ETQPROD.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("FAIXA_ITEN") +
        " FAIXA_ITEN ON (PRODUTO.FAIXA = FAIXA_ITEN.FAIXA AND PAITEN.TAM = FAIXA_ITEN.TAMANHO)");
  s.Add("LEFT JOIN " + DBLocal("MARCA") + " MARCA ON (PRODUTO.MARCA = MARCA.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("PRODUTO_ECOM") +
        " PROD_ECOM ON (TABPRECO.CODIGO = PROD_ECOM.CODIGO)");
  s.Add("LEFT JOIN " + DBLocal("TABLIN") + " TABLIN ON (PRODUTO.LINHA = TABLIN.CODIGO)");
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  // Only products with their store texts.
  s.Add("AND " + descricao + " <> ''");
  s.Add("AND PROD_ECOM.TITULO <> '' AND PROD_ECOM.DETALHE <> ''");
  // One row per item, whatever number of selected price tables price it (the highest
  // price): a row per table would send a new item twice.
  s.Add("GROUP BY TABPRECO.CODIGO, PRODUTO.DESCRICAO, PRODUTO.DESCRICAO2, PRODUTO.PESO,");
  s.Add("PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM, PAITEN.MD5, CADCOR.DESCRICAO,");
  s.Add("PAITEN.BARRA, TABPRECO.TIPO, FAIXA_ITEN.POSICAO, PRODUTO.MARCA, MARCA.DESCRICAO,");
  s.Add("ETQPROD.DESCRICAO, PROD_ECOM.INTEGRA_MARKET, PROD_ECOM.TITULO, " + descricao + ",");
  s.Add("PROD_ECOM.DETALHE, PRODUTO.LARGURA, PRODUTO.ESPESSURA, PRODUTO.COMPRI,");
  s.Add("TABLIN.DESCRICAO, ETQPROD.ID_ECOM");
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, FAIXA_ITEN.POSICAO");
  exportaveis.Liga(query);
  estoque.Liga(query);
}
