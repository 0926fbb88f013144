#pragma once
// Texts and numbers as the Flexy connector reads and writes them. Every conversion takes
// the connector's own number format (decimal "," and thousands "."), never the process's.
#include <string>
#include <string_view>

#include "rtl/FormatSettings.h"

namespace data {
class DataSet;
}
namespace integracao {
class JsonNode;
}

namespace flexy {

// Decimal "," and thousands ".": the format of every Flexy text and row digest.
rtl::FormatSettings FormatoFlexy();

// "." and "," both mark decimals; a final "," is dropped; blank or not a number gives 0.
double StrToValor(std::string_view texto, const rtl::FormatSettings& fs);

// Each word (split at every blank) with its first letter in upper case and the rest in
// lower case (A to Z only); blanks stay where they are.
std::string CapitalizaPalavras(std::string_view texto);

// The value's JSON text with one quote removed at each end, "null" read as empty and,
// with maiusculo, letters a to z upper-cased. Raises rtl::EConvertError when the member
// is missing.
std::string LeTexto(const integracao::JsonNode& valor, bool maiusculo = true);
// A number sent as a JSON number; a quoted number or a null reads as 0.
double LeNumero(const integracao::JsonNode& valor, const rtl::FormatSettings& fs);
// A number sent either bare or in quotes.
double LeNumeroTexto(const integracao::JsonNode& valor, const rtl::FormatSettings& fs);

// Texts of the order summary kept in PEDIDO4.
struct ResumoPedido {
  double bruto = 0, liquido = 0, frete = 0, freteOriginal = 0, desconto = 0;
  std::string cep;
};
std::string TextoResumo(const ResumoPedido& resumo, const rtl::FormatSettings& fs);

// The item discount as PED_ITEN.DESCONTO keeps it: "0" + the percentage.
std::string TextoDesconto(double razao, const rtl::FormatSettings& fs);

}  // namespace flexy
