/*
 * Turns the text a Magento store sends into ERP columns. Normaliza trims and upper-cases,
 * SeparaEndereco turns line breaks into "|" and cuts the street with ParteTexto, and IdInteiro
 * reads a whole-number id.
 */
#include "plataformas/magentosoap/TextoMagento.h"

#include <charconv>

#include "rtl/Strings.h"

namespace plataformas::magentosoap {

std::string Normaliza(std::string_view texto) {
  return rtl::AnsiUpperCase(rtl::Trim(texto));
}

std::string ParteTexto(std::string_view texto, int n) {
  const std::string t = rtl::Trim(std::string(texto));
  if (t.find('|') == std::string::npos) return t;
  std::size_t inicio = 0;
  for (int parte = 1;; ++parte) {
    const std::size_t fim = t.find('|', inicio);
    // A trailing part with no closing "|" is never answered: for "A|B" and n = 2 this returns "".
    if (fim == std::string::npos) return {};
    if (parte == n) return t.substr(inicio, fim - inicio);
    inicio = fim + 1;
  }
}

Endereco SeparaEndereco(std::string_view rua, bool arroba) {
  std::string t = Normaliza(rua);
  for (char& c : t)
    if (c == '\r' || c == '\n' || (arroba && c == '@')) c = '|';
  // The added "|" closes the last line so ParteTexto counts it: "Rua das Flores\n10\n\nCentro"
  // gives RUA DAS FLORES, 10, "" and CENTRO.
  t += '|';
  return {rtl::Trim(ParteTexto(t, 1)), rtl::Trim(ParteTexto(t, 2)), rtl::Trim(ParteTexto(t, 3)),
          rtl::Trim(ParteTexto(t, 4))};
}

std::string JuntaNome(std::string_view primeiro, std::string_view meio, std::string_view ultimo) {
  std::string nome = Normaliza(primeiro) + " ";
  if (!rtl::Trim(std::string(meio)).empty()) nome += Normaliza(meio) + " ";
  nome += Normaliza(ultimo);
  return rtl::Trim(nome);
}

int IdInteiro(std::string_view texto) {
  const std::string t = rtl::Trim(std::string(texto));
  int valor = -1;
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), valor);
  // Text like "12a", with digits followed by other characters, and empty text both give -1.
  return erro == std::errc() && fim == t.data() + t.size() && !t.empty() ? valor : -1;
}

}  // namespace plataformas::magentosoap
