#pragma once
#include <string>
#include <string_view>

namespace soap {

// A message fit for a log: session ids, API keys and the session id that login answers
// replaced by asterisks.
std::string MaskSecrets(std::string_view message);

}  // namespace soap
