#pragma once
// A text with its escapes undone, one round at a time (JSON backslash escapes, HTML/XML
// character references and %HH bytes, all in the same round), each byte of the result
// knowing where the character it belongs to was written in the original text. Memory: the
// text and four bytes an offset per byte.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

class UnescapedText {
 public:
  UnescapedText() = default;
  explicit UnescapedText(std::string_view original);

  // Starts again from `original`, keeping the memory already taken.
  void Reset(std::string_view original);

  // Undoes one more round of escapes; false, with nothing changed, when none was left.
  bool Unescape();

  const std::string& Text() const { return text_; }

  // The stretch of the original text that spells [begin, end) of Text(), whole characters.
  std::pair<size_t, size_t> Original(size_t begin, size_t end) const;

 private:
  uint32_t Origin(size_t pos) const;
  // The origins of bytes [begin, end) of text_ appended to `origin`.
  void CopyOrigins(size_t begin, size_t end, std::vector<uint32_t>& origin) const;

  std::string text_;
  std::vector<uint32_t> origin_;  // per byte of text_, then the original's size; empty: none
                                  // undone yet, each byte its own
  std::string spareText_;         // the buffers of the round before, written over next
  std::vector<uint32_t> spareOrigin_;
};

}  // namespace net
