#pragma once
// Text searches used by the dialect's rewriting. Case-insensitive searches fold ASCII
// letters only, so byte offsets in the folded and the original text agree.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sql {

constexpr size_t npos = std::string_view::npos;

bool IsWordChar(char c);
bool IsBlankOrBreak(char c);

size_t FindAnyCase(std::string_view s, std::string_view word, size_t from = 0);
bool ContainsAnyCase(std::string_view s, std::string_view word);
std::string ReplaceAllAnyCase(std::string_view s, std::string_view from, std::string_view to);
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string LineBreaksToBlanks(std::string_view s);

// The ")" closing the "(" at `open`, nested parentheses counted; npos when unclosed.
size_t Closing(std::string_view s, size_t open);
// `c` (or `word`, any case) at nesting depth 0 of s[from, to); npos when absent.
size_t FindTopLevel(std::string_view s, char c, size_t from = 0, size_t to = npos);
size_t FindTopLevelAnyCase(std::string_view s, std::string_view word, size_t from = 0,
                           size_t to = npos);

// A call "NAME (" ... ")": the name in any case and not part of a longer word, its "(" after
// optional blanks. close is npos when the call is not closed.
struct Call {
  size_t start = 0;
  size_t open = 0;
  size_t close = 0;
  size_t End() const { return close + 1; }
};
std::optional<Call> FindCall(std::string_view s, std::string_view name, size_t from = 0);

// s[from, to)
inline std::string Slice(std::string_view s, size_t from, size_t to) {
  return std::string(s.substr(from, to - from));
}

}  // namespace sql
