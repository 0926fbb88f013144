// How each connector's fake store is scripted for the contract: its settings, an order
// list with a known or an unknown second item, and its catalogue refusals.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "ContratoConectores_test.h"
#include "net/Json.h"
#include "plataformas/flexy/TFlexy.h"
#include "plataformas/lojaintegrada/LojaIntegradaTeste_test.h"
#include "plataformas/magento2/CatalogoMagento_test.h"
#include "plataformas/magento2/TMagentoQel.h"
#include "plataformas/magento2/TMagentoREST.h"
#include "plataformas/nuvemshop/NuvemShopTeste_test.h"
#include "plataformas/qcommerce/TQCommerce.h"
#include "plataformas/woocommerce/WooTeste_test.h"
#include "rtl/DateTime.h"

namespace contrato {
namespace {

using net::Json;

// Every order of `paginas`, one list.
std::vector<Pedido> Todos(const std::vector<std::vector<Pedido>>& paginas) {
  // Pages are concatenated in their given order, so page 1's orders come first. An empty page adds
  // nothing. PaginasMagento uses the result for its total, Loja_ to answer every order at once,
  // and MagentoQel to find out whether any order has an unreadable customer.
  std::vector<Pedido> todos;
  for (const auto& pagina : paginas) todos.insert(todos.end(), pagina.begin(), pagina.end());
  return todos;
}

// Requests of `metodo` to exactly `caminho`.
int Envios(Loja& loja, const std::string& metodo, const std::string& caminho) {
  // The path must match exactly, so a request whose path carries an id or a trailing slash is not
  // counted. Each comparison adds its bool as 0 or 1.
  int n = 0;
  for (const auto& r : loja.Servidor().Requests()) n += r.method == metodo && r.path == caminho;
  return n;
}

// The replies of a paged list: each page, the last refused when `falha`, then `fim`.
std::vector<fakes::CannedReply> Respostas(const std::vector<std::string>& paginas, bool falha,
                                          const fakes::CannedReply& fim) {
  // The replies run in page order, followed by `fim`. For example, two pages with `falha` set give
  // [200 page 1, 500, fim], and with `falha` clear they give [200 page 1, 200 page 2, fim]. Only
  // the last page is ever turned into the 500.
  std::vector<fakes::CannedReply> r;
  for (std::size_t i = 0; i < paginas.size(); ++i)
    r.emplace_back(falha && i + 1 == paginas.size()
                       ? fakes::CannedReply(500, R"({"message":"Internal Server Error"})")
                       : fakes::CannedReply(200, paginas[i]));
  // `fim` goes after every page, so the request after the last page gets the list's end marker (an
  // empty array, an empty search page or a 404 last page) instead of more orders.
  r.push_back(fim);
  return r;
}

// Magento's search pages: each with the total of every page.
std::vector<fakes::CannedReply> PaginasMagento(const std::vector<std::vector<Pedido>>& paginas,
                                               bool falha,
                                               Json (*pedidos)(const std::vector<Pedido>&)) {
  // Every page carries the same total, counted over all pages. For example, pages of 20 and 5
  // orders both report a total of 25.
  const int total = static_cast<int>(Todos(paginas).size());
  std::vector<std::string> corpos;
  for (const auto& pagina : paginas)
    corpos.push_back(magentoteste::Pagina(pedidos(pagina), total).dump());
  // The reply after the pages repeats the last page's body with status 200. Any request past the
  // end therefore gets that page's orders again with the same total, not an empty page.
  return Respostas(corpos, falha, fakes::CannedReply(200, corpos.back()));
}

// Whether `r` creates the Magento simple product `sku`.
bool CriaSku(const fakes::RecordedRequest& r, const std::string& sku) {
  // Only a POST to the bare collection path counts as a create. A PUT update, or the POST to the
  // same path with a trailing slash, never matches.
  if (r.method != "POST" || r.path != "/rest/all/V1/products") return false;
  // The parse does not throw. A body that fails to parse gives a value that is not an object, so
  // the checks below return false rather than fail the test.
  const Json corpo = Json::parse(r.body, nullptr, false);
  return corpo.is_object() && corpo.contains("product") && corpo["product"].is_object() &&
         corpo["product"].value("sku", "") == sku;
}

// The Magento catalogue export of the settings `site` ([Site] lines): options, simple
// products (stock and price inside) and configurable ones; the simple products answered
// `recusa` when given.
void ExportaMagento(Loja& loja, int opcao, const std::string& site,
                    const fakes::CannedReply* recusa) {
  // The settings go section by section. `site` is pasted between Endereco and Data, so it must end
  // in "\r\n". Data is always today's date, and the export turns on products with colours and
  // sizes while leaving SalvarExcecao off.
  loja.Configura("[OPCAO]\r\nOpcao=" + std::to_string(opcao) + "\r\n[Site]\r\nEndereco=" +
                 loja.Base() + "\r\n" + site + "Data=" + rtl::DateToStr(rtl::Date()) +
                 "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nProdutos=S\r\n"
                 "Cores/Tamanhos=S\r\nSalvarExcecao=N\r\n");
  // The catalogue's routes are set first. The refusal routes below go on the same create and
  // update paths after them, so with a refusal both kinds of send meet it.
  magentoteste::LojaCatalogo(loja.Servidor());
  // With no refusal given, the catalogue's own answers stand for every simple product.
  if (!recusa) return;
  loja.Servidor().On("POST", "/rest/all/V1/products", *recusa);
  loja.Servidor().On("PUT", "/rest/all/V1/products/{sku}", *recusa);
}

// The refusal of the Magento simple products, and the store's error in an accepted reply.
fakes::CannedReply RecusaMagento(const Adaptador& a) {
  // The same 500 with a message body serves both Magento REST adaptors, built through each one's
  // Recusa.
  return a.Recusa({500, R"({"message":"recusado"})"});
}
// Both Magento REST adaptors return this string from CorpoDeErro.
constexpr const char* kErroMagento = R"({"message":"O SKU informado é inválido."})";

// Simple products sent (created or updated).
int ProdutosMagento(Loja& loja) {
  // A POST to the bare path (a create) or a PUT under products/ (an update) counts. rfind with
  // position 0 tests the prefix. The trailing-slash POST used for configurables matches neither
  // clause, so it is left out.
  int n = 0;
  for (const auto& r : loja.Servidor().Requests())
    n += (r.method == "POST" && r.path == "/rest/all/V1/products") ||
         (r.method == "PUT" && r.path.rfind("/rest/all/V1/products/", 0) == 0);
  return n;
}

// (g) The Magento catalogue export with 2001-001-42 new to the store: its create (a POST
// carrying its SKU) is dropped without a reply when `perde`; the other rows are taken.
constexpr const char* kSkuCriadoMagento = "2001-001-42";
// The catalogue is scripted without a refusal, then its create route gets a handler of its own.
// Every create is answered 200. The followed SKU gets id 9001 plus 8, that is 9009, and every
// other SKU gets 9001. Only the followed SKU's create is dropped, and only when `perde` is set: a
// POST for 2001-001-42 is dropped, while one for 1001-001-P still gets {"id":9001}.
void CriacaoMagento(Loja& loja, int opcao, const std::string& site, bool perde) {
  ExportaMagento(loja, opcao, site, nullptr);
  loja.Servidor().OnRequest(
      "POST", "/rest/all/V1/products", [perde](const fakes::RecordedRequest& r) {
        const bool criado = CriaSku(r, kSkuCriadoMagento);
        fakes::CannedReply resposta(200, Json{{"id", criado ? 9009 : 9001}}.dump());
        return perde && criado ? resposta.Drop() : resposta;
      });
}

// Updates of simple products the store holds.
bool AtualizaMagento(const fakes::RecordedRequest& r) {
  // MagentoQel's Atualizacoes returns this function as its request filter. Any PUT under products/
  // counts, whatever SKU it names.
  return r.method == "PUT" && r.path.starts_with("/rest/all/V1/products/");
}

// Creates of 2001-001-42.
int CriacoesMagento(Loja& loja) {
  // CriaSku reads each recorded body, so only creates whose product carries 2001-001-42 are
  // counted. Updates, and creates of other rows, add nothing.
  int n = 0;
  for (const auto& r : loja.Servidor().Requests()) n += CriaSku(r, kSkuCriadoMagento);
  return n;
}

// (x) The Magento 2 store of the write scripts: options listed once created, simple products
// given ids from 9001, a configurable product found once created with the children attached
// to it, and order 9304 moved by the comments and the shipment it takes.
struct LojaMagento {
  // These are the options each attribute starts with. Attribute 80 has a blank entry and PRETO
  // (value 11), and attribute 133 has "p" (value 21). The POST handlers append to these lists.
  std::map<int, Json> opcoes = {
      {80, Json::array({{{"label", " "}, {"value", ""}}, {{"label", "PRETO"}, {"value", "11"}}})},
      {133, Json::array({{{"label", "p"}, {"value", "21"}}})}};
  // This is the value the next created option gets. Each option POST takes it and then increments
  // it, so the first new option is 12 and the next is 13.
  int opcao = 12;
  // This is the id for the next simple product created on the bare path, taken and incremented per
  // create: 9001, then 9002.
  int produto = 9001;
  std::map<std::string, Json> configuraveis;  // sku: its children
  // The order's status as the next GET of order 9304 reports it. Each comment POST replaces it
  // with the status it carries.
  std::string status = "processing";
  // Set by the ship POST. It turns the item's qty_shipped from 0 to 1 in the order's reply.
  bool enviado = false;
};

// The segment after `antes` in `caminho`.
std::string Segmento(const std::string& caminho, const std::string& antes) {
  // The segment runs from just after `antes` up to the next slash, or to the end if there is none.
  // For example, "/rest/default/V1/configurable-products/ABC/children" with
  // "configurable-products/" gives "ABC".
  const std::size_t inicio = caminho.find(antes) + antes.size();
  return caminho.substr(inicio, caminho.find('/', inicio) - inicio);
}

// The write scenario's store is built here. The settings add Rastreamento=S to the export. The ERP
// gets an order with an invoice and its tracking row, and every route shares one mutable
// LojaMagento. The returned function names each recorded request's write, or returns nullopt for a
// read.
Adaptador::Escritas EscritasMagento(Loja& loja, int opcao, const std::string& site) {
  using Efeito = Adaptador::Efeito;
  using Escrita = Adaptador::Escrita;
  loja.Configura("[OPCAO]\r\nOpcao=" + std::to_string(opcao) + "\r\n[Site]\r\nEndereco=" +
                 loja.Base() + "\r\n" + site + "Data=" + rtl::DateToStr(rtl::Date()) +
                 "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nProdutos=S\r\n"
                 "Cores/Tamanhos=S\r\nRastreamento=S\r\nSalvarExcecao=N\r\n");
  // The three rows share invoice F93. The order row names it, the invoice row carries its key and
  // today's date, and the tracking row names it with document BR93. Store order 9304's routes
  // below answer for this order.
  loja.Sql("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('009304', 'EC9304', 'F93')");
  loja.Sql(
      "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES ('F93', "
      "'35240311222333000181550010000000931000000931', 'N', CURRENT_DATE)");
  loja.Sql(
      "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO) VALUES "
      "('F93', '001', '00', 'BR93')");
  fakes::FakePlatformServer& s = loja.Servidor();
  magentoteste::LojaCatalogo(s);
  // The state is held by a shared_ptr that every handler captures. Each handler therefore sees the
  // others' changes, and the state outlives this function for as long as the routes do.
  auto m = std::make_shared<LojaMagento>();
  // Each attribute gets one GET and one POST route on the same options path, both bound to that
  // attribute's list in `m`.
  for (const int atributo : {80, 133}) {
    const std::string caminho =
        "/rest/default/V1/products/attributes/" + std::to_string(atributo) + "/options";
    // The listing always reflects the options created so far in the pass, so a second pass finds
    // the options the first one made.
    s.OnRequest("GET", caminho, [m, atributo](const fakes::RecordedRequest&) {
      return fakes::CannedReply(200, m->opcoes[atributo].dump());
    });
    // The new option takes its label from the body's option.label and the next id. It is appended
    // before the reply, so a later GET lists it. The reply is the id as a quoted string, for
    // example "id_12".
    s.OnRequest("POST", caminho, [m, atributo](const fakes::RecordedRequest& r) {
      const std::string id = std::to_string(m->opcao++);
      m->opcoes[atributo].push_back(
          {{"label", Json::parse(r.body)["option"]["label"]}, {"value", id}});
      return fakes::CannedReply(200, "\"id_" + id + "\"");
    });
  }
  // Creates on the bare path get ascending ids from `produto`, whatever SKU they carry.
  s.OnRequest("POST", "/rest/all/V1/products", [m](const fakes::RecordedRequest&) {
    return fakes::CannedReply(200, Json{{"id", m->produto++}}.dump());
  });
  // The same path with a trailing slash creates a configurable product. Its SKU is registered with
  // no children, and the reply id is always 7001. emplace leaves an already registered SKU's
  // children as they were.
  s.OnRequest("POST", "/rest/all/V1/products/", [m](const fakes::RecordedRequest& r) {
    m->configuraveis.emplace(Json::parse(r.body)["product"].value("sku", ""), Json::array());
    return fakes::CannedReply(200, R"({"id": 7001})");
  });
  // A configurable answers 404 until it has been created or has had a child attached, and after
  // that it lists its children. The SKU is read from the path.
  s.OnRequest("GET", "/rest/default/V1/configurable-products/{sku}/children",
              [m](const fakes::RecordedRequest& r) {
                const auto c = m->configuraveis.find(Segmento(r.path, "configurable-products/"));
                return c == m->configuraveis.end()
                           ? fakes::CannedReply(404, R"({"message": "No such product."})")
                           : fakes::CannedReply(200, c->second.dump());
              });
  // The child SKU from the body is appended. The map's operator[] creates the entry if it is
  // absent, so attaching to an unknown SKU also makes its children readable.
  s.OnRequest("POST", "/rest/default/V1/configurable-products/{sku}/child",
              [m](const fakes::RecordedRequest& r) {
                m->configuraveis[Segmento(r.path, "configurable-products/")].push_back(
                    {{"sku", Json::parse(r.body).value("childSku", "")}});
                return fakes::CannedReply(200, "true");
              });
  // The order is rebuilt on every read from the shared state, so its status and its item's
  // qty_shipped follow the comment and ship POSTs made earlier in the pass.
  s.OnRequest("GET", "/rest/default/V1/orders/9304", [m](const fakes::RecordedRequest&) {
    return fakes::CannedReply(
        200, Json{{"entity_id", 9304},
                  {"increment_id", "9304"},
                  {"status", m->status},
                  {"shipping_description", "Correios - PAC"},
                  {"items", Json::array({{{"product_type", "simple"},
                                          {"qty_ordered", 1},
                                          {"qty_shipped", m->enviado ? 1 : 0}}})}}
                 .dump());
  });
  // The order's status becomes the one in the comment's statusHistory. A body without that status
  // leaves it empty.
  s.OnRequest("POST", "/rest/default/V1/orders/9304/comments",
              [m](const fakes::RecordedRequest& r) {
                m->status = Json::parse(r.body)["statusHistory"].value("status", "");
                return fakes::CannedReply(200, "true");
              });
  // After the shipment, every later read of order 9304 shows its one item as shipped.
  s.OnRequest("POST", "/rest/default/V1/order/9304/ship", [m](const fakes::RecordedRequest&) {
    m->enviado = true;
    return fakes::CannedReply(200, "\"77\"");
  });
  return [](const fakes::RecordedRequest& r) -> std::optional<Escrita> {
    // Reads write nothing, and neither does the token POST. The path test holds for any method.
    if (r.method == "GET" || r.path == "/rest/V1/integration/admin/token") return std::nullopt;
    const Json corpo = Json::parse(r.body, nullptr, false);
    // Only option paths under attributes are option creates. Their key is the label, so one
    // created twice in a pass shows twice.
    if (r.path.ends_with("/options") && r.path.find("/attributes/") != std::string::npos)
      return Escrita{Efeito::Criacao, "opção " + corpo["option"].value("label", "")};
    // The exact path is a simple product create keyed by SKU. The trailing-slash path below is the
    // configurable one, and the order of these two tests does not matter because the paths differ.
    if (r.path == "/rest/all/V1/products")
      return Escrita{Efeito::CriacaoComId, corpo["product"].value("sku", "")};
    if (r.path == "/rest/all/V1/products/")
      return Escrita{Efeito::Criacao, "configurável " + corpo["product"].value("sku", "")};
    if (r.path.ends_with("/comments"))
      return Escrita{Efeito::Criacao, "comentário " + corpo["statusHistory"].value("status", "")};
    // The shipment's key is its path, which names the order.
    if (r.path.ends_with("/ship")) return Escrita{Efeito::Criacao, "envio " + r.path};
    // Updates, configurable options posted at every send and children attached once.
    return Escrita{Efeito::Atualizacao, r.path};
  };
}

// ---- WooCommerce: a page of orders, items by the store's product id ----
class Woo : public AdaptadorDe<TWooCommerce> {
 public:
  // The surname the contract expects in the mapped customer.
  const char* NomeCliente() const override { return "Souza"; }
  // Requests are expected to carry OAuth1 with the test key and secret. The ERP gets the store
  // schema, a carrier row and linked items. The orders route starts as an empty array, so a pass
  // before Lista finds no orders.
  void Prepara(Loja& loja) const override {
    loja.Servidor().ExpectOAuth1(wooteste::kChave, wooteste::kSegredo);
    for (const char* sql : wooteste::kEsquema) loja.Sql(sql);
    loja.Sql("INSERT INTO TABTRAN_001 (CODIGO, NOME) VALUES ('CORR', 'Correios')");
    loja.VinculaItens();
    loja.Configura(wooteste::Configuracao(loja.Base(), {}));
    loja.Servidor().On("GET", Api("/orders"), {200, "[]"});
  }
  // A single page. Every later GET of orders gets the same page.
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    loja.Servidor().On("GET", Api("/orders"), {200, Pagina(pedidos)});
  }
  // The page size the contract's paging scenarios fill pages to.
  int PedidosPorPagina() const override { return 30; }
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    std::vector<std::string> corpos;
    for (const auto& pagina : paginas) corpos.push_back(Pagina(pagina));
    // The pages are answered in turn, then "[]", which ends the list.
    loja.Servidor().OnSequence("GET", Api("/orders"),
                               Respostas(corpos, falha, fakes::CannedReply(200, "[]")));
  }
  bool ErroNaLista(Loja& loja) const override {
    // Status 200 with an error object in place of the array. The contract expects the connector to
    // treat it as an error, not as "no orders".
    loja.Servidor().On("GET", Api("/orders"),
                       {200, R"({"code":"woocommerce_rest_cannot_view","message":"Desculpe, )"
                             R"(você não pode listar recursos.","data":{"status":401}})"});
    return true;
  }
  std::string CorpoDeErro() const override {
    return R"({"code":"woocommerce_rest_product_invalid_id","message":"ID inválido.",)"
           R"("data":{"status":400}})";
  }
  // The products setting is turned on. Each of the five linked ids answers a PUT with its own id,
  // and a create gets 40009. With `recusa` set, every update and the create get the same refusal.
  void Exporta(Loja& loja, bool recusa) const override {
    loja.Configura(wooteste::Configuracao(loja.Base(), {.produtos = "S"}));
    const fakes::CannedReply recusada =
        Recusa({500, R"({"code":"internal_error","message":"falhou"})"});
    // The store answers an update with the product's own id.
    for (int id = 40001; id <= 40005; ++id)
      loja.Servidor().On(
          "PUT", Api("/products/" + std::to_string(id)),
          recusa ? recusada : fakes::CannedReply(200, R"({"id":)" + std::to_string(id) + "}"));
    loja.Servidor().On("POST", Api("/products"),
                       recusa ? recusada : fakes::CannedReply(201, R"({"id":40009})"));
  }
  // Any non-GET whose path starts with the products resource counts, whether a create, an update
  // or a category POST, since the category path shares the prefix.
  int EnviosExportados(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.method != "GET" && r.path.rfind(Api("/products"), 0) == 0;
    return n;
  }
  // The linked products' updates.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Exporta(loja, false);
    return [](const fakes::RecordedRequest& r) {
      return r.method == "PUT" && r.path.starts_with(Api("/products/"));
    };
  }
  // Item 2001-001-42, never sent, is created; the linked ones are updated.
  bool Criacao(Loja& loja, bool perde) const override {
    // Exporta answers the linked rows. Clearing ID_ECOM on 2001-001-42 unlinks that row so the
    // connector creates it. The create route is then replaced by one answering 40009, or dropping
    // the reply when `perde` is set.
    Exporta(loja, false);
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001' AND TAM = '42'");
    const fakes::CannedReply criado(201, R"({"id":40009})");
    loja.Servidor().On("POST", Api("/products"),
                       perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override {
    // Creates only: POSTs to the exact products path. Category POSTs, with a longer path, are not
    // counted.
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.method == "POST" && r.path == Api("/products");
    return n;
  }
  // (x) Simple products: the linked rows updated, 2001-001-42 created, category "Calças"
  // created (listed once the store took it); order 9302, invoiced, set completed.
  Escritas EscritasDoConector(Loja& loja) const override {
    // Exporta registers the product routes first. The settings are then replaced with categories
    // and tracking also on, one row is unlinked for a create, and ERP order 009302 gets invoice
    // F93 for the order update.
    Exporta(loja, false);
    loja.Configura(wooteste::Configuracao(
        loja.Base(), {.produtos = "S", .categorias = "S", .rastreio = "S"}));
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001' AND TAM = '42'");
    loja.Sql("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('009302', 'EC_9302', 'F93')");
    loja.Sql(
        "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES ('F93', "
        "'35240311222333000181550010000000931000000931', 'N', CURRENT_DATE)");
    auto& s = loja.Servidor();
    // Shared by the two category handlers. It turns true on the first category POST and stays true
    // for the rest of the scenario.
    auto criada = std::make_shared<bool>(false);
    // Only page 1 holds categories, and every other page is empty, so paging stops after one page.
    // CALCAS joins Camisetas once the POST below has run.
    s.OnRequest("GET", Api("/products/categories"), [criada](const fakes::RecordedRequest& r) {
      Json lista = Json::array();
      if (r.Query("page") == "1") {
        lista.push_back({{"id", 11}, {"name", "Camisetas"}});
        if (*criada) lista.push_back({{"id", 12}, {"name", "CALCAS"}});
      }
      return fakes::CannedReply(200, lista.dump());
    });
    s.OnRequest("POST", Api("/products/categories"), [criada](const fakes::RecordedRequest&) {
      *criada = true;
      return fakes::CannedReply(201, R"({"id":12,"name":"CALCAS"})");
    });
    // Every order update gets the same completed reply, whatever order it names.
    s.On("PUT", Api("/orders/{n}"), {200, R"({"id":9302,"status":"completed"})"});
    // Category creates are keyed by their whole body and product creates by SKU. Every PUT, to a
    // product or an order, is an update keyed by its path. Any other request, such as a GET, is
    // not a write.
    return [](const fakes::RecordedRequest& r) -> std::optional<Escrita> {
      if (r.method == "POST" && r.path == Api("/products/categories"))
        return Escrita{Efeito::Criacao, "categoria " + r.body};
      if (r.method == "POST" && r.path == Api("/products"))
        return Escrita{Efeito::CriacaoComId, Json::parse(r.body).value("sku", "")};
      if (r.method == "PUT") return Escrita{Efeito::Atualizacao, r.path};
      return std::nullopt;
    };
  }

 private:
  static std::string Api(const std::string& recurso) { return wooteste::kApi + recurso; }
  // Each order carries the same CPF and two lines: product 40001 at 49.9 and the order's second id
  // at 39.9, one unit each.
  static std::string Pagina(const std::vector<Pedido>& pedidos) {
    Json lista = Json::array();
    for (const Pedido& p : pedidos)
      lista.push_back(wooteste::Pedido(p.numero, "390.533.447-05",
                                       {wooteste::Item("40001", "0", "", 1, 49.9),
                                        wooteste::Item(SegundoId(p), "0", "", 1, 39.9)}));
    return lista.dump();
  }
};

// ---- Loja Integrada: a search page of numbers, each order asked on its own ----
class Loja_ : public AdaptadorDe<TLojaIntegrada> {
 public:
  const char* NomeCliente() const override { return "Silva"; }
  // The path the contract expects each order to be read from, apart from the search page.
  std::string PedidoAParte(int numero) const override {
    return Api("/pedido/" + std::to_string(numero));
  }
  // The ERP rows go in before the items are linked. The search route starts as an empty page, so a
  // pass before Lista finds no orders.
  void Prepara(Loja& loja) const override {
    for (const char* sql : lojateste::kLinhasErp) loja.Sql(sql);
    loja.VinculaItens();
    loja.Configura(lojateste::Configuracao(loja.Base(), {}));
    loja.Servidor().On("GET", Api("/pedido/search"), {200, lojateste::Pagina({})});
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    // Responde registers each order's own route and returns the numbers, which are all the search
    // page carries.
    loja.Servidor().On("GET", Api("/pedido/search"),
                       {200, lojateste::Pagina(Responde(loja, pedidos))});
  }
  int PedidosPorPagina() const override { return 50; }
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    // Every order of every page is answered up front, since the search pages carry only the
    // numbers.
    Responde(loja, Todos(paginas));
    std::vector<std::string> corpos;
    for (const auto& pagina : paginas) {
      std::vector<int> numeros;
      for (const Pedido& p : pagina) numeros.push_back(p.numero);
      corpos.push_back(lojateste::Pagina(numeros));
    }
    // The search pages are answered in turn, followed by an empty page, which ends the list.
    loja.Servidor().OnSequence(
        "GET", Api("/pedido/search"),
        Respostas(corpos, falha, fakes::CannedReply(200, lojateste::Pagina({}))));
  }
  // The catalogue with grades: the linked rows are updated, then their stock and price.
  bool Estoque(Loja& loja, bool recusa) const override {
    // The products go through and only the stock sends are refused.
    Catalogo(loja, false, recusa);
    return true;
  }
  // The same catalogue, the product updates themselves refused.
  void Exporta(Loja& loja, bool recusa) const override { Catalogo(loja, recusa, false); }
  std::string CorpoDeErro() const override { return R"({"error":"Produto inválido."})"; }
  // The linked products' updates, their prices' and their stock's.
  Requisicoes Atualizacoes(Loja& loja) const override {
    // The prefix has no trailing slash, so PUTs to produto_preco and produto_estoque also pass,
    // along with the product updates.
    Catalogo(loja, false, false);
    return [](const fakes::RecordedRequest& r) {
      return r.method == "PUT" && r.path.starts_with(Api("/produto"));
    };
  }
  // Only product creates and updates count. The second test drops produto_preco and
  // produto_estoque: PUT /produto/30001 counts, PUT /produto_estoque/30001 does not.
  int EnviosExportados(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += (r.method == "PUT" || r.method == "POST") && r.path.rfind(Api("/produto"), 0) == 0 &&
           r.path.rfind(Api("/produto_"), 0) != 0;
    return n;
  }
  // Only PUTs under produto_estoque/ count, one per stock send.
  int EnviosEstoque(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.method == "PUT" && r.path.rfind(Api("/produto_estoque/"), 0) == 0;
    return n;
  }
  bool ErroNaLista(Loja& loja) const override {
    // Status 200 with an error object. The contract expects it read as a failed list, not as an
    // empty one.
    loja.Servidor().On("GET", Api("/pedido/search"),
                       {200, R"({"error":"Chave de aplicação inválida."})"});
    return true;
  }
  // Simple products: code 2001, none of its rows sent yet, is created; 1001 (linked) is
  // passed over.
  bool Criacao(Loja& loja, bool perde) const override {
    // Products are turned on without grades, so the simple shape is exported. Every row of code
    // 2001 is unlinked, and the create gets 30009 or has its reply dropped.
    lojateste::Opcoes o;
    o.produtos = "S";
    loja.Configura(lojateste::Configuracao(loja.Base(), o));
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001'");
    const fakes::CannedReply criado(201, R"({"id":30009})");
    loja.Servidor().On("POST", Api("/produto"), perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.method == "POST" && r.path == Api("/produto");
    return n;
  }
  // (x) The catalogue with grades: colour BRANCO new to the store's grade (listed once it
  // took it), 2001-001-42 a new variation of a known product, the other rows updated with
  // their stock and price.
  Escritas EscritasDoConector(Loja& loja) const override {
    // Catalogo scripts the grades and product routes first. Row 2001-001-42 is then unlinked, and
    // the grade-7 handlers below follow BRANCO's creation.
    Catalogo(loja, false, false);
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001' AND TAM = '42'");
    auto& s = loja.Servidor();
    auto branco = std::make_shared<bool>(false);
    // Grade 7 lists PRETO alone until the variation POST has run, then BRANCO with id 72 as well.
    s.OnRequest("GET", Api("/grades/7"), [branco](const fakes::RecordedRequest&) {
      return fakes::CannedReply(200, std::string(R"({"id":7,"variacoes":[{"id":71,"nome":"PRETO"})") +
                                         (*branco ? R"(,{"id":72,"nome":"BRANCO"}]})" : "]}"));
    });
    s.OnRequest("POST", Api("/grade/7/variacao"), [branco](const fakes::RecordedRequest&) {
      *branco = true;
      return fakes::CannedReply(201, R"({"id":72,"nome":"BRANCO"})");
    });
    // Grade option creates are keyed by their whole body, product creates by SKU, and every PUT by
    // its path. GETs and other requests are not writes.
    return [](const fakes::RecordedRequest& r) -> std::optional<Escrita> {
      if (r.method == "POST" && r.path.starts_with(Api("/grade/")))
        return Escrita{Efeito::Criacao, "opção " + r.body};
      if (r.method == "POST" && r.path == Api("/produto"))
        return Escrita{Efeito::CriacaoComId, Json::parse(r.body).value("sku", "")};
      if (r.method == "PUT") return Escrita{Efeito::Atualizacao, r.path};
      return std::nullopt;
    };
  }

 private:
  // Grades and products are turned on together. Grade 7 holds the colours and grade 8 the sizes.
  // `recusaProduto` refuses both product creates and updates, and `recusaEstoque` refuses the
  // stock. Price sends are always accepted.
  void Catalogo(Loja& loja, bool recusaProduto, bool recusaEstoque) const {
    lojateste::Opcoes o;
    o.grade = "S";
    o.produtos = "S";
    loja.Configura(lojateste::Configuracao(loja.Base(), o));
    fakes::FakePlatformServer& s = loja.Servidor();
    s.On("GET", Api("/grades/7"),
         {200, R"({"id":7,"variacoes":[{"id":71,"nome":"PRETO"},{"id":72,"nome":"BRANCO"}]})"});
    s.On("GET", Api("/grades/8"),
         {200, R"({"id":8,"variacoes":[{"id":81,"nome":"P"},{"id":82,"nome":"M"},)"
               R"({"id":83,"nome":"40"},{"id":84,"nome":"42"}]})"});
    const fakes::CannedReply recusada(500, R"({"erro":"recusado"})");
    s.On("PUT", Api("/produto/{id}"),
         recusaProduto ? Recusa(recusada) : fakes::CannedReply(200, "{}"));
    s.On("POST", Api("/produto"),
         recusaProduto ? Recusa(recusada, 201) : fakes::CannedReply(201, R"({"id":30009})"));
    // Every product read names parent 30001, whatever id it asks for.
    s.On("GET", Api("/produto/{id}"), {200, R"({"pai":"/api/v1/produto/30001"})"});
    s.On("PUT", Api("/produto_preco/{id}"), {200, "{}"});
    s.On("PUT", Api("/produto_estoque/{id}"),
         recusaEstoque ? Recusa({503, R"({"erro":"estoque indisponível"})"})
                       : fakes::CannedReply(200, "{}"));
  }
  // Each order's own reply; their numbers.
  static std::vector<int> Responde(Loja& loja, const std::vector<Pedido>& pedidos) {
    // Each order starts from the helper's default order. Its first item is copied and repointed at
    // the order's second product id, so every order has two items. The numbers come back in the
    // given order.
    std::vector<int> numeros;
    for (const Pedido& p : pedidos) {
      lojateste::Pedido pedido;
      pedido.numero = std::to_string(p.numero);
      Json corpo = Json::parse(pedido.Json());
      Json segundo = corpo["itens"][0];
      segundo["produto"] = std::string(lojateste::kApi) + "/produto/" + SegundoId(p);
      corpo["itens"].push_back(segundo);
      loja.Servidor().On("GET", Api("/pedido/" + pedido.numero), {200, corpo.dump()});
      numeros.push_back(p.numero);
    }
    return numeros;
  }
  static std::string Api(const std::string& recurso) { return lojateste::kApi + recurso; }
};

// ---- Nuvemshop: order pages ending in the store's "last page", customers asked apart ----
class Nuvem : public AdaptadorDe<TNuvemShop> {
 public:
  const char* NomeCliente() const override { return "Souza"; }
  // The customer every order names.
  std::vector<Consulta> ConsultasDoPedido(int numero) const override {
    (void)numero;
    // Every order names customer 501, so this one read is expected per order.
    return {{Api("/customers/501"), "cliente ID 501", true}};
  }
  void Prepara(Loja& loja) const override {
    loja.VinculaItens();
    loja.Configura(nuvemteste::Configuracao(loja.Base(), {}));
    // Requests must carry the store's token in the Authentication header, written as "bearer " and
    // the token.
    loja.Servidor().ExpectHeader("Authentication", std::string("bearer ") + nuvemteste::kToken);
    loja.Servidor().On("GET", Api("/categories"), {200, "[]"});
    // By default the orders route answers 404 with the last-page body, which is the store's end of
    // the list, so a pass with no Lista finds no orders.
    loja.Servidor().On("GET", Api("/orders"), {404, nuvemteste::kUltimaPagina});
    // Any customer id is answered with the same readable customer. Customer 502 gets its own route
    // in ListaPaginas.
    loja.Servidor().On("GET", Api("/customers/{id}"), {200, nuvemteste::Cliente()});
    for (const std::string& sql : nuvemteste::kCatalogo) loja.Sql(sql);
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    // A single page without failure: after it, the 404 last page ends the list.
    ListaPaginas(loja, {pedidos}, false);
  }
  // Product 1001: its store product, then a request per variant (stock and price inside),
  // the variants refused or taken.
  void Exporta(Loja& loja, bool recusa) const override {
    // Creating a product gives 777 with a default variant 1. Variant creates and updates are
    // refused or taken together, deletes always succeed, and a SKU lookup finds product 777 with
    // variant 40001.
    nuvemteste::Opcoes o;
    o.produtos = "S";
    loja.Configura(nuvemteste::Configuracao(loja.Base(), o));
    fakes::FakePlatformServer& s = loja.Servidor();
    const fakes::CannedReply recusada(500, R"({"description":"recusado"})");
    s.On("POST", Api("/products"), {201, R"({"id":777,"variants":[{"id":1}]})"});
    s.On("PUT", Api("/products/{id}"), {200, R"({"id":777})"});
    s.On("POST", Api("/products/{id}/variants"),
         recusa ? Recusa(recusada, 201) : fakes::CannedReply(201, R"({"id":9101})"));
    s.On("PUT", Api("/products/{id}/variants/{v}"),
         recusa ? Recusa(recusada) : fakes::CannedReply(200, "{}"));
    s.On("DELETE", Api("/products/{id}/variants/{v}"), {200, "{}"});
    s.On("GET", Api("/products/sku/{sku}"),
         {200, R"({"id":777,"variants":[{"id":40001,"product_id":777}]})"});
  }
  // Only variant creates and updates count, since the test is on "/variants" in the path.
  // Product-level POSTs and PUTs are not counted.
  int EnviosExportados(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += (r.method == "PUT" || r.method == "POST") &&
           r.path.find("/variants") != std::string::npos;
    return n;
  }
  std::string CorpoDeErro() const override {
    return R"({"code":422,"message":"Unprocessable Entity","description":"Preço inválido"})";
  }
  // The product's and its variants' updates.
  Requisicoes Atualizacoes(Loja& loja) const override {
    // Every PUT under products/ passes: the product updates and its variants' updates alike.
    Exporta(loja, false);
    return [](const fakes::RecordedRequest& r) {
      return r.method == "PUT" && r.path.starts_with(Api("/products/"));
    };
  }
  bool ClientePedido() const override { return true; }
  int PedidosPorPagina() const override { return 200; }  // the connector's order page size
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    // Customer 502 is the one whose reply cannot be used.
    bool ilegivel = false;
    std::vector<std::string> corpos;
    for (const auto& pedidos : paginas) {
      std::vector<nuvemteste::Pedido> pagina;
      for (const Pedido& p : pedidos) {
        nuvemteste::Pedido& pedido = pagina.emplace_back();
        pedido.id = std::to_string(p.numero);
        if (p.clienteIlegivel) pedido.cliente = R"({"id":502})";
        ilegivel = ilegivel || p.clienteIlegivel;
        pedido.produtos = R"([{"variant_id":"40001","quantity":"1","price":"49.90"},)"
                          R"({"variant_id":")" +
                          std::string(SegundoId(p)) + R"(","quantity":"1","price":"39.90"}])";
      }
      corpos.push_back(nuvemteste::Pagina(pagina));
    }
    loja.Servidor().On("GET", Api("/customers/502"),
                       {200, ilegivel ? "[]" : nuvemteste::Cliente()});
    // The pages are answered in turn, then the 404 last-page reply, which ends the list.
    loja.Servidor().OnSequence(
        "GET", Api("/orders"),
        Respostas(corpos, falha, fakes::CannedReply(404, nuvemteste::kUltimaPagina)));
  }
  bool ErroNaLista(Loja& loja) const override {
    // Status 200 with an error object, not the 404 that ends a list.
    loja.Servidor().On("GET", Api("/orders"),
                       {200, R"({"code":401,"message":"Unauthorized","description":"Invalid )"
                             R"(access token"})"});
    return true;
  }
  // Product 2001, given its store texts and never sent, is created with its variants;
  // 1001 (linked) is updated.
  bool Criacao(Loja& loja, bool perde) const override {
    Exporta(loja, false);
    // exchange returns the old value, so the INSERT and the unlink run only on this adaptor's
    // first call and a second call does not insert the texts row again. The create route is still
    // replaced on every call.
    if (!std::exchange(preparado_, true)) {
      loja.Sql(
          "INSERT INTO PRODUTO_ECOM_001 (CODIGO, DESC_DETALHADA, TITULO) VALUES ('2001', "
          "'Calça jeans reta.', 'Calça Jeans')");
      loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001'");
    }
    const fakes::CannedReply criado(201, R"({"id":778,"variants":[{"id":1}]})");
    loja.Servidor().On("POST", Api("/products"),
                       perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override { return Envios(loja, "POST", Api("/products")); }
  // (x) Product 2001 new to the store with its variants, 1001-002-M a new variant of product
  // 777, the other variants of 777 updated (then 777 itself).
  Escritas EscritasDoConector(Loja& loja) const override {
    // Criacao scripts product 2001's creation. Unlinking colour 002 of code 1001 then makes
    // 1001-002-M a new variant of product 777.
    Criacao(loja, false);
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '1001' AND COR = '002'");
    // Product creates are keyed by the body's name as dumped JSON, quotes included. Variant
    // creates are keyed by SKU, and every PUT by its path.
    return [](const fakes::RecordedRequest& r) -> std::optional<Escrita> {
      if (r.method == "POST" && r.path == Api("/products"))
        return Escrita{Efeito::CriacaoComId, "produto " + Json::parse(r.body)["name"].dump()};
      if (r.method == "POST" && r.path.ends_with("/variants"))
        return Escrita{Efeito::CriacaoComId, Json::parse(r.body).value("sku", "")};
      if (r.method == "PUT") return Escrita{Efeito::Atualizacao, r.path};
      // The default variant of a product created in the pass goes unexamined.
      return std::nullopt;
    };
  }

 private:
  // Mutable because the overrides are const. It starts false in each new adaptor.
  mutable bool preparado_ = false;
  static std::string Api(const std::string& recurso) {
    // Every route sits under /v1/ followed by the store's id.
    return std::string("/v1/") + nuvemteste::kLoja + recurso;
  }
};

// ---- Magento 2 REST: the administrator token, a search page of guest orders by sku ----
class MagentoRest : public AdaptadorDe<TMagentoREST> {
 public:
  const char* NomeCliente() const override { return "Lima"; }
  void Prepara(Loja& loja) const override {
    // The token route answers any credentials with the same quoted token.
    loja.Servidor().On("POST", "/rest/V1/integration/admin/token", {200, "\"adm-t0ken\""});
    // Every search starts as an empty page with a total of 0, so a pass before Lista finds no
    // orders.
    Lista(loja, {});
    loja.Configura("[OPCAO]\r\nOpcao=12\r\n[Site]\r\nEndereco=" + loja.Base() +
                   "\r\nUsuario=admin\r\nSenha=s3nha\r\nStatusPedido=pending\r\nData=" +
                   rtl::DateToStr(rtl::Date()) + "\r\n[Exporta]\r\nSalvarExcecao=S\r\n");
  }
  void Exporta(Loja& loja, bool recusa) const override {
    for (const std::string& sql : magentoteste::kCatalogo)
      if (recusa) loja.Sql(sql);  // once: the scenario starts with the refusal
    // The refusal is built even without `recusa`. Only its address is passed, and only when
    // `recusa` is set.
    const fakes::CannedReply recusada = RecusaMagento(*this);
    ExportaMagento(loja, 12, "Usuario=admin\r\nSenha=s3nha\r\nStatusPedido=pending\r\n",
                   recusa ? &recusada : nullptr);
  }
  std::string CorpoDeErro() const override { return kErroMagento; }
  int EnviosExportados(Loja& loja) const override { return ProdutosMagento(loja); }
  // Every row new to the store: 2001-001-42 is the one followed.
  bool Criacao(Loja& loja, bool perde) const override {
    // The catalogue rows go in on the first call only. The flag is shared with no other method:
    // Exporta and EscritasDoConector run the SQL on their own terms.
    if (!catalogo_)
      for (const std::string& sql : magentoteste::kCatalogo) loja.Sql(sql);
    catalogo_ = true;
    CriacaoMagento(loja, 12, "Usuario=admin\r\nSenha=s3nha\r\nStatusPedido=pending\r\n", perde);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override { return CriacoesMagento(loja); }
  // (x) Every row new to the store, colour BRANCO and sizes M, 40 and 42 new options. Its
  // returns look orders up on the order list's own route: MagentoQel's row runs them.
  Escritas EscritasDoConector(Loja& loja) const override {
    // The catalogue rows go in on every call, with no check of `catalogo_`.
    for (const std::string& sql : magentoteste::kCatalogo) loja.Sql(sql);
    return EscritasMagento(loja, 12, "Usuario=admin\r\nSenha=s3nha\r\nStatusPedido=pending\r\n");
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    // One page whose total equals its own size. Every later search gets the same page.
    loja.Servidor().On(
        "GET", "/rest/default/V1/orders",
        {200, magentoteste::Pagina(Pedidos(pedidos), static_cast<int>(pedidos.size())).dump()});
  }
  int PedidosPorPagina() const override { return 20; }  // the connector's search page size
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    // Each page reports the total of all pages, and the last page's body repeats after the
    // sequence.
    loja.Servidor().OnSequence("GET", "/rest/default/V1/orders",
                               PaginasMagento(paginas, falha, &Pedidos));
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On(
        "GET", "/rest/default/V1/orders",
        {200, R"({"message":"The consumer isn't authorized to access %resources."})"});
    return true;
  }

 private:
  mutable bool catalogo_ = false;
  // Every order is a guest order with the same billing CPF and postcode. Its items are 1001-001-P
  // at 50 and the order's second SKU at 40, one unit each.
  static Json Pedidos(const std::vector<Pedido>& pedidos) {
    Json lista = Json::array();
    for (const Pedido& p : pedidos)
      lista.push_back({{"increment_id", std::to_string(p.numero)},
                       {"entity_id", p.numero},
                       {"customer_is_guest", 1},
                       {"created_at", "2024-03-04 10:11:12"},
                       {"shipping_amount", 0},
                       {"billing_address", magentoteste::Endereco("529.982.247-25", "80010-000")},
                       {"items", Json::array({magentoteste::Item("1001-001-P", 1, 50),
                                              magentoteste::Item(SegundoSku(p), 1, 40)})}});
    return lista;
  }
};

// ---- Magento Qel: orders of an account customer, items by the store's product id ----
class MagentoQel_ : public AdaptadorDe<TMagentoQel> {
 public:
  const char* NomeCliente() const override { return "Bruno"; }
  // The customer account every order names.
  std::vector<Consulta> ConsultasDoPedido(int numero) const override {
    (void)numero;
    // The customer account every order names, so this one read is expected per order.
    return {{"/rest/default/V1/customers/77", "cliente ID 77", true}};
  }
  void Prepara(Loja& loja) const override {
    // The token goes as a bearer header. The settings put it in Usuario, and Senha holds a value
    // the token login is given.
    loja.Servidor().ExpectBearer("qel-t0ken");
    loja.VinculaItens();
    Lista(loja, {});
    // Customer 77 is readable from the start. Customer 78's route is set only in ListaPaginas.
    loja.Servidor().On("GET", "/rest/default/V1/customers/77", {200, Cliente()});
    loja.Configura("[OPCAO]\r\nOpcao=20\r\n[Site]\r\nEndereco=" + loja.Base() +
                   "\r\nUsuario=qel-t0ken\r\nSenha=nao-usada\r\nStatusPedido=processing\r\nData=" +
                   rtl::DateToStr(rtl::Date()) + "\r\n[Exporta]\r\nSalvarExcecao=N\r\n");
  }
  void Exporta(Loja& loja, bool recusa) const override {
    for (const std::string& sql : magentoteste::kCatalogo)
      if (recusa) loja.Sql(sql);  // once: the scenario starts with the refusal
    const fakes::CannedReply recusada = RecusaMagento(*this);
    ExportaMagento(loja, 20, "Usuario=qel-t0ken\r\nSenha=nao-usada\r\nStatusPedido=processing\r\n",
                   recusa ? &recusada : nullptr);
  }
  std::string CorpoDeErro() const override { return kErroMagento; }
  int EnviosExportados(Loja& loja) const override { return ProdutosMagento(loja); }
  // The catalogue rows go in on each call, then the export is scripted without a refusal. The
  // filter counts every simple product update.
  Requisicoes Atualizacoes(Loja& loja) const override {
    for (const std::string& sql : magentoteste::kCatalogo) loja.Sql(sql);
    Exporta(loja, false);
    return &AtualizaMagento;
  }
  // The rows linked but 2001-001-42, new to the store.
  bool Criacao(Loja& loja, bool perde) const override {
    // The catalogue rows and the unlink of 2001-001-42 run only on the first call, so the row
    // stays unlinked until the store's create links it.
    if (!catalogo_) {
      for (const std::string& sql : magentoteste::kCatalogo) loja.Sql(sql);
      loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001' AND TAM = '42'");
    }
    catalogo_ = true;
    CriacaoMagento(loja, 20, "Usuario=qel-t0ken\r\nSenha=nao-usada\r\nStatusPedido=processing\r\n",
                   perde);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override { return CriacoesMagento(loja); }
  // (x) The linked rows updated, 2001-001-42 created, new options, the configurable products
  // once their rows went through, and order 9304's invoice, dispatch and shipment.
  Escritas EscritasDoConector(Loja& loja) const override {
    // The catalogue rows and the unlink of 2001-001-42 run on every call, so that row is always a
    // create.
    for (const std::string& sql : magentoteste::kCatalogo) loja.Sql(sql);
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001' AND TAM = '42'");
    return EscritasMagento(loja, 20,
                           "Usuario=qel-t0ken\r\nSenha=nao-usada\r\nStatusPedido=processing\r\n");
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    // Lista goes through ListaPaginas, so customer 78's route is set here too.
    ListaPaginas(loja, {pedidos}, false);
  }
  bool ClientePedido() const override { return true; }
  int PedidosPorPagina() const override { return 20; }  // the connector's search page size
  // Customer 78 is the one whose reply cannot be read.
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    // Any flagged order on any page makes customer 78 answer an HTML body. Otherwise 78 answers
    // like 77.
    bool ilegivel = false;
    for (const Pedido& p : Todos(paginas)) ilegivel = ilegivel || p.clienteIlegivel;
    loja.Servidor().On("GET", "/rest/default/V1/customers/78",
                       {200, ilegivel ? "<html>Service Unavailable</html>" : Cliente()});
    loja.Servidor().OnSequence("GET", "/rest/default/V1/orders",
                               PaginasMagento(paginas, falha, &Pedidos));
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On(
        "GET", "/rest/default/V1/orders",
        {200, R"({"message":"The consumer isn't authorized to access %resources."})"});
    return true;
  }

 private:
  mutable bool catalogo_ = false;
  static std::string Cliente() {
    return Json({{"id", 77},
                 {"firstname", "Bruno"},
                 {"lastname", "Souza"},
                 {"email", "bruno@example.com"},
                 {"taxvat", "390.533.447-05"},
                 {"addresses", Json::array({magentoteste::Endereco("", "30000-000")})}})
        .dump();
  }
  static Json Pedidos(const std::vector<Pedido>& pedidos) {
    Json lista = Json::array();
    for (const Pedido& p : pedidos) {
      const std::string id = std::to_string(p.numero);
      Json itens = Json::array();
      // The first item is always product 40001. The comparison is on text, so a second id equal to
      // "40001" would also be given 1001-001-P.
      for (const char* produto : {"40001", SegundoId(p)}) {
        Json i = magentoteste::Item(produto == std::string("40001") ? "1001-001-P" : SegundoSku(p),
                                    1, 50);
        // Each item names its order and its store product id. Both items are priced at 50.
        i["order_id"] = id;
        i["product_id"] = produto;
        itens.push_back(i);
      }
      lista.push_back({{"entity_id", p.numero},
                       {"increment_id", id},
                       {"status", "processing"},
                       {"customer_id", p.clienteIlegivel ? 78 : 77},
                       {"created_at", "2024-03-05 10:00:00"},
                       {"shipping_amount", 0},
                       {"items", itens}});
    }
    return lista;
  }
};

// ---- QCommerce: orders of stage 1 with the customer asked apart, items by sku ----
class QCommerce_ : public AdaptadorDe<TQCommerce> {
 public:
  // The customer every order names.
  std::vector<Consulta> ConsultasDoPedido(int numero) const override {
    (void)numero;
    // Every order names customer 77, so this one read is expected per order.
    return {{"/api/clientes/77", "cliente 77", true}};
  }
  const char* NomeCliente() const override { return "Lima"; }
  void Prepara(Loja& loja) const override {
    // The token travels as the access_token query parameter. The settings' Endereco ends in /api,
    // so every route is under /api/.
    loja.Servidor().ExpectQueryToken("access_token", "qc-t0ken");
    Lista(loja, {});
    loja.Servidor().On("GET", "/api/clientes/77", {200, kCliente});
    // The customer list starts empty.
    loja.Servidor().On("GET", "/api/clientes", {200, R"({"_embedded": {"items": []}})"});
    loja.Configura("[OPCAO]\r\nOpcao=4\r\n[Site]\r\nEndereco=" + loja.Base() +
                   "/api\r\nSenha=qc-t0ken\r\nData=" + rtl::DateToStr(rtl::Date()) +
                   "\r\n[Exporta]\r\nSalvarExcecao=S\r\nTabela=01\r\nDeposito=01\r\n");
    // The ERP gets these columns and table before any pass. Every price row's colour is set to '0'
    // just after.
    for (const char* sql : {"ALTER TABLE ENTIDADE_001 ADD DT_ANALISE DATE",
                            "ALTER TABLE ENTIDADE_001 ADD COD_MOT VARCHAR(5)",
                            "CREATE TABLE MENSAGEM_001 (CODMEN VARCHAR(5) NOT NULL PRIMARY KEY, "
                            "DESCRICAO VARCHAR(60))",
                            "ALTER TABLE TABPRECO_001 ADD COR VARCHAR(5)"})
      loja.Sql(sql);
    loja.Sql("UPDATE TABPRECO_001 SET COR = '0'");
    loja.Servidor().On("GET", "/api/marcas", {200, R"({"_embedded": {"items": []}})"});
    loja.Servidor().On("GET", "/api/categorias", {200, R"({"_embedded": {"items": []}})"});
    // Price table 11 is the one the price sends are addressed to, under /api/tabelaprecos/11/.
    loja.Servidor().On("GET", "/api/tabelaprecos",
                       {200, R"({"_embedded": {"items": [{"id": 11, "nome": "Varejo"}]}})"});
  }
  bool ClientePedido() const override { return true; }
  // A product per code, a variation per colour (stock inside), then the variation's price in
  // each store price table, apart.
  bool Estoque(Loja& loja, bool recusa) const override {
    // Products go through and only the price sends are refused.
    Catalogo(loja, false, recusa);
    return true;
  }
  // Every non-GET under tabelaprecos/ counts: a price update or a price added to the table.
  int EnviosEstoque(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.method != "GET" && r.path.rfind("/api/tabelaprecos/", 0) == 0;
    return n;
  }
  void Exporta(Loja& loja, bool recusa) const override { Catalogo(loja, recusa, false); }
  std::string CorpoDeErro() const override { return R"({"erro": "Produto inválido"})"; }
  // The linked products', variations' and prices' updates.
  Requisicoes Atualizacoes(Loja& loja) const override {
    // vinculado_ limits VinculaItens to one call across Atualizacoes and Criacao. The filter
    // passes every PUT under /api/: products, variations, prices and status.
    Catalogo(loja, false, false);
    if (!std::exchange(vinculado_, true)) loja.VinculaItens();
    return [](const fakes::RecordedRequest& r) {
      return r.method == "PUT" && r.path.starts_with("/api/");
    };
  }
  // Product creates and product updates count, but a PUT whose path has /variacoes does not.
  int EnviosExportados(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += (r.method == "POST" && r.path == "/api/produtos") ||
           (r.method == "PUT" && r.path.rfind("/api/produtos/", 0) == 0 &&
            r.path.find("/variacoes") == std::string::npos);
    return n;
  }
  bool ErroNaLista(Loja& loja) const override {
    // Status 200 with the token error. The contract expects it read as a failed list.
    loja.Servidor().On("GET", "/api/pedidos",
                       {200, R"({"error":"invalid_token","error_description":"O token )"
                             R"(de acesso expirou."})"});
    return true;
  }
  // Product 2001, never sent, is created; 1001 (linked) is updated.
  bool Criacao(Loja& loja, bool perde) const override {
    // Catalogo scripts the routes. The items are linked once, and code 2001 is then unlinked so
    // its product is created with id 502, or with its reply dropped when `perde` is set.
    Catalogo(loja, false, false);
    if (!std::exchange(vinculado_, true)) loja.VinculaItens();
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001'");
    const fakes::CannedReply criado(201, R"({"id": 502})");
    loja.Servidor().On("POST", "/api/produtos", perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override { return Envios(loja, "POST", "/api/produtos"); }
  // (x) Product 2001 new to the store, 1001 (linked) updated with its variations and their
  // prices (a price the table lacks is added), customer 00001's status, and order 9303's
  // invoice.
  Escritas EscritasDoConector(Loja& loja) const override {
    // Criacao sets up the catalogue. Customer 00001 is given an analysis date, and ERP order
    // 009303 gets invoice F93, for the status and invoice writes.
    Criacao(loja, false);
    loja.Sql("UPDATE ENTIDADE_001 SET DT_ANALISE = CURRENT_DATE WHERE CODCLI = '00001'");
    loja.Sql("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('009303', 'EC_9303', 'F93')");
    loja.Sql(
        "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES ('F93', "
        "'35240311222333000181550010000000931000000931', 'N', CURRENT_DATE)");
    auto& s = loja.Servidor();
    // Every customer search lists customer 77 with status 2, and every status PUT is accepted.
    s.On("GET", "/api/clientes/", {200, R"({"_embedded": {"items": [{"id": 77, "status": 2}]}})"});
    s.On("PUT", "/api/clientes/{id}/status", {200, R"({"id": 77})"});
    s.On("PUT", "/api/pedidos/{id}/status/", {200, R"({"id": 9303})"});
    // The table holds a variation's price once it was added.
    auto precos = std::make_shared<std::set<std::string>>();
    // The price update answers with an id only once that variation's price was added. For example,
    // the first PUT for 9001 gets "{}", the POST adds 9001, and the next PUT gets {"id": 1}.
    s.OnRequest("PUT", "/api/tabelaprecos/11/variacao", [precos](const fakes::RecordedRequest& r) {
      const std::string v = Json::parse(r.body)["produto_variacao_id"].dump();
      return fakes::CannedReply(200, precos->count(v) ? R"({"id": 1})" : "{}");
    });
    s.OnRequest("POST", "/api/tabelaprecos/variacaos", [precos](const fakes::RecordedRequest& r) {
      precos->insert(Json::parse(r.body)["produto_variacao_id"].dump());
      return fakes::CannedReply(201, R"({"id": 5})");
    });
    // Product creates are keyed by SKU and prices added to the table by variation id. Every PUT is
    // an update keyed by its path.
    return [](const fakes::RecordedRequest& r) -> std::optional<Escrita> {
      if (r.method == "POST" && r.path == "/api/produtos")
        return Escrita{Efeito::CriacaoComId, Json::parse(r.body).value("sku", "")};
      if (r.method == "POST" && r.path == "/api/tabelaprecos/variacaos")
        return Escrita{Efeito::Criacao,
                       "preço " + Json::parse(r.body)["produto_variacao_id"].dump()};
      if (r.method == "PUT") return Escrita{Efeito::Atualizacao, r.path};
      return std::nullopt;
    };
  }
  // Customer 78 is the one whose reply cannot be read.
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    Json lista = Json::array();
    bool ilegivel = false;
    // Any flagged order makes customer 78 answer "[]". Otherwise 78 answers like 77.
    for (const Pedido& p : pedidos) ilegivel = ilegivel || p.clienteIlegivel;
    loja.Servidor().On("GET", "/api/clientes/78", {200, ilegivel ? "[]" : kCliente});
    // Each order has two lines: 1001-001-P at 49.9 and the order's second SKU at 39.9. The list
    // sits under _embedded.items.
    for (const Pedido& p : pedidos)
      lista.push_back(
          {{"id", p.numero},
           {"cliente_id", p.clienteIlegivel ? 78 : 77},
           {"data_criacao", "2024-03-09 10:00:00"},
           {"data_atualizacao", "2024-03-09 10:00:00"},
           {"pedido_items",
            Json::array(
                {{{"produto_sku", "1001-001-P"}, {"quantidade", 1}, {"valor_unitario", 49.9}},
                 {{"produto_sku", SegundoSku(p)}, {"quantidade", 1}, {"valor_unitario", 39.9}}})}});
    loja.Servidor().On("GET", "/api/pedidos",
                       {200, Json({{"_embedded", {{"items", lista}}}}).dump()});
  }

 private:
  // The settings repeat Prepara's and add products with colours and sizes. `recusaProduto` refuses
  // product creates and updates alike. `recusaPreco` refuses both price updates and price
  // additions.
  void Catalogo(Loja& loja, bool recusaProduto, bool recusaPreco) const {
    loja.Configura("[OPCAO]\r\nOpcao=4\r\n[Site]\r\nEndereco=" + loja.Base() +
                   "/api\r\nSenha=qc-t0ken\r\nData=" + rtl::DateToStr(rtl::Date()) +
                   "\r\n[Exporta]\r\nSalvarExcecao=S\r\nTabela=01\r\nDeposito=01\r\n"
                   "Produtos=S\r\nCores/Tamanhos=S\r\n");
    fakes::FakePlatformServer& s = loja.Servidor();
    const fakes::CannedReply recusada = Recusa({500, R"({"erro": "recusado"})"});
    s.On("POST", "/api/produtos",
         recusaProduto ? recusada : fakes::CannedReply(201, R"({"id": 501})"));
    s.On("PUT", "/api/produtos/{id}",
         recusaProduto ? recusada : fakes::CannedReply(200, R"({"id": 501})"));
    // Every product read lists the same three variations with ids 9001 to 9003, whatever product
    // it asks for.
    s.On("GET", "/api/produtos/{id}",
         {200, R"({"variacoes": [{"sku": "1001-001", "id": 9001}, {"sku": "1001-002", "id": 9002},
                                 {"sku": "2001-001", "id": 9003}]})"});
    s.On("PUT", "/api/produtos/{id}/variacoes", {200, R"([{"sku": "1001-001"}])"});
    s.On("PUT", "/api/tabelaprecos/11/variacao",
         recusaPreco ? recusada : fakes::CannedReply(200, R"({"id": 1})"));
    s.On("POST", "/api/tabelaprecos/variacaos",
         recusaPreco ? recusada : fakes::CannedReply(201, R"({"id": 5})"));
  }
  // Mutable because the overrides are const. It starts false in each new adaptor.
  mutable bool vinculado_ = false;
  static constexpr const char* kCliente =
      R"({"id": 77, "cpf": "390.533.447-05", "nome": "João Lima",
          "enderecos": [{"id": 7, "logradouro": "Rua Sete", "numero": "7",
          "cep": "01001-000", "municipio": "São Paulo", "estado": "SP"}]})";
};

// ---- Flexy: a page of orders with the customer inside, items by reference code ----
class Flexy_ : public AdaptadorDe<TFlexy> {
  // Customer 00009's document without punctuation. The ERP row stores it punctuated, and the
  // store's list and the create bodies are matched on this form.
  static constexpr const char* kNovo = "11222333000181";

 public:
  const char* NomeCliente() const override { return "Souza"; }
  // `exporta` is appended after the export's table and deposit lines. Each caller passes lines
  // ending in "\r\n", or nothing.
  static std::string Configuracao(Loja& loja, const std::string& exporta) {
    return "[OPCAO]\r\nOpcao=0\r\n[Site]\r\nEndereco=" + loja.Base() +
           "\r\nSenha=flx-t0ken\r\nData=" + rtl::DateToStr(rtl::Date()) +
           "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\n" + exporta;
  }
  void Prepara(Loja& loja) const override {
    // The token travels as the token query parameter.
    loja.Servidor().ExpectQueryToken("token", "flx-t0ken");
    Lista(loja, {});
    loja.Configura(Configuracao(loja, ""));
  }
  // The simple shape: one product request per code, its variant, stock and prices inside.
  void Exporta(Loja& loja, bool recusa) const override {
    // The price-list POST is always accepted. Only the product PUTs are refused or taken.
    loja.Configura(Configuracao(loja, "Produtos=S\r\n"));
    loja.Servidor().On("POST", "/price-list/", {201, "{}"});
    loja.Servidor().On(
        "PUT", "/products/",
        recusa ? Recusa({500, R"({"message":"falhou"})"}) : fakes::CannedReply(200, "{}"));
  }
  std::string CorpoDeErro() const override { return R"({"error":"Produto inválido"})"; }
  // Products go by PUT to one path, creates and updates alike, so each product sent counts once.
  int EnviosExportados(Loja& loja) const override {
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.method == "PUT" && r.path == "/products/";
    return n;
  }
  // The products go by PUT keyed by their code, created or updated alike.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Exporta(loja, false);
    return
        [](const fakes::RecordedRequest& r) { return r.method == "PUT" && r.path == "/products/"; };
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    loja.Servidor().On("GET", "/orders", {200, Pagina(pedidos)});
  }
  int PedidosPorPagina() const override { return 100; }
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    std::vector<std::string> corpos;
    for (const auto& pagina : paginas) corpos.push_back(Pagina(pagina));
    // The pages are answered in turn, then "[]", which ends the list.
    loja.Servidor().OnSequence("GET", "/orders",
                               Respostas(corpos, falha, fakes::CannedReply(200, "[]")));
  }
  bool ErroNaLista(Loja& loja) const override {
    // Status 200 with an error object, not the array a list has.
    loja.Servidor().On("GET", "/orders", {200, R"({"error":"Token inválido"})"});
    return true;
  }
  // Customer export: customer 00009, not on the store's list, is created; the store lists
  // it once it took it.
  bool Criacao(Loja& loja, bool perde) const override {
    // Customers are exported. Customer 00009 is deleted and inserted again, so a repeated call
    // still leaves one row.
    loja.Configura(Configuracao(loja, "Clientes=S\r\n"));
    loja.Sql("DELETE FROM ENTIDADE_001 WHERE CODCLI = '00009'");
    loja.Sql(
        "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, TIPO, ATIVO, TIPO_ENTIDADE, SIT_CLI) "
        "VALUES ('00009', 'Loja Nova', '11.222.333/0001-81', '2', 'S', 'C', '01')");
    // Customer 00001 of the sample ERP is on the store.
    const std::string antigo = R"([{"identityNumber":"529.982.247-25"})";
    const fakes::CannedReply vazia(200, antigo + "]");
    const fakes::CannedReply comEle(
        200, antigo + R"(,{"identityNumber":")" + std::string(kNovo) + R"("}])");
    auto& s = loja.Servidor();
    // If a create of 00009 was already recorded in an earlier pass, the list includes it from the
    // start. Otherwise the first read leaves it out and later reads include it. For example, on a
    // first call GET gives [00001] and then [00001, 00009].
    if (EnviosCriacao(loja) > 0)
      s.On("GET", "/customers/", comEle);
    else
      s.OnSequence("GET", "/customers/", {vazia, comEle});
    const fakes::CannedReply criado(201, "{}");
    // Every customer POST gets the same answer, and with `perde` set its reply is dropped.
    s.On("POST", "/customers/", perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  // Creates of customer 00009.
  int EnviosCriacao(Loja& loja) const override {
    // Only POSTs whose body carries 00009's document count. Creates of any other customer do not.
    int n = 0;
    for (const auto& r : loja.Servidor().Requests())
      n += r.method == "POST" && r.path == "/customers/" && r.body.find(kNovo) != std::string::npos;
    return n;
  }
  // (x) Products by PUT with their price list, customer 00009 new to the store (listed once
  // it took it), and the invoice of order 1000009301 with its billed status.
  Escritas EscritasDoConector(Loja& loja) const override {
    // Exporta registers the product routes first. The settings are then replaced with products,
    // customers and tracking on. Customer 00009 is recreated, and ERP order 009301 gets invoice
    // F93.
    Exporta(loja, false);
    loja.Configura(Configuracao(loja, "Produtos=S\r\nClientes=S\r\nRastreamento=S\r\n"));
    loja.Sql("DELETE FROM ENTIDADE_001 WHERE CODCLI = '00009'");
    loja.Sql(
        "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, TIPO, ATIVO, TIPO_ENTIDADE, SIT_CLI) "
        "VALUES ('00009', 'Loja Nova', '11.222.333/0001-81', '2', 'S', 'C', '01')");
    loja.Sql("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('009301', '1000009301', 'F93')");
    loja.Sql(
        "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES ('F93', "
        "'35240311222333000181550010000000931000000931', 'N', CURRENT_DATE)");
    auto& s = loja.Servidor();
    auto criado = std::make_shared<bool>(false);
    // The list leaves out 00009 until the POST below has run.
    s.OnRequest("GET", "/customers/", [criado](const fakes::RecordedRequest&) {
      return fakes::CannedReply(200, std::string(R"([{"identityNumber":"529.982.247-25"})") +
                                         (*criado ? R"(,{"identityNumber":")" +
                                                        std::string(kNovo) + R"("}])"
                                                  : "]"));
    });
    s.OnRequest("POST", "/customers/", [criado](const fakes::RecordedRequest&) {
      *criado = true;
      return fakes::CannedReply(201, R"({"id":"c9"})");
    });
    // Every invoice and status PUT is accepted.
    s.On("PUT", "/invoices/", {200, R"({"invoice":"F93"})"});
    s.On("PUT", "/orders/status/", {200, R"({"status":"status.billed"})"});
    return [](const fakes::RecordedRequest& r) -> std::optional<Escrita> {
      // A customer create is keyed by 00009's document when its body carries it, and as "outro
      // cliente" otherwise.
      if (r.method == "POST" && r.path == "/customers/")
        return Escrita{Efeito::Criacao,
                       r.body.find(kNovo) != std::string::npos ? kNovo : "outro cliente"};
      // Offered once per pass by its name; the store keeps one per name.
      if (r.method == "POST" && r.path == "/price-list/")
        return Escrita{Efeito::Atualizacao, "tabela de preço"};
      // Every PUT, whether products, invoice or status, is an update keyed by its path.
      if (r.method == "PUT") return Escrita{Efeito::Atualizacao, r.path};
      return std::nullopt;
    };
  }

 private:
  static std::string Pagina(const std::vector<Pedido>& pedidos) {
    Json lista = Json::array();
    // Every order carries the same customer with an unpunctuated document and a full address.
    const Json cliente = {{"identityNumber", "52998224725"},
                          {"firstName", "Ana"},
                          {"lastName", "Souza"},
                          {"email", "ana@example.com"},
                          {"primaryPhone", "11999"},
                          {"dateOfBirth", "1990-05-04"},
                          {"gender", "1"},
                          {"address",
                           {{"street", "Rua A"},
                            {"district", "Centro"},
                            {"complement", "ap 1"},
                            {"number", "10"},
                            {"postCode", "01001000"},
                            {"city", "São Paulo"},
                            {"state", "SP"}}}};
    for (const Pedido& p : pedidos) {
      Json itens = Json::array();
      // Each order has two lines, 1001-001-P and the order's second SKU, one unit at 50 each, so
      // the order's gross amount and total are 100.
      for (const std::string referencia : {"1001-001-P", SegundoSku(p)})
        itens.push_back({{"variant", {{"referenceCode", referencia}}},
                         {"name", "Produto"},
                         {"quantity", 1},
                         {"unitPrice", 50},
                         {"promotionDiscount", 0},
                         {"grossAmount", 50}});
      lista.push_back({{"number", std::to_string(p.numero)},
                       {"createdAt", "2024-03-20T10:00:00"},
                       {"updatedAt", "2024-03-21T09:00:00"},
                       {"shippingTotal", 0},
                       {"grossAmount", 100},
                       {"total", 100},
                       {"promotionDiscount", 0},
                       {"customer", cliente},
                       {"items", itens}});
    }
    return lista.dump();
  }
};

}  // namespace

// Each factory returns a new adaptor, so the mutable flags (preparado_, catalogo_, vinculado_)
// start false for each adaptor made.
std::unique_ptr<Adaptador> Flexy() {
  return std::make_unique<Flexy_>();
}
std::unique_ptr<Adaptador> WooCommerce() {
  return std::make_unique<Woo>();
}
std::unique_ptr<Adaptador> LojaIntegrada() {
  return std::make_unique<Loja_>();
}
std::unique_ptr<Adaptador> MagentoREST() {
  return std::make_unique<MagentoRest>();
}
std::unique_ptr<Adaptador> MagentoQel() {
  return std::make_unique<MagentoQel_>();
}
std::unique_ptr<Adaptador> QCommerce() {
  return std::make_unique<QCommerce_>();
}
std::unique_ptr<Adaptador> NuvemShop() {
  return std::make_unique<Nuvem>();
}

}  // namespace contrato
