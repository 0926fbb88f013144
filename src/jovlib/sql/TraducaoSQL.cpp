#include "jovlib/sql/TraducaoSQL.h"

#include "jovlib/sql/TraduzSQL.h"

namespace sql {

std::string TraducaoSQL::Traduz(const std::string& sql, const std::string& driver,
                                const ColumnLookup& columns) {
  if (filled_ && sql == original_ && driver == driver_) return anterior_;
  std::string translated = TraduzSQL(sql, driver, columns);
  original_ = sql;
  anterior_ = translated;
  driver_ = driver;
  filled_ = true;
  return translated;
}

}  // namespace sql
