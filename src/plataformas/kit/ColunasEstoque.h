#pragma once
// The stock columns of an export query whose item row is (TABPRECO.CODIGO, PAITEN.COR,
// PAITEN.TAM), or the code alone: QUANTIDADE on hand in the selected deposits, QTDE_PEND
// held by orders and QTDE_EXPEDICAO in dispatch, each 0 where there is none.
#include <functional>
#include <string>

namespace db {
class SqlText;
class TJovQuery;
}  // namespace db

namespace plataformas {

struct ColunasEstoque {
  // The ERP table's name in this database (the connector's DBLocal).
  std::function<std::string(const std::string&)> tabela{};
  // The deposits' markers (integracao::ProdutosExportaveis::Depositos()).
  std::string depositos{};
  // Pending and dispatch only of the orders of collection `colecao`
  // (markers :COLECAO_PEDIDO and :COLECAO_EXPEDICAO).
  bool porColecao = false;
  std::string colecao{};
  // Dispatch only of orders whose customer has an ENTIDADE row.
  bool expedicaoComCliente = true;
  // Without it, no QTDE_EXPEDICAO column.
  bool expedicao = true;
  // Without it, the figures of the whole code (every colour and size): a row per code.
  bool porCorTamanho = true;

  // Adds the columns, in that order, the last one without a trailing comma.
  void Adiciona(db::SqlText& sql) const;
  // Binds the collection, when the columns are restricted to one.
  void Liga(db::TJovQuery& query) const;
};

}  // namespace plataformas
