// The contract's adapters for the Magento SOAP connectors. Each owns a PHP SoapServer store
// on 127.0.0.1 (the contract's REST store stays unused), started in Prepara, and scripts it
// by rewriting the store's answers before each pass.
#include <gtest/gtest.h>

#include "ContratoConectores_test.h"
#include "plataformas/magentosoap/MagentoSoapTeste_test.h"
#include "plataformas/magentosoap/TMagento.h"
#include "plataformas/magentosoap/TMagentoDravi.h"
#include "plataformas/magentosoap/TMagentoFenwa.h"

namespace contrato {
namespace {

using magentosoapteste::Fault;
using magentosoapteste::Por;
using net::Json;

// The customer every good order names, and the one whose reply cannot be read.
constexpr const char* kCliente = "12";
constexpr const char* kClienteIlegivel = "77";

// Product 2001 alone in collection 07: with [Exporta] Colecao=07 the export holds only its
// rows (2001-001-40, store id 40004; 2001-001-42, 40005), none of which an order takes.
constexpr const char* kColecaoExportada =
    "UPDATE PRODUTO_001 SET COLECAO = '07' WHERE CODIGO = '2001'";
constexpr const char* kExportaColecao = "[Exporta]\r\nTabela=01\r\nDeposito=01\r\nColecao=07\r\n";

Json Linha(const std::string& id, const std::string& sku, const std::string& preco) {
  return {{"product_type", "simple"}, {"product_id", id},       {"sku", sku},
          {"qty_ordered", "1.0000"},  {"price", preco},         {"original_price", preco},
          {"discount_amount", "0"},   {"discount_percent", "0"}};
}

Json PedidoSoap(const Pedido& p) {
  const std::string id = std::to_string(p.numero);
  return {{"increment_id", id},
          {"created_at", "2026-03-01 10:20:30"},
          {"updated_at", "2026-03-01 10:20:30"},
          {"customer_id", p.clienteIlegivel ? kClienteIlegivel : kCliente},
          {"shipping_amount", "0"},
          {"status", "processing"},
          {"items", Json::array({Linha("40001", "1001-001-P", "49.9"),
                                 Linha(SegundoId(p), SegundoSku(p), "39.9")})}};
}

Json ClienteSoap() {
  return {{"customer_id", 12},
          {"email", "ana@example.com"},
          {"firstname", "Ana"},
          {"lastname", "Souza"},
          {"taxvat", "390.533.447-05"}};
}

Json EnderecosSoap() {
  return Json::array({{{"street", "Rua das Flores\n10\n\nCentro"},
                       {"postcode", "01001-000"},
                       {"telephone", "11 5555-0000"},
                       {"city", "São Paulo"},
                       {"is_default_billing", true},
                       {"is_default_shipping", true}}});
}

// What the three share: the store, its answers so far (each script changes some and the
// store is given them all), the order list and the connector's settings.
template <class C>
class Soap : public AdaptadorDe<C, false> {
 public:
  void Prepara(Loja& loja) const override {
    if (std::string why = magento::test::PhpSoapStore::Unavailable(); !why.empty())
      GTEST_SKIP() << "No SOAP store: " << why;
    loja.VinculaItens();
    loja_ = std::make_unique<magentosoapteste::LojaSoap>(Rpc());
    ops_ = Quietas();
    Lista(loja, {});
    loja.Configura(loja_->Configuracao(Opcao(), Ajustes()));
  }
  void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const override {
    (void)loja;
    Json porId = Json::object();
    for (const Pedido& p : pedidos)
      porId[std::to_string(p.numero)] =
          p.numero == this->falha_ ? Fault("Internal error.") : PedidoSoap(p);
    ops_.update(magentosoapteste::OperacoesPedidos(porId));
    Responde();
  }
  bool ClientePedido() const override { return true; }
  // (h) The order's own reply is a fault: its read fails as a mapping does.
  bool MapeamentoFalha(Loja& loja, int numero) const override {
    AdaptadorDe<C, false>::MapeamentoFalha(loja, numero);
    return true;
  }
  bool ListaPorStatus() const override { return true; }
  const char* NomeCliente() const override { return "Souza"; }
  void TrocaNasRespostas(Loja&, const std::string& texto, const std::string& bytes) const override {
    loja_->TrocaNasRespostas(texto, bytes);
    Responde();
  }

  // The order list's fault: the platform's error, which SOAP carries as a fault.
  bool ErroNaLista(Loja& loja) const override {
    (void)loja;
    ops_["salesOrderList"] = Fault("Internal error. Please see log for details.");
    Responde();
    return true;
  }

 protected:
  virtual bool Rpc() const { return false; }
  virtual int Opcao() const = 0;
  // The settings' lines after the store's own.
  virtual std::string Ajustes() const { return ""; }
  // The answers of a store with nothing to list, whose customer 12 is readable.
  virtual Json Quietas() const = 0;

  void Responde() const { loja_->Responde(ops_); }
  int Envios(const std::string& op, const std::string& membro, const std::string& valor) const {
    int n = 0;
    for (const std::string& v : loja_->Membro(op, membro)) n += v == Json(valor).dump();
    return n;
  }

  mutable std::unique_ptr<magentosoapteste::LojaSoap> loja_;
  mutable Json ops_;
};

// Customers asked one by one (customerCustomerInfo), a fault for one the store cannot read.
Json ClientesPorId() {
  Json ops;
  ops["customerCustomerInfo"] =
      Por("customerId", {{kCliente, ClienteSoap()}}, Fault("Customer not exists."));
  ops["customerAddressList"] = Por("customerId", {{kCliente, EnderecosSoap()}});
  return ops;
}

// ---- Magento (Bis2Bis): WS-I, items by SKU, simple products created under a configurable ----
class Bis2Bis : public Soap<TMagento> {
 public:
  void Exporta(Loja& loja, bool recusa) const override {
    // The row's creation refused, or the row listed as one the store took.
    Catalogo(loja, recusa ? Fault("SKU inválido.") : Json(904), recusa ? Json::array() : Listado());
  }
  // (g) The row's create is taken and its reply dropped (`perde`); the store lists the row
  // once it received its create, as a store lists what it created.
  bool Criacao(Loja& loja, bool perde) const override {
    Catalogo(loja, perde ? Json{{"__drop", true}} : Json(904),
             {{"__seen", "catalogProductCreate"},
              {"with", kSku},
              {"then", Listado()},
              {"else", Json::array()}});
    return true;
  }
  int EnviosCriacao(Loja& loja) const override {
    (void)loja;
    return Envios("catalogProductCreate", "sku", kSku);
  }
  bool AssentaPelaLoja() const override { return true; }
  int EnviosExportados(Loja& loja) const override {
    (void)loja;
    return Envios("catalogProductCreate", "sku", kSku) +
           Envios("catalogProductUpdate", "productId", kId);
  }

 protected:
  int Opcao() const override { return 1; }
  std::string Ajustes() const override { return "StatusPedido=processing\r\n"; }
  Json Quietas() const override { return ClientesPorId(); }

 private:
  static constexpr const char* kSku = "2001-001-40";
  static constexpr const char* kId = "904";

  static Json Listado() { return Json::array({magentosoapteste::Produto(kId, kSku, "simple")}); }
  // The export of collection 07: the store knows the row's sibling and configurable
  // product, answers the row's creation with `criacao` and its look-up with `listado`.
  void Catalogo(Loja& loja, const Json& criacao, const Json& listado) const {
    loja.Sql(kColecaoExportada);
    loja.Configura(loja_->Configuracao(Opcao(), Ajustes() + kExportaColecao + "Produtos=S\r\n"));
    Json conhecidos = {
        {"2001-001-42", Json::array({magentosoapteste::Produto("905", "2001-001-42", "simple")})},
        {"2001", Json::array({magentosoapteste::Produto("906", "2001", "configurable")})},
        {kSku, listado}};
    ops_["catalogProductList"] =
        Por("filters.complex_filter.complexObjectArray.value.value", conhecidos, Json::array());
    ops_["catalogProductCreate"] = Por("sku", {{kSku, criacao}}, 950);
    ops_["catalogProductUpdate"] = true;
    Responde();
  }
};

// ---- Magento (Fenwa): wrapped documents, items by the store's product id, the linked rows'
// price and stock sent ----
class Fenwa : public Soap<TMagentoFenwa> {
 public:
  void Exporta(Loja& loja, bool recusa) const override {
    // Rows linked and sent before: only a change of theirs is sent. No collection here: the
    // order items are looked up among the exportable rows.
    loja.Sql("UPDATE PA_ITEN_001 SET MD5 = 'ANTES' WHERE ID_ECOM IS NOT NULL AND MD5 IS NULL");
    loja.Configura(loja_->Configuracao(Opcao(), Ajustes() + "Produtos=S\r\n"));
    ops_["catalogProductList"] = Json::array();
    ops_["catalogProductUpdate"] = Por(
        "productId", {{kIdExportado, recusa ? Fault("Product not exists.") : Json(true)}}, true);
    Responde();
  }
  int EnviosExportados(Loja& loja) const override {
    (void)loja;
    return Envios("catalogProductUpdate", "productId", kIdExportado);
  }

 protected:
  int Opcao() const override { return 2; }
  // The order items are looked up among the rows of the price table and deposit.
  std::string Ajustes() const override { return "[Exporta]\r\nTabela=01\r\nDeposito=01\r\n"; }
  Json Quietas() const override { return ClientesPorId(); }

 private:
  static constexpr const char* kIdExportado = "40005";
};

// ---- Magento (Híbrido): RPC/encoded, customers listed at connect and their addresses asked
// apart, items by SKU ----
class Dravi : public Soap<TMagentoDravi> {
 protected:
  bool Rpc() const override { return true; }
  int Opcao() const override { return 8; }
  // The customer that cannot be read is listed; its addresses' reply is a fault.
  Json Quietas() const override {
    Json ilegivel = ClienteSoap();
    ilegivel["customer_id"] = std::stoi(kClienteIlegivel);
    Json ops;
    ops["customerCustomerList"] = Json::array({ClienteSoap(), ilegivel});
    ops["customerAddressList"] =
        Por("customerId", {{kCliente, EnderecosSoap()}}, Fault("Internal error."));
    return ops;
  }
};

}  // namespace

std::unique_ptr<Adaptador> MagentoSoap() {
  return std::make_unique<Bis2Bis>();
}
std::unique_ptr<Adaptador> MagentoFenwa() {
  return std::make_unique<Fenwa>();
}
std::unique_ptr<Adaptador> MagentoDravi() {
  return std::make_unique<Dravi>();
}

}  // namespace contrato
