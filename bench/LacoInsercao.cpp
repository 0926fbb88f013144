/*
 * Reads whole tables back through the query component into rows of bind parameters, groups their
 * positions into transactions, and inserts them again through the server's own client library. Le
 * fills one Linhas per table. PorPedido turns the customers, orders and items tables (positions 0,
 * 1, 2) into lists of (table, row) pairs. Insere sends every pair in order through one prepared
 * INSERT per table, on libpq for PostgreSQL and on fbclient otherwise. The table positions in each
 * Transacao index the vector of Linhas handed to Insere, so both calls need that vector in the
 * same order.
 */
#include "LacoInsercao.h"

#include <ibase.h>
#include <libpq-fe.h>

#include <cstdio>
#include <deque>
#include <map>

#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/drivers/FirebirdStatement.h"
#include "jovlib/db/drivers/FirebirdStatus.h"
#include "jovlib/db/drivers/PostgresValues.h"
#include "rtl/Strings.h"

namespace bench {

namespace {

using Linha = std::vector<db::drivers::BindParam>;

// Column names and placeholders come from the same loop, so they stay aligned. libpq takes
// numbered placeholders and fbclient takes question marks: for columns A, B of table T with
// numerados this gives INSERT INTO T (A, B) VALUES ($1, $2).
std::string Insert(const Linhas& l, bool numerados) {
  std::string colunas, valores;
  for (size_t i = 0; i < l.colunas.size(); ++i) {
    colunas += (i ? ", " : "") + l.colunas[i];
    valores += (i ? ", " : "") + (numerados ? "$" + std::to_string(i + 1) : std::string("?"));
  }
  return "INSERT INTO " + l.tabela + " (" + colunas + ") VALUES (" + valores + ")";
}

void Postgres(const erpteste::BaseErp& base, const std::vector<Linhas>& tabelas,
              const std::vector<Transacao>& transacoes) {
  // servidor is split at its first colon into host and port, so "db:5432" gives host=db port=5432.
  const auto dois = base.servidor.find(':');
  const std::string conninfo = "host=" + base.servidor.substr(0, dois) +
                               " port=" + base.servidor.substr(dois + 1) + " dbname=" + base.base +
                               " user=" + base.usuario;
  PGconn* pg = PQconnectdb(conninfo.c_str());
  auto comando = [pg](const char* sql) { PQclear(PQexec(pg, sql)); };
  // Each table with columns gets a statement named by its position, the same name used at
  // execution. A table with no columns, such as an empty customers entry, is never prepared;
  // PorPedido adds no rows for it because its customer map stays empty.
  for (size_t t = 0; t < tabelas.size(); ++t)
    if (!tabelas[t].colunas.empty())
      PQclear(PQprepare(pg, std::to_string(t).c_str(), Insert(tabelas[t], true).c_str(), 0,
                      nullptr));
  // Each Transacao gets its own BEGIN/COMMIT pair. An insert that fails only prints the server's
  // message, and the loop goes on.
  for (const Transacao& transacao : transacoes) {
    comando("BEGIN");
    for (auto [t, l] : transacao) {
      // All texts are formatted before any pointer is taken. Taking pointers while still pushing
      // into textos could reallocate it and leave the earlier c_str pointers dangling.
      std::vector<db::drivers::PostgresParam> textos;
      std::vector<const char*> valores;
      for (const auto& p : tabelas[t].linhas[l])
        textos.push_back(db::drivers::FormatPostgresParam(p));
      // A null parameter goes as a null pointer, which libpq sends as SQL NULL. The formats are
      // left null, so every value goes as text.
      for (const auto& v : textos) valores.push_back(v.Null ? nullptr : v.Text.c_str());
      PGresult* r = PQexecPrepared(pg, std::to_string(t).c_str(), static_cast<int>(valores.size()),
                                   valores.data(), nullptr, nullptr, 0);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) std::fprintf(stderr, "%s", PQerrorMessage(pg));
      PQclear(r);
    }
    comando("COMMIT");
  }
  PQfinish(pg);
}

// Unlike the PostgreSQL path, every group shares one transaction handle. Commit retaining runs
// between groups, and one final commit follows the last group.
void Firebird(const erpteste::BaseErp& base, const std::vector<Linhas>& tabelas,
              const std::vector<Transacao>& transacoes, bool contaLinhas) {
  ISC_STATUS_ARRAY status{};
  isc_db_handle fb = 0;
  isc_tr_handle tr = 0;
  // The parameter buffer is a version byte, then for each of user, password and character set an
  // item byte, a one-byte length and the value.
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  for (auto [item, valor] :
       {std::pair{isc_dpb_user_name, base.usuario}, std::pair{isc_dpb_password, base.senha},
        std::pair{isc_dpb_lc_ctype, std::string("UTF8")}}) {
    dpb += static_cast<char>(item);
    dpb += static_cast<char>(valor.size());
    dpb += valor;
  }
  // servidor and base are joined with nothing between them, so servidor must carry its own
  // separator before the database path.
  const std::string alvo = base.servidor + base.base;
  isc_attach_database(status, 0, alvo.c_str(), &fb, static_cast<short>(dpb.size()), dpb.data());
  db::drivers::FirebirdCheck(status);
  isc_start_transaction(status, &tr, 1, &fb, 0, nullptr);
  db::drivers::FirebirdCheck(status);
  {
    // A deque is used because emplace_back never moves the elements already in it, so each
    // prepared statement keeps its address. Having one entry per table, prepared or not, keeps
    // insercoes[t] aligned with tabelas[t].
    std::deque<db::drivers::FirebirdStatement> insercoes;
    for (const Linhas& t : tabelas) {
      insercoes.emplace_back(&fb, &tr);
      if (!t.colunas.empty()) insercoes.back().Prepare(Insert(t, false));
    }
    // The last group has no commit retaining here. It is committed below, after the block has
    // destroyed the statements.
    for (size_t i = 0; i < transacoes.size(); ++i) {
      for (auto [t, l] : transacoes[i]) {
        insercoes[t].Bind(tabelas[t].colunas, tabelas[t].linhas[l]);
        insercoes[t].Run(contaLinhas);
      }
      // The statements stay prepared across the commits.
      if (i + 1 < transacoes.size()) isc_commit_retaining(status, &tr);
      db::drivers::FirebirdCheck(status);
    }
  }
  isc_commit_transaction(status, &tr);
  db::drivers::FirebirdCheck(status);
  isc_detach_database(status, &fb);
}

}  // namespace

// Column names match case-insensitively. A match whose value is not a string falls through to
// later columns. No string match gives an empty string.
std::string Linhas::Texto(std::size_t linha, const std::string& coluna) const {
  for (size_t i = 0; i < colunas.size(); ++i)
    if (rtl::SameText(colunas[i], coluna))
      if (const auto* s = std::get_if<std::string>(&linhas[linha][i].Value)) return *s;
  return "";
}

// tabela may carry a trailing clause, as in "PEDIDO_001 ORDER BY NUMERO". The whole text goes into
// the SELECT, but only the part before the first space is kept as the name for the INSERT.
Linhas Le(db::TJovDatabase& conexao, const std::string& tabela) {
  db::TJovQuery q;
  q.SetDatabase(&conexao);
  q.SQL().Add("SELECT * FROM " + tabela);
  q.Open();
  Linhas r;
  r.tabela = tabela.substr(0, tabela.find(' '));
  for (int i = 0; i < q.FieldCount(); ++i) r.colunas.push_back(q.Fields(i).FieldName());
  for (; !q.Eof(); q.Next()) {
    Linha linha;
    for (int i = 0; i < q.FieldCount(); ++i)
      linha.push_back({r.colunas[i], q.Fields(i).Value(), q.Fields(i).DataType()});
    r.linhas.push_back(std::move(linha));
  }
  return r;
}

std::vector<Transacao> PorPedido(const std::vector<Linhas>& tabelas, bool porPedido) {
  const Linhas &clientes = tabelas[0], &pedidos = tabelas[1], &itens = tabelas[2];
  std::map<std::string, std::size_t> cliente;
  // A repeated CODCLI keeps only the last row that has it.
  for (size_t c = 0; c < clientes.linhas.size(); ++c) cliente[clientes.Texto(c, "CODCLI")] = c;
  std::multimap<std::string, std::size_t> itensDe;
  // The multimap keeps equal keys in insertion order, so an order's items come out in the order Le
  // read them.
  for (size_t i = 0; i < itens.linhas.size(); ++i) itensDe.emplace(itens.Texto(i, "NUMERO"), i);
  // With porPedido false, r starts with one transaction that every order appends to. With true,
  // each order opens its own transaction first, so r.back() always exists.
  std::vector<Transacao> r(porPedido ? 0 : 1);
  for (size_t p = 0; p < pedidos.linhas.size(); ++p) {
    if (porPedido) r.emplace_back();
    // The customer is erased after its first order, so later orders of the same customer add no
    // customer row. An order whose CODCLI has no customer gets no customer row at all.
    if (auto c = cliente.find(pedidos.Texto(p, "CODCLI")); c != cliente.end()) {
      r.back().push_back({0, c->second});
      cliente.erase(c);  // inserted once, with its first order
    }
    r.back().push_back({1, p});
    auto [de, ate] = itensDe.equal_range(pedidos.Texto(p, "NUMERO"));
    for (; de != ate; ++de) r.back().push_back({2, de->second});
  }
  return r;
}

void Insere(const erpteste::BaseErp& base, const std::vector<Linhas>& tabelas,
            const std::vector<Transacao>& transacoes, bool contaLinhas) {
  // Any tipo other than PostgreSQL goes the Firebird way, and only that path uses contaLinhas.
  if (base.tipo == erpteste::Tipo::PostgreSQL)
    Postgres(base, tabelas, transacoes);
  else
    Firebird(base, tabelas, transacoes, contaLinhas);
}

}  // namespace bench
