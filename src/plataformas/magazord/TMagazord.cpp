// Transport, the store's deposit, the order list page by page and the single records an
// order is read from (detail, person, payments): one that cannot be read holds its order.
#include "plataformas/magazord/TMagazord.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

const int kPedidosPorPagina = 100;

}  // namespace

TMagazord::TMagazord() : ConectorRest("Magazord") {}

TMagazord::~TMagazord() = default;

plataformas::ConfiguracaoRest TMagazord::Rest() const {
  return ConfiguracaoPadrao(std::make_shared<net::BasicAuthenticator>(FUsuario, FSenha));
}

// The store's error text: its "mensagem" member.
std::optional<std::string> TMagazord::MensagemRetorno(const SessaoRest& sessao) {
  if (sessao.ConteudoRetorno().find("\"mensagem\":") == std::string::npos)
    return sessao.ConteudoRetorno();
  return MensagemJson(sessao, [](const JsonNode& raiz) { return raiz["mensagem"]; });
}

bool TMagazord::ConectaEndereco() {
  RegistraLog("Inicio da conexão com a API", "I");
  FPedidosLidos.clear();
  FPaginaPedido.clear();
  // A deposit the store does not give stops the stock export only (reported there).
  if (FbExpProdutos) FDepositoAPI = BuscaDeposito();
  SessaoRest sessao(Rest());
  return LePaginasPedidos(sessao);
}

// Every page of the orders from ten days before the start date. Only a first page that
// could not be asked for at all fails the step; a refused page ends the list there, and
// its orders come at the next pass.
bool TMagazord::LePaginasPedidos(SessaoRest& sessao) {
  plataformas::Recurso base("/v2/site/pedido");
  base.Consulta("dataHora[gt]", rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(FDataInicial, -10)));
  if (!FStatusPed.empty()) base.Consulta("situacao", FStatusPed);
  plataformas::PaginacaoOffset paginador(base, kPedidosPorPagina, "page", "limit", true);
  Resultado primeira = Resultado::Aceito;
  LePaginas(
      sessao, paginador, [](const JsonNode& raiz) { return raiz["data"]["items"]; },
      FalhasPaginaPedidos, FPedidosLidos, &primeira);
  for (const plataformas::ItemLido& item : FPedidosLidos)
    if (!item.no.IsNil()) FPaginaPedido[&item.no.Value()] = item.pagina;
  return primeira != Resultado::Excecao;
}

int TMagazord::PaginaDe(const JsonNode& entrada) const {
  if (entrada.IsNil()) return 1;
  const auto it = FPaginaPedido.find(&entrada.Value());
  return it == FPaginaPedido.end() ? 1 : it->second;
}

// The id of the store's first deposit, upper-cased; "" when it gives none.
std::string TMagazord::BuscaDeposito() {
  SessaoRest sessao(Rest());
  const Falha falha{.evento = "Busca de Deposito",
                    .log = "Não foi possível buscar o depósito na API.",
                    .descricao = "Nao foi possivel buscar o deposito na API."};
  if (!Requisita(sessao, net::HttpMethod::Get, "/v2/estoqueLocalizacao/deposito", nullptr, {200},
                 falha))
    return "";
  const JsonNode lista = sessao.JsonRetorno()["data"];
  if (!lista.IsArray() || lista.Count() == 0 || !lista[0].IsObject()) {
    FalhaLeitura(sessao, falha, "Nenhum depósito na resposta");
    return "";
  }
  return integracao::LeCampoJSON(lista[0], "id", true);
}

bool TMagazord::BuscaDados() {
  RegistraLog("Inicio da busca dos pedidos na API", "I");
  RegistraLog("Fim da busca dos pedidos na API", "I");
  return true;
}

// One record whose "data" is an object; none after the failure was reported.
std::shared_ptr<const integracao::JsonDocument> TMagazord::BuscaRegistro(
    const plataformas::Recurso& recurso, const Falha& retorno, const Falha& excecao) {
  SessaoRest sessao(Rest());
  if (!Requisita(sessao, net::HttpMethod::Get, recurso, nullptr, {200}, retorno, &excecao))
    return nullptr;
  const JsonNode dados = sessao.JsonRetorno()["data"];
  if (!dados.IsObject()) {
    FalhaLeitura(sessao, excecao, "A resposta não tem o objeto data");
    return nullptr;
  }
  return sessao.DocumentoRetorno();
}

std::shared_ptr<const integracao::JsonDocument> TMagazord::BuscaPedidoAPI(
    const std::string& codigo) {
  Falha retorno{.chave = codigo,
                .evento = "Busca de Pedido",
                .log = "Não foi possível buscar o pedido " + codigo + " na API.",
                .descricao = "Nao foi possivel buscar o pedido na API."};
  return BuscaRegistro(plataformas::Recurso("/v2/site/pedido/{codigo}").Segmento("codigo", codigo),
                       retorno, retorno);
}

std::shared_ptr<const integracao::JsonDocument> TMagazord::BuscaClienteAPI(const std::string& id) {
  // Its order is held and the buyer asked again every pass: reported once.
  const Falha retorno{.chave = id,
                      .evento = "Busca de Cliente",
                      .log = "Não foi possível buscar o cliente ID " + id + "na API.",
                      .descricao = "Nao foi possivel buscar o cliente na API.",
                      .umaVez = true};
  Falha excecao = retorno;
  excecao.log = "Não foi possível buscar o cliente ID " + id + " na API.";
  return BuscaRegistro(plataformas::Recurso("/v2/site/pessoa/{id}")
                           .Segmento("id", id)
                           .Consulta("listaContatos", "1")
                           .Consulta("listaEnderecos", "1"),
                       retorno, excecao);
}

std::shared_ptr<const integracao::JsonDocument> TMagazord::BuscaPagamentos(
    const std::string& codigo) {
  // Its order is held whole and asked for again every pass: reported once, naming it.
  const Falha retorno{
      .chave = codigo,
      .evento = "Busca de Pagamentos",
      .log = "Não foi possível buscar as condições de pagamento do pedido " + codigo + " na API.",
      .descricao = "Nao foi possivel buscar as condicoes de pagamento do pedido na API.",
      .umaVez = true};
  Falha excecao = retorno;
  excecao.log = "Não foi possível buscar os pagamentos do pedido " + codigo + " na API.";
  return BuscaRegistro(
      plataformas::Recurso("/v2/site/pedido/{codigo}/payments").Segmento("codigo", codigo), retorno,
      excecao);
}

// Replies carry their "status": "error" is the platform's refusal, with its message.
std::optional<std::string> TMagazord::ErroNoCorpo(const JsonNode& raiz) const {
  return plataformas::StatusDeErro(raiz);
}
