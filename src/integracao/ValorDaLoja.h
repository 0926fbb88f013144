#pragma once
// Values a platform hands over that the settings file keeps (access and refresh tokens, the
// store's user id): checked for their shape before they are stored, so that a reply can
// write no more than the one value it was asked for.
#include <string_view>

namespace integracao {

// An access or refresh token: 1 to 4096 visible ASCII characters (no blank, no control).
bool FormatoToken(std::string_view valor);

// An id: 1 to 64 letters, digits, '-', '_' or '.'.
bool FormatoId(std::string_view valor);

}  // namespace integracao
