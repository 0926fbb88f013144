/*
 * Conector exposes the protected steps of TTray so a test can run them one at a time. Prepara must
 * run first: it reads the settings, builds the datasets and connects, and only then do Importa,
 * Exporta, Retorna or Verifica make sense. The free helpers build the JSON bodies and settings
 * text the fake store and connector use. Cenario's SetUp registers the quiet routes and writes
 * default settings, and a test replaces those settings through Configura before running the
 * connector.
 */
#pragma once
// Test support for the Tray connector: a store on 127.0.0.1 under "/web_api" answering as
// the Tray interface does, a test home with the connector's settings and a fresh ERP
// database, and the connector with the steps of a pass at hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "plataformas/tray/TTray.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace trayteste {

class Conector : public TTray {
 public:
  // Each chain stops at the first false, so a failed settings read never builds datasets or
  // connects.
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Exporta() { return EnviaProdutos(); }
  bool Retorna() { return GravaRetorno(); }
  bool Verifica() { return VerificaCampos(); }
  // These accessors dereference the dataset pointers without a check.
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
};

const char* const kApi = "/web_api";
const char* const kToken = "tok-acesso-111";
const char* const kTokenSeg = "tok-renova-222";

// Each field goes as one value into the settings text. "S" and "N" switch an export on or off,
// status becomes StatusPedido, and extra is appended as it stands after the [PADRAO_PEDIDO]
// section.
struct Opcoes {
  std::string produtos = "N", rastreio = "N", categorias = "N", salvaExcecao = "S", obs = "N";
  std::string status, extra;
};

// One store order of a list page.
inline std::string Pedido(const std::string& id, const std::string& status,
                          const std::string& cliente = "55", const std::string& extra = "") {
  // The id, status and customer are spliced in unescaped, so they must hold no quotes. extra lands
  // after the last member, so it must begin with a comma.
  return R"({"Order":{"id":")" + id + R"(","status":")" + status +
         R"(","date":"2026-12-10","customer_id":")" + cliente +
         R"(","shipment":"Sedex","shipment_value":"15.50","discount":"2.00",)"
         R"("payment_form":"Boleto Bancário","payment_method_rate":"-5.5")" +
         extra + "}}";
}

inline std::string Pagina(const std::vector<std::string>& pedidos) {
  std::string lista;
  // Joins the orders with commas. An empty vector gives an empty Orders array, which Rotas uses as
  // a store with no orders.
  for (const std::string& p : pedidos) lista += (lista.empty() ? "" : ",") + p;
  return R"({"paging":{"limit":50},"Orders":[)" + lista + "]}";
}

inline std::string Completo(const std::string& id, const std::string& itens,
                            const std::string& extra = "") {
  // itens is a comma-joined run of Item strings placed inside ProductsSold. As in Pedido, extra
  // follows that array inside Order and needs a leading comma.
  return R"({"Order":{"id":")" + id +
         R"(","payment_method":"Boleto","installment":"1","customer_note":"entregar cedo",)"
         R"("OrderTransactions":[{"transaction_id":"T-)" +
         id + R"("}],"ProductsSold":[)" + itens + "]" + extra + R"(},"Extensions":[]})";
}

inline std::string Item(const std::string& referencia, const std::string& variante = "0",
                        const std::string& produto = "300") {
  return R"({"ProductsSold":{"product_id":")" + produto + R"(","variant_id":")" + variante +
         R"(","reference":")" + referencia +
         R"(","quantity":"2","original_price":"50.00","price":"45.00"}})";
}

inline std::string Api(const std::string& recurso) { return kApi + recurso; }

// The settings of a store on `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  // The settings are CR LF lines. Data is today's date, and Endereco is base followed by the API
  // prefix.
  return "[OPCAO]\r\nOpcao=9\r\n[Site]\r\nEndereco=" + base + kApi + "\r\nToken=" + kToken +
         "\r\nTokenSeg=" + kTokenSeg + "\r\nStatusPedido=" + o.status +
         "\r\nData=" + rtl::DateToStr(rtl::Date()) +
         "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01" + "\r\nProdutos=" + o.produtos +
         "\r\nRastreamento=" + o.rastreio + "\r\nCategorias=" + o.categorias +
         "\r\nSalvarExcecao=" + o.salvaExcecao + "\r\nOBSProduto=" + o.obs +
         "\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n" + o.extra;
}

// Customer 55 as the store answers it, with one address.
const char* const kCliente =
    R"({"Customer":{"id":"55","name":"Maria da Silva","cpf":"39053344705",)"
    R"("cnpj":"","nickname":"Mari","email":"Maria@Ex.com",)"
    R"("cellphone":"11999990000","phone":"1133334444","discount":"1.00",)"
    R"("CustomerAddress":[{"id":"901"}]}})";

// The store's quiet routes: one shipping method, no orders, every customer customer 55.
inline void Rotas(fakes::FakePlatformServer& servidor) {
  servidor.On("GET", Api("/shippings"),
              {200, R"({"Shippings":[{"Shipping":{"id":"7","display_name":"Sedex"}}]})"});
  servidor.On("GET", Api("/orders"), {200, Pagina({})});
  servidor.On("GET", Api("/customers/{id}"), {200, kCliente});
  servidor.On("GET", Api("/customers/addresses/{id}"),
              {200, R"({"CustomerAddress":{"id":"901","active":"1","type":"1",)"
                    R"("address":"Rua das Flores","number":"10","neighborhood":"Centro",)"
                    R"("complement":"ap 1","zip_code":"01001-000","city":"São Paulo",)"
                    R"("state":"SP"}})"});
}

// The columns the catalogue export reads beyond the sample ERP's.
inline std::vector<std::string> EsquemaProdutos() {
  // CUSTO is added to PRODUTO_001 and the text columns to PRODUTO_ECOM_001. The statements are
  // only returned; the caller runs them.
  std::vector<std::string> sql = {"ALTER TABLE PRODUTO_001 ADD CUSTO NUMERIC(15,2)"};
  for (const char* c :
       {"TITULO VARCHAR(100)", "DESCRICAO VARCHAR(100)", "DETALHE VARCHAR(100)",
        "MODELAGEM VARCHAR(60)", "PALAVRA_CHAVE VARCHAR(100)", "MARCA VARCHAR(60)",
        "GENERO_MARKET VARCHAR(60)", "GENERO_MEDIDA VARCHAR(60)"})
    sql.push_back(std::string("ALTER TABLE PRODUTO_ECOM_001 ADD ") + c);
  return sql;
}

class Cenario : public conectorteste::Cenario {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("tray", tipo) {}

  // Routes and default settings are set only when the base scenario did not skip the test.
  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    Rotas(servidor_);
    Configura({});
  }

  static std::string Api(const std::string& recurso) { return trayteste::Api(recurso); }

  void Configura(const Opcoes& o) {
    GravaConfiguracao(trayteste::Configuracao(servidor_.BaseUrl(), o));
  }

  std::string Configuracao() const {
    std::string texto;
    rtl::ReadFileText(home_->Programa() + "JovECommerce.INI", texto);
    return texto;
  }

  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& inicio = "") const {
    // Filters recorded requests by method and by a path start under the API prefix. With the
    // default empty start, the filter is the API prefix alone.
    return conectorteste::Cenario::Requisicoes(metodo, Api(inicio));
  }

  // No token reaches an event or a log line.
  void SemTokens(const std::vector<std::string>& tokens) {
    // Every token is looked for in every event recorded under "Tray" and in every log line, and a
    // failure shows the offending text.
    for (const std::string& t : tokens) {
      for (const std::string& e : Eventos("Tray")) EXPECT_EQ(e.find(t), std::string::npos) << e;
      for (const std::string& l : Log()) EXPECT_EQ(l.find(t), std::string::npos) << l;
    }
  }
};

}  // namespace trayteste
