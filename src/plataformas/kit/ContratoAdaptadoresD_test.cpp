// How the fake stores of Inovasse, Tray and Bling are scripted for the contract: each with
// its own tests' settings, replies and ERP rows.
#include <memory>

#include "ContratoConectores_test.h"
#include "net/Json.h"
#include "plataformas/bling/BlingTeste_test.h"
#include "plataformas/inovasse/InovasseTeste_test.h"
#include "plataformas/tray/TrayTeste_test.h"

namespace contrato {
namespace {

// Requests of `metodo` to paths starting with `inicio`.
int Envios(Loja& loja, const std::string& metodo, const std::string& inicio) {
  int n = 0;
  for (const auto& r : loja.Servidor().Requests())
    n += r.method == metodo && r.path.starts_with(inicio);
  return n;
}

// ---- Inovasse: the orders of the period in one reply, the customer inside, items by
// reference; stock sent row by row ----
class Inovasse_ : public AdaptadorDe<TInovasse> {
 public:
  const char* NomeCliente() const override { return "Souza"; }
  void Prepara(Loja& loja) const override {
    inovasseteste::PreparaErp([&](const std::string& sql) { loja.Sql(sql); });
    inovasseteste::Rotas(loja.Servidor());
    loja.Configura(inovasseteste::Configuracao(loja.Base(), "N"));
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    std::vector<std::string> lista;
    for (const Pedido& p : pedidos) {
      inovasseteste::Pedido pedido;
      pedido.numero = std::to_string(p.numero);
      pedido.itens = "[" + Item("1001-001-P") + "," + Item(SegundoSku(p)) + "]";
      lista.push_back(pedido.Json());
    }
    loja.Servidor().On("POST", kPedidos, {200, inovasseteste::Lista(lista)});
  }
  // Every changed row's stock refused (the platform names the row in "Ref.") or accepted.
  bool Estoque(Loja& loja, bool recusa) const override {
    loja.Configura(inovasseteste::Configuracao(loja.Base(), "S"));
    loja.Servidor().On("PUT", kEstoque,
                       recusa ? Recusa({200, R"({"status":"erro","Ref.":"1001-001-P"})"})
                              : fakes::CannedReply(200, R"({"status":"ok"})"));
    return true;
  }
  // The platform's error answer to a send, whatever the row.
  std::string CorpoDeErro() const override {
    return R"({"code":401,"status":"error","message":"token inválido"})";
  }
  int EnviosEstoque(Loja& loja) const override { return Envios(loja, "PUT", kEstoque); }
  // Each changed row's stock.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Estoque(loja, false);
    return [](const fakes::RecordedRequest& r) { return r.method == "PUT" && r.path == kEstoque; };
  }
  // Its one write: each changed row's stock, a balance set (the order list is a POST that
  // reads only).
  Escritas EscritasDoConector(Loja& loja) const override {
    Estoque(loja, false);
    return [](const fakes::RecordedRequest& r) -> std::optional<Escrita> {
      if (r.method != "PUT" || r.path != kEstoque) return std::nullopt;
      // The row, whatever stock it carries (an order taken between passes changes it).
      const net::Json item = net::Json::parse(r.body, nullptr, false)["itens"][0];
      return Escrita{Efeito::Atualizacao, item.value("referencia", "") + "-" +
                                              item.value("cor", "") + "-" +
                                              item.value("tamanho", "")};
    };
  }
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On("POST", kPedidos, {200, R"({"code":401,"message":"token inválido"})"});
    return true;
  }

 private:
  static constexpr const char* kPedidos = "/v1/get_pedidos";
  static constexpr const char* kEstoque = "/v1/add_estoque";
  static std::string Item(const std::string& sku) {
    return R"({"variant":{"referenceCode":")" + sku +
           R"("},"name":"Camiseta","quantity":1,"unitPrice":49.9})";
  }
};

// ---- Tray: pages of 50 orders, each order's customer and complete order asked apart,
// items by reference (by variant id with the product export on) ----
class Tray_ : public AdaptadorDe<TTray> {
 public:
  std::string PedidoAParte(int numero) const override {
    return trayteste::Api("/orders/" + std::to_string(numero) + "/complete");
  }
  // Each order's customer.
  std::vector<Consulta> ConsultasDoPedido(int numero) const override {
    const std::string id = std::to_string(numero);
    return {{trayteste::Api("/customers/" + id), "cliente " + id}};
  }
  const char* NomeCliente() const override { return "Silva"; }
  void Prepara(Loja& loja) const override {
    trayteste::Rotas(loja.Servidor());
    loja.VinculaItens();
    for (const std::string& sql : trayteste::EsquemaProdutos()) loja.Sql(sql);
    // The export's shape: one store product per row, orders' items by its product id.
    loja.Sql(
        "INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (100, 'PRO', '001', '0')");
    loja.Configura(trayteste::Configuracao(loja.Base(), {}));
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    Responde(loja, pedidos);
    loja.Servidor().On("GET", trayteste::Api("/orders"), {200, Pagina(pedidos)});
  }
  // The linked rows are updated: 40005 (2001-001-42, in no order) refused or accepted,
  // everything else accepted.
  void Exporta(Loja& loja, bool recusa) const override {
    trayteste::Opcoes o;
    o.produtos = "S";
    loja.Configura(trayteste::Configuracao(loja.Base(), o));
    loja.Servidor().On("PUT", trayteste::Api("/products/{id}"), {200, R"({"id":"40001"})"});
    loja.Servidor().On("PUT", Exportada(),
                       recusa ? Recusa({400, R"({"causes":["preco invalido"]})"})
                              : fakes::CannedReply(200, R"({"id":"40005"})"));
  }
  std::string CorpoDeErro() const override {
    return R"({"message":"Bad Request","causes":["Preço inválido"],"code":400})";
  }
  int EnviosExportados(Loja& loja) const override { return Envios(loja, "PUT", Exportada()); }
  // The linked rows' updates.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Exporta(loja, false);
    return [](const fakes::RecordedRequest& r) {
      return r.method == "PUT" && r.path.starts_with(trayteste::Api("/products/"));
    };
  }
  // Row 2001-001-42, never sent, is created as a store product of its own; the linked rows
  // are updated.
  bool Criacao(Loja& loja, bool perde) const override {
    Exporta(loja, false);
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001' AND TAM = '42'");
    const fakes::CannedReply criado(201, R"({"id":"40009"})");
    loja.Servidor().On("POST", trayteste::Api("/products"),
                       perde ? fakes::CannedReply(criado).Drop() : criado);
    return true;
  }
  int EnviosCriacao(Loja& loja) const override {
    return Envios(loja, "POST", trayteste::Api("/products"));
  }
  // The export with categories: label "Calças" (code 2001) is a store category, "Camisetas"
  // (1001) is created, and the store lists it once it received it. The linked rows are
  // updated, row 2001-001-42 created. The rows of a category made without its id wait for
  // the pass that finds it by name.
  Escritas EscritasDoConector(Loja& loja) const override {
    trayteste::Opcoes o;
    o.produtos = o.categorias = "S";
    loja.Configura(trayteste::Configuracao(loja.Base(), o));
    loja.Sql("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001' AND TAM = '42'");
    auto criada = std::make_shared<bool>(false);
    loja.Servidor().OnRequest("GET", trayteste::Api("/categories"),
                              [criada](const fakes::RecordedRequest&) {
                                std::string lista = R"({"Category":{"id":"62","name":"CALCAS"}})";
                                if (*criada)
                                  lista += R"(,{"Category":{"id":"61","name":"CAMISETAS"}})";
                                return fakes::CannedReply(200, R"({"Categories":[)" + lista + "]}");
                              });
    loja.Servidor().OnRequest("POST", trayteste::Api("/categories"),
                              [criada](const fakes::RecordedRequest&) {
                                *criada = true;
                                return fakes::CannedReply(201, R"({"id":"61"})");
                              });
    loja.Servidor().On("POST", trayteste::Api("/products"), {201, R"({"id":"40009"})"});
    loja.Servidor().On("PUT", trayteste::Api("/products/{id}"), {200, R"({"id":"40001"})"});
    return [](const fakes::RecordedRequest& r) -> std::optional<Escrita> {
      const net::Json corpo = net::Json::parse(r.body, nullptr, false);
      if (r.method == "POST" && r.path == trayteste::Api("/categories"))
        return Escrita{Efeito::CriacaoComId, "categoria " + corpo.value("name", "")};
      if (r.method == "POST" && r.path == trayteste::Api("/products"))
        return Escrita{Efeito::CriacaoComId, "produto " + corpo["Product"].value("reference", "")};
      if (r.method == "PUT" && r.path.starts_with(trayteste::Api("/products/")))
        return Escrita{Efeito::Atualizacao, r.path};
      return std::nullopt;
    };
  }
  // Each order is of a customer of its own number.
  bool ClientePedido() const override { return true; }
  // A reply of 200 without the list.
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On("GET", trayteste::Api("/orders"),
                       {200, R"({"name":"Bad Request","message":"Parâmetro inválido"})"});
    return true;
  }
  int PedidosPorPagina() const override { return 50; }
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    std::vector<std::string> corpos;
    for (const auto& pagina : paginas) {
      Responde(loja, pagina);
      corpos.push_back(Pagina(pagina));
    }
    loja.Servidor().OnRequest(
        "GET", trayteste::Api("/orders"), [corpos, falha](const fakes::RecordedRequest& r) {
          const std::size_t pagina = std::stoul("0" + r.Query("page"));
          if (pagina == 0 || pagina > corpos.size())
            return fakes::CannedReply(200, trayteste::Pagina({}));
          if (falha && pagina == corpos.size())
            return fakes::CannedReply(500, R"({"name":"Internal Server Error"})");
          return fakes::CannedReply(200, corpos[pagina - 1]);
        });
  }

 private:
  static std::string Pagina(const std::vector<Pedido>& pedidos) {
    std::vector<std::string> lista;
    for (const Pedido& p : pedidos) {
      const std::string id = std::to_string(p.numero);
      lista.push_back(trayteste::Pedido(id, "AGUARDANDO PAGAMENTO", id));
    }
    return trayteste::Pagina(lista);
  }
  // The customer and the complete order of each order.
  static void Responde(Loja& loja, const std::vector<Pedido>& pedidos) {
    for (const Pedido& p : pedidos) {
      const std::string id = std::to_string(p.numero);
      loja.Servidor().On("GET", trayteste::Api("/customers/" + id),
                         {200, p.clienteIlegivel ? "<html>" : trayteste::kCliente});
      loja.Servidor().On("GET", trayteste::Api("/orders/" + id + "/complete"),
                         {200, trayteste::Completo(id, Item("1001-001-P", "40001") + "," +
                                                           Item(SegundoSku(p), SegundoId(p)))});
    }
  }
  // A line of the store product `id` (one per row), referenced by its product code.
  static std::string Item(const std::string& sku, const std::string& id) {
    return trayteste::Item(sku.substr(0, sku.find('-')), id, id);
  }
  static std::string Exportada() { return trayteste::Api("/products/40005"); }
};

// ---- Bling: pages of 100 orders with the customer inside, items by the platform's product
// code; the stock of each linked row sent apart ----
class Bling_ : public AdaptadorDe<TBling> {
 public:
  // The store product of every order's first line.
  std::vector<Consulta> ConsultasDoPedido(int numero) const override {
    (void)numero;
    return {{"/v2/produto/40001/json", "produto 40001", true}};
  }
  const char* NomeCliente() const override { return "Silva"; }
  void Prepara(Loja& loja) const override {
    loja.VinculaItens();
    blingteste::Rotas(loja.Servidor());
    loja.Servidor().On("POST", kEstoque, {201, R"({"retorno":{"estoques":[]}})"});
    loja.Configura(blingteste::Configuracao(loja.Base(), {}));
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    loja.Servidor().On("GET", blingteste::CaminhoPagina(1), {200, Pagina(pedidos)});
  }
  // The stock export is always on: each row's stock refused or accepted.
  bool Estoque(Loja& loja, bool recusa) const override {
    loja.Servidor().On(
        "POST", kEstoque,
        recusa
            ? Recusa({400, R"({"retorno":{"erros":[{"erro":{"cod":30,"msg":"recusado"}}]}})"}, 201)
            : fakes::CannedReply(201, R"({"retorno":{"estoques":[]}})"));
    return true;
  }
  std::string CorpoDeErro() const override {
    return R"({"retorno":{"erros":[{"erro":{"cod":50,"msg":"Deposito invalido"}}]}})";
  }
  int EnviosEstoque(Loja& loja) const override { return Envios(loja, "POST", "/v2/produto/"); }
  // Each linked row's stock.
  Requisicoes Atualizacoes(Loja& loja) const override {
    Estoque(loja, false);
    return [](const fakes::RecordedRequest& r) {
      return r.method == "POST" && r.path.starts_with("/v2/produto/");
    };
  }
  // Its one write: each linked row's stock, a balance set by POST.
  Escritas EscritasDoConector(Loja& loja) const override {
    Estoque(loja, false);
    return [](const fakes::RecordedRequest& r) -> std::optional<Escrita> {
      if (r.method != "POST" || !r.path.starts_with("/v2/produto/")) return std::nullopt;
      return Escrita{Efeito::Atualizacao, r.path};
    };
  }
  int PedidosPorPagina() const override { return TBling::kPedidosPorPagina; }
  void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                    bool falha) const override {
    for (std::size_t i = 0; i < paginas.size(); ++i)
      loja.Servidor().On("GET", blingteste::CaminhoPagina(static_cast<int>(i + 1)),
                         falha && i + 1 == paginas.size()
                             ? fakes::CannedReply(500, R"({"retorno":{"erros":[]}})")
                             : fakes::CannedReply(200, Pagina(paginas[i])));
  }
  // Error 3, an invalid key: not "no orders".
  bool ErroNaLista(Loja& loja) const override {
    loja.Servidor().On(
        "GET", blingteste::CaminhoPagina(1),
        {200, R"({"retorno":{"erros":[{"erro":{"cod":3,"msg":"API Key invalida"}}]}})"});
    return true;
  }

 private:
  static constexpr const char* kEstoque = "/v2/produto/{id}/json/";
  static std::string Pagina(const std::vector<Pedido>& pedidos) {
    std::vector<blingteste::Pedido> lista;
    for (const Pedido& p : pedidos) {
      blingteste::Pedido& pedido = lista.emplace_back();
      pedido.numero = std::to_string(p.numero);
      pedido.itens = {Item("40001"), Item(SegundoId(p))};
    }
    return blingteste::Pagina(lista);
  }
  static std::string Item(const std::string& codigo) {
    return R"({"codigo":")" + codigo +
           R"(","quantidade":"1.0000","valorunidade":"49.90","descontoItem":"0"})";
  }
};

}  // namespace

std::unique_ptr<Adaptador> Tray() {
  return std::make_unique<Tray_>();
}
std::unique_ptr<Adaptador> Bling() {
  return std::make_unique<Bling_>();
}
std::unique_ptr<Adaptador> Inovasse() {
  return std::make_unique<Inovasse_>();
}

}  // namespace contrato
