// Transport, the paging of the store's lists and the category list.
#include "plataformas/nuvemshop/TNuvemShop.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "plataformas/kit/Paginacao.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Falha;
using plataformas::ItemLido;
using plataformas::PaginacaoOffset;
using plataformas::SessaoRest;

namespace {

constexpr int kPorPagina = 50;
constexpr int kPedidosPorPagina = 200;  // the largest page the store gives

// The store's answer to a page past its last one (a refusal naming the last page).
bool PaginaAlemDaUltima(const SessaoRest& sessao) {
  return sessao.ConteudoRetorno().find("\"Last page is") != std::string::npos;
}

}  // namespace

TNuvemShop::TNuvemShop() : ConectorRest("NuvemShop") {}

TNuvemShop::~TNuvemShop() = default;

// The access token in the "Authentication" header as "bearer <token>", and a User-Agent
// naming the application, both as the platform's documentation asks.
plataformas::ConfiguracaoRest TNuvemShop::Rest() const {
  plataformas::ConfiguracaoRest c =
      ConfiguracaoPadrao(std::make_shared<net::HeaderTokenAuthenticator>(
          net::NameValueList{{"Authentication", "bearer " + FToken}, {"User-Agent", "Jovsync"}}));
  c.segredos = {FToken};
  return c;
}

plataformas::Recurso TNuvemShop::Caminho(const std::string& resto) const {
  return plataformas::Recurso("/{loja}" + resto).Segmento("loja", rtl::Trim(FUsuarioNuvem));
}

bool TNuvemShop::LeLista(SessaoRest& sessao, PaginacaoOffset& paginas, const FalhaDaPagina& falhas,
                         std::vector<ItemLido>& itens) {
  for (;;) {
    const int pagina = paginas.Numero();
    const FalhasPagina falha = falhas(pagina);
    try {
      sessao.Executa(net::HttpMethod::Get, paginas.Pagina());
    } catch (const std::exception& e) {
      FalhaExcecao(sessao, falha.excecao, e.what());
      return PaginaFalhou(pagina);
    }
    if (!sessao.StatusRetorno(200)) {
      if (PaginaAlemDaUltima(sessao)) return true;
      FalhaRetorno(sessao, falha.retorno);
      return PaginaFalhou(pagina);
    }
    const JsonNode lista = sessao.JsonRetorno();
    if (!lista.IsArray()) {
      FalhaLeitura(sessao, falha.excecao, "A resposta não é uma lista");
      return PaginaFalhou(pagina);
    }
    for (std::size_t i = 0; i < lista.Count(); ++i) itens.push_back({lista[i], pagina});
    if (!paginas.Avanca(lista.Count())) return true;
    if (paginas.Numero() > kMaxPaginas) {
      RegistraLog("Lista interrompida após " + std::to_string(kMaxPaginas) +
                      " páginas; o restante vem na próxima execução.",
                  "E");
      return true;
    }
  }
}

// The categories serve the catalogue export only: a failure to read them is logged and the
// pass goes on.
bool TNuvemShop::ConectaEndereco() {
  RegistraLog("Inicio da conexão com a API", "I");
  try {
    BuscaCategorias(FLstCategorias);
    return true;
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível fazer a conexão na API. Exceção: ") + e.what(), "E");
    return false;
  }
}

bool TNuvemShop::BuscaCategorias(ListaIds& lista) {
  RegistraLog("Inicio da busca das categorias na API", "I");
  lista.Clear();
  SessaoRest sessao(Rest());
  PaginacaoOffset paginas(Caminho("/categories"), kPorPagina, "page", "per_page", true);
  std::vector<ItemLido> categorias;
  const bool lidas = LeLista(
      sessao, paginas,
      [](int pagina) {
        const std::string p = std::to_string(pagina);
        return FalhasPagina{
            {.evento = "Busca de Categorias",
             .log = "Não foi possível buscar as categorias da página " + p + " na API.",
             .descricao = "Nao foi possivel buscar as Categorias."},
            {.evento = "Busca de Categorias",
             .log = "Não foi possível buscar as categorias na API.",
             .descricao = "Nao foi possivel buscar as Categorias."}};
      },
      categorias);
  int total = 0;
  for (const ItemLido& c : categorias) {
    const std::string nome = LeCampoJSON(c.no["name"], "pt", true);
    // A nameless category would match every product without a line or family.
    if (rtl::Trim(nome).empty()) continue;
    lista.Add(rtl::AnsiUpperCase(integracao::TiraAcentos(nome)),
              TStrObj{LeCampoJSON(c.no, "id", true)});
    ++total;
  }
  RegistraLog("Total de categorias lidas " + std::to_string(total), "I");
  RegistraLog("Fim da busca das categorias na API", "I");
  return lidas;
}

// The orders created since the settings date less 10 days (a held order keeps that date),
// page by page; the store answers a page past its last one with a refusal naming the last
// page, which ends the list quietly.
bool TNuvemShop::BuscaDados() {
  RegistraLog("Inicio da busca dos pedidos na API", "I");
  FPedidosLidos.clear();
  bool lidos = false;
  try {
    SessaoRest sessao(Rest());
    plataformas::Recurso pedidos = Caminho("/orders");
    if (!FStatusPed.empty()) pedidos.Consulta("status", FStatusPed);
    pedidos.Consulta(
        "created_at_min",
        rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(FDataInicial, -10)) + "T00:00:00Z");
    PaginacaoOffset paginas(pedidos, kPedidosPorPagina, "page", "per_page", true);
    lidos = LeLista(
        sessao, paginas,
        [](int pagina) {
          return FalhasPagina{{.evento = "Busca de Pedidos",
                               .log = "Não foi possível buscar os pedidos na API.",
                               .descricao = "Nao foi possivel buscar os pedidos na API."},
                              {.evento = "Busca de Pedidos",
                               .log = "Não foi possível buscar os pedidos da página " +
                                      std::to_string(pagina) + " na API.",
                               .descricao = "Nao foi possivel buscar os pedidos na API."}};
        },
        FPedidosLidos);
  } catch (const std::exception& e) {
    RegistraEvento(std::string("Não foi possível buscar os pedidos na API. Exceção ") + e.what(),
                   "", Plataforma(), "Busca de Pedidos",
                   std::string("Nao foi possivel buscar os pedidos na API. Excecao: ") + e.what(),
                   false);
  }
  RegistraLog("Fim da busca dos pedidos na API", "I");
  return lidos;
}

// The orders read, each brought into the client datasets whole; customers are fetched on
// one session for the whole import.
bool TNuvemShop::CarregaCDS() {
  RegistraLog("Inicio da importação dos dados da API", "I");
  bool resposta = true;
  try {
    AbreDatasetsPedidos();
    plataformas::SessaoNoEscopo escopo(sessao_, Rest());
    resposta = ImportaPedidos(FPedidosLidos);
    RegistraLog("Total de pedidos lidos " + std::to_string(FCDSPedidos->RecordCount()), "I");
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer a importação dos dados da API. Exceção ") + e.what(),
        "E");
    resposta = false;
  }
  FPedidosLidos.clear();
  RegistraLog("Fim da importação dos dados da API", "I");
  return resposta;
}

std::string TNuvemShop::ChavePedido(const JsonNode& pedido) const {
  return "EC_" + LeCampoJSON(pedido, "id", true);
}

void TNuvemShop::FalhaPedido(const ItemLido& pedido, const std::string&,
                             const std::string& motivo) {
  const std::string id = LeCampoJSON(pedido.no, "id", true);
  RegistraEventoUmaVez("Não foi possível importar o pedido " + id + " da API. Exceção " + motivo,
                       id, Plataforma(), "Importacao de Pedidos",
                       "Nao foi possivel importar o pedido da API. Excecao: " + motivo);
}
