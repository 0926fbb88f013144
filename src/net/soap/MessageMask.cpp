#include "net/soap/MessageMask.h"

#include <regex>

#include "net/SecretMask.h"

namespace soap {

std::string MaskSecrets(std::string_view message) {
  // The session id that login and startSession answer travels as a plain "result".
  static const std::regex sessionResult(
      R"((<(?:[\w.-]+:)?(?:loginResponseParam|startSessionResponseParam|loginResponse|startSessionResponse)\b[^>]*>\s*<(?:[\w.-]+:)?(?:result|loginReturn|startSessionReturn)\b[^>]*>)[^<]*)");
  return std::regex_replace(net::MaskSecrets(message), sessionResult, "$1***");
}

}  // namespace soap
