#pragma once
// The keys of "JovECommerce.INI" and the value each has when the file does not give it: one
// table read by the service, by the configurator and by the sample settings file's test.
#include <span>
#include <string>
#include <string_view>

#include "rtl/DateTime.h"

namespace integracao {

struct PadraoINI {
  const char* secao;
  const char* chave;
  const char* valor;  // "" when the key has no value of its own
};

// Every key the service reads from the settings file, in the file's order.
std::span<const PadraoINI> PadroesINI();

// The default of one key (section and key without regard to letter case); "" when none.
std::string PadraoINIDe(std::string_view secao, std::string_view chave);

// "JovECommerce.INI" in the program's folder: where the service reads it, and nowhere else.
std::string ArquivoConfiguracaoINI();

// "[Site] Data" when the file does not give it: yesterday.
rtl::TDateTime DataInicialPadrao();

}  // namespace integracao
