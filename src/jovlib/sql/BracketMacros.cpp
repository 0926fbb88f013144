/*
 * Rewrites the bracketed macros of a masked statement into one dialect's SQL. BracketMacros runs
 * RewriteAll once per opening text. RewriteAll cuts each macro up to its next "]" and passes the
 * inner text, with the shared SqlMask and dialect, as an Inner to that macro's form function,
 * whose answer replaces every copy of the macro. Literals stay masked placeholders: forms read
 * content through the mask, add new literals with Literal, and Unmask and Mask again when they
 * must count raw characters.
 */
#include "jovlib/sql/BracketMacros.h"

#include <climits>

#include "jovlib/sql/SqlScan.h"
#include "rtl/Strings.h"

namespace sql {

namespace {

struct Inner {
  std::string text;
  SqlMask& mask;
  Dialect dialect;
};

// The first string literal of `s` at or after `from`.
std::optional<SqlMask::Hit> NextString(const SqlMask& mask, std::string_view s, size_t from) {
  auto hit = mask.Next(s, from);
  while (hit && mask.KindOf(hit->index) != SqlMask::Kind::String)
    hit = mask.Next(s, hit->pos + hit->len);
  return hit;
}

// `masked` without its first `count` characters, counted in the raw text.
std::string CutChars(SqlMask& mask, std::string_view masked, int count) {
  return mask.Mask(rtl::Copy(mask.Unmask(masked), count + 1, INT_MAX));
}

std::string OracleList(const std::string& e, const std::string& sep, const std::string& c,
                       const std::string& order, SqlMask& mask) {
  // XMLAGG joins e and the separator in the given order. The first REGEXP_REPLACE keeps one item
  // of each run of equal adjacent items, so with c ',' the text 'a,a,b,' becomes 'a,b,'. The
  // second removes each doubled separator. The patterns are built from the raw separator content c
  // and enter the statement as new masked literals.
  return "REGEXP_REPLACE( REGEXP_REPLACE( XMLAGG(XMLELEMENT(E," + e + "," + sep + ").EXTRACT(" +
         mask.Literal("//text()") + ") ORDER BY " + order + ").GETCLOBVAL() ," +
         mask.Literal("([^" + c + "]+)(" + c + "\\1)*(" + c + "|$)") + ", " +
         mask.Literal("\\1\\3") + ") ," + mask.Literal("(" + c + c + ")") + "," + mask.Literal("") +
         ") ";
}

std::string ListForm(const Inner& in) {
  const std::string& s = in.text;
  // The expression ends at the first comma FindTopLevel reports, and the separator is the first
  // string literal after it; lacking either, the macro is incomplete.
  const size_t comma = FindTopLevel(s, ',');
  const auto sep = comma == npos ? std::nullopt : NextString(in.mask, s, comma + 1);
  if (!sep) throw IncompleteMacro("LIST[");
  const std::string e = s.substr(0, comma);
  const std::string sepText = s.substr(sep->pos, sep->len);
  // Firebird and PostgreSQL use the separator's masked text as written and ignore any third part.
  // Only Oracle reads the text after the next comma past the separator as its ORDER BY list, and
  // it cuts DISTINCT from e, since OracleList collapses repeated adjacent items itself.
  if (in.dialect == Dialect::Firebird) return "LIST(" + e + ", " + sepText + ")";
  if (in.dialect == Dialect::PostgreSQL) return "STRING_AGG(" + e + ", " + sepText + ")";
  const size_t orderComma = s.find(',', sep->pos + sep->len);
  const std::string order = orderComma == npos ? "" : s.substr(orderComma + 1);
  return OracleList(ReplaceAllAnyCase(e, "DISTINCT", ""), sepText, in.mask.Content(sep->index),
                    order, in.mask);
}

// HORA[x,f] on raw text: on Firebird the time part of a date-time text unless f holds.
std::string HoraText(const std::string& x, const std::string& flag, Dialect dialect) {
  const bool keep = ReadBoolean(rtl::Trim(flag));
  if (dialect != Dialect::Firebird || keep) return x;
  // Example: a 19-character x with a false flag on Firebird keeps characters 11 to 19, dropping
  // the ten-character date part, and trimming leaves the 8-character time.
  return rtl::Trim(rtl::Copy(x, 11, INT_MAX));
}

std::string HoraForm(const Inner& in) {
  const size_t comma = FindTopLevel(in.text, ',');
  const std::string x = in.text.substr(0, comma);
  const std::string flag = comma == npos ? "" : in.text.substr(comma + 1);
  return in.mask.Mask(HoraText(in.mask.Unmask(x), in.mask.Unmask(flag), in.dialect));
}

// A string literal that is wholly 'HORA[x,f]' builds a time literal: its content is
// rewritten. Any other literal holding the text stays as written.
void QuotedHora(std::string_view s, SqlMask& mask, Dialect dialect) {
  for (auto hit = NextString(mask, s, 0); hit; hit = NextString(mask, s, hit->pos + hit->len)) {
    const std::string content = mask.Content(hit->index);
    // Only a literal that opens with HORA[ and whose first "]" is its last character qualifies;
    // five characters are then cut in front and one behind.
    if (!content.starts_with("HORA[") || content.find(']') != content.size() - 1) continue;
    const std::string inner = content.substr(5, content.size() - 6);
    const size_t comma = inner.find(',');
    const std::string flag = comma == npos ? "" : inner.substr(comma + 1);
    mask.SetContent(hit->index, HoraText(inner.substr(0, comma), flag, dialect));
  }
}

std::string WeekNumberForm(const Inner& in) {
  const std::string x = rtl::Trim(in.text);
  if (in.dialect == Dialect::Firebird) return "EXTRACT(WEEK FROM " + x + ")";
  return "TO_CHAR(" + x + "," + in.mask.Literal("IW") + ")";
}

struct FirstParts {
  std::string q, t, n;
  bool outer = false;  // kind 'E': limit an outer select around q
};

FirstParts CutFirst(const Inner& in) {
  const std::string s = LineBreaksToBlanks(in.text);
  const size_t open = s.find('(');
  const size_t close = s.rfind(')');
  if (open == npos || close == npos || close < open) throw IncompleteMacro("FIRST[");
  const std::string tail = s.substr(close + 1);
  const auto kind = NextString(in.mask, tail, 0);
  // With a kind literal, the count follows the first comma after it; otherwise it follows the last
  // comma of the tail. Example: tail " x, 'E', 10" gives t "x", kind E and n "10".
  const size_t countComma = kind ? tail.find(',', kind->pos + kind->len) : tail.rfind(',');
  FirstParts p;
  p.q = rtl::Trim(Slice(s, open + 1, close));
  p.t = rtl::Trim(tail.substr(0, tail.find(',')));
  p.n = countComma == npos ? "" : rtl::Trim(tail.substr(countComma + 1));
  p.outer = kind && in.mask.IsString(kind->index, "E");
  return p;
}

// Example with n 5 and no WHERE: "SELECT a FROM b ORDER BY a" becomes "SELECT a FROM b  WHERE
// ROWNUM <= 5 ORDER BY a". GROUP BY is sought before ORDER BY so that the new WHERE precedes both,
// and an existing WHERE gets the test followed by AND.
std::string OracleFirst(const FirstParts& p) {
  const std::string limit = "ROWNUM <= " + p.n;
  if (p.outer) return "SELECT * FROM (" + p.q + ") WHERE " + limit;
  if (size_t w = FindAnyCase(p.q, "WHERE"); w != npos)
    return p.q.substr(0, w + 5) + " " + limit + " AND " + p.q.substr(w + 5);
  size_t g = FindAnyCase(p.q, "GROUP BY");
  if (g == npos) g = FindAnyCase(p.q, "ORDER BY");
  if (g != npos) return p.q.substr(0, g) + " WHERE  " + limit + " " + p.q.substr(g);
  return p.q + " WHERE " + limit;
}

std::string PostgresFirst(const FirstParts& p) {
  const std::string limit = "LIMIT " + p.n;
  if (p.outer) return "SELECT * FROM (" + p.q + " " + limit + ") " + p.t;
  if (size_t w = FindAnyCase(p.q, "WHERE"); w != npos)
    return p.q.substr(0, w) + " WHERE " + p.q.substr(w + 5) + " " + limit;
  size_t g = FindAnyCase(p.q, "GROUP BY");
  if (g == npos) g = FindAnyCase(p.q, "ORDER BY");
  if (g != npos) return p.q.substr(0, g) + " " + p.q.substr(g) + " " + limit;
  return p.q + " " + limit;
}

std::string FirstForm(const Inner& in) {
  const FirstParts p = CutFirst(in);
  switch (in.dialect) {
    case Dialect::Firebird:
      // The first six raw characters of q, where its own SELECT stands, are cut so that FIRST n
      // follows a single SELECT.
      return "SELECT FIRST " + p.n + " " + CutChars(in.mask, p.q, 6);
    case Dialect::Oracle:
      return OracleFirst(p);
    case Dialect::PostgreSQL:
      break;
  }
  return PostgresFirst(p);
}

using Form = std::string (*)(const Inner&);

// Every macro opened by `opening`, first to last, each replaced wherever its text recurs.
std::string RewriteAll(std::string s, std::string_view opening, Form form, SqlMask& mask,
                       Dialect dialect) {
  for (size_t start = s.find(opening); start != npos; start = s.find(opening)) {
    // A macro ends at the first "]" after its opening, so a LIST, HORA or WEEK_NUMBER inside a
    // FIRST must already be rewritten; BracketMacros keeps that order.
    const size_t end = s.find(']', start);
    if (end == npos) throw IncompleteMacro(std::string(opening));
    const std::string macro = Slice(s, start, end + 1);
    const Inner inner{Slice(s, start + opening.size(), end), mask, dialect};
    s = ReplaceAll(s, macro, form(inner));
  }
  return s;
}

}  // namespace

bool ReadBoolean(const std::string& text) {
  if (rtl::SameText(text, "True")) return true;
  if (rtl::SameText(text, "False")) return false;
  long long number = 0;
  if (rtl::TryStrToInt64(text, number)) return number != 0;
  throw rtl::EConvertError("'" + text + "' is not a valid boolean value");
}

std::string BracketMacros(std::string_view s, SqlMask& mask, Dialect dialect) {
  std::string out(s);
  out = RewriteAll(out, "LIST[", ListForm, mask, dialect);
  out = RewriteAll(out, "HORA[", HoraForm, mask, dialect);
  QuotedHora(out, mask, dialect);
  out = RewriteAll(out, "WEEK_NUMBER[", WeekNumberForm, mask, dialect);
  return RewriteAll(out, "FIRST[", FirstForm, mask, dialect);
}

}  // namespace sql
