#pragma once
// A query's translation cache: the last statement translated, as written (SQLOriginal) and
// as translated (SQLAnterior). Setting the same text again, for the same driver, reuses the
// translation without rewriting it or reading the Oracle dictionary again. The comparison
// is exact: a text that differs only in case is translated anew. A translation that fails
// leaves the cache as it was.
#include <string>

#include "jovlib/sql/SqlDialect.h"

namespace sql {

class TraducaoSQL {
 public:
  // The translation of `sql` (as the caller wrote it) for `driver`; see TraduzSQL.
  std::string Traduz(const std::string& sql, const std::string& driver,
                     const ColumnLookup& columns = {});

  const std::string& SQLOriginal() const { return original_; }
  const std::string& SQLAnterior() const { return anterior_; }

 private:
  std::string original_;
  std::string anterior_;
  std::string driver_;
  bool filled_ = false;
};

}  // namespace sql
