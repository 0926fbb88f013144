/*
 * Spends a per-pass budget of renewals and keeps each non-blank token it sees, registered as a
 * secret and listed once, for masking.
 */
#include "plataformas/kit/RenovacaoToken.h"

#include <algorithm>

#include "net/SecretMask.h"
#include "rtl/Strings.h"

namespace plataformas {

std::optional<std::string> RenovacaoToken::Tenta() {
  if (Esgotada()) return std::nullopt;
  // A failed renewal still counts.
  ++tentativas_;
  std::optional<std::string> novo = renova_();
  if (novo) Guarda(*novo);
  return novo;
}

void RenovacaoToken::Guarda(const std::string& segredo) {
  if (rtl::Trim(segredo).empty()) return;
  net::RegisterSecretValue(segredo);
  if (std::find(segredos_.begin(), segredos_.end(), segredo) == segredos_.end())
    segredos_.push_back(segredo);
}

}  // namespace plataformas
