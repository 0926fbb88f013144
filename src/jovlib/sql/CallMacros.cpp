/*
 * Rewrites function-call macros of a masked statement into one dialect's SQL, with one function
 * per macro family. Each finds calls with FindCall, whose Call gives the name's start, the opening
 * and closing parenthesis and End. It cuts the arguments with Slice or BareArguments, and Splice
 * puts the new text over the whole call. String literals stay masked placeholders: WeekDays and
 * ToCharMacros add new ones with mask.Literal, and CastLiteralsToDate uses the mask to tell
 * literals from other pieces.
 */
#include "jovlib/sql/CallMacros.h"

#include <vector>

#include "jovlib/sql/SqlScan.h"

namespace sql {

namespace {

std::string Splice(std::string_view s, size_t from, size_t to, std::string_view text) {
  return std::string(s.substr(0, from)).append(text).append(s.substr(to));
}

std::string MinutesForm(const std::string& a, const std::string& b, Dialect dialect) {
  switch (dialect) {
    case Dialect::Firebird:
      return "ABS(TRUNC((" + a + "-" + b + ") / 60))";
    // An Oracle DATE difference is in days, so multiplying by 1440 minutes per day turns it into
    // minutes; PostgreSQL's EPOCH gives seconds, which are divided by 60.
    case Dialect::Oracle:
      return "ABS(TRUNC((CAST(" + a + " AS DATE)-CAST(" + b + " AS DATE))*1440))";
    case Dialect::PostgreSQL:
      break;
  }
  return "ABS(TRUNC(EXTRACT(EPOCH FROM " + a + " - " + b + ") / 60)) ";
}

// A call cut at the first ")" after its name, as the date macros read it.
std::optional<Call> SimpleCall(std::string_view s, std::string_view name, size_t from) {
  auto call = FindCall(s, name, from);
  // close becomes the first ")" after the opening one, or npos when there is none, which callers
  // treat as a call they cannot cut.
  if (call) call->close = s.find(')', call->open);
  return call;
}

// The call's text without its name and without any parenthesis.
std::string BareArguments(std::string_view s, const Call& call) {
  std::string out;
  for (char c : s.substr(call.open, call.close - call.open))
    if (c != '(' && c != ')') out += c;
  return out;
}

// Each string literal of `arg` read as a date.
std::string CastLiteralsToDate(std::string_view arg, const SqlMask& mask) {
  std::string out;
  size_t done = 0;
  // done marks the end of the last copied piece. Example: "'x'-d", with 'x' a string placeholder,
  // becomes "CAST('x' AS DATE)-d".
  for (auto hit = mask.Next(arg); hit; hit = mask.Next(arg, done)) {
    out.append(arg.substr(done, hit->pos - done));
    std::string_view piece = arg.substr(hit->pos, hit->len);
    if (mask.KindOf(hit->index) == SqlMask::Kind::String)
      out.append("CAST(").append(piece).append(" AS DATE)");
    else
      out.append(piece);
    done = hit->pos + hit->len;
  }
  return out.append(arg.substr(done));
}

// The earliest of the two names' calls.
std::optional<Call> FirstDaySpan(std::string_view s, size_t from) {
  auto span = SimpleCall(s, "UDF_DAYSPAN", from);
  auto between = SimpleCall(s, "UDF_DAYSBETWEEN", from);
  if (!span) return between;
  if (!between) return span;
  return span->start < between->start ? span : between;
}

}  // namespace

std::string MinutesBetween(std::string_view in, Dialect dialect) {
  std::string s(in);
  size_t from = 0;
  while (auto call = FindCall(s, "UDF_MINUTESBETWEEN", from)) {
    const size_t comma =
        call->close == npos ? npos : FindTopLevel(s, ',', call->open + 1, call->close);
    if (comma == npos) {
      // A call without a close or a top-level comma is skipped by searching again one character
      // past its start.
      from = call->start + 1;
      continue;
    }
    const std::string a = Slice(s, call->open + 1, comma);
    const std::string b = Slice(s, comma + 1, call->close);
    s = Splice(s, call->start, call->End(), MinutesForm(a, b, dialect));
    // Searching resumes at the spliced text's start, so a call nested in a or b, now inside the
    // new form, is rewritten too.
    from = call->start;
  }
  return s;
}

std::string FirstNvl(std::string_view s, std::string_view function) {
  auto call = FindCall(s, "UDF_NVL");
  if (!call || call->close == npos) return std::string(s);
  const std::string x = Slice(s, call->open + 1, call->close);
  return Splice(s, call->start, call->End(), std::string(function) + "(" + x + ",0)");
}

std::string ToCharMacros(std::string_view in, SqlMask& mask) {
  static const std::pair<const char*, const char*> kMacros[] = {
      {"UDF_HOUR", "HH24"}, {"UDF_MINUTE", "MI"}, {"UDF_DAYNAME", "DAY"}};
  std::string s(in);
  for (const auto& [name, format] : kMacros) {
    auto call = FindCall(s, name);
    if (!call || call->close == npos) continue;
    const std::string x = Slice(s, call->open + 1, call->close);
    s = Splice(s, call->start, call->End(), "(TO_CHAR((" + x + ")," + mask.Literal(format) + "))");
  }
  return s;
}

std::string Positions(std::string_view in, Dialect dialect) {
  std::string s = ReplaceAllAnyCase(in, "POSITION (", "POSITION(");
  size_t from = 0;
  while ((from = FindAnyCase(s, "POSITION(", from)) != npos) {
    const size_t start = from;
    // 9 is the length of "POSITION(", the spaced spelling having been joined above. A match
    // preceded by a word character belongs to a longer name and is skipped.
    const size_t args = start + 9;
    const size_t close = s.find(')', args);
    from = args;
    if ((start > 0 && IsWordChar(s[start - 1])) || close == npos) continue;
    const std::string inner = Slice(s, args, close);
    size_t cut = inner.find(',');
    size_t skip = 1;
    if (cut == npos) {
      cut = FindAnyCase(inner, " IN ");
      skip = 4;
    }
    if (cut == npos) continue;
    const std::string a = inner.substr(0, cut);
    const std::string b = inner.substr(cut + skip);
    const std::string call = dialect == Dialect::Oracle ? "INSTR(" + b + "," + a + ")"
                                                        : "POSITION(" + a + " IN " + b + ")";
    s = Splice(s, start, close + 1, call);
    // Searching resumes past the new call, which may itself read POSITION( and must not be cut
    // again.
    from = start + call.size();
  }
  return s;
}

std::string Substrings(std::string_view in) {
  std::string s(in);
  std::vector<size_t> starts;
  for (auto call = FindCall(s, "SUBSTRING"); call; call = FindCall(s, "SUBSTRING", call->start + 1))
    starts.push_back(call->start);
  // Innermost (last) first, so that a nested call is whole when its outer call is cut.
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    // Each call is found again at its stored start because the inner calls already rewritten
    // changed its close; working from the end keeps the earlier starts valid.
    const Call call = *FindCall(s, "SUBSTRING", *it);
    if (call.close == npos) throw IncompleteMacro("SUBSTRING");
    const size_t fromAt = FindTopLevelAnyCase(s, " FROM ", call.open + 1, call.close);
    const size_t forAt =
        fromAt == npos ? npos : FindTopLevelAnyCase(s, " FOR ", fromAt + 6, call.close);
    if (forAt == npos) continue;
    const std::string x = Slice(s, call.open, fromAt);
    const std::string a = Slice(s, fromAt + 6, forAt);
    const std::string b = Slice(s, forAt + 5, call.close);
    // x begins at the opening parenthesis. Example: SUBSTRING(c FROM 2 FOR 3) gives SUBSTR(c,2,3),
    // the offsets 6 and 5 being the lengths of " FROM " and " FOR ".
    s = Splice(s, call.start, call.End(), "SUBSTR" + x + "," + a + "," + b + ")");
  }
  return s;
}

std::string DaySpans(std::string_view in, const SqlMask& mask) {
  std::string s(in);
  size_t from = 0;
  while (auto call = FirstDaySpan(s, from)) {
    if (call->close == npos) {
      from = call->start + 1;
      continue;
    }
    // Commas become minus signs, so UDF_DAYSPAN(a, b) gives ABS(CAST(a- b AS INTEGER)), with
    // string literals in a and b read as dates. FirstDaySpan takes the earlier of the two names
    // each round.
    const std::string arg = CastLiteralsToDate(ReplaceAll(BareArguments(s, *call), ",", "-"), mask);
    s = Splice(s, call->start, call->End(), "ABS(CAST(" + arg + " AS INTEGER))");
    from = call->start;
  }
  return s;
}

std::string WeekDays(std::string_view in, SqlMask& mask, Dialect dialect) {
  std::string s(in);
  size_t from = 0;
  while (auto call = SimpleCall(s, "UDF_WEEKDAY", from)) {
    if (call->close == npos) {
      from = call->start + 1;
      continue;
    }
    const std::string arg = CastLiteralsToDate(BareArguments(s, *call), mask);
    const std::string form =
        dialect == Dialect::Firebird
            ? "EXTRACT(WEEKDAY FROM " + arg + ")"
            : "CAST(TO_CHAR(" + arg + ", " + mask.Literal("D") + ") AS INTEGER)-1";
    s = Splice(s, call->start, call->End(), form);
    from = call->start;
  }
  return s;
}

std::string BlobMacros(std::string_view in, Dialect dialect) {
  // Both spellings become JOV_BLOB first so that one loop handles them. BareArguments drops every
  // parenthesis, and searching resumes past the new form.
  std::string s = ReplaceAllAnyCase(in, "dbms_lob.substr", "JOV_BLOB");
  size_t from = 0;
  while (auto call = SimpleCall(s, "JOV_BLOB", from)) {
    if (call->close == npos) throw IncompleteMacro("JOV_BLOB");
    const std::string arg = BareArguments(s, *call);
    const std::string form = dialect == Dialect::Oracle ? "dbms_lob.substr(" + arg + ") " : arg;
    s = Splice(s, call->start, call->End(), form);
    from = call->start + form.size();
  }
  return s;
}

}  // namespace sql
