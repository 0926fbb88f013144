#pragma once
// The bare loop the write benches compare against: rows read back from the ERP, then
// inserted again by one statement prepared per table (libpq PQprepare, fbclient
// isc_dsql_prepare) executed per row, committed as the caller groups them.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ErpTeste.h"
#include "jovlib/db/drivers/Driver.h"

namespace db {
class TJovDatabase;
}

namespace bench {

// The rows of a table as bind parameters, in column order.
struct Linhas {
  std::string tabela;
  std::vector<std::string> colunas;
  std::vector<std::vector<db::drivers::BindParam>> linhas;

  // The text of column `coluna` in row `linha`.
  std::string Texto(std::size_t linha, const std::string& coluna) const;
};

// Every row of `tabela` (a table name, optionally followed by "ORDER BY ...").
Linhas Le(db::TJovDatabase& conexao, const std::string& tabela);

// One transaction: rows as (table, row) positions, inserted in this order.
using Transacao = std::vector<std::pair<std::size_t, std::size_t>>;

// Each order of `tabelas[1]` followed by its items (`tabelas[2]`, same NUMERO) and preceded,
// before its customer's first order, by the customer (`tabelas[0]`, same CODCLI; an empty
// table when the customers are not written). `porPedido`: one transaction per order;
// otherwise one for all.
std::vector<Transacao> PorPedido(const std::vector<Linhas>& tabelas, bool porPedido);

// contaLinhas (Firebird): each insert also asks its row count, as the driver's statement
// does by default (one more round trip on a server).
void Insere(const erpteste::BaseErp& base, const std::vector<Linhas>& tabelas,
            const std::vector<Transacao>& transacoes, bool contaLinhas = true);

}  // namespace bench
