/*
 * Oracle-only rewrites on masked text, where every literal is a placeholder, so plain searches
 * cannot match inside quotes. The mask passed in must be the one that masked the statement, since
 * only it can turn the empty literal into its placeholder or a table placeholder back into a name.
 * ExpandAliasStar resolves aliases from FROM and JOIN clauses and asks the caller's ColumnLookup
 * for the columns.
 */
#include "jovlib/sql/OracleRewrites.h"

#include <map>

#include "jovlib/sql/SqlScan.h"
#include "rtl/Strings.h"

namespace sql {

namespace {

// Repeats until no "=" before the empty placeholder is left, trying the spaced form first; each
// pass removes one occurrence, which ends the loop. A '<' or '>' just before is replaced along
// with it, giving IS NOT NULL; otherwise "A = " plus the placeholder becomes "A  IS NULL ".
std::string NullTests(std::string s, const std::string& empty) {
  while (true) {
    size_t at = s.find("= " + empty);
    size_t len = empty.size() + 2;
    if (at == npos) {
      at = s.find("=" + empty);
      len = empty.size() + 1;
    }
    if (at == npos) return s;
    if (at > 0 && (s[at - 1] == '>' || s[at - 1] == '<'))
      s.replace(at - 1, len + 1, " IS NOT NULL ");
    else
      s.replace(at, len, " IS NULL ");
  }
}

// Where the rewriting starts: after the assignments of an UPDATE or DELETE.
size_t NullTestsFrom(std::string_view s) {
  const bool update = ContainsAnyCase(s, "UPDATE") && ContainsAnyCase(s, "SET");
  const bool remove = ContainsAnyCase(s, "DELETE") && ContainsAnyCase(s, "FROM");
  const size_t where = FindAnyCase(s, "WHERE");
  return (update || remove) && where != npos ? where : 0;
}

// AS counts only after a ')' (blanks and breaks between allowed) and before a blank, break or '(';
// in "CAST" a letter precedes the AS, so it fails.
bool IsAliasAs(std::string_view s, size_t at) {
  size_t left = at;
  while (left > 0 && IsBlankOrBreak(s[left - 1])) --left;
  const size_t after = at + 2;
  return left > 0 && s[left - 1] == ')' && after < s.size() &&
         (IsBlankOrBreak(s[after]) || s[after] == '(');
}

bool TypeFollows(std::string_view s, size_t from) {
  while (from < s.size() && IsBlankOrBreak(s[from])) ++from;
  const std::string word = rtl::UpperCase(s.substr(from, 7));
  return word == "DECIMAL" || word == "INTEGER" || word == "VARCHAR" || word == "NUMERIC" ||
         word.starts_with("DATE") || word.starts_with("TIME");
}

bool EndsWord(char c) {
  return c == ' ' || c == ',' || c == ')';
}

// The word at `from` after blanks, up to a blank, comma or ")"; `from` moves past it.
std::string NextWord(std::string_view s, size_t& from) {
  while (from < s.size() && s[from] == ' ') ++from;
  const size_t start = from;
  while (from < s.size() && !EndsWord(s[from])) ++from;
  return Slice(s, start, from);
}

// Alias (upper case) to table, from every " FROM table alias" and " JOIN table alias".
std::map<std::string, std::string> CollectAliases(std::string_view masked) {
  const std::string s = rtl::UpperCase(LineBreaksToBlanks(masked));
  std::map<std::string, std::string> aliases;
  size_t at = 0;
  while (true) {
    const size_t from = s.find(" FROM ", at);
    const size_t join = s.find(" JOIN ", at);
    // npos is the largest size_t, so min gives npos only when both keywords are absent. For " FROM
    // CLIENTES C " this maps "C" to "CLIENTES"; emplace keeps the first table seen for a repeated
    // alias.
    at = std::min(from, join);
    if (at == npos) return aliases;
    at += 6;
    size_t cursor = at;
    const std::string table = NextWord(s, cursor);
    const std::string alias = NextWord(s, cursor);
    if (!table.empty() && !alias.empty()) aliases.emplace(alias, table);
  }
}

// The first column gets only a dot because the alias already stands before ".*" in the text:
// columns A and B with alias T give ".A, T.B ", so "T.*" becomes "T.A, T.B ".
std::string ColumnList(const std::vector<std::string>& columns, const std::string& alias) {
  std::string list;
  for (const std::string& column : columns)
    list += (list.empty() ? "." : ", " + alias + ".") + rtl::Trim(column);
  return list + " ";
}

}  // namespace

std::string EmptyStringTests(std::string_view in, SqlMask& mask) {
  const std::string empty = mask.Literal("");
  // The <> forms become IS NOT NULL throughout, assignments included; only the = forms are limited
  // to the part from WHERE.
  std::string s =
      ReplaceAll(ReplaceAll(in, "<> " + empty, " IS NOT NULL "), "<>" + empty, " IS NOT NULL ");
  if (s.find(empty) == npos) return s;
  const size_t from = NullTestsFrom(s);
  return s.substr(0, from) + NullTests(s.substr(from), empty);
}

std::string DropAliasAs(std::string_view in) {
  std::string s(in);
  size_t at = 0;
  while ((at = FindAnyCase(s, "AS", at)) != npos) {
    if (IsAliasAs(s, at) && !TypeFollows(s, at + 2))
      s.erase(at, 2);
    else
      at += 2;
  }
  return s;
}

std::string ExpandAliasStar(std::string_view in, const SqlMask& mask, const ColumnLookup& columns) {
  std::string s(in);
  const bool grouped = ContainsAnyCase(s, "DISTINCT") || ContainsAnyCase(s, "GROUP BY");
  if (!columns || !grouped || s.find(".*") == npos) return s;
  const auto aliases = CollectAliases(s);
  for (size_t at = s.find(".*"); at != npos; at = s.find(".*", at)) {
    // Walks back from ".*" to the previous blank, break or comma to take the alias as written; it
    // is upper-cased to match the keys of CollectAliases.
    size_t start = at;
    while (start > 0 && !IsBlankOrBreak(s[start - 1]) && s[start - 1] != ',') --start;
    const std::string alias = Slice(s, start, at);
    const auto table = aliases.find(rtl::UpperCase(alias));
    const auto names =
        table == aliases.end() ? std::vector<std::string>{} : columns(mask.Unmask(table->second));
    if (names.empty()) {
      at += 2;
      continue;
    }
    const std::string list = ColumnList(names, alias);
    s.replace(at, 2, list);
    // Moving past the inserted list keeps the search from rescanning it; an unresolved alias is
    // passed over by its two characters instead.
    at += list.size();
  }
  return s;
}

}  // namespace sql
