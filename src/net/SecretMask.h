#pragma once
#include <span>
#include <string>
#include <string_view>

#include "net/HttpTypes.h"
#include "net/SecretValues.h"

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
// Time and memory are linear in the text's size, whatever the registered values' lengths:
// a long text is masked in chunks, each chunk read with a margin (at most 64 KB) wide enough
// that no secret (a credential of up to 4 KB, written with its escapes) is cut at its ends.
std::string MaskSecrets(std::string_view text);
// The same, also masking `extra` (a session's own credentials) in every spelling.
std::string MaskSecrets(std::string_view text, const SecretValues& extra);

// The start of what MaskSecrets gives for the text made of `parts` one after the other: at
// least its first `bytes` bytes (all of it when shorter), found by masking only the start
// of the text with a margin wider than any secret written with its escapes. The caller cuts
// it to size; a text cut before masking could show part of a secret at the cut.
std::string MaskSecretsStart(std::span<const std::string_view> parts, size_t bytes,
                             const SecretValues* extra = nullptr);

// A credential of this process (a password, key or token read from the settings or given
// by the platform, the Base64 of a Basic pair): MaskSecrets hides it wherever it appears,
// in every spelling a peer may echo (as written, JSON-, XML- or percent-escaped, see
// SecretValues). Values of fewer than 4 bytes are not taken (they would hide ordinary
// text); a value registered again changes nothing.
void RegisterSecretValue(std::string_view value);
// Forgets every registered value (tests).
void ClearSecretValues();

}  // namespace net
