#pragma once
// Which ERP product rows a pass exports: the price tables, deposits and collections the
// settings select. The values go into statements as bound parameters (":TABELA1,:TABELA2",
// ":DEPOSITO1", ":COLECAO1", ...), never as SQL text.
#include <cstddef>
#include <string>
#include <vector>

namespace db {
class SqlText;
class TJovQuery;
}  // namespace db

namespace integracao {

// ":NOME1,:NOME2,..." for `quantos` values of an IN list. Raises db::DatabaseError when
// there are none: a condition on an empty list makes the statement fail.
std::string MarcadoresLista(const std::string& nome, std::size_t quantos);
// Binds `valores` to those of its markers that the query's statement holds.
void LigaLista(db::TJovQuery& query, const std::string& nome,
               const std::vector<std::string>& valores);

// The aliases of the price row (TABPRECO), the item row (PA_ITEN) and the product
// (PRODUTO) in a statement; an empty product alias leaves the product's conditions out.
struct Apelidos {
  std::string preco = "TP";
  std::string item = "PA";
  std::string produto = "PR";
};

class ProdutosExportaveis {
 public:
  ProdutosExportaveis(std::vector<std::string> tabelas, std::vector<std::string> depositos,
                      std::vector<std::string> colecoes);

  // The markers of each list, for the parts of a statement the condition does not cover.
  std::string Tabelas() const { return MarcadoresLista("TABELA", tabelas_.size()); }
  std::string Depositos() const { return MarcadoresLista("DEPOSITO", depositos_.size()); }
  std::string Colecoes() const { return MarcadoresLista("COLECAO", colecoes_.size()); }
  const std::vector<std::string>& ListaTabelas() const { return tabelas_; }
  bool ComColecoes() const { return !colecoes_.empty(); }

  // Adds the exportable rows' condition to `sql`, its first line begun with `inicio`
  // ("WHERE" or "AND"): a price row of a selected table of type "P", an active item row of
  // a selected deposit, an active product, and, with `porColecao` and collections
  // selected, a product of one of them.
  void Condicao(db::SqlText& sql, const Apelidos& a, bool porColecao,
                const std::string& inicio = "WHERE") const;
  // An active item row of a selected deposit (`apelido` empty: the bare column names).
  std::string CondicaoItem(const std::string& apelido) const;
  // The price of `codigo` (a column) in the first selected table that prices it.
  std::string PrecoPrimeiraTabela(const std::string& codigo, const std::string& tabelaPreco) const;
  // The first selected table (REGIAO) with a price row like `linha` (the alias of a price
  // row of the statement): the same code and the same value of each of `mesmas`. A
  // condition "linha.REGIAO = " this keeps one price row per item when several tables are
  // selected.
  std::string PrimeiraTabela(const std::string& linha, const std::string& tabelaPreco,
                             const std::vector<std::string>& mesmas = {}) const;

  // Binds every list value the query's statement uses.
  void Liga(db::TJovQuery& query) const;

 private:
  std::vector<std::string> tabelas_, depositos_, colecoes_;
};

}  // namespace integracao
