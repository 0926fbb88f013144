#pragma once
// Secret values found in a text in any spelling a peer may echo them in: as written,
// JSON-escaped (\" \\ \/ \b \f \n \r \t, \uXXXX of any character, surrogate pairs),
// HTML/XML-escaped (&amp; &quot; &sol; &eacute; ..., &#NN; and &#xHH;), percent-encoded (upper or
// lower hex digits, '+' or %20 for a blank), and any mix of these within one value.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

class SecretValues {
 public:
  // Takes `value`; false when it was there already. All values are sought together by one
  // automaton, built again here, so a search costs the same whatever the values' lengths.
  bool Add(std::string_view value);
  void Clear();
  bool Empty() const { return values_.empty(); }
  // The longest value's size in bytes as written; 0 when none.
  size_t Longest() const { return longest_; }

  // The stretches [begin, end) of `text` that spell some value, in order; values found
  // overlapping make one stretch, so no part of either shows. Linear in the text's size.
  // At most 16 ways of reading the text are followed at one place (a text of escape-like
  // characters against values made of them may keep more alive): the rest are dropped, so
  // such a text may let an escaped spelling through, never a value as written.
  std::vector<std::pair<size_t, size_t>> Spans(std::string_view text) const;
  // `text` with every stretch replaced by `mask`.
  std::string Mask(std::string_view text, std::string_view mask) const;

 private:
  struct Path;
  class Search;
  void Build();
  void NumberFailureTree();
  std::vector<std::pair<size_t, size_t>> WrittenSpans(std::string_view text) const;
  uint32_t Child(uint32_t node, char32_t c) const;
  uint32_t Next(uint32_t node, char32_t c) const;
  // True when `suffix`'s characters end `node`'s (or are them).
  bool Holds(uint32_t suffix, uint32_t node) const;

  std::vector<std::u32string> values_;  // their characters; a byte that begins no UTF-8
                                        // character stands alone
  size_t longest_ = 0;
  size_t longestChars_ = 0;
  std::array<bool, 256> starts_{};  // bytes where some spelling of some value may begin

  // The automaton (Aho-Corasick) of every value's characters, node 0 its root: a node's
  // children are links_[first_[node], first_[node + 1]), sorted by character.
  std::vector<uint32_t> first_;
  std::vector<std::pair<char32_t, uint32_t>> links_;
  std::vector<uint32_t> failure_;  // the longest suffix of its characters that may have a
                                   // child it lacks
  std::vector<uint32_t> depth_;    // characters the node spells
  std::vector<uint32_t> ends_;     // the longest value its characters end with; 0: none
  std::vector<uint32_t> enter_;    // the node's place in the tree of failure links, and the
  std::vector<uint32_t> leave_;    // place past its descendants': a node's suffixes hold it
};

}  // namespace net
