#include "integracao/UURIEncode.h"

namespace integracao {

namespace {

bool NaoReservado(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string URIEncode(std::string_view Texto) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(Texto.size() * 3);
  for (char ch : Texto) {
    auto c = static_cast<unsigned char>(ch);
    if (NaoReservado(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace integracao
