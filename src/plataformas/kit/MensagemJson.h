#pragma once
// A platform's error text as the connectors put it in their events: JSON punctuation
// dropped ("[", "]", "{", "}" and double quotes) and every ":" a blank.
#include <string>
#include <string_view>

namespace plataformas {

std::string LimpaMensagemJson(std::string_view texto);

}  // namespace plataformas
