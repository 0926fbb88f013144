#pragma once
// Access tokens that expire in the middle of a pass: when a reply says the token expired,
// the session asks for a new one, takes it as its query token and repeats the request
// once. The renewals of a pass are bounded; a renewal that keeps failing leaves the
// expired reply as the request's answer.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/HttpResponse.h"

namespace plataformas {

class RenovacaoToken {
 public:
  // True when `resposta` says the access token is no longer valid.
  using Expirado = std::function<bool(const net::HttpResponse& resposta)>;
  // One renewal: the new access token, or nothing when it failed.
  using Renova = std::function<std::optional<std::string>()>;

  RenovacaoToken(Expirado expirado, Renova renova, int maximo = 3)
      : expirado_(std::move(expirado)), renova_(std::move(renova)), maximo_(maximo) {}

  bool Expirou(const net::HttpResponse& resposta) const { return expirado_(resposta); }
  // One renewal while the pass's budget lasts; nothing when it is spent or the renewal failed.
  std::optional<std::string> Tenta();
  int Tentativas() const { return tentativas_; }
  bool Esgotada() const { return tentativas_ >= maximo_; }
  // Every token this pass has used, to be masked wherever a text may echo one.
  const std::vector<std::string>& Segredos() const { return segredos_; }
  void Guarda(const std::string& segredo);

 private:
  Expirado expirado_;
  Renova renova_;
  int maximo_;
  int tentativas_ = 0;
  std::vector<std::string> segredos_;
};

}  // namespace plataformas
