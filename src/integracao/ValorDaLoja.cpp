/*
 * Both checks test single bytes, so lengths count bytes and a token with any byte of a multi-byte
 * UTF-8 character fails.
 */
#include "integracao/ValorDaLoja.h"

#include <algorithm>
#include <cctype>

namespace integracao {

namespace {

constexpr std::size_t kMaiorToken = 4096;
constexpr std::size_t kMaiorId = 64;

}  // namespace

bool FormatoToken(std::string_view valor) {
  return !valor.empty() && valor.size() <= kMaiorToken &&
         std::all_of(valor.begin(), valor.end(), [](char c) { return c > ' ' && c < '\x7f'; });
}

bool FormatoId(std::string_view valor) {
  return !valor.empty() && valor.size() <= kMaiorId &&
         std::all_of(valor.begin(), valor.end(), [](char c) {
           // The cast keeps bytes above 127 from reaching isalnum as negative values.
           return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
         });
}

}  // namespace integracao
