#pragma once
// Secret values found in a text in any spelling a peer may echo them in: as written,
// JSON-escaped (\" \\ \/ \b \f \n \r \t, \uXXXX of any character, surrogate pairs),
// HTML/XML-escaped (&amp; &quot; &sol; &eacute; ..., &#NN; and &#xHH;), percent-encoded (upper or
// lower hex digits, '+' or %20 for a blank), and any mix of these within one value.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

class SecretValues {
 public:
  // Takes `value` (decoded once here, so a search costs a table look-up per byte of text
  // and a few comparisons where a spelling may begin); false when it was there already.
  bool Add(std::string_view value);
  void Clear();
  bool Empty() const { return values_.empty(); }
  // The longest value's size in bytes as written; 0 when none.
  size_t Longest() const { return longest_; }

  // The stretches [begin, end) of `text` that spell some value, in order; values found
  // overlapping make one stretch, so no part of either shows.
  std::vector<std::pair<size_t, size_t>> Spans(std::string_view text) const;
  // `text` with every stretch replaced by `mask`.
  std::string Mask(std::string_view text, std::string_view mask) const;

 private:
  struct Value {
    std::u32string chars;  // its characters; a byte that begins no UTF-8 character stands alone
    unsigned char first;   // the first byte as written
  };
  static size_t End(std::string_view text, size_t pos, const Value& value);

  std::vector<Value> values_;
  size_t longest_ = 0;
  std::array<bool, 256> starts_{};  // bytes where some spelling of some value may begin
};

}  // namespace net
