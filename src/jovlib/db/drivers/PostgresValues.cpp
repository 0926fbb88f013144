/*
 * Translates between PostgreSQL's text-format values and the driver's columns and values. A result
 * column's type OID and modifier choose a Column, and ParsePostgresValue turns each text cell into
 * a data::Value by that Column's type, falling back to the raw text when a number or date does not
 * parse. FormatPostgresParam goes the other way: it writes a bound value as text with the OID the
 * server should read it as, and leaves OID 0 for strings and integers so the server infers their
 * type.
 */
#include "jovlib/db/drivers/PostgresValues.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "rtl/DateTime.h"

namespace db::drivers {

namespace {

// Built-in PostgreSQL type OIDs that ColumnForType and FormatPostgresParam recognise; any other
// OID gets the WideMemo default.
enum PgOid : Oid {
  kBool = 16,
  kBytea = 17,
  kChar = 18,
  kName = 19,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kOid = 26,
  kFloat4 = 700,
  kFloat8 = 701,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTime = 1083,
  kTimestamp = 1114,
  kTimestampTz = 1184,
  kNumeric = 1700,
  kUuid = 2950,
};

constexpr int kVarHeader = 4;  // typmod offset of character and numeric types

// Past the offset, precision sits in the high 16 bits and scale in the low 16: numeric(10,2) has
// mod 655366, less 4 is 655362, giving precision 10 and scale 2. A modifier below the offset, such
// as -1 for an unconstrained numeric, carries no precision, so the column becomes FmtBCD.
Column NumericColumn(int mod) {
  Column c;
  if (mod < kVarHeader) {
    c.Type = DataType::FmtBCD;
    return c;
  }
  c.Precision = ((mod - kVarHeader) >> 16) & 0xFFFF;
  c.Scale = (mod - kVarHeader) & 0xFFFF;
  c.Type = FixedPointType(c.Precision, c.Scale);
  return c;
}

Column TextColumn(int mod, bool fixed) {
  Column c;
  // varchar(20) has mod 24 and so size 20, a WideString; an unlimited length (mod -1) gives size 0
  // and a WideMemo.
  c.Size = mod >= kVarHeader ? mod - kVarHeader : 0;
  c.FixedLength = fixed;
  c.Type = c.Size > 0 ? DataType::WideString : DataType::WideMemo;
  return c;
}

Column TypeColumn(DataType type, int size = 0) {
  Column c;
  c.Type = type;
  c.Size = size;
  return c;
}

Column ColumnForType(Oid type, int mod) {
  switch (type) {
    case kBool:
      return TypeColumn(DataType::Boolean);
    case kBytea:
      return TypeColumn(DataType::Blob);
    case kChar:
      return TextColumn(kVarHeader + 1, true);
    case kName:
      return TypeColumn(DataType::WideString, 63);
    case kInt8:
    case kOid:
      return TypeColumn(DataType::Int64);
    case kInt2:
      return TypeColumn(DataType::Int16);
    case kInt4:
      return TypeColumn(DataType::Int32);
    case kText:
      return TypeColumn(DataType::WideMemo);
    case kFloat4:
      return TypeColumn(DataType::Single);
    case kFloat8:
      return TypeColumn(DataType::Double);
    case kBpchar:
      return TextColumn(mod, true);
    case kVarchar:
      return TextColumn(mod, false);
    case kDate:
      return TypeColumn(DataType::Date);
    case kTime:
      return TypeColumn(DataType::Time);
    case kTimestamp:
    case kTimestampTz:
      return TypeColumn(DataType::DateTimeStamp);
    case kNumeric:
      return NumericColumn(mod);
    case kUuid:
      return TypeColumn(DataType::WideString, 36);
    default:
      return TypeColumn(DataType::WideMemo);
  }
}

// Reads `digits` decimal digits at p; -1 when one is not a digit.
int Digits(const char* p, int digits) {
  int v = 0;
  for (int i = 0; i < digits; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// "HH:MM:SS[.ffffff]" as a fraction of a day; false when malformed.
bool ParseTime(const char* p, int length, double& out) {
  if (length < 8 || p[2] != ':' || p[5] != ':') return false;
  int h = Digits(p, 2), m = Digits(p + 3, 2), s = Digits(p + 6, 2);
  if (h < 0 || m < 0 || s < 0) return false;
  double micro = 0;
  if (length > 8 && p[8] == '.') {
    double scale = 1e5;
    // The first fraction digit counts 100000 microseconds and each later one a tenth as much. The
    // loop stops at the first non-digit, so a trailing zone offset is not read. "12:30:15.25"
    // gives 250000 microseconds and (45015e6 + 250000) / 86400e6 of a day.
    for (int i = 9; i < length && p[i] >= '0' && p[i] <= '9'; ++i, scale /= 10) {
      micro += (p[i] - '0') * scale;
    }
  }
  out = ((h * 3600.0 + m * 60.0 + s) * 1e6 + micro) / 86400e6;
  return true;
}

bool ParseDate(const char* p, int length, double& out) {
  if (length < 10 || p[4] != '-' || p[7] != '-') return false;
  int y = Digits(p, 4), m = Digits(p + 5, 2), d = Digits(p + 8, 2);
  // A field that is not all digits makes Digits return -1, and a year, month or day of 0 is
  // rejected before the calendar check.
  return y > 0 && m > 0 && d > 0 && rtl::TryEncodeDate(y, m, d, out);
}

data::Value ParseDateTime(const char* p, int length, bool withDate, bool withTime) {
  double date = 0, time = 0;
  // An unparsable date comes back as its raw text.
  if (withDate && !ParseDate(p, length, date)) return std::string(p, static_cast<size_t>(length));
  if (withTime) {
    const char* t = withDate ? p + 11 : p;
    int tlen = withDate ? length - 11 : length;
    // A malformed time keeps the date alone for a timestamp, and gives an empty value for a plain
    // time.
    if (!ParseTime(t, tlen, time)) return withDate ? data::Value(date) : data::Value();
  }
  // For a negative date the time is subtracted, so the fraction still grows away from zero: date
  // -5 and time 0.25 give -5.25.
  return date >= 0 ? date + time : date - time;
}

std::string Bytes(const char* text) {
  size_t len = 0;
  unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &len);
  // A failed unescape yields an empty string.
  if (!raw) return {};
  std::string out(reinterpret_cast<char*>(raw), len);
  PQfreemem(raw);
  return out;
}

template <typename T>
data::Value Number(const char* p, int length) {
  T v{};
  auto r = std::from_chars(p, p + length, v);
  // A failed float parse spelled NaN becomes a NaN double; anything else that fails is kept as its
  // text.
  if (r.ec != std::errc()) {
    if constexpr (std::is_floating_point_v<T>) {
      if (std::string_view(p, static_cast<size_t>(length)) == "NaN") return std::nan("");
    }
    return std::string(p, static_cast<size_t>(length));
  }
  return v;
}

std::string FormatDate(double dt) {
  int y, m, d;
  rtl::DecodeDate(dt, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string FormatTime(double dt) {
  int h, n, s, ms;
  rtl::DecodeTime(dt, h, n, s, ms);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, n, s, ms);
  return buf;
}

std::string FormatNumber(double v) {
  char buf[64];
  // to_chars without a format writes the shortest text that reads back as the same double.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

Column DescribePostgresColumn(const PGresult* res, int col) {
  Column c = ColumnForType(PQftype(res, col), PQfmod(res, col));
  c.Name = PQfname(res, col);
  return c;
}

// True for strings, memos and every type without a parse of its own, whose cells
// ParsePostgresValue returns as the bytes unchanged.
bool IsPostgresPlainText(const Column& column) {
  switch (column.Type) {
    case DataType::Int16:
    case DataType::Int32:
    case DataType::Int64:
    case DataType::Single:
    case DataType::Double:
    case DataType::BCD:
    case DataType::FmtBCD:
    case DataType::Currency:
    case DataType::Date:
    case DataType::Time:
    case DataType::DateTime:
    case DataType::DateTimeStamp:
    case DataType::Boolean:
    case DataType::Blob:
      return false;
    default:
      return true;
  }
}

data::Value ParsePostgresValue(const Column& column, const char* text, int length) {
  switch (column.Type) {
    case DataType::Int16:
    case DataType::Int32:
    case DataType::Int64:
      return Number<int64_t>(text, length);
    case DataType::Single:
    case DataType::Double:
    case DataType::BCD:
    case DataType::FmtBCD:
    case DataType::Currency:
      return Number<double>(text, length);
    case DataType::Date:
      return ParseDateTime(text, length, true, false);
    case DataType::Time:
      return ParseDateTime(text, length, false, true);
    case DataType::DateTime:
    case DataType::DateTimeStamp:
      return ParseDateTime(text, length, true, true);
    case DataType::Boolean:
      // Booleans arrive as t or f; an empty cell or one not starting with t reads as false.
      return length > 0 && text[0] == 't';
    case DataType::Blob:
      return Bytes(text);
    default:
      return std::string(text, static_cast<size_t>(length));
  }
}

PostgresParam FormatPostgresParam(const BindParam& p) {
  PostgresParam out;
  if (const auto* text = std::get_if<std::string>(&p.Value)) {
    out.Text = *text;
    // A blob goes as binary bytea, so its bytes need no escaping; other strings keep OID 0.
    if (p.Type == data::FieldType::Blob) out.Type = kBytea, out.Binary = true;
  } else if (const auto* i = std::get_if<int64_t>(&p.Value)) {
    out.Text = std::to_string(*i);
  } else if (const auto* d = std::get_if<double>(&p.Value)) {
    if (p.Type == data::FieldType::Date) {
      out.Type = kDate, out.Text = FormatDate(*d);
    } else if (p.Type == data::FieldType::Time) {
      out.Type = kTime, out.Text = FormatTime(*d);
    } else if (p.Type == data::FieldType::DateTime) {
      out.Type = kTimestamp, out.Text = FormatDate(*d) + " " + FormatTime(*d);
    } else {
      out.Type = kNumeric, out.Text = FormatNumber(*d);
    }
  } else if (const auto* b = std::get_if<bool>(&p.Value)) {
    out.Type = kBool, out.Text = *b ? "t" : "f";
  } else {
    // Every remaining value alternative is sent as SQL NULL, typed bytea when the parameter is a
    // blob.
    out.Null = true;
    if (p.Type == data::FieldType::Blob) out.Type = kBytea;
  }
  return out;
}

}  // namespace db::drivers
