// Masking of secrets for logs and dumps on any text: SOAP messages, JSON, forms, header
// lines and addresses. Each pass must stay linear and keep a login's session id out.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/SecretMask.h"
#include "net/soap/MessageMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider entrada(data, size);
  const std::string nome = entrada.ConsumeRandomLengthString(32);
  const std::string texto = entrada.ConsumeRemainingBytesAsString();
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
