#pragma once
// Statement text and row checks for the base class's own queries.
#include <initializer_list>
#include <string>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/drivers/Driver.h"

namespace integracao {

// Replaces the query's statement by these lines.
inline void DefineSQL(db::TJovQuery& query, std::initializer_list<std::string> linhas) {
  query.SQL().Clear();
  for (const std::string& linha : linhas) query.SQL().Add(linha);
}

// Opens the query; true when it returned at least one row.
inline bool RetornouLinhas(db::TJovQuery& query) {
  query.Open();
  return !query.Eof();
}

// A table or column name that goes into a statement's text: plain identifiers only, so
// names from the settings or from ARQLOCAL cannot change what the statement does.
inline const std::string& ChecaIdentificador(const std::string& nome) {
  if (!db::drivers::IsPlainIdentifier(nome))
    throw db::DatabaseError("Nome inválido no comando SQL: " + nome);
  return nome;
}

}  // namespace integracao
