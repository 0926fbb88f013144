#pragma once
// Payment terms of an order paid in instalments: "30 60 90 ", one term of 30 days per
// instalment, each padded with blanks to three characters.
#include <string>

namespace plataformas {

// At most 99 instalments are written: a wild count must not fill the memory.
std::string PrazosParcelas(int parcelas);

}  // namespace plataformas
