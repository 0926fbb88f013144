/*
 * Converts texts and numbers between the Flexy format and plain values. FormatoFlexy supplies the
 * decimal comma and thousands dot, and StrToValor parses either separator as the decimal mark. The
 * Le functions read JSON members through TextoJSON, after Presente rejects a missing member.
 */
#include "plataformas/flexy/FlexyTextos.h"

#include "integracao/JsonNode.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/data/DataSet.h"
#include "jovlib/data/FieldConvert.h"
#include "net/Json.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace flexy {

rtl::FormatSettings FormatoFlexy() {
  rtl::FormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return fs;
}

// Every dot becomes a comma and one trailing comma is dropped, then the text is parsed with a
// comma decimal whatever fs holds. So "15.90" gives 15.9 and "2," gives 2, while "1.234,5" becomes
// "1,234,5", which is not a number and gives 0.
double StrToValor(std::string_view texto, const rtl::FormatSettings& fs) {
  std::string t = rtl::StringReplace(texto, ".", ",");
  if (!t.empty() && t.back() == ',') t.pop_back();
  rtl::FormatSettings virgula = fs;
  virgula.DecimalSeparator = ',';
  return rtl::StrToFloatDef(t, 0, virgula);
}

std::string CapitalizaPalavras(std::string_view texto) {
  std::string out;
  bool primeira = true;
  // Splitting at each single blank makes a double blank an empty word, which adds only its
  // separator, so runs of blanks are kept.
  for (const std::string& palavra : rtl::Split(texto, ' ')) {
    if (!primeira) out += ' ';
    primeira = false;
    out += rtl::UpperCase(rtl::Copy(palavra, 1, 1)) +
           rtl::LowerCase(rtl::Copy(palavra, 2, rtl::Length(palavra)));
  }
  return out;
}

namespace {

// The value as its JSON text: strings in quotes, numbers as written, null as "null".
std::string TextoJSON(const integracao::JsonNode& valor) {
  const integracao::Json& v = valor.Value();
  if (v.is_string()) return "\"" + v.get<std::string>() + "\"";
  if (v.is_null()) return "null";
  if (v.is_object() || v.is_array()) return net::JsonText(v);
  return valor.Text();
}

const integracao::JsonNode& Presente(const integracao::JsonNode& valor) {
  if (valor.IsNil()) throw rtl::EConvertError("Campo ausente no JSON");
  return valor;
}

}  // namespace

std::string LeTexto(const integracao::JsonNode& valor, bool maiusculo) {
  return integracao::TiraAspas(TextoJSON(Presente(valor)), maiusculo);
}

// A string member reaches StrToValor still inside its quotes, so it does not parse and reads as 0;
// LeNumeroTexto strips the quotes first.
double LeNumero(const integracao::JsonNode& valor, const rtl::FormatSettings& fs) {
  return StrToValor(TextoJSON(Presente(valor)), fs);
}

double LeNumeroTexto(const integracao::JsonNode& valor, const rtl::FormatSettings& fs) {
  return StrToValor(LeTexto(valor), fs);
}

std::string TextoResumo(const ResumoPedido& r, const rtl::FormatSettings& fs) {
  return "Valor Total Bruto: " + rtl::FloatToStr(r.bruto, fs) + "\r\n" +
         "Valor Total Líquido: " + rtl::FloatToStr(r.liquido, fs) + "\r\n" +
         "Valor Frete: " + rtl::FloatToStr(r.frete, fs) + "\r\n" +
         "Valor Original Frete: " + rtl::FloatToStr(r.freteOriginal, fs) + "\r\n" +
         "Valor Desconto: " + rtl::FloatToStr(r.desconto, fs) + "\r\n" + "CEP: " + r.cep;
}

// 0.125 gives 12.5, written "12,5" and then "012,5". The dot replacement keeps a comma even when
// fs has a dot decimal.
std::string TextoDesconto(double razao, const rtl::FormatSettings& fs) {
  return rtl::StringReplace("0" + rtl::FloatToStr(razao * 100, fs), ".", ",");
}

}  // namespace flexy
