// The HTTP layer's JSON helpers on any reply: parsing, scalar texts, numbers, and the
// scalar found at a path straight in the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "net/Json.h"
#include "net/JsonTextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider entrada(data, size);
  const std::string caminho = entrada.ConsumeRandomLengthString(64);
  const std::string texto = entrada.ConsumeRemainingBytesAsString();
  try {
    net::JsonScalarAt(texto, caminho);
  } catch (const std::exception&) {
    // Not JSON, or the path leads to an object or array: reported.
  }
  if (net::IsJsonNumber(texto)) net::JsonNumber(texto);
  std::optional<net::Json> json;
  try {
    json = net::ParseJson(texto);
  } catch (const net::JsonError&) {
    // Not JSON: reported.
  }
  if (json) {
    if (!json->is_structured()) net::JsonScalarText(*json);
    net::ParseJson(net::JsonText(*json));
  }
  return 0;
}
