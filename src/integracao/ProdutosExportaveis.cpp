/*
 * Builds SQL fragments that choose exportable rows from a price table, item rows and products. The
 * selected tables, deposits and collections appear only as numbered markers such as ":TABELA1",
 * never as literal values. Condicao, CondicaoItem, PrecoPrimeiraTabela and PrimeiraTabela emit
 * those markers. Once the statement text is set, Liga gives each marker the statement holds its
 * value. An empty table or deposit list raises db::DatabaseError while the text is being built.
 */
#include "integracao/ProdutosExportaveis.h"

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"

namespace integracao {

namespace {

// The first of `valores` that is not null; the value itself when there is one.
std::string PrimeiroNaoNulo(const std::vector<std::string>& valores) {
  // Only reachable with no tables selected, since both callers build one subquery per table.
  if (valores.empty()) throw db::DatabaseError("Lista vazia de valores para TABELA");
  // With one table the bare subquery is enough, so no COALESCE is added.
  if (valores.size() == 1) return valores.front();
  // With two tables this gives "COALESCE((...:TABELA1), (...:TABELA2))", so the first table in
  // settings order that yields a non-null value wins.
  std::string texto = "COALESCE(";
  for (std::size_t i = 0; i < valores.size(); ++i) texto += (i ? ", " : "") + valores[i];
  return texto + ")";
}

}  // namespace

// For ("DEPOSITO", 3) the result is ":DEPOSITO1,:DEPOSITO2,:DEPOSITO3". Numbering starts at 1 to
// match LigaLista's i + 1.
std::string MarcadoresLista(const std::string& nome, std::size_t quantos) {
  if (quantos == 0) throw db::DatabaseError("Lista vazia de valores para " + nome);
  std::string marcadores;
  for (std::size_t i = 1; i <= quantos; ++i)
    marcadores += (i > 1 ? ",:" : ":") + nome + std::to_string(i);
  return marcadores;
}

void LigaLista(db::TJovQuery& query, const std::string& nome,
               const std::vector<std::string>& valores) {
  // A null FindParam skips markers the statement lacks, so all three lists can be bound to
  // statements that use only some of them.
  for (std::size_t i = 0; i < valores.size(); ++i)
    if (db::Param* p = query.Params().FindParam(nome + std::to_string(i + 1)))
      p->SetAsString(valores[i]);
}

ProdutosExportaveis::ProdutosExportaveis(std::vector<std::string> tabelas,
                                         std::vector<std::string> depositos,
                                         std::vector<std::string> colecoes)
    : tabelas_(std::move(tabelas)),
      depositos_(std::move(depositos)),
      colecoes_(std::move(colecoes)) {}

void ProdutosExportaveis::Condicao(db::SqlText& sql, const Apelidos& a, bool porColecao,
                                   const std::string& inicio) const {
  // Tabelas() throws when no table is selected, so the error surfaces before any statement runs.
  sql.Add(inicio + " " + a.preco + ".REGIAO IN (" + Tabelas() + ")");
  sql.Add("AND " + a.preco + ".TIPO = 'P'");
  sql.Add("AND " + CondicaoItem(a.item));
  // An empty product alias stops here, after the price and item conditions.
  if (a.produto.empty()) return;
  sql.Add("AND " + a.produto + ".ATIVO = 'S'");
  // Both tests are needed because Colecoes() would throw on an empty list.
  if (porColecao && ComColecoes()) sql.Add("AND " + a.produto + ".COLECAO IN (" + Colecoes() + ")");
}

std::string ProdutosExportaveis::CondicaoItem(const std::string& apelido) const {
  // CondicaoItem("PA") with one deposit gives "PA.ATIVO = 'S' AND PA.DEPOSITO IN (:DEPOSITO1)".
  const std::string p = apelido.empty() ? "" : apelido + ".";
  return p + "ATIVO = 'S' AND " + p + "DEPOSITO IN (" + Depositos() + ")";
}

std::string ProdutosExportaveis::PrecoPrimeiraTabela(const std::string& codigo,
                                                     const std::string& tabelaPreco) const {
  std::vector<std::string> precos;
  // The aliases TPP1, TPP2 and so on keep the nested subqueries apart. MAX yields one value even
  // if several rows match.
  for (std::size_t i = 1; i <= tabelas_.size(); ++i) {
    const std::string tp = "TPP" + std::to_string(i);
    precos.push_back("(SELECT MAX(" + tp + ".PRECO_00) FROM " + tabelaPreco + " " + tp + " WHERE " +
                     tp + ".CODIGO = " + codigo + " AND " + tp + ".TIPO = 'P' AND " + tp +
                     ".REGIAO = :TABELA" + std::to_string(i) + ")");
  }
  return PrimeiroNaoNulo(precos);
}

std::string ProdutosExportaveis::PrimeiraTabela(const std::string& linha,
                                                const std::string& tabelaPreco,
                                                const std::vector<std::string>& mesmas) const {
  std::vector<std::string> regioes;
  for (std::size_t i = 1; i <= tabelas_.size(); ++i) {
    const std::string tp = "TPR" + std::to_string(i);
    // The subquery answers the region itself or null, so the COALESCE picks the first selected
    // table holding such a row.
    std::string regiao = "(SELECT MAX(" + tp + ".REGIAO) FROM " + tabelaPreco + " " + tp +
                         " WHERE " + tp + ".CODIGO = " + linha + ".CODIGO AND " + tp +
                         ".TIPO = 'P' AND " + tp + ".REGIAO = :TABELA" + std::to_string(i);
    // Each column named in mesmas must also equal the outer row's value.
    for (const std::string& coluna : mesmas)
      regiao += " AND " + tp + "." + coluna + " = " + linha + "." + coluna;
    regioes.push_back(regiao + ")");
  }
  return PrimeiroNaoNulo(regioes);
}

// Call this after the SQL text is set; markers are looked up in the parsed statement.
void ProdutosExportaveis::Liga(db::TJovQuery& query) const {
  LigaLista(query, "TABELA", tabelas_);
  LigaLista(query, "DEPOSITO", depositos_);
  LigaLista(query, "COLECAO", colecoes_);
}

}  // namespace integracao
