/*
 * Manages the XSQLDA that fbclient fills with column or parameter descriptions, lays out one
 * buffer holding every variable's data and null indicator, and turns fetched bytes into column
 * metadata and values. Resize gives room for the variables, the prepare or describe call fills
 * them, and AllocateBuffers must follow before any fetch, because it sets the pointers the server
 * writes into. Text and Read both check the null indicator first; Text hands out views into the
 * fetch buffer, while Read copies. Firebird dates and times are converted to and from the
 * day-fraction form the rest of the library uses.
 */
#include "jovlib/db/drivers/FirebirdSqlda.h"

#include <cmath>
#include <cstring>

namespace db::drivers {

namespace {

constexpr int kCharsetUnicodeFss = 3;
constexpr int kCharsetUtf8 = 4;
constexpr ISC_DATE kDaysTo1899 = 15018;  // 1858-11-17 to 1899-12-30
// Firebird times count in units of 1/10000 s, so a day is 86400 s × 10000 units.
constexpr double kTimeUnitsPerDay = 864000000.0;

// Indexes 0 to 18 cover the scales of an INT64, and ScaledInteger clamps to 18, so it never reads
// past the end.
const double kPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                              1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// This is the most bytes a character can take in each charset; a declared size in characters is
// sqllen divided by this.
int BytesPerChar(int charset) {
  switch (charset) {
    case kCharsetUtf8:
      return 4;
    case kCharsetUnicodeFss:
      return 3;
    default:
      return 1;
  }
}

bool IsUnicode(int charset) {
  return charset == kCharsetUtf8 || charset == kCharsetUnicodeFss;
}

// The low byte of sqlsubtype holds the charset id of a text variable.
int Charset(const XSQLVAR& v) {
  return v.sqlsubtype & 0xFF;
}

// A VARCHAR's buffer holds a two-byte length before its bytes; a SQL_NULL variable still gets one
// byte so that it has somewhere to point.
size_t BufferSize(const XSQLVAR& v) {
  switch (v.sqltype & ~1) {
    case SQL_VARYING:
      return static_cast<size_t>(v.sqllen) + 2;
    case SQL_NULL:
      return 1;
    default:
      return static_cast<size_t>(v.sqllen);
  }
}

// The first `chars` characters of a blank-padded CHAR value (UTF-8 counted in code points).
std::string_view FixedText(const char* p, int bytes, int chars, bool unicode) {
  if (!unicode) return std::string_view(p, static_cast<size_t>(bytes));
  // The loop counts lead bytes, skipping 10xxxxxx continuation bytes, and stops at the lead byte
  // of character chars+1. Example: a UTF8 CHAR(2) holding "éb" and six pad spaces (sqllen 8, chars
  // 2) has é at bytes 0-1, b at 2, and the space at 3 as its third character, so the view is 3
  // bytes. A single-byte charset keeps all sqllen bytes, padding included.
  int end = 0;
  for (int seen = 0; end < bytes; ++end) {
    if ((static_cast<unsigned char>(p[end]) & 0xC0) != 0x80 && seen++ == chars) break;
  }
  return std::string_view(p, static_cast<size_t>(end));
}

data::Value ScaledInteger(int64_t v, int scale) {
  if (scale >= 0) return v;
  // Scale -2 and 12345 give 123.45; a zero or positive scale leaves the integer as it is.
  return static_cast<double>(v) / kPowersOf10[std::min(-scale, 18)];
}

DataType IntegerType(const XSQLVAR& v, int precision, DataType plain) {
  // A negative scale, or subtype 1 or 2, makes the column fixed-point even at scale 0.
  bool fixedPoint = v.sqlscale < 0 || v.sqlsubtype == 1 || v.sqlsubtype == 2;
  return fixedPoint ? FixedPointType(precision, -v.sqlscale) : plain;
}

template <typename T>
T Load(const char* p) {
  T v;
  // memcpy copies the bytes without depending on the buffer's alignment or declared type.
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

double FirebirdToDateTime(ISC_DATE date, ISC_TIME time) {
  double days = static_cast<double>(date - kDaysTo1899);
  double frac = time / kTimeUnitsPerDay;
  // For days before 1899-12-30 the fraction is subtracted, so the time part counts away from zero:
  // day -1 at 06:00 gives -1.25.
  return days >= 0 ? days + frac : days - frac;
}

void DateTimeToFirebird(double dt, ISC_DATE& date, ISC_TIME& time) {
  double days = std::trunc(dt);
  // This is the inverse of the conversion above: -1.25 gives day -1 and 0.25 of a day, which is
  // 216000000 units.
  auto units = static_cast<long long>(std::llround(std::fabs(dt - days) * kTimeUnitsPerDay));
  // Rounding a fraction just under one could give a full day, which is not a valid time, so the
  // time is held at the day's last unit.
  if (units >= static_cast<long long>(kTimeUnitsPerDay)) units = kTimeUnitsPerDay - 1;
  date = static_cast<ISC_DATE>(days) + kDaysTo1899;
  time = static_cast<ISC_TIME>(units);
}

void FirebirdSqlda::Resize(int n) {
  // The XSQLDA and its variables are one allocation, sized by the fbclient macro and zeroed so
  // that no variable starts with stray pointers.
  memory_ = std::make_unique<char[]>(XSQLDA_LENGTH(n));
  std::memset(memory_.get(), 0, XSQLDA_LENGTH(n));
  // sqln is the room given; the server writes how many variables it has in sqld, which Count
  // reads.
  Get()->version = SQLDA_VERSION1;
  Get()->sqln = static_cast<ISC_SHORT>(n);
}

void FirebirdSqlda::AllocateBuffers() {
  const int n = Count();
  size_t total = 0;
  std::vector<size_t> offsets(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Each variable starts on an 8-byte boundary, with its null indicator right after its data.
    // Example: a SMALLINT (2 bytes) sits at 0 with its indicator at 2, then a VARCHAR of sqllen 10
    // starts at 8 with its indicator at 20.
    total = (total + 7) & ~size_t{7};
    offsets[static_cast<size_t>(i)] = total;
    total += BufferSize(Var(i)) + sizeof(ISC_SHORT);
  }
  // data_ is replaced, which leaves pointers from an earlier call stale, so this must run again
  // after every Resize and describe.
  data_.assign(total + 8, 0);
  for (int i = 0; i < n; ++i) {
    char* p = data_.data() + offsets[static_cast<size_t>(i)];
    Var(i).sqldata = p;
    Var(i).sqlind = reinterpret_cast<ISC_SHORT*>(p + BufferSize(Var(i)));
  }
}

Column FirebirdSqlda::Describe(int i) {
  const XSQLVAR& v = Var(i);
  Column c;
  c.Name.assign(v.aliasname, static_cast<size_t>(v.aliasname_length));
  // The nullable flag is the low bit of sqltype; when it is clear, the column is NOT NULL.
  c.Required = (v.sqltype & 1) == 0;
  c.Scale = v.sqlscale < 0 ? -v.sqlscale : 0;
  switch (v.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING:
      c.FixedLength = (v.sqltype & ~1) == SQL_TEXT;
      // Sizes are in characters: a UTF8 VARCHAR with sqllen 40 has Size 10.
      c.Size = v.sqllen / BytesPerChar(Charset(v));
      c.Type = IsUnicode(Charset(v)) ? DataType::WideString : DataType::AnsiString;
      break;
    case SQL_SHORT:
      c.Precision = 4;
      c.Type = IntegerType(v, c.Precision, DataType::Int16);
      break;
    case SQL_LONG:
      c.Precision = 9;
      c.Type = IntegerType(v, c.Precision, DataType::Int32);
      break;
    case SQL_INT64:
      c.Precision = 18;
      c.Type = IntegerType(v, c.Precision, DataType::Int64);
      break;
    case SQL_FLOAT:
      c.Type = DataType::Single;
      break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      c.Type = DataType::Double;
      break;
    case SQL_TIMESTAMP:
      c.Type = DataType::DateTimeStamp;
      break;
    case SQL_TYPE_DATE:
      c.Type = DataType::Date;
      break;
    case SQL_TYPE_TIME:
      c.Type = DataType::Time;
      break;
    case SQL_BOOLEAN:
      c.Type = DataType::Boolean;
      break;
    case SQL_BLOB:
      // For a blob, sqlscale is not a decimal scale, so Scale is reset; for subtype 1, text, the
      // code reads the charset from sqlscale instead.
      c.Scale = 0;
      if (v.sqlsubtype != 1) {
        c.Type = DataType::Blob;
      } else {
        c.Type = IsUnicode(v.sqlscale) ? DataType::WideHMemo : DataType::HMemo;
      }
      break;
    default:
      c.Type = DataType::Unknown;
      break;
  }
  return c;
}

std::optional<std::string_view> FirebirdSqlda::Text(int i) {
  const XSQLVAR& v = Var(i);
  // The indicator is read only for nullable variables, and a value below zero means null.
  if ((v.sqltype & 1) && *v.sqlind < 0) return std::nullopt;
  const char* p = v.sqldata;
  switch (v.sqltype & ~1) {
    case SQL_TEXT: {
      int charset = Charset(v);
      return FixedText(p, v.sqllen, v.sqllen / BytesPerChar(charset), IsUnicode(charset));
    }
    case SQL_VARYING:
      // The first two bytes give the length of a VARCHAR's text.
      return std::string_view(p + 2, Load<unsigned short>(p));
    default:
      return std::nullopt;
  }
}

data::Value FirebirdSqlda::Read(int i, const BlobReader& readBlob) {
  const XSQLVAR& v = Var(i);
  if ((v.sqltype & 1) && *v.sqlind < 0) return {};
  const char* p = v.sqldata;
  switch (v.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING:
      // Text returns nothing only for null, which is handled above, or for other types, so it
      // always has a value here.
      return std::string(*Text(i));
    case SQL_SHORT:
      return ScaledInteger(Load<int16_t>(p), v.sqlscale);
    case SQL_LONG:
      return ScaledInteger(Load<int32_t>(p), v.sqlscale);
    case SQL_INT64:
      return ScaledInteger(Load<int64_t>(p), v.sqlscale);
    case SQL_FLOAT:
      return static_cast<double>(Load<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Load<double>(p);
    case SQL_TIMESTAMP: {
      auto ts = Load<ISC_TIMESTAMP>(p);
      return FirebirdToDateTime(ts.timestamp_date, ts.timestamp_time);
    }
    case SQL_TYPE_DATE:
      // A DATE has no time part, and a TIME is read on day 0, so it comes back as a fraction of a
      // day.
      return FirebirdToDateTime(Load<ISC_DATE>(p), 0);
    case SQL_TYPE_TIME:
      return FirebirdToDateTime(kDaysTo1899, Load<ISC_TIME>(p));
    case SQL_BOOLEAN:
      return *p != 0;
    case SQL_BLOB:
      // The row holds only the blob id; readBlob fetches the bytes.
      return readBlob(Load<ISC_QUAD>(p));
    default:
      return {};
  }
}

}  // namespace db::drivers
