/*
 * Writes three correlated subqueries for the stock columns and binds the collection markers they
 * may name. Each SUM is wrapped in COALESCE, so an item with no matching rows gets 0 rather than
 * null. Liga must run after Adiciona's text is in the query.
 */
#include "plataformas/kit/ColunasEstoque.h"

#include "jovlib/db/JovQuery.h"
#include "jovlib/db/SqlText.h"

namespace plataformas {

void ColunasEstoque::Adiciona(db::SqlText& s) const {
  // The rows of the export row's item: its code, and its colour and size unless whole codes.
  const auto item = [&](const std::string& t) {
    s.Add("WHERE " + t + ".CODIGO = TABPRECO.CODIGO");
    if (porCorTamanho) s.Add("AND " + t + ".COR = PAITEN.COR AND " + t + ".TAM = PAITEN.TAM");
  };
  s.Add("COALESCE((SELECT SUM(COALESCE(PA_ITEN.QUANTIDADE,0))");
  s.Add("FROM " + tabela("PA_ITEN") + " PA_ITEN ");
  item("PA_ITEN");
  s.Add("AND PA_ITEN.DEPOSITO IN (" + depositos + ")),0) AS QUANTIDADE,");
  s.Add("COALESCE((SELECT SUM(COALESCE(PED_ITEN.QTDE,0))");
  s.Add("FROM " + tabela("PEDIDO") + " PEDIDO ");
  s.Add("INNER JOIN " + tabela("PED_ITEN") + " PED_ITEN ON (PEDIDO.NUMERO = PED_ITEN.NUMERO)");
  item("PED_ITEN");
  // Only positive quantities count: a zero or negative order line, such as -8, is left out.
  s.Add("AND PED_ITEN.QTDE > 0");
  if (porColecao) s.Add("AND PEDIDO.COLECAO = :COLECAO_PEDIDO");
  // The comma is added only when the QTDE_EXPEDICAO column follows.
  s.Add(expedicao ? "),0) AS QTDE_PEND," : "),0) AS QTDE_PEND");
  if (!expedicao) return;
  s.Add("COALESCE((SELECT SUM(PEDIDO3.QTDE)");
  s.Add("FROM " + tabela("PEDIDO3") + " PEDIDO3 ");
  s.Add("INNER JOIN " + tabela("PEDIDO") + " PEDIDO ON (PEDIDO.NUMERO = PEDIDO3.NUMERO) ");
  // Inner join: dispatch of an order whose CODCLI has no ENTIDADE row drops out of the sum.
  if (expedicaoComCliente)
    s.Add("INNER JOIN " + tabela("ENTIDADE") + " E ON (PEDIDO.CODCLI = E.CODCLI)");
  item("PEDIDO3");
  s.Add("AND PEDIDO3.QTDE > 0");
  if (porColecao) s.Add("AND PEDIDO.COLECAO = :COLECAO_EXPEDICAO");
  s.Add("),0) AS QTDE_EXPEDICAO");
}

void ColunasEstoque::Liga(db::TJovQuery& query) const {
  if (!porColecao) return;
  query.ParamByName("COLECAO_PEDIDO").SetAsString(colecao);
  // The dispatch marker exists in the text only when that subquery was added, so it is bound under
  // the same condition.
  if (expedicao) query.ParamByName("COLECAO_EXPEDICAO").SetAsString(colecao);
}

}  // namespace plataformas
