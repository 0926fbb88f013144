#pragma once
// Credit-card terms as the ERP's PGTO holds them: 30 days a month for each instalment,
// each in a slot of 3 characters ("30 60 90 "); "" for no instalments.
#include <string>

namespace plataformas {

// At most 99 instalments are written: a wild count must not fill the memory.
std::string PrazosCartao(int parcelas);

}  // namespace plataformas
