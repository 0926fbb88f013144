// Transport (the API key in the query), the deposit and the order list, read page by page.
#include "plataformas/bling/TBling.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

const char* const kBuscaPedidos = "Busca de Pedidos";
const char* const kFalhaPedidos = "Nao foi possivel buscar os pedidos na API.";
// The error the platform answers when no order matches the filters.
const char* const kSemResultado = "14";

// Whether the reply's "erros" (a list of {"erro":{...}} or one such object) say only that
// nothing matched.
bool SoSemResultado(const JsonNode& erros) {
  const auto codigo = [](const JsonNode& e) { return rtl::Trim(LeCampoJSON(e["erro"], "cod")); };
  if (erros.IsObject()) return codigo(erros) == kSemResultado;
  if (!erros.IsArray() || erros.Count() == 0) return false;
  for (std::size_t i = 0; i < erros.Count(); ++i)
    if (codigo(erros[i]) != kSemResultado) return false;
  return true;
}

// How page `numero` of the order list is reported when it fails.
Falha FalhaPagina(int numero) {
  const bool primeira = numero == 1;
  return {.chave = primeira ? "" : rtl::IntToStr(numero),
          .evento = kBuscaPedidos,
          .descricao =
              primeira ? kFalhaPedidos : "Nao foi possivel buscar os pedidos da pagina na API."};
}

}  // namespace

TBling::TBling() : ConectorRest("Bling") {}

TBling::~TBling() = default;

plataformas::ConfiguracaoRest TBling::Rest() const {
  plataformas::ConfiguracaoRest c = ConfiguracaoPadrao(nullptr);
  c.tokenNome = "apikey";
  c.tokenValor = FUsuario;
  return c;
}

std::string TBling::Filtros() const {
  std::string filtros = "dataEmissao[" +
                        rtl::FormatDateTime("dd/mm/yyyy", rtl::IncDay(FDataInicial, -10)) + " TO " +
                        rtl::FormatDateTime("dd/mm/yyyy", rtl::Now()) + "]";
  const std::string status = rtl::Trim(FStatusPed);
  if (!status.empty()) filtros += ";idSituacao[" + status + "]";
  return filtros;
}

// The first deposit's id; "" (reported) when the platform names none.
std::string TBling::BuscaDeposito(SessaoRest& sessao) {
  const Falha falha{.evento = "Busca de Deposito",
                    .descricao = "Nao foi possivel buscar o deposito na API."};
  if (Envia(sessao, net::HttpMethod::Get, "/v2/depositos/json", nullptr, {200}, falha) !=
      Resultado::Aceito)
    return "";
  const JsonNode deposito = sessao.JsonRetorno().Find("retorno.depositos[0].deposito");
  const std::string id = deposito.IsObject() ? rtl::Trim(LeCampoJSON(deposito, "id")) : "";
  if (id.empty()) FalhaLeitura(sessao, falha, "A resposta não traz um depósito");
  return id;
}

bool TBling::ConectaEndereco() {
  try {
    SessaoRest sessao(Rest());
    FDepositoSite = BuscaDeposito(sessao);
  } catch (const std::exception& e) {
    FDepositoSite.clear();
    GravaLogIntegracao(
        "", Plataforma(), "Busca de Deposito",
        std::string("Nao foi possivel buscar o deposito na API. Excecao: ") + e.what(), 1);
  }
  return !FDepositoSite.empty();
}

// One page of orders. A page without orders (the platform answers error 14 when none
// match) ends the list as a success; a page that failed, or any other error, ends it as a
// failure.
TBling::Pagina TBling::LePedidosPagina(SessaoRest& sessao, int numero) {
  const bool primeira = numero == 1;
  const Falha falha = FalhaPagina(numero);
  const plataformas::Recurso recurso =
      plataformas::Recurso(primeira ? std::string("/v2/pedidos/page=1/json/")
                                    : "/v2/pedidos/page=" + rtl::IntToStr(numero) + "/json")
          .Consulta("filters", Filtros());
  if (Envia(sessao, net::HttpMethod::Get, recurso, nullptr, {200}, falha) != Resultado::Aceito)
    return Pagina::Falhou;
  const auto raiz = LeResposta(sessao, plataformas::Forma::Objeto, falha);
  if (!raiz) return Pagina::Falhou;
  const JsonNode retorno = (*raiz)["retorno"];
  const JsonNode pedidos = retorno["pedidos"];
  if (!pedidos.IsArray()) {
    if (!retorno.IsObject() || !SoSemResultado(retorno["erros"])) {
      FalhaRetorno(sessao, falha);
      return Pagina::Falhou;
    }
    GravaLogIntegracao("", Plataforma(), kBuscaPedidos, kFalhaPedidos, 0);
    return Pagina::Ultima;
  }
  for (std::size_t i = 0; i < pedidos.Count(); ++i) {
    const JsonNode pedido = pedidos[i]["pedido"];
    if (pedido.IsObject()) FPedidosLidos.push_back({pedido, numero});
  }
  return pedidos.Count() == static_cast<std::size_t>(kPedidosPorPagina) ? Pagina::Cheia
                                                                        : Pagina::Ultima;
}

// Every page while the last one came full. A failing first page fails the step; a later
// one keeps the pages read (the rest comes at the next pass, the window reaches back).
bool TBling::BuscaDados() {
  FPedidosLidos.clear();
  try {
    SessaoRest sessao(Rest());
    for (int numero = 1; numero <= kMaxPaginas; ++numero) {
      switch (LePedidosPagina(sessao, numero)) {
        case Pagina::Falhou:
          return PaginaFalhou(numero);
        case Pagina::Ultima:
          return true;
        case Pagina::Cheia:
          break;
      }
    }
    return ListaInterrompida(sessao, FalhaPagina(kMaxPaginas + 1), kMaxPaginas + 1,
                             PaginasDemais());
  } catch (const std::exception& e) {
    GravaLogIntegracao("", Plataforma(), kBuscaPedidos,
                       std::string(kFalhaPedidos) + " Excecao: " + e.what(), 1);
    return false;
  }
}

bool TBling::CarregaCDS() {
  return ImportaPedidosLidos(FPedidosLidos, FSessaoPedidos, Rest());
}

std::string TBling::ChavePedido(const JsonNode& pedido) const {
  return "EC_" + LeCampoJSON(pedido, "numero");
}

void TBling::FalhaPedido(const plataformas::ItemLido& pedido, const std::string&,
                         const std::string& motivo) {
  GravaFalhaUmaVez(LeCampoJSON(pedido.no, "numero"), Plataforma(), kBuscaPedidos,
                   "Nao foi possivel buscar o pedido na API. Excecao: " + motivo);
}

// "retorno.erros", unless they say only that nothing matched (no orders, no product).
std::optional<std::string> TBling::ErroNoCorpo(const JsonNode& raiz) const {
  const JsonNode retorno = raiz["retorno"];
  if (SoSemResultado(retorno["erros"])) return std::nullopt;
  return plataformas::MembroDeErro(retorno, {"erros"});
}
