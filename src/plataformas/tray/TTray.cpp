// Transport (access token in the query, its renewal), the error text of a reply and the
// store's lists of shipping methods, categories and order statuses.
#include "plataformas/tray/TTray.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/LeituraJson.h"
#include "plataformas/kit/Paginacao.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

// The integration name passed to the base connector and written into every log row below.
const char* const kTray = "Tray";

// Matching ignores case and accents because names are stored and searched in this form. For
// example, "pac" and "PAC" are the same name.
std::string Nome(std::string_view texto) {
  return rtl::UpperCase(integracao::TiraAcentos(texto));
}

bool Contem(std::string_view texto, std::string_view parte) {
  return texto.find(parte) != std::string_view::npos;
}

}  // namespace

// Duplicates are kept. Procura returns the id of the first match, or "" when none matches.
void ListaTray::Adiciona(const std::string& nome, const std::string& id) {
  linhas_.emplace_back(Nome(nome), id);
}

std::string ListaTray::Procura(const std::string& nome) const {
  const std::string procurado = Nome(nome);
  for (const auto& [linha, id] : linhas_)
    if (linha == procurado) return id;
  return "";
}

TTray::TTray() : ConectorRest(kTray) {}

TTray::~TTray() = default;

plataformas::ConfiguracaoRest TTray::Rest() {
  // The renewal is built on the first call and reused by every later configuration. It fires only
  // on a non-empty reply containing the expired-token text, logs the renewal, and asks
  // AtualizaChaveAcesso for new tokens.
  if (!FRenovacao)
    FRenovacao = RenovacaoGravada(
        [](const net::HttpResponse& r) {
          return !r.Content().empty() && Contem(r.Content(), "Invalid or expired token");
        },
        [this](const std::string& tokenSeg) {
          GravaLogIntegracao("", kTray, "Chave de Acesso",
                             "Token expirado, atualizando a chave de acesso.", 1);
          return AtualizaChaveAcesso(tokenSeg);
        });
  plataformas::ConfiguracaoRest c = ConfiguracaoPadrao(nullptr);
  c.tokenNome = "access_token";
  c.tokenValor = FToken;
  c.renovacao = FRenovacao;
  return c;
}

// GET /auth with the refresh token; a session of its own that carries no access token.
std::optional<TTray::TokensRenovados> TTray::AtualizaChaveAcesso(const std::string& tokenSeg) {
  // The refresh token takes the access token's query slot. Going by the comment above, the session
  // carries no access token.
  plataformas::ConfiguracaoRest c = ConfiguracaoPadrao(nullptr);
  c.tokenNome = "refresh_token";
  c.tokenValor = tokenSeg;
  SessaoRest sessao(c);
  try {
    sessao.Executa(net::HttpMethod::Get, "/auth");
    const std::string& conteudo = sessao.ConteudoRetorno();
    // The reply may carry a token whatever it is: told by its status and size alone.
    if (!sessao.StatusRetorno(200) || !Contem(conteudo, "\"Refreshed tokens")) {
      GravaLogIntegracao(
          "", kTray, "Chave de Acesso",
          "Nao foi possivel atualizar a chave de acesso. Retorno: " + sessao.ResumoRetorno(), 1);
      return std::nullopt;
    }
    // The reply must hold access_token. refresh_token is read with LeCampoJSON even when it is
    // absent.
    const JsonNode raiz = sessao.JsonRetorno();
    if (!raiz.IsObject() || !raiz.Value().contains("access_token")) return std::nullopt;
    return TokensRenovados{LeCampoJSON(raiz, "access_token"), LeCampoJSON(raiz, "refresh_token")};
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", kTray, "Chave de Acesso",
        "Nao foi possivel atualizar a chave de acesso. Excecao: " + sessao.Mascara(e.what()), 1);
    return std::nullopt;
  }
}

// The reply's "causes" (else "name") member as plain words; the reply itself otherwise.
std::optional<std::string> TTray::MensagemRetorno(const SessaoRest& sessao) {
  const std::string& conteudo = sessao.ConteudoRetorno();
  std::string membro;
  // A substring test on the raw text picks the member before any parsing. "causes" wins when both
  // appear, and a reply with neither is returned whole.
  if (Contem(conteudo, "\"causes\":"))
    membro = "causes";
  else if (Contem(conteudo, "\"name\":"))
    membro = "name";
  else
    return conteudo;
  const JsonNode raiz = sessao.JsonRetorno();
  if (raiz.IsNil()) return conteudo;
  if (!raiz.IsObject() || !raiz.Value().contains(membro)) {
    GravaLogIntegracao("", kTray, "RetornoErroAPI",
                       "Nao foi possivel tratar a mensagem do retorno da API. Excecao: membro " +
                           membro + " ausente",
                       1);
    return conteudo;
  }
  // The member is serialised, then brackets, braces and quotes are dropped and each colon becomes
  // a space. Commas are kept. For example, ["Invalid field: x"] becomes "Invalid field  x", with
  // two spaces.
  std::string texto = raiz.Value()[membro].dump();
  std::string limpo;
  for (char ch : texto) {
    if (ch == '[' || ch == ']' || ch == '{' || ch == '}' || ch == '"') continue;
    limpo += ch == ':' ? ' ' : ch;
  }
  return limpo;
}

// Shipping methods are always read, while categories and statuses are read only when their flags
// are on. The first failure skips the later lists, and an exception is logged and gives false.
bool TTray::ConectaEndereco() {
  try {
    SessaoRest sessao(Rest());
    bool resultado = BuscaFormasEnvio(sessao);
    if (resultado && FbExpCategorias) resultado = BuscaCategorias(sessao);
    if (resultado && FbExpRastreamento) resultado = BuscaStatusPedido(sessao);
    return resultado;
  } catch (const std::exception& e) {
    GravaLogIntegracao("", kTray, "Conecta API",
                       std::string("Nao foi possivel conectar na API. Excecao: ") + e.what(), 1);
    return false;
  }
}

bool TTray::BuscaFormasEnvio(SessaoRest& sessao) {
  // Clearing first leaves the list empty when the request or its reply fails.
  FLstFormaEnvio.Limpa();
  const Falha falha{.evento = "Busca Formas de Envio",
                    .descricao = "Nao foi possivel buscar as formas de envio."};
  if (!Requisita(sessao, net::HttpMethod::Get,
                 plataformas::Recurso("/shippings").Consulta("status", "1"), nullptr, {200}, falha))
    return false;
  const auto raiz = LeResposta(sessao, plataformas::Forma::Objeto, falha);
  if (!raiz) return false;
  const JsonNode envios = (*raiz)["Shippings"];
  // Each element wraps its object under "Shipping". Elements without that object are skipped.
  for (std::size_t i = 0; i < envios.Count(); ++i) {
    const JsonNode envio = envios[i]["Shipping"];
    if (envio.IsObject())
      FLstFormaEnvio.Adiciona(LeCampoJSON(envio, "display_name"), LeCampoJSON(envio, "id"));
  }
  return true;
}

bool TTray::BuscaCategorias(SessaoRest& sessao) {
  return LeLista(
      sessao, "/categories", "Categories", "Category", "name",
      {.evento = "Busca de Categorias", .descricao = "Nao foi possivel buscar as Categorias."},
      FLstCategorias);
}

bool TTray::BuscaStatusPedido(SessaoRest& sessao) {
  return LeLista(
      sessao, "/orders/statuses", "OrderStatuses", "OrderStatus", "status",
      {.evento = "Busca Status", .descricao = "Nao foi possivel buscar os status do Pedido."},
      FLstStatusPed);
}

// A list read 50 at a time from page 1; a page that fails ends it, and the step fails.
bool TTray::LeLista(SessaoRest& sessao, const std::string& recurso, const std::string& membro,
                    const std::string& objeto, const std::string& nome, const Falha& falha,
                    ListaTray& lista) {
  lista.Limpa();
  // Pages are read through one session, so a token renewed for one page serves the rest.
  plataformas::PaginacaoOffset paginas(plataformas::Recurso(recurso), 50, "page", "limit", true);
  std::vector<plataformas::ItemLido> itens;
  if (!LePaginas(
          sessao, paginas, [&membro](const JsonNode& raiz) { return raiz[membro]; }, falha, itens))
    return false;
  for (const plataformas::ItemLido& lido : itens) {
    // Each item wraps its object under the given name, such as "Category". Items without it are
    // skipped.
    const JsonNode item = lido.no[objeto];
    if (item.IsObject()) lista.Adiciona(LeCampoJSON(item, nome), LeCampoJSON(item, "id"));
  }
  return true;
}

// "causes" (the reasons of a refusal), or an error "code" of HTTP's (400 and over) with its
// message; a reply such as {"message": "Created", "code": 201} is an acceptance.
std::optional<std::string> TTray::ErroNoCorpo(const JsonNode& raiz) const {
  // Causes take precedence over any code.
  if (const std::optional<std::string> causas = plataformas::MembroDeErro(raiz, {"causes"}))
    return causas;
  const JsonNode codigo = raiz["code"];
  // The code must be a JSON number of at least 400. A code given as the string "400", or any code
  // below 400, counts as no error.
  if (codigo.IsNil() || !codigo.Value().is_number() || codigo.Value().get<double>() < 400)
    return std::nullopt;
  const std::optional<std::string> mensagem = plataformas::MembroDeErro(raiz, {"message"});
  // The result is the code's text, followed by a space and the message when one is found.
  return codigo.Text() + (mensagem ? " " + *mensagem : "");
}
