#pragma once
// The payment terms of a card order as the ERP writes them: 30 days for each instalment,
// each figure written in at least 3 characters ("30 60 90 120150").
#include <string>

namespace plataformas {

// "" for no instalments (0 or fewer).
std::string PrazosCartao(int parcelas);

}  // namespace plataformas
