#pragma once
// The invoiced orders a back-channel reports: those its platform's import wrote (their
// "Importando Pedido" event) whose NF-e, issued from the day before the start date on, was
// not reported yet (PEDIDO.RASTREIO_ECOM empty).
#include <functional>
#include <string>

#include "rtl/DateTime.h"

namespace db {
class TJovQuery;
}

namespace plataformas {

struct PedidosFaturados {
  std::function<std::string(const std::string&)> tabela;  // the connector's DBLocal
  std::string plataforma;  // whose imports; empty: every order (an ERP without LOG_INTEGRACAO)
  rtl::TDateTime inicio = 0;  // the start date of the pass
  std::string colecao;        // only the orders of this collection, when given
  std::string colunas;        // more columns after P.NUMERO, P.PED_CLI and N.FATURA, ...
  std::string juncoes;        // joined after NOTA (alias N)

  // Opens `query` on P.NUMERO, P.PED_CLI, N.FATURA, N.CHAVE_NFE, N.SERIE, N.DT_EMISSAO and
  // `colunas`, in order number order; raises what the statement raised.
  void Abre(db::TJovQuery& query) const;
};

}  // namespace plataformas
