#pragma once
// Stateless helpers shared by the integration core and every connector: text cleaning
// for ERP fields and platform payloads, Brazilian document and state formats, bar-code
// check digits, JSON field readers, SQL lists, table suffixes, product keys and currency
// rounding. Texts are UTF-8; where a rule works on the Windows-1252 code page the text
// goes through that code page and back.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/DateTime.h"

namespace integracao {

class JsonNode;

// --- Text cleaning (UntFuncoes.cpp) ---

// True for the digits 0 to 9 only.
bool CaracterValido(char32_t c);
std::string SoNumeros(std::string_view Texto);
// A state registration trimmed and cut down to its allowed characters ("ISENTO" kept).
std::string LimpaInscricao(std::string_view Texto, bool SoDigitos);
// Accents folded to plain letters; every other character outside printable ASCII
// (but backspace, LF and CR) becomes a blank.
std::string TiraAcentos(std::string_view Texto);
std::string JuntaNome(std::string_view Primeiro, std::string_view Meio, std::string_view Ultimo);
// Every run of blanks becomes one blank.
std::string TiraBrancosDuplos(std::string_view Texto);
// Every backslash removed.
std::string TiraBarras(std::string_view Texto);
// The literal text "#$D#$A" and every CR LF become "<br/>".
std::string QuebraLinhaHTML(std::string_view Texto);
// One double quote removed at each end; "NULL" in any case (before the removal) gives
// the empty text; Maiusculo upper-cases a to z.
std::string TiraAspas(std::string_view Texto, bool Maiusculo);
// Brazilian state name to its two-letter code; any other name comes back folded and
// upper-cased.
std::string SiglaUF(std::string_view Nome);
// CPF mask for up to 11 digits, CNPJ mask for more; missing digits are not filled in.
std::string FormataCPFCNPJ(std::string_view Texto);

// --- Codes, lists and numbers (UntFuncoesCodigos.cpp) ---

// Codigo followed by the EAN-13 check digit of its first twelve characters. Raises
// rtl::EConvertError when one of them is not a digit or Codigo is shorter.
std::string DigitoEAN13(std::string_view Codigo);
// The GS1 check digit (as text) of the trimmed Codigo cut to 13 characters. Raises
// rtl::EConvertError on a non-digit.
std::string DigitoGTIN(std::string_view Codigo);
// The items of a comma list as the settings give it (items also split at blanks outside
// double quotes): 01,02 gives 01 and 02; a blank list gives none.
std::vector<std::string> ListaValores(std::string_view Lista);
// A comma list as SQL literals: 01,02 gives '01','02'; a blank list gives "".
std::string ListaAspas(std::string_view Lista);
// PA_ITEN_001 gives PA_ITEN; a suffix _999 or one not numeric stays.
std::string TiraSufixoEmpresa(std::string_view Texto);
// A product key code-colour-size split at its first two hyphens; missing parts are "0".
void SeparaCodigo(std::string_view Texto, std::string& Codigo, std::string& Cor,
                  std::string& Tamanho);
// Valor (a currency value: four decimals) rounded to a multiple of 10^Digitos, an exact
// half to the even neighbour: Digitos -2 gives cents. Raises std::overflow_error beyond
// the currency range.
double ArredondaMoeda(double Valor, int Digitos);
// The date of "YYYY-MM-DD..."; a part that is not a number is taken from today. Raises
// rtl::EConvertError for an impossible date.
rtl::TDateTime DataISO(std::string_view Texto);

// A list of (text, owned object) lines emptied first to last, each object freed.
template <class Lista>
void LimpaLista(Lista& lista) {
  for (auto& linha : lista) linha.second.reset();
  lista.clear();
}

// --- JSON readers (UntFuncoesJSON.cpp) ---

// The text at Caminho ("a.b[0].c") of Valor: quotes at the ends removed, "null" as empty,
// then optionally upper-cased, folded (TiraAcentos, upper case) and trimmed with blank runs
// collapsed. A missing path or a JSON null gives Padrao. Never raises: failures are logged
// and give "".
std::string LeCampoJSON(const JsonNode& Valor, std::string_view Caminho, bool Maiusculo = false,
                        std::string_view Padrao = "", bool SemAcentos = false,
                        bool TiraBrancos = false);
// The number at Caminho; "." or "," is the decimal mark. Blank or unreadable text gives 0.
// Never raises: failures are logged and give 0.
double LeValorJSON(const JsonNode& Valor, std::string_view Caminho);
// Without a JSON value Caminho itself is the number's text; nothing is logged.
double LeValorJSON(std::nullptr_t, std::string_view Caminho);

}  // namespace integracao
