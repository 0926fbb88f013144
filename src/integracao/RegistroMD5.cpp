#include "integracao/RegistroMD5.h"

#include <openssl/evp.h>

#include <array>

#include "jovlib/data/DataSet.h"
#include "rtl/Strings.h"

std::string GeraMD5(const std::string& texto) {
  std::string bytes;
  for (char32_t c : rtl::ToU32(texto)) bytes += c < 128 ? static_cast<char>(c) : '?';
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_md5(), nullptr);
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

namespace {
bool Excluido(const std::string& nome, const std::string& tipo, TComunicacao plataforma) {
  if (tipo != "P") return false;
  if (rtl::SameText(nome, "PRODUCT_ID") || rtl::SameText(nome, "MD5")) return true;
  return plataforma == TComunicacao::cQCommerce &&
         (rtl::SameText(nome, "REGIAO") || rtl::SameText(nome, "PRECO_00") ||
          rtl::SameText(nome, "DESTABELA"));
}
}  // namespace

std::string MD5Registro(const data::DataSet& dataSet, const std::string& tipo,
                        TComunicacao plataforma) {
  std::string texto;
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    const auto& campo = dataSet.Fields(i);
    if (Excluido(campo.FieldName(), tipo, plataforma)) continue;
    try {
      texto += campo.AsString();
    } catch (...) {
      // A field that cannot be read counts as empty text.
    }
  }
  return rtl::Trim(texto).empty() ? "" : GeraMD5(texto);
}
