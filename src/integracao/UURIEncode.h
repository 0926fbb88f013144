#pragma once
// Percent-encoding for request addresses and signature base strings.
#include <string>
#include <string_view>

namespace integracao {

// Every byte of the UTF-8 text except the unreserved characters (A-Z a-z 0-9 - . _ ~)
// becomes "%" and two upper-case hexadecimal digits. Works on any byte string.
std::string URIEncode(std::string_view Texto);

}  // namespace integracao
