// Transport (token headers, the announced 429 wait, error texts), sellers, payment
// conditions and the order list.
#include "plataformas/mercos/TMercos.h"

#include <algorithm>
#include <exception>

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/LeituraJson.h"
#include "plataformas/kit/MensagemJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

// The count handed to EsperaAnunciada together with the 429 rule below.
constexpr int kRepeticoes429 = 10;
// No announced wait is read as longer than a day.
constexpr int kEsperaMaxima = 86400;

// The seconds a 429 reply's body asks to wait ("tempo_ate_permitir_novamente", a number or
// its text); 0 when the body has none or cannot be read.
int EsperaPedida(const std::string& corpo) {
  try {
    const JsonNode tempo = integracao::LeJson(corpo)["tempo_ate_permitir_novamente"];
    if (tempo.IsNil()) return 0;
    const integracao::Json& valor = tempo.Value();
    // A JSON number is taken as it stands, fractions included; text goes through StrToIntDef, so
    // "30" gives 30 and "abc" gives 0; any other JSON kind gives 0.
    const double segundos = valor.is_number()   ? valor.get<double>()
                            : valor.is_string() ? rtl::StrToIntDef(valor.get<std::string>(), 0)
                                                : 0;
    // Clamping before the cast keeps the int in range: 100000 becomes 86400, -5 becomes 0, and
    // 12.7 truncates to 12.
    return static_cast<int>(std::clamp(segundos, 0.0, double{kEsperaMaxima}));
  } catch (const std::exception&) {
    return 0;  // a body too large to read asks nothing
  }
}

// Accent-stripped upper case; both platform lists are keyed through it, so lookups ignore accents
// and letter case.
std::string Dobra(const std::string& texto) {
  return rtl::AnsiUpperCase(integracao::TiraAcentos(texto));
}

}  // namespace

TMercos::TMercos() : ConectorRest("Mercos") {
  // The platform tells in the 429 reply's body how many seconds to wait.
  EsperaAnunciada(
      [this](const net::HttpResponse& resposta) -> std::optional<net::RetryBudget::Milliseconds> {
        // Any status other than 429 gets no wait from this rule.
        if (resposta.StatusCode() != 429) return std::nullopt;
        RegistraLog("Controle do tempo limite de requisições.", "I");
        const int segundos = EsperaPedida(resposta.Content());
        RegistraLog("Aguarde " + std::to_string(segundos) + " segundos.", "I");
        // A body that names no wait still gives a zero-second wait here, not nullopt.
        return std::chrono::seconds(segundos);
      },
      kRepeticoes429);
}

TMercos::~TMercos() = default;

plataformas::ConfiguracaoRest TMercos::Rest() const {
  // FSenha becomes ApplicationToken and FUsuario CompanyToken; the export tests configure
  // Usuario=emp-t0ken and expect CompanyToken emp-t0ken on every request.
  auto c = ConfiguracaoPadrao(std::make_shared<net::HeaderTokenAuthenticator>(
      net::NameValueList{{"ApplicationToken", FSenha}, {"CompanyToken", FUsuario}}));
  c.pausa = std::chrono::milliseconds(1000);
  return c;
}

std::optional<std::string> TMercos::MensagemRetorno(const SessaoRest& sessao) {
  const std::string& conteudo = sessao.ConteudoRetorno();
  // A plain text search comes first, so a reply without "erros": is returned whole and never
  // parsed.
  if (conteudo.find("\"erros\":") == std::string::npos) return conteudo;
  const JsonNode raiz = sessao.JsonRetorno();
  const JsonNode erros = raiz["erros"];
  // The log reason is the parser's refusal text when there is one, else whether the body was not
  // JSON or simply lacked "erros".
  if (erros.IsNil()) {
    const std::string motivo = !sessao.RecusaJson().empty() ? sessao.RecusaJson()
                               : raiz.IsNil()               ? "a resposta não é JSON"
                                                            : "a resposta não tem \"erros\"";
    RegistraLog("Não foi possível tratar a mensagem do retorno da API. Exceção " + motivo, "E");
    return conteudo;
  }
  // Only the first error's "mensagem" is used; dumping with error_handler_t::replace swaps invalid
  // UTF-8 for a replacement character instead of throwing.
  const JsonNode mensagem = erros[0]["mensagem"];
  if (mensagem.IsNil()) return conteudo;
  return plataformas::LimpaMensagemJson(
      mensagem.Value().dump(-1, ' ', false, integracao::Json::error_handler_t::replace));
}

bool TMercos::ConectaEndereco() {
  RegistraLog("Inicio da conexão com a API", "I");
  try {
    // Both lists are filled before any order is read; an exception from either fails the
    // connection with its text logged.
    BuscaVendedores();
    BuscaCondicoesPagamento();
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível conectar na API. Exceção ") + e.what(), "E");
    return false;
  }
  return true;
}

void TMercos::BuscaVendedores() {
  RegistraLog("Inicio da busca dos vendedores na API", "I");
  // Cleared first, so a fetch that returns no list leaves the map empty rather than holding the
  // last pass's sellers.
  FLstVendedores.clear();
  {
    SessaoRest sessao(Rest());
    const Falha falha{.evento = "Busca de Vendedores",
                      .log = "Não foi possível buscar os vendedores na API.",
                      .descricao = "Nao foi possivel buscar os vendedores."};
    // Without it the orders that name a seller wait (TMercos::LeCabecalho).
    const std::optional<JsonNode> lista =
        LeListaDaPassagem(sessao, "/usuarios/", falha, kListaVendedores);
    // A missing list skips the loop; only objects whose excluido reads "FALSE" are kept, keyed by
    // the folded id.
    for (std::size_t i = 0; lista && i < lista->Count(); ++i) {
      const JsonNode v = (*lista)[i];
      if (v.IsObject() && LeCampoJSON(v, "excluido", true) == "FALSE")
        FLstVendedores[Dobra(LeCampoJSON(v, "id", true))] = LeCampoJSON(v, "nome", true);
    }
  }
  RegistraLog("Fim da busca dos vendedores na API", "I");
}

void TMercos::BuscaCondicoesPagamento() {
  RegistraLog("Inicio da busca das Cond. pagamentos da API", "I");
  FLstCondPagamentos.clear();
  {
    SessaoRest sessao(Rest());
    const Falha falha{.evento = "Busca Cond. Pagamento",
                      .log = "Não foi possível buscar as cond. pagamentos.",
                      .descricao = "Nao foi possivel buscar as cond. pagamentos."};
    // Without it the orders that name a condition wait (TMercos::LeCabecalho).
    const std::optional<JsonNode> lista =
        LeListaDaPassagem(sessao, "/condicoes_pagamento/", falha, kListaCondicoes);
    for (std::size_t i = 0; lista && i < lista->Count(); ++i) {
      const JsonNode v = (*lista)[i];
      // Keyed the other way round from the sellers: folded name to id, so a condition is found by
      // its name.
      if (v.IsObject() && LeCampoJSON(v, "excluido", true) == "FALSE")
        FLstCondPagamentos[Dobra(LeCampoJSON(v, "nome", true))] = LeCampoJSON(v, "id", true);
    }
  }
  RegistraLog("Fim da busca das cond. pagamentos da API", "I");
}

bool TMercos::BuscaDados() {
  RegistraLog("Inicio da busca dos pedidos na API", "I");
  // Each pass starts from an empty order list.
  FPedidosLidos.clear();
  bool resultado = true;
  {
    SessaoRest sessao(Rest());
    const Falha falha{.evento = "Busca de Pedidos",
                      .log = "Não foi possível buscar os pedidos na API.",
                      .descricao = "Nao foi possivel buscar os pedidos na API."};
    // The list is asked again from the last order's change time while the platform says it
    // cut the reply short.
    plataformas::PaginacaoMarcaTempo pagina(
        plataformas::Recurso("/pedidos/"), "alterado_apos",
        rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", rtl::DateOf(FDataInicial)), "ultima_alteracao",
        "MEUSPEDIDOS_LIMITOU_REGISTROS");
    // These two filters go with every page of the list.
    pagina.Fixos().Consulta("status", "2").Consulta("status_faturamento", "0");
    // The identity lambda takes the whole reply body as the list of orders.
    resultado = LePaginas(
        sessao, pagina, [](const JsonNode& raiz) { return raiz; }, falha, FPedidosLidos);
  }
  // The end is logged only when every page was read.
  if (resultado) RegistraLog("Fim da busca dos pedidos na API", "I");
  return resultado;
}

// "erros" (a list of messages) or "erro".
std::optional<std::string> TMercos::ErroNoCorpo(const JsonNode& raiz) const {
  // "erros" is tried before "erro".
  return plataformas::MembroDeErro(raiz, {"erros", "erro"});
}
