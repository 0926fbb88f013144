#pragma once
#include <string>
#include <string_view>

#include "net/HttpTypes.h"

namespace net {

// Masking of secrets (passwords, tokens, API keys, Authorization values,
// cookies, session ids) for dumps and log lines. The masked value is "***".

// True for a name that holds a secret: password, senha, token, access_token,
// api_key, apikey, secret, sessionId, chave, Authorization, Cookie, X-...-Token,
// X-...-AppKey ... (case, '-' and '_' ignored). Not "code", which platforms give their
// error codes.
bool IsSecretName(std::string_view name);

// Query values of secret names and the password of "user:password@".
std::string MaskUrl(std::string_view url);

// A header's value as it may be shown: "Basic ***", "Bearer ***", "***", or the
// value itself when the header holds no secret.
std::string MaskHeaderValue(std::string_view name, std::string_view value);
NameValueList MaskHeaders(const NameValueList& headers);

// Any text (JSON, XML, form or query, header lines, free text): values of secret
// JSON members, XML elements and name=value pairs, header lines of secret
// headers, Basic/Bearer credentials and every registered secret value are masked;
// the rest is kept as written.
std::string MaskSecrets(std::string_view text);

// A credential of this process (a password, key or token read from the settings or given
// by the platform, the Base64 of a Basic pair): MaskSecrets hides it wherever it appears,
// in every spelling a peer may echo (as written, JSON-, XML- or percent-escaped, see
// SecretValues). Values of fewer than 4 bytes are not taken (they would hide ordinary
// text); a value registered again changes nothing.
void RegisterSecretValue(std::string_view value);
// Forgets every registered value (tests).
void ClearSecretValues();

}  // namespace net
