// Access tokens renewed during a pass and written back to the settings file.
#include "plataformas/kit/ConectorRest.h"

namespace plataformas {

std::shared_ptr<RenovacaoToken> ConectorRest::RenovacaoGravada(RenovacaoToken::Expirado expirado,
                                                               RenovaTokens renova, int maximo) {
  // The renewal owns the function that reaches it back: the pointer lives as long as it.
  auto propria = std::make_shared<RenovacaoToken*>(nullptr);
  auto renovacao = std::make_shared<RenovacaoToken>(
      std::move(expirado),
      [this, propria, renova = std::move(renova)]() -> std::optional<std::string> {
        const std::optional<TokensRenovados> novos = renova(FTokenSeg);
        if (!novos || novos->acesso.empty()) return std::nullopt;
        FToken = novos->acesso;
        if (!novos->renovacao.empty()) FTokenSeg = novos->renovacao;
        (*propria)->Guarda(FTokenSeg);
        GravaConfiguracao("SITE", "TOKEN", FToken);
        GravaConfiguracao("SITE", "TOKENSEG", FTokenSeg);
        return FToken;
      },
      maximo);
  *propria = renovacao.get();
  renovacao->Guarda(FToken);
  renovacao->Guarda(FTokenSeg);
  return renovacao;
}

}  // namespace plataformas
