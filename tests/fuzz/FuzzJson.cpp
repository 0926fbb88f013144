// The integration core's JSON readers on any reply and any field path: the parsed document
// with its written numbers, every node's text, and LeCampoJSON / LeValorJSON.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "integracao/JsonNode.h"
#include "integracao/LogServico.h"
#include "integracao/UntFuncoes.h"

namespace {

// Every scalar's text, through views that keep the document's written numbers.
void Visita(const integracao::JsonNode& no, int& orcamento) {
  if (--orcamento < 0) return;
  const integracao::Json& valor = no.Value();
  if (valor.is_structured()) {
    for (const auto& filho : valor) Visita(no.Child(filho), orcamento);
    return;
  }
  no.Text();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  integracao::SetServiceLogWriter([](const std::string&, const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider entrada(data, size);
  const std::string caminho = entrada.ConsumeRandomLengthString(64);
  const bool maiusculo = entrada.ConsumeBool(), semAcentos = entrada.ConsumeBool(),
             tiraBrancos = entrada.ConsumeBool();
  const std::string texto = entrada.ConsumeRemainingBytesAsString();
  integracao::LeValorJSON(nullptr, caminho);
  std::shared_ptr<const integracao::JsonDocument> doc;
  try {
    doc = integracao::JsonDocument::Parse(texto);
  } catch (const std::exception&) {
    return 0;
  }
  const integracao::JsonNode raiz = doc->Root();
  integracao::LeCampoJSON(raiz, caminho, maiusculo, "padrão", semAcentos, tiraBrancos);
  integracao::LeValorJSON(raiz, caminho);
  try {
    raiz.Find(caminho).Count();
  } catch (const std::exception&) {
    // A malformed path is reported.
  }
  int orcamento = 10000;
  Visita(raiz, orcamento);
  return 0;
}
