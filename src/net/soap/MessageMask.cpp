#include "net/soap/MessageMask.h"

#include <array>
#include <cctype>

#include "net/SecretMask.h"

namespace soap {

namespace {

constexpr std::array<std::string_view, 4> kLoginReplies = {
    "loginResponseParam", "startSessionResponseParam", "loginResponse", "startSessionResponse"};
constexpr std::array<std::string_view, 3> kSessionResults = {"result", "loginReturn",
                                                             "startSessionReturn"};

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsNameChar(char c) {
  return IsWordChar(c) || c == '.' || c == '-';
}

// One pass over the text: each position is read a bounded number of times.
class SessionResultMask {
 public:
  explicit SessionResultMask(std::string_view text) : text_(text) {}

  std::string Run() {
    std::string out;
    out.reserve(text_.size());
    size_t copied = 0;
    for (size_t i = text_.find('<'); i != std::string_view::npos; i = text_.find('<', i + 1)) {
      size_t afterLogin = 0;
      size_t afterResult = 0;
      if (!Tag(i, kLoginReplies, afterLogin)) continue;
      const size_t inner = SkipBlanks(afterLogin);
      if (inner >= text_.size() || text_[inner] != '<' ||
          !Tag(inner, kSessionResults, afterResult)) {
        continue;
      }
      const size_t end = std::min(text_.find('<', afterResult), text_.size());
      out.append(text_.substr(copied, afterResult - copied));
      out += "***";
      copied = end;
      if (end >= text_.size()) break;
      i = end - 1;
    }
    out.append(text_.substr(copied));
    return out;
  }

 private:
  // A start tag at `open` ("<" [prefix ":"] name ...">") whose local name is one of
  // `names`; `after` is the index just past its '>'.
  template <size_t N>
  bool Tag(size_t open, const std::array<std::string_view, N>& names, size_t& after) {
    size_t start = open + 1;
    size_t end = start;
    while (end < text_.size() && IsNameChar(text_[end])) ++end;
    if (end < text_.size() && text_[end] == ':' && end > start) {
      start = end + 1;
      end = start;
      while (end < text_.size() && IsWordChar(text_[end])) ++end;
    }
    const std::string_view local = text_.substr(start, end - start);
    bool known = false;
    for (std::string_view name : names) {
      // The name ends where no word character follows (it may go on with '.' or '-').
      if (local.substr(0, name.size()) == name &&
          (local.size() == name.size() || !IsWordChar(local[name.size()]))) {
        known = true;
      }
    }
    if (!known) return false;
    const size_t close = NextClose(start);
    if (close == std::string_view::npos) return false;
    after = close + 1;
    return true;
  }

  // The next '>' from `from`, remembered so that no stretch is searched twice.
  size_t NextClose(size_t from) {
    if (close_ != std::string_view::npos && close_ < from) close_ = text_.find('>', from);
    return close_;
  }

  size_t SkipBlanks(size_t i) const {
    while (i < text_.size() && std::isspace(static_cast<unsigned char>(text_[i]))) ++i;
    return i;
  }

  std::string_view text_;
  size_t close_ = 0;
};

}  // namespace

std::string MaskSecrets(std::string_view message) {
  // The session id that login and startSession answer travels as a plain "result".
  const std::string masked = net::MaskSecrets(message);
  return SessionResultMask(masked).Run();
}

}  // namespace soap
