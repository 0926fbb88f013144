#pragma once
// Small readers the order mappings and the platforms' error readers share.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "integracao/JsonNode.h"

namespace plataformas {

// The member at `caminho` as upper-case text ("" when absent).
std::string Maiusculo(const integracao::JsonNode& no, std::string_view caminho);

// The member `nome`, which must be a list: anything else raises, failing the order.
integracao::JsonNode Lista(const integracao::JsonNode& no, const char* nome);

// The error text of the first of `membros` that the object `raiz` carries with a value (not
// null, false, 0 or empty): a text as it stands, anything else its JSON text without
// punctuation (LimpaMensagemJson). None when `raiz` is no object or carries none of them.
std::optional<std::string> MembroDeErro(const integracao::JsonNode& raiz,
                                        std::initializer_list<std::string_view> membros);

// A "status" or "code" member whose text says error ("error" or "erro", any case): the
// reply's "message" or "mensagem", else that text. None otherwise.
std::optional<std::string> StatusDeErro(const integracao::JsonNode& raiz);

// The error shape most platforms share in a reply they answered with success: a non-empty
// "error", "errors" or "erros" member, or StatusDeErro. A message alone is no error: the
// platforms' acceptances carry them too ({"message": "Pedido atualizado com sucesso"}).
std::optional<std::string> ErroPadrao(const integracao::JsonNode& raiz);

}  // namespace plataformas
