// How the fake stores of Shopify, VTEX, Tray Corp, Magazord, Neomode, Adsomos and Ideris
// are scripted for the contract: each with its own tests' settings, replies and ERP rows.
#include <optional>
#include <string>
#include <utility>

#include "ContratoConectores_test.h"
#include "net/Json.h"
#include "plataformas/adsomos/AdsomosTeste_test.h"
#include "plataformas/ideris/IderisTeste_test.h"
#include "plataformas/magazord/MagazordTeste_test.h"
#include "plataformas/neomode/NeomodeTeste_test.h"
#include "plataformas/shopify/ShopifyTeste_test.h"
#include "plataformas/traycorp/TrayCorpTeste_test.h"
#include "plataformas/vtex/VTexTeste_test.h"

namespace contrato {
namespace {

using net::Json;

// The row the export scenario counts: item 2001-001-42 (store id 40005), in no order, so
// the orders' reservations never change it.
const char* const kIdExportado = "40005";

// Product 2001 alone in collection 07: with [Exporta] Colecao=07 the export holds only its
// rows, none of which any order reserves.
const char* const kColecaoExportada = "UPDATE PRODUTO_001 SET COLECAO = '07' WHERE CODIGO = '2001'";
std::string SoColecaoExportada(std::string ini) {
  const std::string secao = "[Exporta]\r\n";
  return ini.insert(ini.find(secao) + secao.size(), "Colecao=07\r\n");
}

// Requests of `metodo` to exactly `caminho`.
int Envios(Loja& loja, const std::string& metodo, const std::string& caminho) {
  int n = 0;
  for (const auto& r : loja.Servidor().Requests()) n += r.method == metodo && r.path == caminho;
  return n;
}

// Requests of `metodo` to paths starting with `inicio`.
int EnviosSob(Loja& loja, const std::string& metodo, const std::string& inicio) {
  int n = 0;
  for (const auto& r : loja.Servidor().Requests())
    n += r.method == metodo && r.path.rfind(inicio, 0) == 0;
  return n;
}

// A write of (x), its record named by its method and path (and by `mais`, when several
// records share one path).
std::optional<Adaptador::Escrita> EscritaDe(Adaptador::Efeito efeito,
                                            const fakes::RecordedRequest& r,
                                            const std::string& mais = "") {
  return Adaptador::Escrita{efeito, r.method + " " + r.path + (mais.empty() ? "" : " " + mais)};
}

// The member `nome` of a request's JSON body (of its first entry when it is a list).
std::string Membro(const fakes::RecordedRequest& r, const char* nome) {
  const Json corpo = Json::parse(r.body, nullptr, false);
  const Json& objeto = corpo.is_array() && !corpo.empty() ? corpo[0] : corpo;
  return objeto.is_object() && objeto.contains(nome) ? objeto[nome].dump() : "";
}

// An order list asked page by page: each page's body as `corpo` makes it, the last page
// refused when `falha`, then `fim` for any page past them.
template <class Corpo>
void ListaPorPaginas(Loja& loja, const std::string& caminho,
                     const std::vector<std::vector<Pedido>>& paginas, bool falha,
                     const std::string& fim, Corpo corpo) {
  std::vector<fakes::CannedReply> r;
  for (std::size_t i = 0; i < paginas.size(); ++i)
    r.emplace_back(falha && i + 1 == paginas.size()
                       ? fakes::CannedReply(500, R"({"message":"Internal Server Error"})")
                       : fakes::CannedReply(200, corpo(paginas[i])));
  r.emplace_back(200, fim);
  loja.Servidor().OnSequence("GET", caminho, r);
}

// ---- Shopify: order pages linked by the reply's "Link" header, the customer inside each
// order, items by variant id ----
class Shopify_ : public AdaptadorDe<TShopify> {
 public:
  const char* NomeCliente() const override { return "Lúcia"; }
  // The order's payment transactions (its authorisation is ID_TRANSACAO).
  std::vector<Consulta> ConsultasDoPedido(int numero) const override {
    const std::string id = std::to_string(numero);
    return {{Api("/orders/" + id + "/transactions.json"), "pedido " + id}};
  }
  void Prepara(Loja& loja) const override {
    shopifyteste::Rotas(loja.Servidor());
    loja.VinculaItens();
    loja.Configura(shopifyteste::Configuracao(loja.Base(), {}));
    Lista(loja, {});
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    loja.Servidor().On("GET", Api("/orders.json"), {200, Pagina(pedidos)});
  }
  // The linked variants are updated: variant 40005 refused or accepted, everything else
  // accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    const fakes::CannedReply aceita(200, R"({"variant":{"inventory_item_id":50009}})");
    Catalogo(loja, recusa ? Recusa({422, R"({"errors":{"price":["recusado"]}})"}) : aceita,
             {200, "{}"});
  }
  std::string CorpoDeErro() const override {
    return R"({"errors":{"price":["must be greater than or equal to 0"]}})";
  }
  int EnviosExportados(Loja& loja) const override { return Envios(loja, "PUT", Exportada()); }
  // The linked variants accepted, their stock levels refused or accepted.
  bool Estoque(Loja& loja, bool recusa) const override {
    Catalogo(loja, {200, R"({"variant":{"inventory_item_id":50009}})"},
             recusa ? Recusa({422, R"({"errors":["Inventory item not stocked"]})"})
                    : fakes::CannedReply(200, "{}"));
    return true;
  }
  int EnviosEstoque(Loja& loja) const override {
    return Envios(loja, "POST", Api("/inventory_levels/set.json"));
  }
  // The linked variants' and products' updates and their stock levels.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Estoque(loja, false);
    return [](const fakes::RecordedRequest& r) {
      return (r.method == "PUT" && r.path.starts_with(Api("/"))) ||
             (r.method == "POST" && r.path == Api("/inventory_levels/set.json"));
    };
  }
  // Pages follow the "Link" header whatever their size: two orders make a page. Each
  // names the next page first, then the first and the previous.
  int PedidosPorPagina() const override { return 2; }
  int PaginaLink() const override { return TShopify::kPedidosPorPagina; }
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    Paginas(loja, paginas, falha, true);
  }
  void ListaSemLinksNoFim(Loja& loja,
                          const std::vector<std::vector<Pedido>>& paginas) const override {
    Paginas(loja, paginas, false, false);
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On("GET", Api("/orders.json"),
                       {200, R"({"errors":"[API] Invalid API key or access token"})"});
    return true;
  }
  // Single mode: product 2001, never sent, is created; 1001 (linked) is updated.
  bool Criacao(Loja& loja, bool perde) const override {
    shopifyteste::Opcoes o;
    o.produtos = "S";
    o.grade = "N";
    loja.Configura(shopifyteste::Configuracao(loja.Base(), o));
    // Orders name their product (30001) in this mode.
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = '30001' WHERE CODIGO = '1001'");
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001'");
    auto& s = loja.Servidor();
    s.On("PUT", Api("/products/{id}.json"), {200, R"({"product":{"id":30001}})"});
    const fakes::CannedReply criado(201, R"({"product":{"id":30002}})");
    s.On("POST", Api("/products.json"), perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override {
    return Envios(loja, "POST", Api("/products.json"));
  }
  // Colour and size mode with tracking: product 2001 is new (its create reads its id),
  // 1001 is found through a variant: its linked variants updated, their stock set, a new
  // variant created (its id read) and the product updated; an invoiced order's tracking
  // number set on its fulfilment.
  Escritas EscritasDoConector(Loja& loja) const override {
    shopifyteste::Opcoes o;
    o.produtos = "S";
    o.rastreio = "S";
    loja.Configura(shopifyteste::Configuracao(loja.Base(), o));
    loja.Sql(
        "UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001' OR (CODIGO = '1001' "
        "AND COR = '002')");
    loja.Sql(
        "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI, NOTA) VALUES ('000500', '00001', "
        "'5001000001', 'F50')");
    loja.Sql(
        "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES ('F50', "
        "CURRENT_DATE, 'N', '35240311222333000181550010000001231000001231')");
    loja.Sql(
        "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO) VALUES ('F50', "
        "'001', '00', 'BR50BR')");
    auto& s = loja.Servidor();
    s.On("GET", Api("/variants/{id}.json"), {200, R"({"variant":{"product_id":30001}})"});
    s.On("PUT", Api("/variants/{id}.json"), {200, R"({"variant":{"inventory_item_id":50009}})"});
    s.On("POST", Api("/inventory_levels/set.json"), {200, R"({"inventory_level":{}})"});
    s.On("PUT", Api("/products/{id}.json"), {200, R"({"product":{"id":30001}})"});
    s.On("POST", Api("/products/{id}/variants.json"),
         {201, R"({"variant":{"id":40009,"inventory_item_id":50019}})"});
    s.On("POST", Api("/products.json"),
         {201, R"({"product":{"id":30002,"variants":[{"id":39001,"option1":"Default Title"}]}})"});
    s.On("DELETE", Api("/products/{id}/variants/{v}.json"), {200, "{}"});
    s.On("GET", Api("/orders/{id}.json"),
         {200, R"({"order":{"id":5001000001,"fulfillments":[{"id":255858046}]}})"});
    s.On("PUT", Api("/orders/{id}/fulfillments/{f}.json"), {200, R"({"fulfillment":{}})"});
    return [](const fakes::RecordedRequest& r) -> std::optional<Adaptador::Escrita> {
      using E = Adaptador::Efeito;
      if (r.method == "POST" &&
          (r.path == Api("/products.json") || r.path.ends_with("/variants.json")))
        return EscritaDe(E::CriacaoComId, r);
      if (r.method == "POST" && r.path == Api("/inventory_levels/set.json"))
        return EscritaDe(E::Atualizacao, r, Membro(r, "inventory_item_id"));
      if (r.method == "PUT" || r.method == "DELETE") return EscritaDe(E::Atualizacao, r);
      return std::nullopt;
    };
  }

 private:
  // Products on, the variants' updates answered `variante` (40005) or accepted (the
  // others), their stock levels answered `estoque`.
  static void Catalogo(Loja& loja, const fakes::CannedReply& variante,
                       const fakes::CannedReply& estoque) {
    shopifyteste::Opcoes o;
    o.produtos = "S";
    loja.Configura(shopifyteste::Configuracao(loja.Base(), o));
    auto& s = loja.Servidor();
    s.On("GET", Api("/variants/{id}.json"), {200, R"({"variant":{"product_id":30001}})"});
    s.On("PUT", Api("/products/{id}.json"), {200, R"({"product":{"id":30001}})"});
    s.On("POST", Api("/inventory_levels/set.json"), estoque);
    s.On("PUT", Api("/variants/{id}.json"), {200, R"({"variant":{"inventory_item_id":50009}})"});
    s.On("PUT", Exportada(), variante);
  }
  static std::string Pagina(const std::vector<Pedido>& pedidos) {
    const Json modelo = Json::parse(shopifyteste::Arquivo("orders_page1.json"))["orders"][1];
    Json lista = Json::array();
    for (const Pedido& p : pedidos) {
      Json pedido = modelo;
      pedido["id"] = p.numero;
      pedido["name"] = "#" + std::to_string(p.numero);
      pedido["order_number"] = p.numero;
      pedido["line_items"] =
          Json::array({Item(p.numero * 10, "40001"), Item(p.numero * 10 + 1, SegundoId(p))});
      lista.push_back(pedido);
    }
    return Json({{"orders", lista}}).dump();
  }
  static Json Item(int id, const std::string& variante) {
    return {{"id", id},
            {"variant_id", std::stoll(variante)},
            {"product_id", 30001},
            {"title", "Camiseta Básica"},
            {"quantity", 1},
            {"price", "49.90"},
            {"discount_allocations", Json::array()}};
  }
  static std::string Exportada() { return Api(std::string("/variants/") + kIdExportado + ".json"); }
  static std::string Api(const std::string& recurso) { return shopifyteste::kApi + recurso; }
  // `links`: the last page carries its Link header (the first and the previous pages).
  void Paginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas, bool falha,
               bool links) const {
    const auto url = [&loja](std::size_t n) {
      return "<" + loja.Base() + Api("/orders.json") + "?limit=250&page_info=p" +
             std::to_string(n) + ">";
    };
    std::vector<fakes::CannedReply> r;
    for (std::size_t i = 0; i < paginas.size(); ++i) {
      const bool ultima = i + 1 == paginas.size();
      if (falha && ultima) {
        r.emplace_back(500, R"({"errors":"Internal Server Error"})");
        continue;
      }
      std::string link = ultima ? "" : url(i + 2) + "; rel=\"next\"";
      if (i > 0)
        link += (link.empty() ? "" : ", ") + url(1) + "; rel=\"first\", " + url(i) +
                "; rel=\"previous\"";
      r.emplace_back(200, Pagina(paginas[i]));
      if (!link.empty() && (links || !ultima)) r.back().WithHeader("Link", link);
    }
    loja.Servidor().OnSequence("GET", Api("/orders.json"), r);
  }
};

// ---- VTEX: pages of order ids, each order asked on its own, items by SKU id ----
class VTex_ : public AdaptadorDe<TVTex> {
 public:
  std::string PedidoAParte(int numero) const override {
    return Api("/oms/pvt/orders/" + std::to_string(numero));
  }
  const char* NomeCliente() const override { return "Acme"; }
  void Prepara(Loja& loja) const override {
    vtexteste::Rotas(loja.Servidor());
    loja.VinculaItens();
    for (const char* sql : vtexteste::kEsquema) loja.Sql(sql);
    for (const std::string& sql : vtexteste::kCatalogo) loja.Sql(sql);
    loja.Servidor().On("POST", Api("/oms/pvt/orders/{id}/start-handling"), {204, ""});
    loja.Configura(vtexteste::Configuracao(loja.Base(), {}));
    Lista(loja, {});
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    loja.Servidor().On("GET", Api("/oms/pvt/orders"), {200, Pagina(loja, pedidos)});
  }
  // The linked SKUs are updated: SKU 40005 refused or accepted, everything else accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    Catalogo(loja);
    const fakes::CannedReply aceita(200, R"({"Id": 40005})");
    loja.Servidor().On("PUT", Api("/catalog/pvt/stockkeepingunit/{id}"), aceita);
    loja.Servidor().On("PUT", Exportada(),
                       recusa ? Recusa({500, R"({"Message":"recusado"})"}) : aceita);
  }
  std::string CorpoDeErro() const override {
    return R"({"error":{"code":"1","message":"SKU inválido"}})";
  }
  int EnviosExportados(Loja& loja) const override { return Envios(loja, "PUT", Exportada()); }
  // The linked SKUs' updates.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Exporta(loja, false);
    return [](const fakes::RecordedRequest& r) {
      return r.method == "PUT" && r.path.starts_with(Api("/catalog/pvt/stockkeepingunit/"));
    };
  }
  // The linked SKUs and their prices accepted, their stock refused or accepted.
  bool Estoque(Loja& loja, bool recusa) const override {
    Catalogo(loja);
    loja.Servidor().On("PUT", Api("/catalog/pvt/stockkeepingunit/{id}"), {200, R"({"Id": 40005})"});
    loja.Servidor().On(
        "PUT", Api("/logistics/pvt/inventory/skus/{id}/warehouses/{w}"),
        recusa ? Recusa({503, R"({"error":"unavailable"})"}) : fakes::CannedReply(200, ""));
    return true;
  }
  int EnviosEstoque(Loja& loja) const override {
    return EnviosSob(loja, "PUT", Api("/logistics/pvt/inventory/skus/"));
  }
  int PedidosPorPagina() const override { return 100; }  // the connector's page size
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    ListaPorPaginas(loja, Api("/oms/pvt/orders"), paginas, falha, R"({"list":[]})",
                    [&loja](const std::vector<Pedido>& p) { return Pagina(loja, p); });
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On("GET", Api("/oms/pvt/orders"),
                       {200, R"({"error":{"code":"1","message":"Access denied"}})"});
    return true;
  }
  // Product 2001, never sent, is created with its SKUs; 1001 (linked) is updated.
  bool Criacao(Loja& loja, bool perde) const override {
    Catalogo(loja);
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001'");
    const fakes::CannedReply criado(200, R"({"Id": 502, "Name": "Calca"})");
    loja.Servidor().On("POST", Api(kProduto), perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override { return Envios(loja, "POST", Api(kProduto)); }
  // The catalogue with product 2001 new (its create reads its id) and 1001 linked: its SKUs
  // updated, then their stock, prices and product, and a new SKU of it created (its id
  // read); an invoiced order whose handling starts, and one in handling, invoiced.
  Escritas EscritasDoConector(Loja& loja) const override {
    vtexteste::Opcoes o;
    o.produtos = "S";
    o.rastreio = "S";
    loja.Configura(vtexteste::Configuracao(loja.Base(), o));
    vtexteste::RotasCatalogo(loja.Servidor());
    loja.Sql(
        "UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001' OR (CODIGO = '1001' "
        "AND COR = '002')");
    for (const char* sql : {
             "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000091', 'EC_9101-01', "
             "'F91')",
             "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA, RASTREIO_ECOM) VALUES ('000092', "
             "'EC_9102-01', 'F92', 'ENT')",
         }) {
      loja.Sql(sql);
    }
    for (const char* fatura : {"F91", "F92"}) {
      loja.Sql(std::string("INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE, "
                           "VALOR) VALUES ('") +
               fatura + "', CURRENT_DATE, 'N', '35240311222333000181550010000000" + fatura +
               "100000001', 99.8)");
      loja.Sql(std::string("INSERT INTO NOTAITEN_001 (FATURA, CODIGO, COR, TAMANHO, PRECO, "
                           "QTDE) VALUES ('") +
               fatura + "', '1001', '001', 'P', 49.9, 2)");
    }
    loja.Servidor().On("POST", Api("/oms/pvt/orders/{id}/invoice"),
                       {200, R"({"date":"2024-03-06","orderId":"x","receipt":"r"})"});
    return [](const fakes::RecordedRequest& r) -> std::optional<Adaptador::Escrita> {
      using E = Adaptador::Efeito;
      if (r.method == "POST" && r.path.ends_with("/invoice")) return EscritaDe(E::Criacao, r);
      // Answered 204 No Content: a reply without a body, nothing to read.
      if (r.path.ends_with("/start-handling")) return std::nullopt;
      if (r.method == "POST") return EscritaDe(E::CriacaoComId, r, Membro(r, "RefId"));
      if (r.method == "PUT") return EscritaDe(E::Atualizacao, r);
      return std::nullopt;
    };
  }

 private:
  static constexpr const char* kProduto = "/catalog/pvt/product";
  static void Catalogo(Loja& loja) {
    vtexteste::Opcoes o;
    o.produtos = "S";
    loja.Configura(vtexteste::Configuracao(loja.Base(), o));
    vtexteste::RotasCatalogo(loja.Servidor());
  }
  // Each order's own reply; the list page of their ids.
  static std::string Pagina(Loja& loja, const std::vector<Pedido>& pedidos) {
    const Json modelo = Json::parse(vtexteste::Arquivo("order_1002-01.json"));
    Json lista = Json::array();
    for (const Pedido& p : pedidos) {
      const std::string id = std::to_string(p.numero);
      Json pedido = modelo;
      pedido["orderId"] = id;
      pedido["items"] = Json::array({Item("40001"), Item(SegundoId(p))});
      loja.Servidor().On("GET", Api("/oms/pvt/orders/" + id), {200, pedido.dump()});
      lista.push_back({{"orderId", id}});
    }
    return Json({{"list", lista}}).dump();
  }
  static Json Item(const std::string& sku) {
    return {{"id", sku}, {"quantity", 1}, {"price", 4990}, {"sellingPrice", 4990}};
  }
  static std::string Exportada() {
    return Api(std::string("/catalog/pvt/stockkeepingunit/") + kIdExportado);
  }
  static std::string Api(const std::string& recurso) { return vtexteste::kApi + recurso; }
};

// ---- Tray Corp: pages of orders with the buyer inside, items by variant id ----
class TrayCorp_ : public AdaptadorDe<TTrayCorp> {
 public:
  const char* NomeCliente() const override { return "Ávila"; }
  // The lists of the pass each order's payment method and carrier are read from.
  std::vector<Consulta> ConsultasDoPedido(int numero) const override {
    (void)numero;
    return {{Api("/formasPagamento"), "formas de pagamento", true},
            {Api("/fretes"), "formas de envio", true}};
  }
  void Prepara(Loja& loja) const override {
    traycorpteste::Rotas(loja.Servidor());
    loja.VinculaItens();
    for (const char* sql : traycorpteste::kEsquema) loja.Sql(sql);
    for (const char* sql : traycorpteste::kCatalogo) loja.Sql(sql);
    loja.Configura(traycorpteste::Configuracao(loja.Base(), {}));
    Lista(loja, {});
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    loja.Servidor().On("GET", Api("/pedidos"), {200, Pagina(pedidos)});
  }
  // The linked variants of product 1001 (the one product with store texts) are updated:
  // 40003 (1001-002-M, in no order) refused or accepted, everything else accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    traycorpteste::Opcoes o;
    o.produtos = "S";
    loja.Configura(traycorpteste::Configuracao(loja.Base(), o));
    traycorpteste::RotasCatalogo(loja.Servidor());
    loja.Servidor().On("PUT", Api("/produtos/40003"),
                       recusa ? Recusa({400, R"({"message": ["SKU invalido"]})"})
                              : fakes::CannedReply(200, "true"));
  }
  std::string CorpoDeErro() const override { return R"({"errors":["SKU invalido"]})"; }
  int EnviosExportados(Loja& loja) const override {
    return Envios(loja, "PUT", Api("/produtos/40003"));
  }
  // The linked variants' updates and their texts'.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Exporta(loja, false);
    return [](const fakes::RecordedRequest& r) {
      return r.method == "PUT" && r.path.starts_with(Api("/produtos/"));
    };
  }
  int PedidosPorPagina() const override { return 50; }  // the connector's page size
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    ListaPorPaginas(loja, Api("/pedidos"), paginas, falha, "[]", &Pagina);
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On("GET", Api("/pedidos"),
                       {200, R"({"message":"Authorization has been denied for this request."})"});
    return true;
  }
  // Variant 1001-002-M, in no order, never sent, is created; the others are updated.
  bool Criacao(Loja& loja, bool perde) const override {
    Exporta(loja, false);
    loja.Sql(
        "UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '1001' AND COR = '002' AND "
        "TAM = 'M'");
    const fakes::CannedReply criado(201, "9001", "text/plain");
    loja.Servidor().On("POST", Api("/produtos"),
                       perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override { return Envios(loja, "POST", Api("/produtos")); }
  // Category 02 and a new brand (their creates read their ids), the variants of product 1001
  // updated and 1001-002-M created (its id read), the updated ones' category linked and
  // texts created; one invoiced order marked invoiced, one marked shipped with its
  // tracking. The ids come quoted: half of a bare number would still be one.
  Escritas EscritasDoConector(Loja& loja) const override {
    traycorpteste::Opcoes o;
    o.produtos = "S";
    o.categorias = "S";
    o.marcas = "S";
    o.rastreio = "S";
    loja.Configura(traycorpteste::Configuracao(loja.Base(), o));
    auto& s = loja.Servidor();
    traycorpteste::RotasCatalogo(s);
    s.On("POST", Api("/produtos"), {201, R"("9001")"});
    s.On("POST", Api("/categorias"), {201, R"("123")"});
    s.On("POST", Api("/fabricantes"), {201, R"("55")"});
    s.On("PUT", Api("/pedidos/{id}/status"), {200, "true"});
    s.On("POST", Api("/pedidos/{id}/rastreamento"), {200, "true"});
    for (const char* sql : {
             "UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '1001' AND COR = '002' AND "
             "TAM = 'M'",
             "INSERT INTO MARCA_001 (CODIGO, DESCRICAO) VALUES ('02', 'Ótima')",
             "UPDATE PRODUTO_001 SET MARCA = '02' WHERE CODIGO = '2001'",
             "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000091', 'EC9101', 'F91')",
             "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA, RASTREIO_ECOM) VALUES ('000092', "
             "'EC9102', 'F92', 'FAT')",
             "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO, DATA) VALUES "
             "('F92', '2345', '00', 'BR92', CURRENT_DATE)",
         }) {
      loja.Sql(sql);
    }
    for (const char* fatura : {"F91", "F92"})
      loja.Sql(std::string("INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE, SERIE, "
                           "NATUREZA, TRANSPORT) VALUES ('") +
               fatura + "', CURRENT_DATE, 'N', '35240311222333000181550010000000" + fatura +
               "100000001', '1', '5102', '2345')");
    return [](const fakes::RecordedRequest& r) -> std::optional<Adaptador::Escrita> {
      using E = Adaptador::Efeito;
      if (r.method == "POST" && (r.path == Api("/produtos") || r.path == Api("/categorias") ||
                                 r.path == Api("/fabricantes")))
        return EscritaDe(E::CriacaoComId, r);
      if (r.method == "POST" &&
          (r.path.ends_with("/informacoes") || r.path.ends_with("/rastreamento")))
        return EscritaDe(E::Criacao, r);
      if (r.method == "POST" || r.method == "PUT" || r.method == "DELETE")
        return EscritaDe(E::Atualizacao, r);
      return std::nullopt;
    };
  }

 private:
  static std::string Pagina(const std::vector<Pedido>& pedidos) {
    Json lista = Json::array();
    for (const Pedido& p : pedidos)
      lista.push_back(traycorpteste::Pedido(p.numero, "390.533.447-05", 3, "Sédex",
                                            {40001, std::stoi(SegundoId(p))}));
    return lista.dump();
  }
  static std::string Api(const std::string& recurso) { return traycorpteste::kApi + recurso; }
};

// ---- Magazord: pages of order codes, each order, its payments and its buyer asked apart,
// items by SKU ----
class Magazord_ : public AdaptadorDe<TMagazord> {
 public:
  std::string PedidoAParte(int numero) const override {
    return Api("/v2/site/pedido/" + std::to_string(numero));
  }
  const char* NomeCliente() const override { return "Souza"; }
  // Each order's payments; the buyer every order names.
  std::vector<Consulta> ConsultasDoPedido(int numero) const override {
    const std::string codigo = std::to_string(numero);
    return {{Api("/v2/site/pedido/" + codigo + "/payments"), "pedido " + codigo},
            {Api("/v2/site/pessoa/55"), "cliente ID 55", true}};
  }
  void Prepara(Loja& loja) const override {
    magazordteste::Rotas(loja.Servidor());
    for (const char* sql : magazordteste::kEsquema) loja.Sql(sql);
    loja.Servidor().On("GET", Api("/v2/site/pessoa/55"), {200, magazordteste::kPessoa55});
    loja.Configura(magazordteste::Configuracao(loja.Base(), Opcoes("N")));
    Lista(loja, {});
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    loja.Servidor().On("GET", Api("/v2/site/pedido"), {200, Pagina(loja, pedidos)});
  }
  // The stock export of product 2001: each row's stock refused or accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    loja.Sql(kColecaoExportada);
    loja.Configura(SoColecaoExportada(magazordteste::Configuracao(loja.Base(), Opcoes("S"))));
    loja.Servidor().On("POST", Api("/v1/estoque"),
                       recusa ? Recusa({400, R"({"mensagem":"Produto inexistente"})"})
                              : fakes::CannedReply(200, R"({"status":"ok"})"));
  }
  std::string CorpoDeErro() const override {
    return R"({"status":"error","message":"Produto inexistente"})";
  }
  int EnviosExportados(Loja& loja) const override {
    return Envios(loja, "POST", Api("/v1/estoque"));
  }
  // Each row's stock.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Exporta(loja, false);
    return [](const fakes::RecordedRequest& r) {
      return r.method == "POST" && r.path == Api("/v1/estoque");
    };
  }
  // Buyer 56 is the one whose reply cannot be read.
  bool ClientePedido() const override { return true; }
  // The stock and price export of product 2001 with the price tables: each row's stock
  // accepted, its price refused or accepted.
  bool Estoque(Loja& loja, bool recusa) const override {
    loja.Sql(kColecaoExportada);
    loja.Sql("UPDATE REGIAO_001 SET ID_ECOM = '12' WHERE REGIAO = '01'");
    magazordteste::Opcoes o = Opcoes("S");
    o.precos = "S";
    loja.Configura(SoColecaoExportada(magazordteste::Configuracao(loja.Base(), o)));
    loja.Servidor().On("POST", Api("/v1/estoque"), {200, R"({"status":"ok"})"});
    loja.Servidor().On("POST", Api("/v1/preco"),
                       recusa ? Recusa({400, R"({"mensagem":"Tabela inexistente"})"})
                              : fakes::CannedReply(200, R"({"status":"ok"})"));
    return true;
  }
  int EnviosEstoque(Loja& loja) const override { return Envios(loja, "POST", Api("/v1/preco")); }
  int PedidosPorPagina() const override { return 100; }  // the connector's page size
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    ListaPorPaginas(loja, Api("/v2/site/pedido"), paginas, falha, Pagina(loja, {}),
                    [&loja](const std::vector<Pedido>& p) { return Pagina(loja, p); });
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On("GET", Api("/v2/site/pedido"),
                       {200, R"({"status":"error","message":"Token de acesso invalido"})"});
    return true;
  }
  // The invoice of ERP order 000090 (store order P900, reported as approved) goes with
  // status 6; the imported orders are reported as approved.
  bool Criacao(Loja& loja, bool perde) const override {
    if (!std::exchange(preparado_, true)) {
      magazordteste::Opcoes o = Opcoes("N");
      o.rastreio = "S";
      loja.Configura(magazordteste::Configuracao(loja.Base(), o));
      loja.Sql(
          "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, DT_EMISSAO, NOTA, RASTREIO_ECOM) VALUES "
          "('000090', 'EC_P900', CURRENT_DATE, 'F9', 'IMP')");
      loja.Sql(
          "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE, SERIE, VALOR) VALUES "
          "('F9', CURRENT_DATE, 'N', '35240311222333000181550010000000091000000011', '1', 99.8)");
      loja.Servidor().On("PUT", Api("/v2/site/pedido/{c}/situacao"), {201, R"({"status":"ok"})"});
    }
    const fakes::CannedReply criado(201, R"({"status":"ok"})");
    loja.Servidor().On("POST", Api(kNota), perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override { return Envios(loja, "POST", Api(kNota)); }
  // The stock and price of product 2001's rows, the orders imported reported as approved,
  // and the invoice of ERP order 000090 (status only: nothing is read back).
  Escritas EscritasDoConector(Loja& loja) const override {
    Criacao(loja, false);
    loja.Sql(kColecaoExportada);
    loja.Sql("UPDATE REGIAO_001 SET ID_ECOM = '12' WHERE REGIAO = '01'");
    magazordteste::Opcoes o = Opcoes("S");
    o.precos = "S";
    o.rastreio = "S";
    loja.Configura(SoColecaoExportada(magazordteste::Configuracao(loja.Base(), o)));
    loja.Servidor().On("POST", Api("/v1/estoque"), {200, R"({"status":"ok"})"});
    loja.Servidor().On("POST", Api("/v1/preco"), {200, R"({"status":"ok"})"});
    return [](const fakes::RecordedRequest& r) -> std::optional<Adaptador::Escrita> {
      using E = Adaptador::Efeito;
      if (r.method == "POST" && r.path == Api(kNota)) return EscritaDe(E::Criacao, r);
      if (r.method == "POST") return EscritaDe(E::Atualizacao, r, Membro(r, "produto"));
      if (r.method == "PUT") return EscritaDe(E::Atualizacao, r);
      return std::nullopt;
    };
  }

 private:
  static constexpr const char* kNota = "/v2/site/pedido/P900/notaFiscal";
  mutable bool preparado_ = false;
  // Each order's own replies; the list page of their codes.
  static std::string Pagina(Loja& loja, const std::vector<Pedido>& pedidos) {
    const Json modelo = Json::parse(magazordteste::kPedidoP100);
    Json codigos = Json::array();
    bool ilegivel = false;
    for (const Pedido& p : pedidos) {
      const std::string codigo = std::to_string(p.numero);
      Json pedido = modelo;
      pedido["data"]["codigo"] = codigo;
      if (p.clienteIlegivel) pedido["data"]["pessoaId"] = 56;
      ilegivel = ilegivel || p.clienteIlegivel;
      Json& itens = pedido["data"]["arrayPedidoRastreio"][0]["pedidoItem"];
      Json segundo = itens[0];
      segundo["produtoDerivacaoCodigo"] = SegundoSku(p);
      itens.push_back(segundo);
      loja.Servidor().On("GET", Api("/v2/site/pedido/" + codigo), {200, pedido.dump()});
      loja.Servidor().On("GET", Api("/v2/site/pedido/" + codigo + "/payments"),
                         {200, magazordteste::kCartao3x});
      codigos.push_back({{"codigo", codigo}});
    }
    loja.Servidor().On(
        "GET", Api("/v2/site/pessoa/56"),
        {200, ilegivel ? "<html>Service Unavailable</html>" : magazordteste::kPessoa55});
    return Json({{"data", {{"items", codigos}}}}).dump();
  }
  // The orders are of 5 March 2024: listed while their date is in the window.
  static magazordteste::Opcoes Opcoes(const std::string& produtos) {
    magazordteste::Opcoes o;
    o.produtos = produtos;
    o.data = rtl::DateToStr(rtl::EncodeDate(2024, 3, 5));
    return o;
  }
  static std::string Api(const std::string& recurso) { return magazordteste::kApi + recurso; }
};

// ---- Neomode: pages of the seller's orders with the buyer inside, items by SKU ----
class Neomode_ : public AdaptadorDe<TNeomode> {
 public:
  const char* NomeCliente() const override { return "Souza"; }
  void Prepara(Loja& loja) const override {
    neomodeteste::Rotas(loja.Servidor());
    for (const char* sql : neomodeteste::kEsquema) loja.Sql(sql);
    for (const char* sql : neomodeteste::kCatalogo) loja.Sql(sql);
    loja.Configura(neomodeteste::Configuracao(loja.Base(), {}));
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    loja.Servidor().On("GET", Api(neomodeteste::kPedidos), {200, Pagina(pedidos)});
  }
  // Product 2001 refused or accepted; its prices and stock accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    Catalogo(loja);
    for (const char* r : {kPrecos, kEstoques}) loja.Servidor().On("PUT", Api(r), {204, ""});
    loja.Servidor().On("PUT", Api(kProdutos),
                       recusa ? fakes::CannedReply(400, R"({"message":"categoria"})")
                              : fakes::CannedReply(204, ""));
  }
  int EnviosExportados(Loja& loja) const override { return Envios(loja, "PUT", Api(kProdutos)); }
  // Product 2001 and its prices accepted, its stock refused or accepted.
  bool Estoque(Loja& loja, bool recusa) const override {
    Catalogo(loja);
    for (const char* r : {kProdutos, kPrecos}) loja.Servidor().On("PUT", Api(r), {204, ""});
    loja.Servidor().On("PUT", Api(kEstoques),
                       recusa ? fakes::CannedReply(503, R"({"message":"indisponivel"})")
                              : fakes::CannedReply(204, ""));
    return true;
  }
  int EnviosEstoque(Loja& loja) const override { return Envios(loja, "PUT", Api(kEstoques)); }
  int PedidosPorPagina() const override { return 100; }  // the connector's page size
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    ListaPorPaginas(loja, Api(neomodeteste::kPedidos), paginas, falha, "[]", &Pagina);
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On("GET", Api(neomodeteste::kPedidos),
                       {200, R"({"errors":[{"message":"Seller not found"}]})"});
    return true;
  }

 private:
  static void Catalogo(Loja& loja) {
    loja.Sql(kColecaoExportada);
    neomodeteste::Opcoes o;
    o.produtos = "S";
    loja.Configura(SoColecaoExportada(neomodeteste::Configuracao(loja.Base(), o)));
  }
  static std::string Pagina(const std::vector<Pedido>& pedidos) {
    Json lista = Json::array();
    for (const Pedido& p : pedidos)
      lista.push_back(neomodeteste::Pedido(std::to_string(p.numero), "390.533.447-05",
                                           {"1001-001-P", SegundoSku(p)}));
    return lista.dump();
  }
  static constexpr const char* kProdutos = "/cp/management/catalog/products";
  static constexpr const char* kPrecos = "/cp/management/catalog/prices";
  static constexpr const char* kEstoques = "/cp/management/catalog/skus/stocks/batch";
  static std::string Api(const std::string& recurso) { return neomodeteste::kApi + recurso; }
};

// ---- Adsomos: pages of orders, the customer asked apart, items by the option value id
// of their batch (701, 702; 799 is no batch of the ERP) ----
class Adsomos_ : public AdaptadorDe<TADSomos> {
 public:
  const char* NomeCliente() const override { return "Souza"; }
  // The customer every order names.
  std::vector<Consulta> ConsultasDoPedido(int numero) const override {
    (void)numero;
    return {{"/customers/77", "cliente 77", true}};
  }
  void Prepara(Loja& loja) const override {
    // The orders are of 18 March 2026, the window starts on the 20th.
    rtl::SetClock([] { return rtl::EncodeDate(2026, 3, 21) + 0.5; });
    for (const std::string& sql : adsomosteste::Esquema()) loja.Sql(sql);
    loja.Configura(adsomosteste::Configuracao(loja.Base(), ""));
    loja.Servidor().On("GET", "/customers/{id}", {200, adsomosteste::kCliente});
    Lista(loja, {});
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    // Customer 78 is the one whose reply cannot be read.
    bool ilegivel = false;
    for (const Pedido& p : pedidos) ilegivel = ilegivel || p.clienteIlegivel;
    loja.Servidor().On("GET", "/customers/78", {200, ilegivel ? "[]" : adsomosteste::kCliente});
    loja.Servidor().On("GET", "/orders", {200, Pagina(pedidos)});
  }
  // Product 2001-001 is new to the platform: its creation is refused or accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    Catalogo(loja);
    loja.Servidor().On("GET", "/options/{id}/products", {200, "[]"});
    loja.Servidor().On("POST", "/products",
                       recusa ? Recusa({500, R"({"message":"recusado"})"}, 201)
                              : fakes::CannedReply(201, R"({"product_id":56})"));
  }
  std::string CorpoDeErro() const override { return R"({"error":"Lote inválido"})"; }
  int EnviosExportados(Loja& loja) const override { return Envios(loja, "POST", "/products"); }
  bool ClientePedido() const override { return true; }
  // Product 2001-001 is product 57 of the platform, with wholesale prices (VEN 190 "S"):
  // the product accepted, its wholesale price refused or accepted.
  bool Estoque(Loja& loja, bool recusa) const override {
    Catalogo(loja);
    loja.Sql("UPDATE EMP_PARAM SET VALOR = 'S' WHERE CODIGO = 190 AND TIPO = 'VEN'");
    loja.Sql("UPDATE TABPRECO_001 SET PRECO_07 = 139.9, QTDE_MIN = 3 WHERE CODIGO = '2001'");
    auto& s = loja.Servidor();
    s.On("GET", "/options/{id}/products", {200, R"([{"product_id":57}])"});
    s.On("PUT", "/products/{id}", {200, "{}"});
    s.On("GET", "/products/{id}/price/differentiated", {200, "[]"});
    s.On("POST", kAtacado,
         recusa ? Recusa({500, R"({"message":"recusado"})"}, 201) : fakes::CannedReply(201, "{}"));
    return true;
  }
  int EnviosEstoque(Loja& loja) const override { return Envios(loja, "POST", kAtacado); }
  // Product 57's update.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Estoque(loja, false);
    return [](const fakes::RecordedRequest& r) {
      return r.method == "PUT" && r.path == "/products/57";
    };
  }
  int PedidosPorPagina() const override { return 50; }  // the connector's page size
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    ListaPorPaginas(loja, "/orders", paginas, falha, "[]", &Pagina);
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On("GET", "/orders", {200, R"({"error":"Token invalido"})"});
    return true;
  }
  // Product 2001-001, new to the platform, is created.
  bool Criacao(Loja& loja, bool perde) const override {
    Exporta(loja, false);
    const fakes::CannedReply criado(201, R"({"product_id":56})");
    loja.Servidor().On("POST", "/products", perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override { return EnviosExportados(loja); }
  // The categories of the exported items (their creates read their ids); products 1001
  // and 2001 with wholesale prices: 2001-001 is product 57 (updated, its wholesale prices
  // added), batch 705 is new (its create reads its id), 1001-002 is new to the platform
  // (its create reads its id); the invoices of two orders, then their shipped status.
  Escritas EscritasDoConector(Loja& loja) const override {
    loja.Sql("UPDATE PRODUTO_001 SET COLECAO = '07' WHERE CODIGO IN ('1001', '2001')");
    loja.Sql("UPDATE EMP_PARAM SET VALOR = 'S' WHERE CODIGO = 190 AND TIPO = 'VEN'");
    loja.Sql("UPDATE TABPRECO_001 SET PRECO_07 = 139.9, QTDE_MIN = 3 WHERE CODIGO = '2001'");
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE ID_ECOM = '705'");
    loja.Configura(SoColecaoExportada(adsomosteste::Configuracao(loja.Base(), "", "S", "S", "S")));
    loja.Sql("CREATE TABLE NOTA_XML_001 (CHAVE VARCHAR(44), XML VARCHAR(2000))");
    for (const char* p : {"1", "2"}) {
      loja.Sql(std::string("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('00010") + p +
               "', 'EC_500" + p + "', 'F" + p + "')");
      loja.Sql(std::string("INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) "
                           "VALUES ('F") +
               p + "', '2026-03-20', 'N', 'CHAVE-F" + p + "')");
    }
    auto& s = loja.Servidor();
    s.On("POST", "/categories", {201, R"({"category_id":31})"});
    s.On("POST", "/options/{id}/values", {201, R"({"option_value_id":706})"});
    s.On("GET", "/options/{id}/products", {200, R"([{"product_id":57}])"});
    s.On("GET", "/options/703/products", {200, "[]"});
    s.On("POST", "/products", {201, R"({"product_id":56})"});
    s.On("PUT", "/products/{id}", {200, "{}"});
    s.On("GET", "/products/{id}/price/differentiated", {200, "[]"});
    s.On("POST", "/products/{id}/price/differentiated", {201, "{}"});
    s.On("GET", "/statuses",
         {200,
          R"([{"order_status_id":"2","name":"Pago"},{"order_status_id":"5","name":"Enviado"}])"});
    s.On("POST", "/files", {200, "{}"});
    s.On("POST", "/orders/{id}/histories", {200, "{}"});
    return [](const fakes::RecordedRequest& r) -> std::optional<Adaptador::Escrita> {
      using E = Adaptador::Efeito;
      if (r.method == "POST" && (r.path == "/categories" || r.path.ends_with("/values")))
        return EscritaDe(E::CriacaoComId, r, Membro(r, "name"));
      if (r.method == "POST" && r.path == "/products") return EscritaDe(E::CriacaoComId, r);
      if (r.method == "POST") return EscritaDe(E::Criacao, r, Membro(r, "nfe"));
      if (r.method == "PUT") return EscritaDe(E::Atualizacao, r);
      return std::nullopt;
    };
  }

 private:
  static constexpr const char* kAtacado = "/products/57/price/differentiated";
  static void Catalogo(Loja& loja) {
    loja.Sql(kColecaoExportada);
    loja.Configura(SoColecaoExportada(adsomosteste::Configuracao(loja.Base(), "", "N", "N", "S")));
  }
  static std::string Pagina(const std::vector<Pedido>& pedidos) {
    std::vector<adsomosteste::Pedido> lista;
    for (const Pedido& p : pedidos) {
      adsomosteste::Pedido& pedido = lista.emplace_back();
      pedido.id = std::to_string(p.numero);
      pedido.opcoes = {"701", p.desconhecido ? "799" : "702"};
      if (p.clienteIlegivel) pedido.cliente = R"({"customer_id":"78"})";
    }
    return adsomosteste::Lista(lista);
  }
};

// ---- Ideris: pages of order ids, each order's detail (with its buyer) asked apart, items
// by SKU ----
class Ideris_ : public AdaptadorDe<TIderis> {
 public:
  std::string PedidoAParte(int numero) const override {
    return Api("/Pedido/" + std::to_string(numero));
  }
  const char* NomeCliente() const override { return "Silva"; }
  void Prepara(Loja& loja) const override {
    ideristeste::Rotas(loja.Servidor());
    loja.Sql("ALTER TABLE NOTA_001 ADD SERIE VARCHAR(3)");
    loja.Configura(ideristeste::Configuracao(loja.Base(), {}));
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    loja.Servidor().On("GET", Api("/ListaPedido"), {200, Pagina(loja, pedidos)});
  }
  // The stock export of product 2001: each row's stock refused or accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    loja.Sql(kColecaoExportada);
    ideristeste::Opcoes o;
    o.produtos = "S";
    loja.Configura(SoColecaoExportada(ideristeste::Configuracao(loja.Base(), o)));
    loja.Servidor().On("PUT", Api("/Produto"),
                       recusa ? Recusa({400, R"({"message":"SKU inexistente"})"})
                              : fakes::CannedReply(200, R"({"result":"ok"})"));
  }
  std::string CorpoDeErro() const override {
    return R"({"errors":["SKU inexistente"],"result":null})";
  }
  int EnviosExportados(Loja& loja) const override { return Envios(loja, "PUT", Api("/Produto")); }
  // Each row's stock.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Exporta(loja, false);
    return [](const fakes::RecordedRequest& r) {
      return r.method == "PUT" && r.path == Api("/Produto");
    };
  }
  int PedidosPorPagina() const override { return 50; }  // the connector's page size
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    ListaPorPaginas(loja, Api("/ListaPedido"), paginas, falha, ideristeste::Pagina({}),
                    [&loja](const std::vector<Pedido>& p) { return Pagina(loja, p); });
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On("GET", Api("/ListaPedido"),
                       {200, R"({"message":"Token expirado","result":null})"});
    return true;
  }
  // The invoice of ERP order 000090, which the hub's import wrote (hub order 5901).
  bool Criacao(Loja& loja, bool perde) const override {
    if (!std::exchange(preparado_, true)) {
      ideristeste::Opcoes o;
      o.rastreio = "S";
      loja.Configura(ideristeste::Configuracao(loja.Base(), o));
      for (const char* sql : {
               "CREATE TABLE NOTA_XML_001 (CHAVE VARCHAR(44), XML VARCHAR(4000))",
               "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, DT_EMISSAO, NOTA) VALUES "
               "('000090', '5901', CURRENT_DATE, 'F9')",
               "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE, SERIE) VALUES "
               "('F9', CURRENT_DATE, 'N', '35240311222333000181550010000000091000000011', '1')",
               "INSERT INTO LOG_INTEGRACAO (CHAVE, INTEGRACAO, EVENTO, STATUS) VALUES "
               "('000090', 'Ideris', 'Importando Pedido', '1')",
           })
        loja.Sql(sql);
      ideristeste::Pedido pedido{.id = "5901", .marketplace = "Shopee"};
      loja.Servidor().On("GET", Api("/Pedido/5901"), {200, ideristeste::Detalhe(pedido).dump()});
    }
    const fakes::CannedReply criado(200, "{}");
    loja.Servidor().On("POST", Api("/NotaFiscal"),
                       perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override { return Envios(loja, "POST", Api("/NotaFiscal")); }
  // The stock of product 2001's rows and the invoice of ERP order 000090 (status only:
  // nothing is read back). The login obtains a credential: no write of this row.
  Escritas EscritasDoConector(Loja& loja) const override {
    Criacao(loja, false);
    loja.Sql(kColecaoExportada);
    ideristeste::Opcoes o;
    o.produtos = "S";
    o.rastreio = "S";
    loja.Configura(SoColecaoExportada(ideristeste::Configuracao(loja.Base(), o)));
    loja.Servidor().On("PUT", Api("/Produto"), {200, R"({"result":"ok"})"});
    return [](const fakes::RecordedRequest& r) -> std::optional<Adaptador::Escrita> {
      using E = Adaptador::Efeito;
      if (r.method == "POST" && r.path == Api("/NotaFiscal")) return EscritaDe(E::Criacao, r);
      if (r.method == "PUT") return EscritaDe(E::Atualizacao, r, r.body);
      return std::nullopt;
    };
  }

 private:
  mutable bool preparado_ = false;
  // Each order's own detail; the list page of their ids.
  static std::string Pagina(Loja& loja, const std::vector<Pedido>& pedidos) {
    std::vector<std::string> ids;
    for (const Pedido& p : pedidos) {
      ideristeste::Pedido pedido{.id = std::to_string(p.numero)};
      pedido.skus = {"1001-001-P", SegundoSku(p)};
      loja.Servidor().On("GET", Api("/Pedido/" + pedido.id),
                         {200, ideristeste::Detalhe(pedido).dump()});
      ids.push_back(pedido.id);
    }
    return ideristeste::Pagina(ids);
  }
  static std::string Api(const std::string& recurso) { return ideristeste::kApi + recurso; }
};

}  // namespace

std::unique_ptr<Adaptador> Shopify() {
  return std::make_unique<Shopify_>();
}
std::unique_ptr<Adaptador> VTex() {
  return std::make_unique<VTex_>();
}
std::unique_ptr<Adaptador> TrayCorp() {
  return std::make_unique<TrayCorp_>();
}
std::unique_ptr<Adaptador> Magazord() {
  return std::make_unique<Magazord_>();
}
std::unique_ptr<Adaptador> Neomode() {
  return std::make_unique<Neomode_>();
}
std::unique_ptr<Adaptador> Adsomos() {
  return std::make_unique<Adsomos_>();
}
std::unique_ptr<Adaptador> Ideris() {
  return std::make_unique<Ideris_>();
}

}  // namespace contrato
