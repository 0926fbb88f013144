// Transport (OAuth 1.0a in the header, or in the query when "CertSSL" is "S"), the
// category, size and colour lookups, and the order pages.
#include "plataformas/woocommerce/TWooCommerce.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/OAuth1.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Falha;
using plataformas::Recurso;
using plataformas::SessaoRest;

namespace {

// A lookup that keeps failing fails its step after this many attempts.
constexpr int kTentativas = 3;
// Lookups read at most this many pages of 100.
constexpr int kMaxPaginasLista = 100;

// Ordinal for log text: page 3 gives "3° página".
std::string Pagina(int n) {
  return std::to_string(n) + "° página";
}

}  // namespace

TWooCommerce::TWooCommerce() : ConectorRest("WooCommerce") {
  UmDumpPorDia();
}

TWooCommerce::~TWooCommerce() = default;

// The OAuth signature moves into the query only when FCertSSL holds and a signed call is asked
// for; Rest(false) always signs in the header. The key and secret are FUsuario and FSenha with
// empty token fields, and pausa 0 sends requests back to back.
plataformas::ConfiguracaoRest TWooCommerce::Rest(bool assinada) const {
  const auto lugar = FCertSSL && assinada ? net::OAuth1Authenticator::Placement::Query
                                          : net::OAuth1Authenticator::Placement::Header;
  auto c = ConfiguracaoPadrao(std::make_shared<net::OAuth1Authenticator>(
      net::OAuth1Authenticator::Credentials{FUsuario, FSenha, "", ""}, lugar));
  c.pausa = std::chrono::milliseconds(0);
  return c;
}

// Yields nothing when the status is not 200 or the body is not a list, and reports both failures
// with the same falha.
std::optional<JsonNode> TWooCommerce::ExecutaRequisicao(SessaoRest& sessao,
                                                        const Recurso& recurso) {
  const Falha falha{.evento = "Busca de Dados",
                    .log = "Não foi possível buscar os dados da API.",
                    .descricao = "Nao foi possivel buscar os dados da API."};
  if (!Requisita(sessao, net::HttpMethod::Get, recurso, nullptr, {200}, falha)) return std::nullopt;
  return LeResposta(sessao, plataformas::Forma::Lista, falha);
}

// Opens its own session, so each call is independent, and returns an empty string when the request
// fails or no object comes back.
std::string TWooCommerce::ExecutaRequisicaoVariacao(const std::string& caminho,
                                                    const std::string& membro) {
  SessaoRest sessao(Rest(true));
  const Falha falha{.evento = "Busca Dados da Variacao",
                    .log = "Não foi possível buscar os dados da API.",
                    .descricao = "Nao foi possivel buscar os dados da API."};
  if (!Requisita(sessao, net::HttpMethod::Get, caminho, nullptr, {200}, falha)) return "";
  const auto objeto = LeResposta(sessao, plataformas::Forma::Objeto, falha);
  return objeto ? LeCampoJSON(*objeto, membro, true) : "";
}

// Pages of 100 until a page comes back short or empty. A failing first page fails the
// lookup; a later one keeps what was read.
bool TWooCommerce::PaginaLista(const Recurso& recurso, const std::string& nome,
                               const std::function<void(const JsonNode&)>& item) {
  // One session serves every page of the lookup.
  SessaoRest sessao(Rest(true));
  for (int n = 1; n <= kMaxPaginasLista; ++n) {
    RegistraLog("Pesquisando dados " + nome + " na API na " + Pagina(n), "I");
    // The copy keeps per_page and page from piling up on the caller's resource from one page to
    // the next.
    Recurso pagina = recurso;
    pagina.Consulta("per_page", "100").Consulta("page", std::to_string(n));
    const auto lista = ExecutaRequisicao(sessao, pagina);
    // A failure on page 1 returns false. A failure on page 3 returns true, and the items of pages
    // 1 and 2 have already been passed to item.
    if (!lista) return n > 1;
    if (lista->Count() == 0) return true;
    RegistraLog("Buscando dados " + nome + " na API na " + Pagina(n), "I");
    for (std::size_t i = 0; i < lista->Count(); ++i) item((*lista)[i]);
    if (lista->Count() < 100) return true;
  }
  return true;
}

// With categories not exported it returns true and leaves lista untouched. Otherwise lista is
// cleared first so a retry does not mix in an earlier attempt.
bool TWooCommerce::BuscaCategorias(Lista& lista, const std::string& eventoFalha) {
  if (!FbExpCategorias) return true;
  RegistraLog("Inicio da busca de categorias na API", "I");
  lista.clear();
  bool ok = false;
  try {
    ok = PaginaLista("/products/categories", "de categorias", [&](const JsonNode& c) {
      if (!c.IsObject()) throw rtl::Exception("categoria não é um objeto JSON");
      // Keyed by name, so of two categories with the same name the later id wins. A non-object
      // item throws, leaves ok false, and keeps the categories read before it.
      lista[LeCampoJSON(c, "name", true, "", true)] = LeCampoJSON(c, "id", true);
    });
  } catch (const std::exception& e) {
    RegistraEvento(std::string("Não foi possível buscar as categorias na API. Exceção ") + e.what(),
                   "", Plataforma(), "Busca de Categorias", eventoFalha + e.what(), false);
  }
  RegistraLog(
      ok ? "Fim da busca de categorias na API" : "Fim da busca de categorias na API com problemas",
      ok ? "I" : "E");
  return ok;
}

// ok becomes true once the list is read, even when no attribute is named exactly "TAMANHO" and
// FIDTam stays empty. With several matches, the last id is kept.
bool TWooCommerce::BuscaAtributoTamanho() {
  FIDTam.clear();
  RegistraLog("Inicio da busca do atributo tamanho na API", "I");
  bool ok = false;
  try {
    SessaoRest sessao(Rest(true));
    if (const auto lista = ExecutaRequisicao(sessao, "/products/attributes")) {
      for (std::size_t i = 0; i < lista->Count(); ++i) {
        const JsonNode a = (*lista)[i];
        if (!a.IsObject()) throw rtl::Exception("atributo não é um objeto JSON");
        if (LeCampoJSON(a, "name", true) == "TAMANHO") FIDTam = LeCampoJSON(a, "id", true);
      }
      ok = true;
    } else {
      RegistraLog("Não foi possível buscar o atributo tamanho na API", "E");
    }
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível buscar o atributo tamanho na API. Exceção ") + e.what(), "E");
  }
  RegistraLog(ok ? "Fim da busca do atributo tamanho na API"
                 : "Fim da busca dos atributo tamanho da API com problemas",
              "I");
  return ok;
}

// Calls busca up to three times with no wait. After the first and second failures it records the
// retry message, as an event when descricao is given and as a log line otherwise. After the third
// failure it returns false without recording anything.
bool TWooCommerce::Tentativas(const std::function<bool()>& busca, const std::string& log,
                              const std::string& evento, const std::string& descricao) {
  for (int i = 1; i <= kTentativas; ++i) {
    if (busca()) return true;
    if (i == kTentativas) break;
    if (!descricao.empty())
      RegistraEvento(log, "", Plataforma(), evento, descricao, true);
    else
      RegistraLog(log, "I");
  }
  return false;
}

bool TWooCommerce::ConectaEndereco() {
  try {
    // Categories are looked up first and only when both products and categories are exported. If
    // they fail after all attempts, the size attribute is never looked up.
    if (FbExpProdutos && FbExpCategorias &&
        !Tentativas(
            [this] {
              return BuscaCategorias(FSLCategorias,
                                     "Nao foi possivel buscar as categorias na API. Excecao: ");
            },
            "Tentando uma reconexão, para a busca das categorias na API", "Busca de Categorias",
            "Tentando uma reconexao para buscar das categorias na API."))
      return false;
    // The size attribute is skipped entirely when CertSSL is on.
    if (!FCertSSL && FbExpProdutos && FbExpCoresTamanhos &&
        !Tentativas([this] { return BuscaAtributoTamanho(); },
                    "Tentando uma reconexão, para a busca dos atributos pai na API",
                    "Busca de Atributos",
                    "Tentando uma reconexao para a busca dos atributos pai na API."))
      return false;
  } catch (const std::exception& e) {
    RegistraEvento(std::string("Não foi possível conectar na API. Exceção ") + e.what(), "",
                   Plataforma(), "Conecta Endereco",
                   std::string("Nao foi possivel conectar na API. Excecao: ") + e.what(), false);
    return false;
  }
  return true;
}

// Orders are asked for from midnight five days before FDataInicial, 30 per page. The lambda takes
// each page's root as the list of orders.
bool TWooCommerce::BuscaDados() {
  RegistraLog("Inicio da busca de dados pedidos para API", "I");
  FPedidosLidos.clear();
  bool resultado = false;
  {
    SessaoRest sessao(Rest(true));
    const Falha falha{.evento = "Busca de Pedidos",
                      .log = "Não foi possível buscar os pedidos na API.",
                      .descricao = "Nao foi possivel buscar os pedidos na API."};
    Recurso base("/orders");
    base.Consulta("after", rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(FDataInicial, -5)) +
                               "T00:00:00.000");
    if (!rtl::Trim(FStatusPed).empty()) base.Consulta("status", FStatusPed);
    plataformas::PaginacaoOffset paginas(base, 30, "page", "per_page", true);
    resultado = LePaginas(
        sessao, paginas, [](const JsonNode& raiz) { return raiz; }, falha, FPedidosLidos);
  }
  RegistraLog("Fim da busca de dados pedidos para API", "I");
  return resultado;
}

// FPaginaDoPedido maps each order "number" to the page it was read from. emplace keeps the first
// page when a number repeats.
bool TWooCommerce::CarregaCDS() {
  RegistraLog("Inicio da importação dos dados na API", "I");
  bool resposta = true;
  FSemDocumento = 0;
  FPaginaDoPedido.clear();
  for (const auto& p : FPedidosLidos)
    FPaginaDoPedido.emplace(LeCampoJSON(p.no, "number", true), p.pagina);
  try {
    AbreDatasetsPedidos();
    resposta = ImportaPedidos(FPedidosLidos);
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer a importação dos dados da API. Exceção ") + e.what(),
        "E");
    resposta = false;
  }
  // The orders read are dropped even after an exception, so the next BuscaDados starts from empty.
  FPedidosLidos.clear();
  RegistraLog(
      "Total de pedidos lidos " + std::to_string(FCDSPedidos->RecordCount() + FSemDocumento), "I");
  RegistraLog("Fim da importação dos dados da API", "I");
  return resposta;
}

// The platform's errors are objects with a text "code" and their "message":
// {"code": "woocommerce_rest_cannot_view", "message": "...", "data": {"status": 401}}.
std::optional<std::string> TWooCommerce::ErroNoCorpo(const JsonNode& raiz) const {
  // Only a string "code" marks an error body, so a numeric code or a missing one yields nothing.
  // The result is the code followed by a space and the message, or the code alone.
  const JsonNode codigo = raiz["code"];
  if (codigo.IsNil() || !codigo.Value().is_string()) return std::nullopt;
  const std::optional<std::string> mensagem = plataformas::MembroDeErro(raiz, {"message"});
  return codigo.Text() + (mensagem ? " " + *mensagem : "");
}
