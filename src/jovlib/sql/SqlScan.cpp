/*
 * Byte-level search helpers for the dialect's rewriting: case-insensitive search and replace,
 * parenthesis matching, search limited to nesting depth 0, and locating a named call with its
 * parentheses.
 */
#include "jovlib/sql/SqlScan.h"

#include <algorithm>
#include <cctype>

namespace sql {

namespace {
char Fold(char c) {
  // Only a-z are folded, by subtracting 32; other bytes, multi-byte UTF-8 included, compare as
  // they are.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool EqualAnyCase(std::string_view s, size_t at, std::string_view word) {
  if (at + word.size() > s.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Fold(s[at + i]) != Fold(word[i])) return false;
  return true;
}
}  // namespace

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsBlankOrBreak(char c) {
  return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

size_t FindAnyCase(std::string_view s, std::string_view word, size_t from) {
  if (word.empty() || word.size() > s.size()) return npos;
  for (size_t i = from; i + word.size() <= s.size(); ++i)
    if (EqualAnyCase(s, i, word)) return i;
  return npos;
}

bool ContainsAnyCase(std::string_view s, std::string_view word) {
  return FindAnyCase(s, word) != npos;
}

std::string ReplaceAllAnyCase(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t done = 0;
  // Each search resumes after the previous match in the source, so replacement text is never
  // rescanned: replacing "a" with "aa" in "aa" gives "aaaa".
  for (size_t at = FindAnyCase(s, from); at != npos; at = FindAnyCase(s, from, done)) {
    out.append(s.substr(done, at - done)).append(to);
    done = at + from.size();
  }
  return out.append(s.substr(done));
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t done = 0;
  for (size_t at = s.find(from); at != npos; at = s.find(from, done)) {
    out.append(s.substr(done, at - done)).append(to);
    done = at + from.size();
  }
  return out.append(s.substr(done));
}

std::string LineBreaksToBlanks(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

size_t Closing(std::string_view s, size_t open) {
  int depth = 0;
  // Depth counts from `open` itself, so it must point at '('; in "(a(b))" the first '(' closes at
  // index 5.
  for (size_t i = open; i < s.size(); ++i) {
    if (s[i] == '(') ++depth;
    if (s[i] == ')' && --depth == 0) return i;
  }
  return npos;
}

size_t FindTopLevelAnyCase(std::string_view s, std::string_view word, size_t from, size_t to) {
  to = std::min(to, s.size());
  int depth = 0;
  for (size_t i = from; i < to; ++i) {
    // The match test comes before the depth update, so a word beginning with '(' at depth 0 is
    // still found.
    if (depth == 0 && i + word.size() <= to && EqualAnyCase(s, i, word)) return i;
    if (s[i] == '(') ++depth;
    if (s[i] == ')') --depth;
  }
  return npos;
}

size_t FindTopLevel(std::string_view s, char c, size_t from, size_t to) {
  return FindTopLevelAnyCase(s, std::string_view(&c, 1), from, to);
}

std::optional<Call> FindCall(std::string_view s, std::string_view name, size_t from) {
  for (size_t at = FindAnyCase(s, name, from); at != npos; at = FindAnyCase(s, name, at + 1)) {
    size_t after = at + name.size();
    // Matches inside a longer word are skipped, so "MYCOALESCE(" is no call to COALESCE; blanks
    // and breaks may separate the name from '('.
    if ((at > 0 && IsWordChar(s[at - 1])) || (after < s.size() && IsWordChar(s[after]))) continue;
    while (after < s.size() && IsBlankOrBreak(s[after])) ++after;
    if (after < s.size() && s[after] == '(') return Call{at, after, Closing(s, after)};
  }
  return std::nullopt;
}

}  // namespace sql
