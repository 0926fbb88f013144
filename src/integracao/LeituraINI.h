#pragma once
// Whole numbers read from a settings file, with a wrong value said out loud.
#include <optional>
#include <string>

#include "rtl/IniFile.h"

namespace integracao {

// A missing key (or an empty value) gives `padrao`. A value present that is not a whole
// number is logged as an error naming the section, the key and the value, and gives
// nullopt: the caller decides what to do instead of silently using another number.
std::optional<int> LeInteiroINI(const rtl::IniFile& ini, const std::string& secao,
                                const std::string& chave, int padrao);

// Why a settings file that does not load is not there: missing, or unreadable with the cause.
std::string ErroLeituraINI(const rtl::IniFile& ini);

}  // namespace integracao
