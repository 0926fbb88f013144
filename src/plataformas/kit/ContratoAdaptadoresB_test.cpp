// How the fake stores of Shopify, VTEX, Tray Corp, Magazord, Neomode, Adsomos and Ideris
// are scripted for the contract: each with its own tests' settings, replies and ERP rows.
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

// ---- Shopify: one page of orders with the customer inside, items by variant id ----
class Shopify_ : public AdaptadorDe<TShopify> {
 public:
  void Prepara(Loja& loja) const override {
    shopifyteste::Rotas(loja.Servidor());
    loja.VinculaItens();
    loja.Configura(shopifyteste::Configuracao(loja.Base(), {}));
    Lista(loja, {});
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    const Json modelo = Json::parse(shopifyteste::Arquivo("orders_page1.json"))["orders"][1];
    Json lista = Json::array();
    for (const Pedido& p : pedidos) {
      Json pedido = modelo;
      pedido["id"] = p.numero;
      pedido["name"] = "#" + std::to_string(p.numero);
      pedido["order_number"] = p.numero;
      pedido["line_items"] = Json::array({Item(p.numero * 10, "40001"),
                                          Item(p.numero * 10 + 1, SegundoId(p))});
      lista.push_back(pedido);
    }
    loja.Servidor().On("GET", Api("/orders.json"), {200, Json({{"orders", lista}}).dump()});
  }
  // The linked variants are updated: variant 40005 refused or accepted, everything else
  // accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    shopifyteste::Opcoes o;
    o.produtos = "S";
    loja.Configura(shopifyteste::Configuracao(loja.Base(), o));
    auto& s = loja.Servidor();
    s.On("GET", Api("/variants/{id}.json"), {200, R"({"variant":{"product_id":30001}})"});
    s.On("PUT", Api("/products/{id}.json"), {200, R"({"product":{"id":30001}})"});
    s.On("POST", Api("/inventory_levels/set.json"), {200, "{}"});
    const fakes::CannedReply aceita(200, R"({"variant":{"inventory_item_id":50009}})");
    s.On("PUT", Api("/variants/{id}.json"), aceita);
    s.On("PUT", Exportada(),
         recusa ? fakes::CannedReply(422, R"({"errors":{"price":["recusado"]}})") : aceita);
  }
  int EnviosExportados(Loja& loja) const override { return Envios(loja, "PUT", Exportada()); }

 private:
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
};

// ---- VTEX: a list of order ids, each order asked on its own, items by SKU id ----
class VTex_ : public AdaptadorDe<TVTex> {
 public:
  void Prepara(Loja& loja) const override {
    vtexteste::Rotas(loja.Servidor());
    loja.VinculaItens();
    for (const char* sql : vtexteste::kEsquema) loja.Sql(sql);
    for (const char* sql : vtexteste::kCatalogo) loja.Sql(sql);
    loja.Servidor().On("POST", Api("/oms/pvt/orders/{id}/start-handling"), {204, ""});
    loja.Configura(vtexteste::Configuracao(loja.Base(), {}));
    Lista(loja, {});
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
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
    loja.Servidor().On("GET", Api("/oms/pvt/orders"), {200, Json({{"list", lista}}).dump()});
  }
  // The linked SKUs are updated: SKU 40005 refused or accepted, everything else accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    vtexteste::Opcoes o;
    o.produtos = "S";
    loja.Configura(vtexteste::Configuracao(loja.Base(), o));
    vtexteste::RotasCatalogo(loja.Servidor());
    const fakes::CannedReply aceita(200, R"({"Id": 40005})");
    loja.Servidor().On("PUT", Api("/catalog/pvt/stockkeepingunit/{id}"), aceita);
    loja.Servidor().On(
        "PUT", Exportada(),
        recusa ? fakes::CannedReply(500, R"({"Message":"recusado"})") : aceita);
  }
  int EnviosExportados(Loja& loja) const override { return Envios(loja, "PUT", Exportada()); }

 private:
  static Json Item(const std::string& sku) {
    return {{"id", sku}, {"quantity", 1}, {"price", 4990}, {"sellingPrice", 4990}};
  }
  static std::string Exportada() {
    return Api(std::string("/catalog/pvt/stockkeepingunit/") + kIdExportado);
  }
  static std::string Api(const std::string& recurso) { return vtexteste::kApi + recurso; }
};

// ---- Tray Corp: one page of orders with the buyer inside, items by variant id ----
class TrayCorp_ : public AdaptadorDe<TTrayCorp> {
 public:
  void Prepara(Loja& loja) const override {
    traycorpteste::Rotas(loja.Servidor());
    loja.VinculaItens();
    for (const char* sql : traycorpteste::kEsquema) loja.Sql(sql);
    for (const char* sql : traycorpteste::kCatalogo) loja.Sql(sql);
    loja.Configura(traycorpteste::Configuracao(loja.Base(), {}));
    Lista(loja, {});
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    Json lista = Json::array();
    for (const Pedido& p : pedidos)
      lista.push_back(traycorpteste::Pedido(p.numero, "390.533.447-05", 3, "Sédex",
                                            {40001, std::stoi(SegundoId(p))}));
    loja.Servidor().On("GET", Api("/pedidos"), {200, lista.dump()});
  }
  // The linked variants of product 1001 (the one product with store texts) are updated:
  // 40003 (1001-002-M, in no order) refused or accepted, everything else accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    traycorpteste::Opcoes o;
    o.produtos = "S";
    loja.Configura(traycorpteste::Configuracao(loja.Base(), o));
    traycorpteste::RotasCatalogo(loja.Servidor());
    loja.Servidor().On("PUT", Api("/produtos/40003"),
                       recusa ? fakes::CannedReply(400, R"({"message": ["SKU invalido"]})")
                              : fakes::CannedReply(200, "true"));
  }
  int EnviosExportados(Loja& loja) const override {
    return Envios(loja, "PUT", Api("/produtos/40003"));
  }

 private:
  static std::string Api(const std::string& recurso) { return traycorpteste::kApi + recurso; }
};

// ---- Magazord: a list of order codes, each order, its payments and its buyer asked apart,
// items by SKU ----
class Magazord_ : public AdaptadorDe<TMagazord> {
 public:
  void Prepara(Loja& loja) const override {
    magazordteste::Rotas(loja.Servidor());
    for (const char* sql : magazordteste::kEsquema) loja.Sql(sql);
    loja.Servidor().On("GET", Api("/v2/site/pessoa/55"), {200, magazordteste::kPessoa55});
    loja.Configura(magazordteste::Configuracao(loja.Base(), Opcoes("N")));
    Lista(loja, {});
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    const Json modelo = Json::parse(magazordteste::kPedidoP100);
    Json codigos = Json::array();
    for (const Pedido& p : pedidos) {
      const std::string codigo = std::to_string(p.numero);
      Json pedido = modelo;
      pedido["data"]["codigo"] = codigo;
      Json& itens = pedido["data"]["arrayPedidoRastreio"][0]["pedidoItem"];
      Json segundo = itens[0];
      segundo["produtoDerivacaoCodigo"] = SegundoSku(p);
      itens.push_back(segundo);
      loja.Servidor().On("GET", Api("/v2/site/pedido/" + codigo), {200, pedido.dump()});
      loja.Servidor().On("GET", Api("/v2/site/pedido/" + codigo + "/payments"),
                         {200, magazordteste::kCartao3x});
      codigos.push_back({{"codigo", codigo}});
    }
    loja.Servidor().On("GET", Api("/v2/site/pedido"),
                       {200, Json({{"data", {{"items", codigos}}}}).dump()});
  }
  // The stock export of product 2001: each row's stock refused or accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    loja.Sql(kColecaoExportada);
    loja.Configura(SoColecaoExportada(magazordteste::Configuracao(loja.Base(), Opcoes("S"))));
    loja.Servidor().On("POST", Api("/v1/estoque"),
                       recusa ? fakes::CannedReply(400, R"({"mensagem":"Produto inexistente"})")
                              : fakes::CannedReply(200, R"({"status":"ok"})"));
  }
  int EnviosExportados(Loja& loja) const override {
    return Envios(loja, "POST", Api("/v1/estoque"));
  }

 private:
  // The orders are of 5 March 2024: listed while their date is in the window.
  static magazordteste::Opcoes Opcoes(const std::string& produtos) {
    magazordteste::Opcoes o;
    o.produtos = produtos;
    o.data = rtl::DateToStr(rtl::EncodeDate(2024, 3, 5));
    return o;
  }
  static std::string Api(const std::string& recurso) { return magazordteste::kApi + recurso; }
};

// ---- Neomode: the seller's orders with the buyer inside, items by SKU ----
class Neomode_ : public AdaptadorDe<TNeomode> {
 public:
  void Prepara(Loja& loja) const override {
    neomodeteste::Rotas(loja.Servidor());
    for (const char* sql : neomodeteste::kEsquema) loja.Sql(sql);
    for (const char* sql : neomodeteste::kCatalogo) loja.Sql(sql);
    loja.Configura(neomodeteste::Configuracao(loja.Base(), {}));
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    Json lista = Json::array();
    for (const Pedido& p : pedidos)
      lista.push_back(neomodeteste::Pedido(std::to_string(p.numero), "390.533.447-05",
                                           {"1001-001-P", SegundoSku(p)}));
    loja.Servidor().On("GET", Api(neomodeteste::kPedidos), {200, lista.dump()});
  }
  // Product 2001 refused or accepted; its prices and stock accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    loja.Sql(kColecaoExportada);
    neomodeteste::Opcoes o;
    o.produtos = "S";
    loja.Configura(SoColecaoExportada(neomodeteste::Configuracao(loja.Base(), o)));
    for (const char* r : {kPrecos, kEstoques}) loja.Servidor().On("PUT", Api(r), {204, ""});
    loja.Servidor().On("PUT", Api(kProdutos),
                       recusa ? fakes::CannedReply(400, R"({"message":"categoria"})")
                              : fakes::CannedReply(204, ""));
  }
  int EnviosExportados(Loja& loja) const override { return Envios(loja, "PUT", Api(kProdutos)); }

 private:
  static constexpr const char* kProdutos = "/cp/management/catalog/products";
  static constexpr const char* kPrecos = "/cp/management/catalog/prices";
  static constexpr const char* kEstoques = "/cp/management/catalog/skus/stocks/batch";
  static std::string Api(const std::string& recurso) { return neomodeteste::kApi + recurso; }
};

// ---- Adsomos: one page of orders, the customer asked apart, items by the option value id
// of their batch (701, 702; 799 is no batch of the ERP) ----
class Adsomos_ : public AdaptadorDe<TADSomos> {
 public:
  void Prepara(Loja& loja) const override {
    // The orders are of 18 March 2026, the window starts on the 20th.
    rtl::SetClock([] { return rtl::EncodeDate(2026, 3, 21) + 0.5; });
    for (const std::string& sql : adsomosteste::Esquema()) loja.Sql(sql);
    loja.Configura(adsomosteste::Configuracao(loja.Base(), ""));
    loja.Servidor().On("GET", "/customers/{id}", {200, adsomosteste::kCliente});
    Lista(loja, {});
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    std::vector<adsomosteste::Pedido> lista;
    for (const Pedido& p : pedidos) {
      adsomosteste::Pedido& pedido = lista.emplace_back();
      pedido.id = std::to_string(p.numero);
      pedido.opcoes = {"701", p.desconhecido ? "799" : "702"};
    }
    loja.Servidor().On("GET", "/orders", {200, adsomosteste::Lista(lista)});
  }
  // Product 2001-001 is new to the platform: its creation is refused or accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    loja.Sql(kColecaoExportada);
    loja.Configura(
        SoColecaoExportada(adsomosteste::Configuracao(loja.Base(), "", "N", "N", "S")));
    loja.Servidor().On("GET", "/options/{id}/products", {200, "[]"});
    loja.Servidor().On("POST", "/products",
                       recusa ? fakes::CannedReply(500, R"({"message":"recusado"})")
                              : fakes::CannedReply(201, R"({"product_id":56})"));
  }
  int EnviosExportados(Loja& loja) const override { return Envios(loja, "POST", "/products"); }
};

// ---- Ideris: a page of order ids, each order's detail asked apart, items by SKU ----
class Ideris_ : public AdaptadorDe<TIderis> {
 public:
  void Prepara(Loja& loja) const override {
    ideristeste::Rotas(loja.Servidor());
    loja.Sql("ALTER TABLE NOTA_001 ADD SERIE VARCHAR(3)");
    loja.Configura(ideristeste::Configuracao(loja.Base(), {}));
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    std::vector<std::string> ids;
    for (const Pedido& p : pedidos) {
      ideristeste::Pedido pedido{.id = std::to_string(p.numero)};
      pedido.skus = {"1001-001-P", SegundoSku(p)};
      loja.Servidor().On("GET", Api("/Pedido/" + pedido.id),
                         {200, ideristeste::Detalhe(pedido).dump()});
      ids.push_back(pedido.id);
    }
    loja.Servidor().On("GET", Api("/ListaPedido"), {200, ideristeste::Pagina(ids)});
  }
  // The stock export of product 2001: each row's stock refused or accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    loja.Sql(kColecaoExportada);
    ideristeste::Opcoes o;
    o.produtos = "S";
    loja.Configura(SoColecaoExportada(ideristeste::Configuracao(loja.Base(), o)));
    loja.Servidor().On("PUT", Api("/Produto"),
                       recusa ? fakes::CannedReply(400, R"({"message":"SKU inexistente"})")
                              : fakes::CannedReply(200, R"({"result":"ok"})"));
  }
  int EnviosExportados(Loja& loja) const override { return Envios(loja, "PUT", Api("/Produto")); }

 private:
  static std::string Api(const std::string& recurso) { return ideristeste::kApi + recurso; }
};

}  // namespace

std::unique_ptr<Adaptador> Shopify() { return std::make_unique<Shopify_>(); }
std::unique_ptr<Adaptador> VTex() { return std::make_unique<VTex_>(); }
std::unique_ptr<Adaptador> TrayCorp() { return std::make_unique<TrayCorp_>(); }
std::unique_ptr<Adaptador> Magazord() { return std::make_unique<Magazord_>(); }
std::unique_ptr<Adaptador> Neomode() { return std::make_unique<Neomode_>(); }
std::unique_ptr<Adaptador> Adsomos() { return std::make_unique<Adsomos_>(); }
std::unique_ptr<Adaptador> Ideris() { return std::make_unique<Ideris_>(); }

}  // namespace contrato
