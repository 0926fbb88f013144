/*
 * Stores statement text as lines and bumps a counter on each edit. SetText splits the text into
 * lines, and Text joins them with an LF after each one.
 */
#include "jovlib/db/SqlText.h"

namespace db {

void SqlText::SetText(std::string_view text) {
  lines_.clear();
  ++version_;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines_.emplace_back(text.substr(start, end - start));
    // CR LF counts as one break, so "a\r\nb\n" gives just "a" and "b", with no empty last line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
}

std::string SqlText::Text() const {
  std::size_t tamanho = 0;
  // Each line plus its LF.
  for (const auto& line : lines_) tamanho += line.size() + 1;
  std::string out;
  out.reserve(tamanho);
  for (const auto& line : lines_) {
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace db
