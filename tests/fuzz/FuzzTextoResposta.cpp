// A reply's text on its way to logs and events: any bytes made valid UTF-8 (whole, cut to a
// number of characters, and within a limit of bytes), a registered secret masked in every
// spelling, and rounds of escapes undone, each still mapping the whole result onto the whole
// text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "net/SecretValues.h"
#include "net/UnescapedText.h"
#include "rtl/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider entrada(data, size);
  const std::string segredo = entrada.ConsumeRandomLengthString(32);
  const int corte = entrada.ConsumeIntegralInRange(0, 300);
  const std::size_t limite = entrada.ConsumeIntegralInRange<std::size_t>(0, 3 * size);
  const std::string texto = entrada.ConsumeRemainingBytesAsString();

  if (!rtl::IsValidUtf8(rtl::ValidUtf8(texto))) std::abort();
  if (!rtl::IsValidUtf8(rtl::ValidUtf8Left(texto, corte))) std::abort();
  // Within a limit: the same text, or nothing exactly when it would pass the limit.
  const auto confere = [limite](const std::optional<std::string>& limitado,
                                const std::string& inteiro) {
    if (limitado.has_value() != (inteiro.size() <= limite) || (limitado && *limitado != inteiro))
      std::abort();
  };
  confere(rtl::ValidUtf8Within(texto, limite), rtl::ValidUtf8(texto));
  confere(rtl::Cp1252ToUtf8Within(texto, limite), rtl::Cp1252ToUtf8(texto));

  net::SecretValues segredos;
  segredos.Add(segredo);
  segredos.Mask(texto, "***");

  net::UnescapedText camadas(texto);
  for (int i = 0; i < 3 && camadas.Unescape(); ++i)
    if (camadas.Original(0, camadas.Text().size()) != std::pair<size_t, size_t>{0, texto.size()})
      std::abort();
  return 0;
}
