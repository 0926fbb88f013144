// Transport, the order list (page by page), the full record of one order and the catalogue
// lookups (categories, brands, warehouse).
#include "plataformas/vtex/TVTex.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

// The page size given to the order paginator.
const int kPedidosPorPagina = 100;

// A name of the store as the lookup lists hold it.
std::string NomeLista(const JsonNode& no) {
  // Categories and brands are stored through this same transformation. BuscaIDLista compares
  // exactly, so callers must transform a name the same way before the lookup.
  return rtl::UpperCase(integracao::TiraAcentos(integracao::LeCampoJSON(no, "name", true)));
}

}  // namespace

TVTex::TVTex() : ConectorRest("VTex") {}

TVTex::~TVTex() = default;

// Every session carries FUsuario and FSenha as the AppKey and AppToken headers.
plataformas::ConfiguracaoRest TVTex::Rest() const {
  return ConfiguracaoPadrao(std::make_shared<net::HeaderTokenAuthenticator>(
      net::NameValueList{{"X-VTEX-API-AppKey", FUsuario}, {"X-VTEX-API-AppToken", FSenha}}));
}

// Fails only when order paging fails. The category and brand lookups run only when their flags are
// set, and none of the lookups, the warehouse one included, can fail the step.
bool TVTex::ConectaEndereco() {
  RegistraLog("Inicio da conexão com a API", "I");
  FPedidosLidos.clear();
  FPaginaPedido.clear();
  bool conectado = true;
  {
    SessaoRest sessao(Rest());
    conectado = LePaginasPedidos(sessao);
  }
  if (!conectado) return false;
  if (FbExpCategorias) BuscaCategorias(FLstCategorias);
  if (FbExpMarcaProduto) BuscaMarcas(FLstMarcas);
  FDepositoAPI = BuscaDeposito();
  return true;
}

// Every page of the orders created from ten days before the start date to today. Only a
// first page that could not be asked for at all fails the step; a refused page ends the
// list there, and its orders come at the next pass.
bool TVTex::LePaginasPedidos(SessaoRest& sessao) {
  // For example, FDataInicial 2026-03-20 gives orders from 2026-03-10 00:00 to the end of today,
  // in UTC.
  const std::string inicio = rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(FDataInicial, -10));
  const std::string fim = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
  plataformas::Recurso base("/oms/pvt/orders");
  base.Consulta("f_creationDate",
                "creationDate:[" + inicio + "T00:00:00.000Z TO " + fim + "T23:59:59.999Z]");
  if (!rtl::Trim(FStatusPed).empty()) base.Consulta("f_status", FStatusPed);
  plataformas::PaginacaoOffset paginador(base, kPedidosPorPagina, "page", "per_page", true);
  Resultado primeira = Resultado::Aceito;
  LePaginas(
      sessao, paginador, [](const JsonNode& raiz) { return raiz["list"]; }, FalhasPaginaPedidos,
      FPedidosLidos, &primeira);
  // Each order's page is keyed by the address of its node value. The map holds only while
  // FPedidosLidos keeps those nodes, so both are always cleared together.
  for (const plataformas::ItemLido& item : FPedidosLidos)
    if (!item.no.IsNil()) FPaginaPedido[&item.no.Value()] = item.pagina;
  return primeira != Resultado::Excecao;
}

// Gives 1 for a nil node or for one that was not read by the paging.
int TVTex::PaginaDe(const JsonNode& entrada) const {
  if (entrada.IsNil()) return 1;
  const auto it = FPaginaPedido.find(&entrada.Value());
  return it == FPaginaPedido.end() ? 1 : it->second;
}

// Only logs. The orders were already read in ConectaEndereco, so it must run before CarregaCDS.
bool TVTex::BuscaDados() {
  RegistraLog("Inicio da busca dos pedidos na API", "I");
  return true;
}

// Opens the order datasets even when nothing was read. An empty list returns before the clearing
// and the closing line, with nothing to clear.
bool TVTex::CarregaCDS() {
  bool resposta = true;
  try {
    AbreDatasetsPedidos();
    if (FPedidosLidos.empty()) return true;
    RegistraLog("Inicio da importação dos dados da API", "I");
    FPedidosFalhos = 0;
    resposta = ImportaPedidos(FPedidosLidos);
    // Logs orders read minus failures. For example, 12 read with 2 failed logs 10.
    RegistraLog("Total de pedidos lidos " +
                    std::to_string(static_cast<int>(FPedidosLidos.size()) - FPedidosFalhos),
                "I");
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível importar os pedidos da API. Exceção ") + e.what(),
                "E");
    resposta = false;
  }
  // Runs after success and after an exception, so the next pass starts with no orders and no page
  // map.
  FPedidosLidos.clear();
  FPaginaPedido.clear();
  RegistraLog("Fim da importação dos dados da API", "I");
  return resposta;
}

// Gives null when BuscaDoPedido fails. Otherwise it gives the session's reply document, which the
// shared pointer keeps alive after the session ends.
std::shared_ptr<const integracao::JsonDocument> TVTex::BuscaPedidoAPI(const std::string& id) {
  SessaoRest sessao(Rest());
  const Falha falha{.chave = id,
                    .evento = "Busca de Pedido",
                    .log = "Não foi possível buscar os dados do pedido " + id + " na API.",
                    .descricao = "Nao foi possivel buscar os dados do pedido na API."};
  if (!BuscaDoPedido(sessao, plataformas::Recurso("/oms/pvt/orders/{id}").Segmento("id", id),
                     falha))
    return nullptr;
  return sessao.DocumentoRetorno();
}

// ---- Catalogue lookups ----

// The reply as a list; any other reply is reported and reads as an empty list (a lookup
// that fails leaves its list empty and the pass goes on).
JsonNode TVTex::ListaRetorno(const SessaoRest& sessao, const Falha& falha) {
  const JsonNode raiz = sessao.JsonRetorno();
  if (raiz.IsArray()) return raiz;
  FalhaLeitura(sessao, falha, "A resposta não é uma lista JSON");
  return JsonNode();
}

// Both failures carry the same event. `retorno` covers a refused request; `excecao`, with its own
// log text, covers exceptions and unusable lists. The first warehouse's id is used, and any
// failure gives "".
std::string TVTex::BuscaDeposito() {
  SessaoRest sessao(Rest());
  const Falha retorno{.evento = "Busca de Deposito",
                      .log = "Não foi possível buscar ID do depósito na API.",
                      .descricao = "Nao foi possivel buscar o ID do deposito na API."};
  Falha excecao = retorno;
  excecao.log = "Não foi possível buscar o ID do depósito na API.";
  if (!Requisita(sessao, net::HttpMethod::Get, "/logistics/pvt/configuration/warehouses", nullptr,
                 {200}, retorno, &excecao))
    return "";
  const JsonNode lista = sessao.JsonRetorno();
  if (!lista.IsArray() || lista.Count() == 0 || !lista[0].IsObject()) {
    FalhaLeitura(sessao, excecao, "Nenhum depósito na resposta");
    return "";
  }
  return integracao::LeCampoJSON(lista[0], "id");
}

void TVTex::BuscaCategorias(ListaIds& lista) {
  RegistraLog("Inicio da busca das categorias na API", "I");
  // Cleared before the request, so a failed lookup leaves the list empty rather than holding the
  // last pass's entries.
  lista.Clear();
  {
    SessaoRest sessao(Rest());
    const Falha falha{.evento = "Busca de Categorias",
                      .log = "Não foi possível buscar as categorias na API.",
                      .descricao = "Nao foi possivel buscar as categorias na API."};
    if (Requisita(sessao, net::HttpMethod::Get, "/catalog_system/pub/category/tree/20", nullptr,
                  {200}, falha)) {
      const JsonNode raiz = ListaRetorno(sessao, falha);
      for (std::size_t i = 0; i < raiz.Count(); ++i) {
        const JsonNode categoria = raiz[i];
        if (!categoria.IsObject()) continue;
        // Each top-level category is added before its children and grandchildren.
        lista.Add(NomeLista(categoria), {integracao::LeCampoJSON(categoria, "id", true)});
        LeCategorias(categoria, lista, true);
      }
    }
  }
  RegistraLog("Fim da busca das categorias na API", "I");
}

// A top-level category's children, then each child's children; deeper levels are not
// listed.
void TVTex::LeCategorias(const JsonNode& no, ListaIds& lista, bool raiz) {
  // A category without a children array logs an event and adds nothing below it. The category
  // itself stays listed.
  const JsonNode filhos = no["children"];
  if (!filhos.IsArray()) {
    RegistraEvento(
        "Não foi possível buscar as categorias na API. Exceção Categoria sem children: " +
            integracao::LeCampoJSON(no, "name"),
        "", Plataforma(), "Busca de Categorias",
        "Nao foi possivel buscar as categorias na API. Excecao: Categoria sem children", false);
    return;
  }
  for (std::size_t i = 0; i < filhos.Count(); ++i)
    if (filhos[i].IsObject())
      lista.Add(NomeLista(filhos[i]), {integracao::LeCampoJSON(filhos[i], "id", true)});
  // For example, Roupas gets Camisas added, and Camisas gets Manga Longa added, but not Manga
  // Longa's children.
  if (!raiz) return;
  for (std::size_t i = 0; i < filhos.Count(); ++i)
    if (filhos[i].IsObject()) LeCategorias(filhos[i], lista, false);
}

// Brands form one flat list, and an element that is not an object is skipped.
void TVTex::BuscaMarcas(ListaIds& lista) {
  RegistraLog("Inicio da busca das marcas na API", "I");
  lista.Clear();
  {
    SessaoRest sessao(Rest());
    const Falha falha{.evento = "Busca de Marcas",
                      .log = "Não foi possível buscar as marcas da API.",
                      .descricao = "Nao foi possivel buscar as marcas na API."};
    if (Requisita(sessao, net::HttpMethod::Get, "/catalog_system/pvt/brand/list", nullptr, {200},
                  falha)) {
      const JsonNode raiz = ListaRetorno(sessao, falha);
      for (std::size_t i = 0; i < raiz.Count(); ++i)
        if (raiz[i].IsObject())
          lista.Add(NomeLista(raiz[i]), {integracao::LeCampoJSON(raiz[i], "id", true)});
    }
  }
  RegistraLog("Fim da busca das marcas na API ", "I");
}

// A linear search over the list in order: the first exact match wins, and a missing name gives "".
std::string TVTex::BuscaIDLista(const std::string& nome, const ListaIds& lista) {
  for (const auto& [chave, objeto] : lista)
    if (chave == nome) return objeto.Value;
  return "";
}

// An "error" member: {"error": {"code": "1", "message": "Access denied"}}.
std::optional<std::string> TVTex::ErroNoCorpo(const JsonNode& raiz) const {
  return plataformas::MembroDeErro(raiz, {"error", "errors"});
}
