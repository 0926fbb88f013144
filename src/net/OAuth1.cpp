/*
 * Signs requests with OAuth 1.0a HMAC-SHA1. OAuth1BaseString normalises the address through
 * BaseAddress and merges the address's own query, read by QueryOf, with the given pairs.
 * HmacSha1Base64 signs that text, and OAuth1Nonce supplies the random token.
 * OAuth1Authenticator::Sign gathers the request's query, its form fields when the payload is
 * form-encoded, and the protocol parameters, then appends the signature. Authenticate calls Sign
 * with a fresh nonce and the current time and puts the result in the query or in an Authorization
 * header.
 */
#include "net/OAuth1.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "net/UrlEncoding.h"

namespace net {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Scheme and host in lower case, the scheme's default port left out, no query or fragment.
std::string BaseAddress(std::string_view url) {
  // The text is cut at the first "?" or "#", so a query or fragment never reaches the host or
  // path. Without "://" the rest is returned as it is, not lower-cased.
  url = url.substr(0, url.find_first_of("?#"));
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const std::string schemeName = Lower(url.substr(0, scheme));
  const size_t hostStart = scheme + 3;
  // With no "/" after the host, pathStart is the end of the text, so the host runs to the end and
  // the empty path becomes "/" below.
  const size_t pathStart = std::min(url.find('/', hostStart), url.size());
  std::string host = Lower(url.substr(hostStart, pathStart - hostStart));
  const size_t colon = host.rfind(':');
  // A colon with a "]" after it is inside a bracketed IPv6 literal, not a port: "[::1]" is kept
  // whole, while "[::1]:80" under http loses ":80". Only the exact default strings are dropped, so
  // ":0443" stays.
  if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
    const std::string port = host.substr(colon + 1);
    if ((schemeName == "http" && port == "80") || (schemeName == "https" && port == "443"))
      host.erase(colon);
  }
  const std::string path(url.substr(pathStart));
  return schemeName + "://" + host + (path.empty() ? "/" : path);
}

// The pairs of the query the address already carries, decoded.
NameValueList QueryOf(std::string_view url) {
  NameValueList pairs;
  const size_t q = url.find('?');
  if (q == std::string_view::npos) return pairs;
  std::string_view rest = url.substr(q + 1);
  rest = rest.substr(0, rest.find('#'));
  // Pairs are split on "&". Empty pieces, as in "a=1&&b", are skipped, and a piece without "="
  // gets an empty value, giving ("a","1") and ("b","").
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      pairs.emplace_back(
          PercentDecode(pair.substr(0, eq), true),
          eq == std::string_view::npos ? "" : PercentDecode(pair.substr(eq + 1), true));
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return pairs;
}

// rfind at position 0 is a prefix test, so a content type with parameters after the media type
// still counts as a form body.
bool IsFormBody(const PreparedRequest& request) {
  return request.PayloadContentType().rfind("application/x-www-form-urlencoded", 0) == 0;
}

}  // namespace

std::string OAuth1BaseString(std::string_view method, std::string_view url,
                             const NameValueList& parameters) {
  // The address's query pairs come first, then the given ones. Duplicates are all kept, so every
  // occurrence is signed.
  NameValueList all = QueryOf(url);
  all.insert(all.end(), parameters.begin(), parameters.end());
  NameValueList encoded;
  encoded.reserve(all.size());
  for (const auto& [name, value] : all)
    encoded.emplace_back(PercentEncode(name), PercentEncode(value));
  // Sorting after encoding orders by encoded name and then by encoded value, so two "a3" pairs are
  // ordered by their values.
  std::sort(encoded.begin(), encoded.end());
  std::string normalized;
  for (const auto& [name, value] : encoded)
    normalized += (normalized.empty() ? "" : "&") + name + "=" + value;
  std::string upper(method);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The address and the parameter string are encoded once more, so their own "&" and "=" become
  // escapes and cannot be taken for the two plain separators.
  return upper + "&" + PercentEncode(BaseAddress(url)) + "&" + PercentEncode(normalized);
}

std::string HmacSha1Base64(std::string_view key, std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // A null return from HMAC becomes an exception rather than an empty signature; only the `length`
  // bytes it reports are encoded.
  if (HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data(),
           &length) == nullptr)
    throw std::runtime_error("HMAC-SHA1 failed");
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

std::string OAuth1Nonce(std::size_t length) {
  static constexpr std::string_view kChars =
      "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string nonce;
  // Bytes are drawn 64 at a time until enough are accepted; rejected bytes can leave a batch
  // short, so the loop may run again. A length of 0 draws nothing.
  while (nonce.size() < length) {
    std::array<unsigned char, 64> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
      throw std::runtime_error("random generator failed");
    // 248 is the largest multiple of 62 below 256: no character is favoured.
    for (unsigned char b : bytes)
      if (b < 248 && nonce.size() < length) nonce += kChars[b % kChars.size()];
  }
  return nonce;
}

OAuth1Authenticator::OAuth1Authenticator(Credentials credentials, Placement placement)
    : credentials_(std::move(credentials)), placement_(placement) {}

NameValueList OAuth1Authenticator::Sign(const PreparedRequest& request, const std::string& nonce,
                                        std::time_t timestamp) const {
  // Order does not matter for the signature, because the base string sorts these pairs; the header
  // or query keeps this order with the signature last.
  NameValueList oauth = {{"oauth_consumer_key", credentials_.consumerKey},
                         {"oauth_nonce", nonce},
                         {"oauth_signature_method", "HMAC-SHA1"},
                         {"oauth_timestamp", std::to_string(timestamp)},
                         {"oauth_version", "1.0"}};
  if (!credentials_.token.empty()) oauth.emplace_back("oauth_token", credentials_.token);
  NameValueList signed_ = request.query;
  // Form fields are signed only when the payload is actually sent form-encoded; a JSON or other
  // body is left out of the signature.
  if (IsFormBody(request))
    signed_.insert(signed_.end(), request.formFields.begin(), request.formFields.end());
  signed_.insert(signed_.end(), oauth.begin(), oauth.end());
  const std::string key =
      PercentEncode(credentials_.consumerSecret) + "&" + PercentEncode(credentials_.tokenSecret);
  // The signature is appended only after the base string is built from signed_, so it never signs
  // itself.
  oauth.emplace_back(
      "oauth_signature",
      HmacSha1Base64(key, OAuth1BaseString(MethodName(request.method), request.url, signed_)));
  return oauth;
}

void OAuth1Authenticator::Authenticate(PreparedRequest& request) const {
  // Each call takes a new nonce and the current time, so authenticating the same request twice
  // gives two different signatures.
  const NameValueList oauth = Sign(request, OAuth1Nonce(), std::time(nullptr));
  if (placement_ == Placement::Query) {
    // The pairs are appended unencoded; FullUrl encodes them with the rest of the query when the
    // request is sent.
    request.query.insert(request.query.end(), oauth.begin(), oauth.end());
    return;
  }
  std::string header = "OAuth ";
  // "OAuth " is 6 characters, so the first pair gets no leading ", " and every later one does:
  // 'OAuth oauth_consumer_key="…", oauth_nonce="…"'.
  for (const auto& [name, value] : oauth)
    header +=
        (header.size() > 6 ? ", " : "") + PercentEncode(name) + "=\"" + PercentEncode(value) + "\"";
  // Any Authorization header already present is removed first, so the request ends up with only
  // this one.
  std::erase_if(request.headers,
                [](const NameValue& h) { return SameName(h.first, "Authorization"); });
  request.headers.emplace_back("Authorization", header);
}

}  // namespace net
