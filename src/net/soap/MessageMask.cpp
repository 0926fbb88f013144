#include "net/soap/MessageMask.h"

#include <regex>

namespace soap {

std::string MaskSecrets(std::string_view message) {
  static const std::regex secret(
      R"((<(?:[\w.-]+:)?(?:sessionId|apiKey)\b[^>]*>)[^<]*)",
      std::regex::icase);
  static const std::regex loginResult(
      R"((<(?:[\w.-]+:)?(?:loginResponseParam|startSessionResponseParam|loginResponse|startSessionResponse)\b[^>]*>\s*<(?:[\w.-]+:)?(?:result|loginReturn|startSessionReturn)\b[^>]*>)[^<]*)");
  std::string s = std::regex_replace(std::string(message), secret, "$1****");
  return std::regex_replace(s, loginResult, "$1****");
}

}  // namespace soap
