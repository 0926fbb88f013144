#pragma once
// PostgreSQL text-format values: result columns described and parsed, parameters
// written as text with the type the server should read them as.
#include <libpq-fe.h>

#include <string>
#include <string_view>

#include "jovlib/db/drivers/Driver.h"

namespace db::drivers {

Column DescribePostgresColumn(const PGresult* res, int col);

// Parses one text-format value of a column described by DescribePostgresColumn.
data::Value ParsePostgresValue(const Column& column, const char* text, int length);
// Whether a column's values are its text-format bytes as they stand.
bool IsPostgresPlainText(const Column& column);

struct PostgresParam {
  Oid Type = 0;  // 0: the server infers it from the statement
  bool Null = false;
  bool Binary = false;
  std::string Text;
};

PostgresParam FormatPostgresParam(const BindParam& p);

}  // namespace db::drivers
