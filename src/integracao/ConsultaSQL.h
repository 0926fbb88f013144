#pragma once
// Statement text and row checks for the base class's own queries.
#include <initializer_list>
#include <string>

#include "jovlib/db/JovQuery.h"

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

}  // namespace integracao
