// The administrator token, the order pages and the customer account lookup.
#include "plataformas/magento2/TMagentoREST.h"

#include <exception>
#include <utility>

#include "integracao/UntFuncoes.h"
#include "net/Json.h"
#include "plataformas/magento2/PaginacaoSearchCriteria.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using plataformas::Falha;
using plataformas::Recurso;
using plataformas::SessaoRest;

// The base is built with a 120000 ms (two-minute) limit.
TMagentoREST::TMagentoREST() : ConectorMagento2(std::chrono::milliseconds(120000)) {}

TMagentoREST::~TMagentoREST() = default;

bool TMagentoREST::ConectaEndereco() {
  RegistraLog("Inicio da conexão com a API", "I");
  // Cleared first, so a failed connection leaves no token from an earlier pass.
  FToken.clear();
  try {
    SessaoRest sessao(Rest());
    // The credentials go in the body, never in the address.
    const net::Json corpo = {{"username", FUsuario}, {"password", FSenha}};
    const net::HttpResponse& resposta =
        sessao.Executa(net::HttpMethod::Post, "/rest/V1/integration/admin/token", &corpo);
    const JsonNode raiz = sessao.JsonRetorno();
    // The token is taken only from a 200 reply whose JSON root is a non-empty string. Any other
    // reply leaves FToken empty and fails the step.
    if (!raiz.IsNil() && resposta.StatusCode() == 200 && raiz.Value().is_string() &&
        !raiz.Text().empty())
      FToken = raiz.Text();
    // Whatever came instead, it may carry the token: told by its status and size alone.
    if (FToken.empty()) {
      RegistraLog("Não foi possível conectar na API. Retorno " + sessao.ResumoRetorno(), "E");
      return false;
    }
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível conectar na API. Exceção ") + e.what(), "E");
    return false;
  }
  // Options are loaded only after a token was obtained.
  CarregaOpcoes();
  return true;
}

bool TMagentoREST::BuscaDados() {
  RegistraLog("Inicio da busca dos pedidos na API", "I");
  // The list is emptied each pass, so orders read earlier are not processed again.
  FPedidosLidos.clear();
  SessaoRest sessao(Rest());
  const Falha falha{.evento = "Busca de Pedidos",
                    .log = "Não foi possível buscar os pedidos na API.",
                    .descricao = "Nao foi possivel buscar os pedidos."};
  // Lists the orders whose status equals FStatusPed, kTamanhoPagina (20) per page, taking each
  // page's "items".
  plataformas::PaginacaoSearchCriteria pagina(
      Recurso("/rest/default/V1/orders")
          .Consulta("searchCriteria[filter_groups][0][filters][0][field]", "status")
          .Consulta("searchCriteria[filter_groups][0][filters][0][value]", FStatusPed)
          .Consulta("searchCriteria[filter_groups][0][filters][0][condition_type]", "eq"),
      kTamanhoPagina);
  // A page refused or unreadable fails the step when it is the first; a later one keeps
  // the pages read, and the rest comes at the next pass.
  const bool resultado = LePaginas(
      sessao, pagina, [](const JsonNode& raiz) { return raiz["items"]; }, falha, FPedidosLidos);
  RegistraLog("Fim da busca dos pedidos na API", "I");
  return resultado;
}

std::string TMagentoREST::ChavePedido(const JsonNode& pedido) const {
  // The order key is its increment_id, not its entity_id.
  return integracao::LeCampoJSON(pedido, "increment_id", true);
}

void TMagentoREST::FalhaPedido(const plataformas::ItemLido&, const std::string& chave,
                               const std::string& motivo) {
  // The reason goes both into the log text and, on its own, as the description.
  ReportaFalhaPedido(
      chave, "Não foi possível importar o pedido " + chave + " da API. Exceção " + motivo, motivo);
}

std::optional<JsonNode> TMagentoREST::BuscaPedidoAPI(const std::string& id) {
  SessaoRest sessao(Rest());
  // Two failures: the first is reported for a reply other than 200, and the second is passed for
  // an exception during the request.
  const Falha falha{.chave = id,
                    .evento = "Busca de Pedido",
                    .log = "Não foi possível buscar o status do pedido " + id + " na API.",
                    .descricao = "Nao foi possivel buscar o status do pedido."};
  const Falha excecao{.chave = id,
                      .evento = "Busca de Pedido",
                      .log = "Não foi possível buscar os dados do pedido " + id + " na API.",
                      .descricao = "Nao foi possivel buscar o status do pedido."};
  // Looks the order up by increment_id with an exact match, through the list endpoint.
  const Recurso recurso =
      Recurso("/rest/default/V1/orders")
          .Consulta("searchCriteria[filter_groups][0][filters][0][field]", "increment_id")
          .Consulta("searchCriteria[filter_groups][0][filters][0][value]", id)
          .Consulta("searchCriteria[filter_groups][0][filters][0][condition_type]", "eq");
  if (!Requisita(sessao, net::HttpMethod::Get, recurso, nullptr, {200}, falha, &excecao))
    return std::nullopt;
  const JsonNode itens = sessao.JsonRetorno()["items"];
  // Only the first item is returned, and only when items is a non-empty array whose first entry is
  // an object. An empty result means the store does not hold that id.
  if (!itens.IsArray() || itens.Count() == 0 || !itens[0].IsObject()) return std::nullopt;
  return itens[0];
}
