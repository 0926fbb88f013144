#pragma once
// Small readers the order mappings share.
#include <string>
#include <string_view>

#include "integracao/JsonNode.h"

namespace plataformas {

// The member at `caminho` as upper-case text ("" when absent).
std::string Maiusculo(const integracao::JsonNode& no, std::string_view caminho);

// The member `nome`, which must be a list: anything else raises, failing the order.
integracao::JsonNode Lista(const integracao::JsonNode& no, const char* nome);

}  // namespace plataformas
