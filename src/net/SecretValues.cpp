#include "net/SecretValues.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

#include "net/EscapeUnits.h"

namespace net {

namespace {

constexpr uint32_t kAbsent = std::numeric_limits<uint32_t>::max();

// Escapes that may spell any character.
constexpr std::string_view kEscapeStarts = "\\&%";

unsigned char Byte(std::string_view text, size_t pos) {
  return static_cast<unsigned char>(text[pos]);
}

// A JSON escape, and the high half of a surrogate pair alone as well.
template <typename F>
void JsonEscape(std::string_view text, size_t pos, F&& each) {
  const std::optional<Unit> u = JsonEscapeUnit(text, pos);
  if (!u) return;
  each(*u);
  if (u->size == 12) each(Unit{*Hex(text, pos + 2, 4), 6});
}

// %HH, and the UTF-8 character that the following %HH complete.
template <typename F>
void PercentEscape(std::string_view text, size_t pos, F&& each) {
  std::string bytes;
  for (size_t at = pos; bytes.size() < 4 && at < text.size() && text[at] == '%'; at += 3) {
    const std::optional<unsigned char> b = PercentByte(text, at);
    if (!b) break;
    bytes += static_cast<char>(*b);
  }
  if (bytes.empty()) return;
  const Unit decoded = RawChar(bytes, 0);
  each(Unit{decoded.c, 3 * decoded.size});
  if (decoded.size > 1) each(Unit{kLoneByte + Byte(bytes, 0), 3});
}

// Every way the text at `pos` reads as one character.
template <typename F>
void ForEachUnit(std::string_view text, size_t pos, F&& each) {
  if (pos >= text.size()) return;
  each(RawChar(text, pos));
  switch (text[pos]) {
    case '\\':
      JsonEscape(text, pos, each);
      break;
    case '&':
      if (const std::optional<Unit> u = CharacterReference(text, pos)) each(*u);
      break;
    case '%':
      PercentEscape(text, pos, each);
      break;
    case '+':
      each(Unit{' ', 1});
      break;
    default:
      break;
  }
}

std::u32string Characters(std::string_view value) {
  std::u32string chars;
  for (size_t pos = 0; pos < value.size();) {
    const Unit u = RawChar(value, pos);
    chars += u.c;
    pos += u.size;
  }
  return chars;
}

using Stretches = std::vector<std::pair<size_t, size_t>>;

// Adds [start, end), found in order of its end: stretches it overlaps become one.
void AddSpan(Stretches& spans, size_t start, size_t end) {
  while (!spans.empty() && start < spans.back().second) {
    start = std::min(start, spans.back().first);
    end = std::max(end, spans.back().second);
    spans.pop_back();
  }
  spans.emplace_back(start, end);
}

// The stretches of both, in order; those that overlap become one.
Stretches Union(const Stretches& a, const Stretches& b) {
  Stretches all;
  std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(all));
  Stretches out;
  for (const auto& [start, end] : all) {
    if (!out.empty() && start < out.back().second)
      out.back().second = std::max(out.back().second, end);
    else
      out.emplace_back(start, end);
  }
  return out;
}

// The units read at one place: the character as written and at most two escapes.
struct Units {
  std::array<Unit, 4> at;
  size_t count = 0;
};

Units UnitsAt(std::string_view text, size_t pos) {
  Units units;
  ForEachUnit(text, pos, [&units](const Unit& u) {
    if (units.count < units.at.size()) units.at[units.count++] = u;
  });
  return units;
}

// Places ahead of the one read that a unit may end at (&DiacriticalAcute; is 18 bytes).
constexpr size_t kAhead = 32;
// Ways of reading the text kept at one place; beyond them, those that another one makes
// needless are dropped, then the shortest.
constexpr size_t kMostPaths = 16;

// A suffix whose children are all among a node's lacks every child the node lacks: the
// failure links (`order`: their nodes breadth first) are made to pass over such suffixes,
// so that a text breaking off a long repetition ("aaa...a%") walks down none of them.
std::vector<uint32_t> SkippingNeedlessSuffixes(
    const std::vector<uint32_t>& first, const std::vector<std::pair<char32_t, uint32_t>>& links,
    const std::vector<uint32_t>& failure, const std::vector<uint32_t>& order) {
  const auto childrenAmong = [&](uint32_t some, uint32_t node) {
    uint32_t at = first[node];
    for (uint32_t l = first[some]; l < first[some + 1]; ++l) {
      while (at < first[node + 1] && links[at].first < links[l].first) ++at;
      if (at == first[node + 1] || links[at].first != links[l].first) return false;
    }
    return true;
  };
  std::vector<uint32_t> skip(failure.size(), 0);
  for (size_t i = 1; i < order.size(); ++i) {
    const uint32_t node = order[i];
    uint32_t suffix = failure[node];
    while (suffix != 0 && childrenAmong(suffix, node)) suffix = skip[suffix];
    skip[node] = suffix;
  }
  return skip;
}

}  // namespace

// One way of reading the text up to a place: the automaton's node it reached, where the
// characters the node spells begin, and the bytes each of them takes (from sizes[head]).
struct SecretValues::Path {
  uint32_t node = 0;
  size_t start = 0;
  std::vector<uint8_t> sizes;
  size_t head = 0;
};

// Every way of reading the text is followed at once: at each place, the paths that reached
// it, one per node of the automaton, each taking each unit read there. A place no path
// reached starts one from the root, unless no value may begin there.
class SecretValues::Search {
 public:
  Search(const SecretValues& values, std::string_view text) : values_(values), text_(text) {}

  std::vector<std::pair<size_t, size_t>> Run() {
    std::vector<Path> here;
    for (size_t pos = 0; pos <= text_.size(); ++pos) {
      if (waiting_ == 0)
        while (pos < text_.size() && !values_.starts_[Byte(text_, pos)]) ++pos;
      here.clear();
      std::swap(here, ahead_[pos % kAhead]);
      waiting_ -= here.size();
      for (const Path& path : here) Report(path, pos);
      if (pos == text_.size()) break;
      if (here.empty()) {
        if (!values_.starts_[Byte(text_, pos)]) continue;
        here.push_back(Path{0, pos, {}, 0});
      } else if (here.size() > kMostPaths) {
        Prune(here);
      }
      Step(pos, here);
    }
    return std::move(spans_);
  }

 private:
  // A value ends where `path` reached `end`: the longest one its characters end with.
  void Report(const Path& path, size_t end) {
    const uint32_t length = values_.ends_[path.node];
    if (length == 0) return;
    const size_t dropped = values_.depth_[path.node] - length;
    size_t start = path.start;
    if (dropped <= length) {
      for (size_t i = 0; i < dropped; ++i) start += path.sizes[path.head + i];
    } else {
      start = end;
      for (size_t i = path.sizes.size() - length; i < path.sizes.size(); ++i)
        start -= path.sizes[i];
    }
    AddSpan(spans_, start, end);
  }

  // Each path takes each unit read at `pos`; a path back at the root is not kept.
  void Step(size_t pos, std::vector<Path>& here) {
    const Units units = UnitsAt(text_, pos);
    std::array<uint32_t, 4> nodes{};
    for (Path& path : here) {
      size_t last = units.count;
      for (size_t i = 0; i < units.count; ++i) {
        nodes[i] = values_.Next(path.node, units.at[i].c);
        if (values_.depth_[nodes[i]] > 0) last = i;
      }
      for (size_t i = 0; i < units.count; ++i) {
        if (values_.depth_[nodes[i]] == 0) continue;
        const size_t end = pos + units.at[i].size;
        Arrive(end, i == last ? Moved(std::move(path), nodes[i], units.at[i].size)
                              : Copied(path, nodes[i], end, units.at[i].size));
      }
    }
  }

  // `path` after one more character of `size` bytes took it to `node`.
  Path Moved(Path&& path, uint32_t node, size_t size) const {
    const size_t dropped = values_.depth_[path.node] + 1 - values_.depth_[node];
    path.sizes.push_back(static_cast<uint8_t>(size));
    for (size_t i = 0; i < dropped; ++i) path.start += path.sizes[path.head++];
    if (path.head > 64 && 2 * path.head > path.sizes.size()) {
      path.sizes.erase(path.sizes.begin(), path.sizes.begin() + static_cast<ptrdiff_t>(path.head));
      path.head = 0;
    }
    path.node = node;
    return std::move(path);
  }

  // The same, `path` kept as it was; the character ends at `end`.
  Path Copied(const Path& path, uint32_t node, size_t end, size_t size) const {
    Path next{node, end, {}, 0};
    const size_t kept = values_.depth_[node] - 1;
    next.sizes.assign(path.sizes.end() - static_cast<ptrdiff_t>(kept), path.sizes.end());
    next.sizes.push_back(static_cast<uint8_t>(size));
    for (uint8_t s : next.sizes) next.start -= s;
    return next;
  }

  // Paths that reach the same node at the same place find the same values from there on:
  // the one that began first is kept.
  void Arrive(size_t at, Path&& path) {
    std::vector<Path>& there = ahead_[at % kAhead];
    for (Path& other : there) {
      if (other.node != path.node) continue;
      if (path.start < other.start) other = std::move(path);
      return;
    }
    there.push_back(std::move(path));
    ++waiting_;
  }

  // A path whose characters another's end with finds nothing that the other does not; the
  // longest are kept after them.
  void Prune(std::vector<Path>& paths) const {
    std::vector<bool> needless(paths.size(), false);
    for (size_t i = 0; i < paths.size(); ++i)
      for (size_t j = 0; j < paths.size() && !needless[i]; ++j)
        needless[i] = i != j && values_.Holds(paths[i].node, paths[j].node);
    size_t kept = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
      if (needless[i]) continue;
      if (kept != i) paths[kept] = std::move(paths[i]);  // a path moved onto itself is lost
      ++kept;
    }
    paths.resize(kept);
    if (paths.size() <= kMostPaths) return;
    std::nth_element(paths.begin(), paths.begin() + kMostPaths, paths.end(),
                     [this](const Path& a, const Path& b) {
                       return values_.depth_[a.node] > values_.depth_[b.node];
                     });
    paths.resize(kMostPaths);
  }

  const SecretValues& values_;
  std::string_view text_;
  std::array<std::vector<Path>, kAhead> ahead_;
  size_t waiting_ = 0;
  std::vector<std::pair<size_t, size_t>> spans_;
};

bool SecretValues::Add(std::string_view value) {
  if (value.empty()) return false;
  std::u32string chars = Characters(value);
  if (std::find(values_.begin(), values_.end(), chars) != values_.end()) return false;
  starts_[static_cast<unsigned char>(value.front())] = true;
  for (char c : kEscapeStarts) starts_[static_cast<unsigned char>(c)] = true;
  if (chars.front() == ' ') starts_['+'] = true;
  values_.push_back(std::move(chars));
  longest_ = std::max(longest_, value.size());
  longestChars_ = std::max(longestChars_, values_.back().size());
  Build();
  return true;
}

void SecretValues::Clear() {
  *this = SecretValues();
}

uint32_t SecretValues::Child(uint32_t node, char32_t c) const {
  const auto begin = links_.begin() + first_[node];
  const auto end = links_.begin() + first_[node + 1];
  if (end - begin <= 8) {
    for (auto link = begin; link != end; ++link)
      if (link->first == c) return link->second;
    return kAbsent;
  }
  const auto link =
      std::lower_bound(begin, end, c, [](const auto& l, char32_t x) { return l.first < x; });
  return link != end && link->first == c ? link->second : kAbsent;
}

// The node reached from `node` by `c`, through failure links where it has no such child.
uint32_t SecretValues::Next(uint32_t node, char32_t c) const {
  for (;;) {
    const uint32_t child = Child(node, c);
    if (child != kAbsent) return child;
    if (node == 0) return 0;
    node = failure_[node];
  }
}

bool SecretValues::Holds(uint32_t suffix, uint32_t node) const {
  return enter_[suffix] <= enter_[node] && enter_[node] < leave_[suffix];
}

// The trie of the values, built from them in order so that a node's children come sorted
// and the values that share a start share its nodes, then its failure links.
void SecretValues::Build() {
  std::vector<const std::u32string*> sorted;
  for (const std::u32string& value : values_) sorted.push_back(&value);
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return *a < *b; });
  struct Edge {
    uint32_t parent;
    char32_t c;
    uint32_t child;
  };
  std::vector<Edge> edges;
  depth_.assign(1, 0);
  ends_.assign(1, 0);
  std::vector<uint32_t> path{0};  // the nodes of the previous value's characters
  const std::u32string* previous = nullptr;
  for (const std::u32string* value : sorted) {
    size_t common = 0;
    while (previous && common < std::min(previous->size(), value->size()) &&
           (*previous)[common] == (*value)[common])
      ++common;
    path.resize(common + 1);
    for (size_t i = common; i < value->size(); ++i) {
      const auto node = static_cast<uint32_t>(depth_.size());
      edges.push_back({path.back(), (*value)[i], node});
      depth_.push_back(static_cast<uint32_t>(i + 1));
      ends_.push_back(0);
      path.push_back(node);
    }
    ends_[path[value->size()]] = static_cast<uint32_t>(value->size());
    previous = value;
  }
  const size_t nodes = depth_.size();
  first_.assign(nodes + 1, 0);
  for (const Edge& e : edges) ++first_[e.parent + 1];
  for (size_t node = 0; node < nodes; ++node) first_[node + 1] += first_[node];
  std::vector<uint32_t> filled(first_.begin(), first_.end() - 1);
  links_.resize(edges.size());
  for (const Edge& e : edges) links_[filled[e.parent]++] = {e.c, e.child};
  failure_.assign(nodes, 0);
  std::vector<uint32_t> order{0};
  for (size_t i = 0; i < order.size(); ++i) {
    const uint32_t node = order[i];
    for (uint32_t l = first_[node]; l < first_[node + 1]; ++l) {
      const auto [c, child] = links_[l];
      const uint32_t suffix = node == 0 ? 0 : Next(failure_[node], c);
      failure_[child] = suffix;
      if (ends_[child] == 0) ends_[child] = ends_[suffix];
      order.push_back(child);
    }
  }
  NumberFailureTree();
  failure_ = SkippingNeedlessSuffixes(first_, links_, failure_, order);
}

// Numbers the nodes in the tree of failure links depth first, so that a node's suffixes are
// the nodes whose numbers hold its own.
void SecretValues::NumberFailureTree() {
  const size_t nodes = failure_.size();
  std::vector<uint32_t> first(nodes + 1, 0);
  for (size_t node = 1; node < nodes; ++node) ++first[failure_[node] + 1];
  for (size_t node = 0; node < nodes; ++node) first[node + 1] += first[node];
  std::vector<uint32_t> children(nodes);
  std::vector<uint32_t> filled(first.begin(), first.end() - 1);
  for (size_t node = 1; node < nodes; ++node)
    children[filled[failure_[node]]++] = static_cast<uint32_t>(node);
  enter_.assign(nodes, 0);
  leave_.assign(nodes, 0);
  uint32_t clock = 0;
  std::vector<std::pair<uint32_t, uint32_t>> stack{{0, first[0]}};
  enter_[0] = clock++;
  while (!stack.empty()) {
    const auto [node, child] = stack.back();
    if (child < first[node + 1]) {
      ++stack.back().second;
      const uint32_t next = children[child];
      enter_[next] = clock++;
      stack.emplace_back(next, first[next]);
    } else {
      leave_[node] = clock;
      stack.pop_back();
    }
  }
}

// The text read as written only: one walk of the automaton, each value found where it ends,
// its start among the places of the last characters read.
std::vector<std::pair<size_t, size_t>> SecretValues::WrittenSpans(std::string_view text) const {
  Stretches spans;
  std::vector<size_t> places(longestChars_ + 1);
  size_t read = 0;
  uint32_t node = 0;
  for (size_t pos = 0; pos < text.size();) {
    if (node == 0 && !starts_[Byte(text, pos)]) {
      ++pos;
      continue;
    }
    const Unit u = RawChar(text, pos);
    node = Next(node, u.c);
    places[read++ % places.size()] = pos;
    pos += u.size;
    if (const uint32_t length = ends_[node])
      AddSpan(spans, places[(read - length) % places.size()], pos);
  }
  return spans;
}

std::vector<std::pair<size_t, size_t>> SecretValues::Spans(std::string_view text) const {
  if (values_.empty()) return {};
  // The search follows a bounded number of readings at each place; the values as written
  // are sought on their own as well, so that no bound lets one through.
  return Union(Search(*this, text).Run(), WrittenSpans(text));
}

std::string SecretValues::Mask(std::string_view text, std::string_view mask) const {
  std::string out;
  size_t copied = 0;
  for (const auto& [start, end] : Spans(text)) {
    out.append(text.substr(copied, start - copied));
    out.append(mask);
    copied = end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace net
