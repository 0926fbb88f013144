/*
 * Wraps one DSQL statement handle: preparing it, binding values, running it and turning its output
 * into a Result. Prepare sizes both descriptor areas, lays out the output buffers and keeps a copy
 * of the described input variables. Every Bind restores the variables from that copy, then binds
 * each value in its own type and leaves the server to convert it to the described type. Run
 * executes with the bound input: a SELECT reads all its rows and closes its cursor so that the
 * prepared statement can run again, and any other statement gives at most one row. Blobs are
 * written and read in segments through the same database and transaction handles.
 */
#include "jovlib/db/drivers/FirebirdStatement.h"

#include <algorithm>
#include <cstring>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/drivers/FirebirdStatus.h"
#include "rtl/Strings.h"

namespace db::drivers {

namespace {

constexpr unsigned short kDialect = 3;
// This is the most bytes a VARCHAR parameter can carry; longer text must go as a blob.
constexpr size_t kMaxVarchar = 32765;
// Segments are written and read at most this many bytes at a time, which still fits the unsigned
// short length the calls take.
constexpr unsigned short kSegmentSize = 32768;
constexpr ISC_SHORT kCharsetUtf8 = 4;

template <typename T>
void Store(std::string& buf, const T& v) {
  buf.assign(sizeof v, '\0');
  std::memcpy(buf.data(), &v, sizeof v);
}

int BaseType(const XSQLVAR& v) {
  return v.sqltype & ~1;
}

// Reads one item of an isc_dsql_sql_info answer: code, 2-byte length, value.
long InfoValue(const char*& p) {
  // Numbers in info answers are little-endian, so isc_vax_integer reads them: first the value's
  // length, then the value of that length.
  short len = static_cast<short>(isc_vax_integer(p, 2));
  long value = isc_vax_integer(p + 2, len);
  p += 2 + len;
  return value;
}

}  // namespace

FirebirdStatement::FirebirdStatement(isc_db_handle* db, isc_tr_handle* tr) : db_(db), tr_(tr) {
  // db_ and tr_ point at the connection's handles, so every run sees a transaction started later.
  isc_dsql_allocate_statement(status_, db_, &stmt_);
  FirebirdCheck(status_);
}

FirebirdStatement::~FirebirdStatement() {
  // DSQL_drop frees the handle; FirebirdConnection frees its statements before it detaches.
  if (stmt_) isc_dsql_free_statement(status_, &stmt_, DSQL_drop);
}

void FirebirdStatement::Prepare(const std::string& sql) {
  // out_ starts with room for one column; the prepare fills it and sets sqld to the real count.
  isc_dsql_prepare(status_, tr_, &stmt_, 0, sql.c_str(), kDialect, out_.Get());
  FirebirdCheck(status_);
  // When there are more columns than room, the descriptor grows and is described again to fill
  // every column.
  if (out_.Count() > out_.Get()->sqln) {
    out_.Resize(out_.Count());
    isc_dsql_describe(status_, &stmt_, 1, out_.Get());
    FirebirdCheck(status_);
  }
  // The output buffers are laid out once the column types are known.
  out_.AllocateBuffers();
  // The input markers go through the same two steps; in_ holds their described types.
  isc_dsql_describe_bind(status_, &stmt_, 1, in_.Get());
  FirebirdCheck(status_);
  if (in_.Count() > in_.Get()->sqln) {
    in_.Resize(in_.Count());
    isc_dsql_describe_bind(status_, &stmt_, 1, in_.Get());
    FirebirdCheck(status_);
  }
  // Binding rewrites the variables' types; every binding starts again from these.
  described_.assign(in_.Get()->sqlvar, in_.Get()->sqlvar + in_.Count());
  type_ = StatementType();
}

void FirebirdStatement::Values(const std::vector<std::string>& names,
                               const std::vector<BindParam>& params,
                               std::vector<const BindParam*>& values) {
  for (size_t i = 0; i < names.size(); ++i) {
    // Names match without regard to case. The value at the marker's own position is taken when its
    // name fits, and otherwise the first value with that name.
    auto same = [&](const BindParam& p) { return rtl::SameText(p.Name, names[i]); };
    // Values usually come in the order of their markers.
    auto it = i < params.size() && same(params[i])
                  ? params.begin() + static_cast<std::ptrdiff_t>(i)
                  : std::find_if(params.begin(), params.end(), same);
    // Every marker needs a value; extra values in params are ignored.
    if (it == params.end()) throw DatabaseError("Parameter '" + names[i] + "' not found");
    values.push_back(&*it);
  }
}

void FirebirdStatement::Bind(const std::vector<std::string>& names,
                             const std::vector<BindParam>& params) {
  std::vector<const BindParam*> values;
  values.reserve(names.size());
  Values(names, params, values);
  Bind(values);
}

void FirebirdStatement::Bind(const std::vector<const BindParam*>& values) {
  const int n = in_.Count();
  // The count of markers parsed from the text must match the variables the server described.
  if (static_cast<size_t>(n) != values.size()) {
    throw DatabaseError("The statement has " + std::to_string(n) + " parameters, " +
                        std::to_string(values.size()) + " markers were found");
  }
  // inData_ keeps one buffer per variable, and the variables point into it, so the pointers stay
  // valid until the next Bind.
  inData_.resize(static_cast<size_t>(n));
  inNull_.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    const auto slot = static_cast<size_t>(i);
    // Starting from the described variable undoes the types the previous Bind wrote.
    in_.Var(i) = described_[slot];
    BindValue(in_.Var(i), *values[slot], slot);
  }
}

void FirebirdStatement::BindValue(XSQLVAR& var, const BindParam& p, size_t slot) {
  std::string& buf = inData_[slot];
  var.sqlind = &inNull_[slot];
  // A blob keeps its described sqlscale; other types bind at scale 0, because each value carries
  // its own type.
  var.sqlscale = BaseType(var) == SQL_BLOB ? var.sqlscale : 0;
  if (const auto* text = std::get_if<std::string>(&p.Value)) {
    // Text goes into a blob column as a blob when the blob is not a text blob, when the parameter
    // is typed Blob, or when the text is too long for a VARCHAR; otherwise it binds as text and
    // the server converts it.
    bool blob =
        BaseType(var) == SQL_BLOB &&
        (var.sqlsubtype != 1 || p.Type == data::FieldType::Blob || text->size() > kMaxVarchar);
    if (!blob) return BindText(var, *text, slot);
    Store(buf, WriteBlob(*text));
    // Adding 1 sets the nullable bit, so the null indicator is honoured; sqllen then becomes the
    // size of the blob id.
    var.sqltype = SQL_BLOB + 1;
  } else if (const auto* i = std::get_if<int64_t>(&p.Value)) {
    Store(buf, *i);
    var.sqltype = SQL_INT64 + 1;
    var.sqlscale = 0;
  } else if (const auto* d = std::get_if<double>(&p.Value)) {
    ISC_TIMESTAMP ts;
    // A double is split into a day and a time, and the parameter's field type picks what is sent;
    // other field types send the double itself.
    DateTimeToFirebird(*d, ts.timestamp_date, ts.timestamp_time);
    if (p.Type == data::FieldType::Date) {
      Store(buf, ts.timestamp_date);
      var.sqltype = SQL_TYPE_DATE + 1;
    } else if (p.Type == data::FieldType::Time) {
      Store(buf, ts.timestamp_time);
      var.sqltype = SQL_TYPE_TIME + 1;
    } else if (p.Type == data::FieldType::DateTime) {
      Store(buf, ts);
      var.sqltype = SQL_TIMESTAMP + 1;
    } else {
      Store(buf, *d);
      var.sqltype = SQL_DOUBLE + 1;
      var.sqlscale = 0;
    }
  } else if (const auto* b = std::get_if<bool>(&p.Value)) {
    buf.assign(1, *b ? 1 : 0);
    var.sqltype = SQL_BOOLEAN + 1;
  } else {
    // Null: the described type stays, its buffer is never read.
    buf.assign(static_cast<size_t>(var.sqllen) + 2, '\0');
    // Only the nullable bit is added and the indicator set to -1. The buffer has the described
    // size plus room for a VARCHAR length, which is enough whatever the type.
    var.sqltype |= 1;
    inNull_[slot] = -1;
    var.sqldata = buf.data();
    return;
  }
  var.sqllen = static_cast<ISC_SHORT>(buf.size());
  var.sqldata = buf.data();
}

void FirebirdStatement::BindText(XSQLVAR& var, const std::string& text, size_t slot) {
  if (text.size() > kMaxVarchar) {
    throw DatabaseError("Text parameter of " + std::to_string(text.size()) +
                        " bytes is longer than " + std::to_string(kMaxVarchar));
  }
  std::string& buf = inData_[slot];
  buf.assign(2 + text.size(), '\0');
  auto len = static_cast<unsigned short>(text.size());
  std::memcpy(buf.data(), &len, 2);
  std::memcpy(buf.data() + 2, text.data(), text.size());
  bool describedText = BaseType(var) == SQL_TEXT || BaseType(var) == SQL_VARYING;
  // Text bound to a non-text variable is declared UTF8, so the server converts it from that; a
  // text variable keeps its own charset.
  if (!describedText) var.sqlsubtype = kCharsetUtf8;
  // Text is always sent as a VARCHAR with a two-byte length, whatever the described text type.
  var.sqltype = SQL_VARYING + 1;
  var.sqllen = static_cast<ISC_SHORT>(text.size());
  var.sqldata = buf.data();
}

ISC_QUAD FirebirdStatement::WriteBlob(const std::string& bytes) {
  isc_blob_handle blob = 0;
  ISC_QUAD id{};
  isc_create_blob2(status_, db_, tr_, &blob, &id, 0, nullptr);
  FirebirdCheck(status_);
  for (size_t pos = 0; pos < bytes.size(); pos += kSegmentSize) {
    auto len = static_cast<unsigned short>(std::min<size_t>(kSegmentSize, bytes.size() - pos));
    isc_put_segment(status_, &blob, len, bytes.data() + pos);
    // When a segment fails, the blob is cancelled before the error is thrown, so no partial blob
    // remains open.
    if (status_[0] == 1 && status_[1]) {
      ISC_STATUS_ARRAY ignored;
      isc_cancel_blob(ignored, &blob);
      FirebirdCheck(status_);
    }
  }
  isc_close_blob(status_, &blob);
  FirebirdCheck(status_);
  return id;
}

std::string FirebirdStatement::ReadBlob(const ISC_QUAD& id) {
  isc_blob_handle blob = 0;
  ISC_QUAD blobId = id;
  isc_open_blob2(status_, db_, tr_, &blob, &blobId, 0, nullptr);
  FirebirdCheck(status_);
  std::string out;
  char buffer[kSegmentSize];
  ISC_STATUS rc;
  for (;;) {
    unsigned short got = 0;
    // isc_segment means the buffer filled with part of a longer segment, and the rest comes with
    // the next call.
    rc = isc_get_segment(status_, &blob, &got, sizeof buffer, buffer);
    if (rc != 0 && rc != isc_segment) break;
    out.append(buffer, got);
  }
  if (rc != isc_segstr_eof) {
    ISC_STATUS_ARRAY ignored;
    isc_close_blob(ignored, &blob);
    FirebirdCheck(status_);
  }
  isc_close_blob(status_, &blob);
  FirebirdCheck(status_);
  return out;
}

int FirebirdStatement::StatementType() {
  char item = isc_info_sql_stmt_type;
  char buffer[16];
  isc_dsql_sql_info(status_, &stmt_, 1, &item, sizeof buffer, buffer);
  FirebirdCheck(status_);
  // The answer is the item code, a two-byte length and the value; any other answer gives 0, which
  // matches no statement type.
  const char* p = buffer + 1;
  return buffer[0] == isc_info_sql_stmt_type ? static_cast<int>(InfoValue(p)) : 0;
}

int64_t FirebirdStatement::RowsAffected() {
  char item = isc_info_sql_records;
  char buffer[64];
  isc_dsql_sql_info(status_, &stmt_, 1, &item, sizeof buffer, buffer);
  FirebirdCheck(status_);
  if (buffer[0] != isc_info_sql_records) return -1;
  int64_t count = 0;
  // This skips the item code and the two-byte length of the whole answer; the counts follow as
  // code, length, value clusters.
  const char* p = buffer + 3;
  while (p < buffer + sizeof buffer && *p != isc_info_end) {
    char code = *p++;
    long value = InfoValue(p);
    // Selected rows are left out; only rows inserted, updated or deleted are counted.
    if (code == isc_info_req_insert_count || code == isc_info_req_update_count ||
        code == isc_info_req_delete_count) {
      count += value;
    }
  }
  return count;
}

Result FirebirdStatement::Run(bool countRows) {
  Result result;
  XSQLDA* in = in_.Count() > 0 ? in_.Get() : nullptr;
  // Statements with a cursor are executed, then fetched to the end.
  if (type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd) {
    isc_dsql_execute(status_, tr_, &stmt_, 1, in);
    FirebirdCheck(status_);
    FetchAll(result);
    return result;
  }
  bool returnsRow = out_.Count() > 0;
  // Other statements return at most one row, straight into out_, as an INSERT … RETURNING or a
  // procedure's output does.
  isc_dsql_execute2(status_, tr_, &stmt_, 1, in, returnsRow ? out_.Get() : nullptr);
  FirebirdCheck(status_);
  // Counts are read before the returned row, and only when asked for, since they cost another
  // request to the server.
  if (countRows) result.RowsAffected = RowsAffected();
  if (returnsRow) {
    result.HasRows = true;
    for (int i = 0; i < out_.Count(); ++i) result.Columns.push_back(out_.Describe(i));
    data::Row row;
    FirebirdSqlda::BlobReader reader = [this](const ISC_QUAD& id) { return ReadBlob(id); };
    for (int i = 0; i < out_.Count(); ++i) row.push_back(out_.Read(i, reader));
    result.Rows.push_back(std::move(row));
  }
  return result;
}

void FirebirdStatement::FetchAll(Result& result) {
  const int n = out_.Count();
  result.HasRows = true;
  for (int i = 0; i < n; ++i) result.Columns.push_back(out_.Describe(i));
  result.Rows = data::ColumnStore(static_cast<size_t>(n));
  FirebirdSqlda::BlobReader reader = [this](const ISC_QUAD& id) { return ReadBlob(id); };
  ISC_STATUS rc;
  // isc_dsql_fetch returns 0 for each row and 100 at the end of the cursor; anything else is an
  // error.
  while ((rc = isc_dsql_fetch(status_, &stmt_, 1, out_.Get())) == 0) {
    const size_t id = result.Rows.AddRow();
    for (int i = 0; i < n; ++i) {
      const auto c = static_cast<size_t>(i);
      // Text goes to the store straight from the fetch buffer, before the next fetch overwrites
      // it; other values are converted by Read.
      if (auto text = out_.Text(i)) {
        result.Rows.SetText(id, c, *text);
      } else {
        result.Rows.SetCell(id, c, out_.Read(i, reader));
      }
    }
  }
  if (rc != 100) FirebirdCheck(status_);
  // DSQL_close closes the cursor but keeps the prepared statement, so a cached SELECT can run
  // again.
  isc_dsql_free_statement(status_, &stmt_, DSQL_close);
}

}  // namespace db::drivers
