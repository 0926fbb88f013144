// Access tokens renewed during a pass and written back to the settings file.
#include "integracao/ValorDaLoja.h"
#include "plataformas/kit/ConectorRest.h"

namespace plataformas {

namespace {

// The key of the pair that is no token, or nothing when both are (an empty refresh token
// keeps the one held).
std::optional<std::string> ChaveForaDoFormato(const std::string& acesso,
                                              const std::string& renovacao) {
  if (!integracao::FormatoToken(acesso)) return "Token";
  if (!renovacao.empty() && !integracao::FormatoToken(renovacao)) return "TokenSeg";
  return std::nullopt;
}

}  // namespace

std::shared_ptr<RenovacaoToken> ConectorRest::RenovacaoGravada(RenovacaoToken::Expirado expirado,
                                                               RenovaTokens renova, int maximo) {
  // The renewal owns the function that reaches it back: the pointer lives as long as it.
  auto propria = std::make_shared<RenovacaoToken*>(nullptr);
  auto renovacao = std::make_shared<RenovacaoToken>(
      std::move(expirado),
      [this, propria, renova = std::move(renova)]() -> std::optional<std::string> {
        const std::optional<TokensRenovados> novos = renova(FTokenSeg);
        if (!novos || novos->acesso.empty()) return std::nullopt;
        // A reply's token goes into the settings file: one of another shape (a line break
        // carrying a section of its own, say) is refused whole, like a failed renewal.
        if (const std::optional<std::string> chave =
                ChaveForaDoFormato(novos->acesso, novos->renovacao)) {
          RegistraLog(
              "A plataforma renovou o acesso com um token fora do formato esperado "
              "(caracteres ASCII visíveis, até 4096): [Site] " +
                  *chave + " não foi gravado no arquivo " + ArquivoINI(),
              "E");
          return std::nullopt;
        }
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
