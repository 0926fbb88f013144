#include <exception>
#include <string>

#include "integracao/JsonNode.h"
#include "integracao/LogServico.h"
#include "integracao/UntFuncoes.h"
#include "integracao/UntFuncoesInterno.h"
#include "rtl/Strings.h"

namespace integracao {

namespace {

// The text at the path; empty for a missing path or null. Raises for a nil value, an
// object or array at the path, or a malformed path.
std::string TextoNoCaminho(const JsonNode& Valor, std::string_view Caminho) {
  Valor.Value();  // raises when nil
  JsonNode achado = Valor.Find(Caminho);
  return achado.IsNil() ? std::string() : achado.Text();
}

// "12.50" and "12,50" both read as 12.5; a trailing decimal mark is ignored. The text is
// made comma-based, so it is read with a comma whatever the process's own settings.
double TextoParaValor(std::string_view Texto) {
  if (rtl::Trim(Texto).empty()) return 0;
  std::string texto = rtl::StringReplace(Texto, ".", ",", false);
  if (texto.back() == ',') texto.pop_back();
  static const rtl::FormatSettings virgula = rtl::FormatSettings::Brazilian();
  return rtl::StrToFloatDef(texto, 0, virgula);
}

std::string Ajusta(std::string texto, bool Maiusculo, bool SemAcentos, bool TiraBrancos) {
  if (Maiusculo) texto = rtl::AnsiUpperCase(texto);
  if (SemAcentos) texto = rtl::UpperCase(TiraAcentos(texto));
  if (TiraBrancos) texto = TiraBrancosDuplos(rtl::Trim(texto));
  return texto;
}

}  // namespace

std::string LeCampoJSON(const JsonNode& Valor, std::string_view Caminho, bool Maiusculo,
                        std::string_view Padrao, bool SemAcentos, bool TiraBrancos) {
  try {
    std::string texto = TextoNoCaminho(Valor, Caminho);
    if (texto.empty()) return std::string(Padrao);
    texto = TiraAspasExternas(texto);
    if (TextoNulo(texto)) return "";
    return Ajusta(std::move(texto), Maiusculo, SemAcentos, TiraBrancos);
  } catch (const std::exception& e) {
    LogServico("Não foi possível encontrar o campo no JSON " + std::string(Caminho) + ". Exceção " +
                   e.what(),
               "E");
    return "";
  }
}

double LeValorJSON(const JsonNode& Valor, std::string_view Caminho) {
  if (Valor.IsNil()) return TextoParaValor(Caminho);
  std::string texto;
  try {
    texto = TextoNoCaminho(Valor, Caminho);
  } catch (const std::exception& e) {
    LogServico("Não foi possível encontrar o campo valor no JSON " + std::string(Caminho) +
                   ". Exceção " + e.what(),
               "E");
    return 0;
  }
  return TextoParaValor(texto);
}

double LeValorJSON(std::nullptr_t, std::string_view Caminho) {
  return TextoParaValor(Caminho);
}

}  // namespace integracao
