// Transport and the order search: pages of fifty orders, each order then fetched whole and
// brought into the client datasets whole or not at all.
#include "plataformas/lojaintegrada/TLojaIntegrada.h"

#include <exception>
#include <set>

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Falha;
using plataformas::ItemLido;
using plataformas::SessaoRest;

namespace {

constexpr int kPedidosPorPagina = 50;
const char* const kImportacao = "Importacao de Pedidos";

}  // namespace

TLojaIntegrada::TLojaIntegrada() : ConectorRest("Loja Integrada") {}

TLojaIntegrada::~TLojaIntegrada() = default;

// Both keys go in the query of every request; the pause keeps to one request a second.
plataformas::ConfiguracaoRest TLojaIntegrada::Rest() const {
  plataformas::ConfiguracaoRest c = ConfiguracaoPadrao(nullptr);
  c.tokenNome = "chave_api";
  c.tokenValor = FUsuario;
  c.tokensExtras = {{"chave_aplicacao", FSenha}};
  c.pausa = std::chrono::milliseconds(1000);
  return c;
}

// Every page of the search from ten days before the last pass. A page that fails ends the
// reading: the pages read before it are kept, the rest comes at the next pass.
bool TLojaIntegrada::BuscaDados() {
  FPedidosLidos.clear();
  const Falha falha{.evento = "Busca de Pedidos",
                    .descricao = "Nao foi possivel buscar os pedidos na API."};
  try {
    SessaoRest sessao(Rest());
    plataformas::Recurso busca("/pedido/search");
    busca.Consulta("since_criado",
                   rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(FDataInicial, -10)));
    if (!rtl::Trim(FStatusPed).empty()) busca.Consulta("situacao_id", FStatusPed);
    plataformas::PaginacaoOffset paginas(busca, kPedidosPorPagina, "offset", "limit");
    return LePaginas(
        sessao, paginas, [](const JsonNode& raiz) { return raiz["objects"]; }, falha,
        FPedidosLidos);
  } catch (const std::exception& e) {
    GravaLogIntegracao("", Plataforma(), falha.evento, falha.descricao + " Excecao: " + e.what(),
                       1);
    return false;
  }
}

// Page by page: each listed order fetched whole (once, though a later page repeats it),
// then the new ones mapped. An order whose fetch failed is held: the start date stays.
bool TLojaIntegrada::CarregaCDS() {
  if (FPedidosLidos.empty()) return true;
  bool resposta = true;
  try {
    AbreDatasetsPedidos();
    SessaoRest sessao(Rest());
    std::set<std::string> vistos;
    for (std::size_t i = 0; i < FPedidosLidos.size();) {
      const int pagina = FPedidosLidos[i].pagina;
      std::vector<ItemLido> completos;
      for (; i < FPedidosLidos.size() && FPedidosLidos[i].pagina == pagina; ++i) {
        const std::string numero = LeCampoJSON(FPedidosLidos[i].no, "numero", true);
        if (!vistos.insert(numero).second) continue;
        if (auto pedido = BuscaPedidoAPI(sessao, numero)) completos.push_back({*pedido, pagina});
      }
      resposta = ImportaPedidos(completos) && resposta;
    }
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", Plataforma(), kImportacao,
        std::string("Nao foi possivel importar os dados da API. Excecao: ") + e.what(), 1);
    resposta = false;
  }
  FPedidosLidos.clear();
  return resposta;
}

std::optional<JsonNode> TLojaIntegrada::BuscaPedidoAPI(SessaoRest& sessao,
                                                       const std::string& numero) {
  const Falha falha{.chave = numero,
                    .evento = "Busca de Pedido",
                    .log = "Não foi possível buscar o pedido " + numero + " na API.",
                    .descricao = "Nao foi possivel buscar o pedido na API."};
  return BuscaDoPedido(sessao, plataformas::Recurso("/pedido/{numero}").Segmento("numero", numero),
                       falha);
}

std::string TLojaIntegrada::ChavePedido(const JsonNode& pedido) const {
  return "EC_" + LeCampoJSON(pedido, "numero", true);
}

void TLojaIntegrada::FalhaPedido(const ItemLido& pedido, const std::string&,
                                 const std::string& motivo) {
  GravaFalhaUmaVez(LeCampoJSON(pedido.no, "numero", true), Plataforma(), kImportacao,
                   "Nao foi possivel carregar o pedido da pagina. Excecao: " + motivo);
}

// An "error" (or "erro") member: {"error": "Chave de aplicação inválida."}.
std::optional<std::string> TLojaIntegrada::ErroNoCorpo(const JsonNode& raiz) const {
  return plataformas::MembroDeErro(raiz, {"error", "erro"});
}
