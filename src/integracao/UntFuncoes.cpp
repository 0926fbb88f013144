/*
 * Cleans and formats text for ERP fields. Some rules work on code points, such as the registration
 * filter; some work on Windows-1252 bytes, such as accent folding; the rest work on raw UTF-8
 * bytes. TiraAcentos feeds SiglaUF, which compares the folded, upper-cased name against the state
 * table. TextoNulo and TiraAspasExternas combine in TiraAspas, and SoNumeros serves both
 * LimpaInscricao and FormataCPFCNPJ. Every function takes a view and returns a new string, and the
 * only shared data are constant tables.
 */
#include "integracao/UntFuncoes.h"

#include <array>
#include <string>

#include "integracao/UntFuncoesInterno.h"
#include "rtl/Strings.h"

namespace integracao {

namespace {

// The characters a state registration may keep besides digits-only mode. The small i
// with diaeresis is missing on purpose.
const std::u32string& CaracteresInscricao() {
  // Built once and kept as code points, so that a multi-byte accented letter is matched as one
  // character.
  static const std::u32string set = rtl::ToU32(
      " 0123456789ABCDEFGHIJLMNOPQRSTUVXZKYWabcdefghijlmnopqrstuvxzkyw"
      "ÁáÂâÀàÃãÄäÉéÊêÈèËëÍíÎîÌìÏÓóÔôÒòÕõÖöÇçÑñÝýÚúÛûÙùÜü"
      "(){}[],.:+-/|\\*#%$&");
  return set;
}

// Windows-1252 code ranges of accented letters and their plain letter.
struct Dobra {
  unsigned char de, ate;
  char letra;
};
constexpr std::array<Dobra, 14> kDobras{{{192, 196, 'A'},
                                         {199, 199, 'C'},
                                         {200, 203, 'E'},
                                         {204, 207, 'I'},
                                         {209, 209, 'N'},
                                         {210, 214, 'O'},
                                         {217, 220, 'U'},
                                         {224, 228, 'a'},
                                         {231, 231, 'c'},
                                         {232, 235, 'e'},
                                         {236, 239, 'i'},
                                         {241, 241, 'n'},
                                         {242, 246, 'o'},
                                         {249, 252, 'u'}}};

unsigned char DobraAcento(unsigned char b) {
  // The first range holding the byte decides; a byte outside every range comes back unchanged.
  for (const Dobra& d : kDobras)
    if (b >= d.de && b <= d.ate) return static_cast<unsigned char>(d.letra);
  return b;
}

bool Imprimivel(unsigned char b) {
  return b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126);
}

struct Estado {
  const char* nome;
  const char* sigla;
};
// Names are stored unaccented and in upper case because SiglaUF folds and upper-cases before
// comparing. Blanks must match exactly.
constexpr std::array<Estado, 27> kEstados{{{"ACRE", "AC"},
                                           {"ALAGOAS", "AL"},
                                           {"AMAPA", "AP"},
                                           {"AMAZONAS", "AM"},
                                           {"BAHIA", "BA"},
                                           {"CEARA", "CE"},
                                           {"ESPIRITO SANTO", "ES"},
                                           {"GOIAS", "GO"},
                                           {"DISTRITO FEDERAL", "DF"},
                                           {"MARANHAO", "MA"},
                                           {"MATO GROSSO", "MT"},
                                           {"MATO GROSSO DO SUL", "MS"},
                                           {"MINAS GERAIS", "MG"},
                                           {"PARA", "PA"},
                                           {"PARAIBA", "PB"},
                                           {"PARANA", "PR"},
                                           {"PERNAMBUCO", "PE"},
                                           {"PIAUI", "PI"},
                                           {"RIO DE JANEIRO", "RJ"},
                                           {"RIO GRANDE DO NORTE", "RN"},
                                           {"RIO GRANDE DO SUL", "RS"},
                                           {"RONDONIA", "RO"},
                                           {"RORAIMA", "RR"},
                                           {"SANTA CATARINA", "SC"},
                                           {"SAO PAULO", "SP"},
                                           {"SERGIPE", "SE"},
                                           {"TOCANTINS", "TO"}}};

}  // namespace

bool CaracterValido(char32_t c) {
  return c >= U'0' && c <= U'9';
}

std::string SoNumeros(std::string_view Texto) {
  std::string out;
  for (char c : Texto)
    if (CaracterValido(static_cast<unsigned char>(c))) out += c;
  return out;
}

std::string LimpaInscricao(std::string_view Texto, bool SoDigitos) {
  std::string texto = rtl::Trim(Texto);
  // The comparison is exact and comes after trimming, so "isento" in lower case goes through the
  // filters.
  if (texto == "ISENTO") return texto;
  if (SoDigitos) return SoNumeros(texto);
  const std::u32string& permitidos = CaracteresInscricao();
  std::u32string out;
  for (char32_t c : rtl::ToU32(texto))
    if (permitidos.find(c) != std::u32string::npos) out += c;
  return rtl::FromU32(out);
}

std::string TiraAcentos(std::string_view Texto) {
  std::string ansi = rtl::Utf8ToCp1252(Texto);
  for (char& c : ansi) {
    unsigned char b = DobraAcento(static_cast<unsigned char>(c));
    // Folding comes first, so a folded letter survives; any byte still outside the printable set
    // becomes a blank, one byte per character.
    c = Imprimivel(b) ? static_cast<char>(b) : ' ';
  }
  return ansi;  // plain ASCII now, the same in UTF-8
}

std::string JuntaNome(std::string_view Primeiro, std::string_view Meio, std::string_view Ultimo) {
  std::string nome(Primeiro);
  nome += ' ';
  // A blank Meio is skipped to avoid a double blank, and the final Trim removes the blank left by
  // an empty first or last name. A non-blank Meio is added untrimmed. Example: A, empty, C gives
  // "A C".
  if (!rtl::Trim(Meio).empty()) {
    nome += Meio;
    nome += ' ';
  }
  nome += Ultimo;
  return rtl::Trim(nome);
}

std::string TiraBrancosDuplos(std::string_view Texto) {
  std::string out;
  for (char c : Texto)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

std::string TiraBarras(std::string_view Texto) {
  return rtl::StringReplace(Texto, "\\", "");
}

std::string QuebraLinhaHTML(std::string_view Texto) {
  // The literal text is replaced first, then CR LF; a lone CR or LF is left as it is.
  return rtl::StringReplace(rtl::StringReplace(Texto, "#$D#$A", "<br/>"), "\r\n", "<br/>");
}

std::string TiraAspasExternas(std::string_view Texto) {
  // Only one quote goes from each end; a text of a single quote becomes empty.
  if (!Texto.empty() && Texto.front() == '"') Texto.remove_prefix(1);
  if (!Texto.empty() && Texto.back() == '"') Texto.remove_suffix(1);
  return std::string(Texto);
}

bool TextoNulo(std::string_view Texto) {
  // The whole text is compared, so " null " with blanks is not null.
  return rtl::UpperCase(Texto) == "NULL";
}

std::string TiraAspas(std::string_view Texto, bool Maiusculo) {
  // The check runs before quotes are removed, so a quoted "NULL" is kept as NULL rather than
  // emptied.
  if (TextoNulo(Texto)) return "";
  std::string texto = TiraAspasExternas(Texto);
  return Maiusculo ? rtl::UpperCase(texto) : texto;
}

std::string SiglaUF(std::string_view Nome) {
  // Example: São Paulo folds to Sao Paulo, upper-cases to SAO PAULO and matches SP.
  std::string nome = rtl::UpperCase(TiraAcentos(Nome));
  for (const Estado& e : kEstados)
    if (nome == e.nome) return e.sigla;
  return nome;
}

std::string FormataCPFCNPJ(std::string_view Texto) {
  std::string d = SoNumeros(Texto);
  auto parte = [&d](int inicio, int tamanho) { return rtl::Copy(d, inicio, tamanho); };
  // Up to 11 digits take the CPF mask, so 12345678901 gives 123.456.789-01. Twelve or more take
  // the CNPJ mask, so 12345678901234 gives 12.345.678/9012-34.
  if (d.size() < 12)
    return parte(1, 3) + "." + parte(4, 3) + "." + parte(7, 3) + "-" + parte(10, 2);
  return parte(1, 2) + "." + parte(3, 3) + "." + parte(6, 3) + "/" + parte(9, 4) + "-" +
         parte(13, 2);
}

}  // namespace integracao
