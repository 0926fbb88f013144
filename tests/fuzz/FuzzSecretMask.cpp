// Masking of secrets for logs and dumps on any text: SOAP messages, JSON, forms, header
// lines and addresses, with credentials registered. Each pass must stay linear, keep a
// login's session id out, and mask every registered value where it is written as it is.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "net/SecretMask.h"
#include "net/SecretValues.h"
#include "net/soap/MessageMask.h"
#include "rtl/Strings.h"

namespace {

using Stretches = std::vector<std::pair<size_t, size_t>>;

// Stretches in order, apart, within a text of `size` bytes.
bool InOrder(const Stretches& spans, size_t size) {
  size_t after = 0;
  for (const auto& [start, end] : spans) {
    if (start < after || start >= end || end > size) return false;
    after = end;
  }
  return true;
}

// Whether one stretch holds [start, end); they are in order, so the last one that begins at
// or before `start` is the only one that can.
bool Covered(const Stretches& spans, size_t start, size_t end) {
  const auto after = std::upper_bound(spans.begin(), spans.end(), start,
                                      [](size_t at, const auto& s) { return at < s.first; });
  return after != spans.begin() && end <= std::prev(after)->second;
}

}  // namespace

// The input: up to four registered values (each ended as FuzzedDataProvider ends a string;
// an empty one ends the list), a member name, then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider entrada(data, size);
  std::vector<std::string> valores;
  while (valores.size() < 4) {
    std::string valor = entrada.ConsumeRandomLengthString(64);
    if (valor.empty()) break;
    valores.push_back(std::move(valor));
  }
  const std::string nome = entrada.ConsumeRandomLengthString(32);
  const std::string texto = entrada.ConsumeRemainingBytesAsString();

  net::SecretValues segredos;
  net::ClearSecretValues();
  for (const std::string& valor : valores) {
    segredos.Add(valor);
    net::RegisterSecretValue(valor);
  }
  const Stretches spans = segredos.Spans(texto);
  if (!InOrder(spans, texto.size())) __builtin_trap();
  // A value is sought as the characters it reads as: one of UTF-8 read alone reads the same
  // wherever it is written.
  for (const std::string& valor : valores) {
    if (!rtl::IsValidUtf8(valor)) continue;
    for (size_t p = texto.find(valor); p != std::string::npos; p = texto.find(valor, p + 1))
      if (!Covered(spans, p, p + valor.size())) __builtin_trap();
  }
  net::MaskSecrets(texto);
  net::MaskSecrets(texto, segredos);
  net::ClearSecretValues();

  net::MaskUrl(texto);
  net::MaskHeaderValue(nome, texto);
  net::IsSecretName(nome);
  soap::MaskSecrets(texto);
  // A session id right after a login reply's result tag never survives, whatever precedes
  // (the '>' closes a tag the text left open, which would take the login tag in).
  if (soap::MaskSecrets(texto + "><loginResponse><result>S3SS10N").ends_with("S3SS10N")) {
    __builtin_trap();
  }
  // A secret-named member of a request body quoted in an error message, quoted once more,
  // never shows (unless the text itself holds its value).
  const std::string citado = R"({\"e\":\"{\\\"password\\\":\\\"S3CR3T\\\"}\"})";
  if (texto.find("S3CR3T") == std::string::npos &&
      net::MaskSecrets(texto + " " + citado).find("S3CR3T") != std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
