#include "plataformas/kit/ColunasEstoque.h"

#include "jovlib/db/JovQuery.h"
#include "jovlib/db/SqlText.h"

namespace plataformas {

void ColunasEstoque::Adiciona(db::SqlText& s) const {
  s.Add("COALESCE((SELECT SUM(COALESCE(PA_ITEN.QUANTIDADE,0))");
  s.Add("FROM " + tabela("PA_ITEN") + " PA_ITEN ");
  s.Add("WHERE PA_ITEN.CODIGO = TABPRECO.CODIGO AND PA_ITEN.COR = PAITEN.COR");
  s.Add("AND PA_ITEN.TAM = PAITEN.TAM AND PA_ITEN.DEPOSITO IN (" + depositos +
        ")),0) AS QUANTIDADE,");
  s.Add("COALESCE((SELECT SUM(COALESCE(PED_ITEN.QTDE,0))");
  s.Add("FROM " + tabela("PEDIDO") + " PEDIDO ");
  s.Add("INNER JOIN " + tabela("PED_ITEN") + " PED_ITEN ON (PEDIDO.NUMERO = PED_ITEN.NUMERO)");
  s.Add("WHERE PED_ITEN.CODIGO = TABPRECO.CODIGO AND PED_ITEN.COR = PAITEN.COR");
  s.Add("AND PED_ITEN.TAM = PAITEN.TAM AND PED_ITEN.QTDE > 0");
  if (porColecao) s.Add("AND PEDIDO.COLECAO = :COLECAO_PEDIDO");
  s.Add("),0) AS QTDE_PEND,");
  s.Add("COALESCE((SELECT SUM(PEDIDO3.QTDE)");
  s.Add("FROM " + tabela("PEDIDO3") + " PEDIDO3 ");
  s.Add("INNER JOIN " + tabela("PEDIDO") + " PEDIDO ON (PEDIDO.NUMERO = PEDIDO3.NUMERO) ");
  if (expedicaoComCliente)
    s.Add("INNER JOIN " + tabela("ENTIDADE") + " E ON (PEDIDO.CODCLI = E.CODCLI)");
  s.Add("WHERE PEDIDO3.CODIGO = TABPRECO.CODIGO AND PEDIDO3.COR = PAITEN.COR");
  s.Add("AND PEDIDO3.TAM = PAITEN.TAM AND PEDIDO3.QTDE > 0");
  if (porColecao) s.Add("AND PEDIDO.COLECAO = :COLECAO_EXPEDICAO");
  s.Add("),0) AS QTDE_EXPEDICAO");
}

void ColunasEstoque::Liga(db::TJovQuery& query) const {
  if (!porColecao) return;
  query.ParamByName("COLECAO_PEDIDO").SetAsString(colecao);
  query.ParamByName("COLECAO_EXPEDICAO").SetAsString(colecao);
}

}  // namespace plataformas
