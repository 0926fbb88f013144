// The dataset filter parser on any text, against fields of every kind, tested on a few
// rows (nulls included), and LIKE with any pattern.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "jovlib/data/FilterExpression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider entrada(data, size);
  const bool semCaixa = entrada.ConsumeBool();
  const std::string padrao = entrada.ConsumeRandomLengthString(32);
  const std::string texto = entrada.ConsumeRemainingBytesAsString();
  using data::FieldType;
  static const data::FieldDefs campos = {
      {"NOME", FieldType::String, 40},  {"UF", FieldType::FixedChar, 2},
      {"QTDE", FieldType::Integer},     {"CODIGO", FieldType::LargeInt},
      {"PRECO", FieldType::Float},      {"VALOR", FieldType::Currency},
      {"DATA", FieldType::Date},        {"HORA", FieldType::Time},
      {"EMISSAO", FieldType::DateTime}, {"OBS", FieldType::Memo},
      {"FOTO", FieldType::Blob},        {"ATIVO", FieldType::Boolean}};
  static const data::Row linhas[] = {
      {std::string("Maria"), std::string("SP"), int64_t{3}, int64_t{1} << 40, 9.5, 10.25, 45000.0,
       0.5, 45000.5, std::string("obs"), std::string("\x01\x02"), true},
      data::Row(campos.size()),
      {std::string(""), std::string("  "), int64_t{-1}, int64_t{0}, -0.0, 0.0, 0.0, 0.0, -1.0,
       std::string(""), std::string(""), false}};
  data::LikeMatch(texto, padrao, semCaixa);
  try {
    data::FilterExpression filtro(texto, campos, semCaixa);
    for (const data::Row& linha : linhas) filtro.Matches(linha);
  } catch (const std::exception&) {
    // A bad filter text, an unknown field, a literal of the wrong type: reported.
  }
  return 0;
}
