#pragma once
// Pieces shared by the helper functions' own files; not for callers.
#include <string>
#include <string_view>

namespace integracao {

// One double quote removed at the start and one at the end, when present.
std::string TiraAspasExternas(std::string_view Texto);
// "NULL" in any case.
bool TextoNulo(std::string_view Texto);

}  // namespace integracao
