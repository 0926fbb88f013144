/*
 * Conector makes the connector's protected steps public, and Cenario is the gtest fixture around
 * it. SetUp has the fake store require OAuth 1.0a signed with kChave and kSegredo, applies
 * kEsquema and writes a configuration built from default Opcoes. A test may call Configura again
 * with its own options. It uses Pagina to queue order pages for GET /orders, then checks what the
 * store recorded with Requisicoes, Exatas and TodasAssinadas.
 */
#pragma once
// Test support for the WooCommerce connector: a store on 127.0.0.1 that checks the OAuth
// 1.0a signature of every request, a test home with the connector's settings, a fresh ERP
// database with the tables and columns the connector reads, and order texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/Json.h"
#include "plataformas/woocommerce/TWooCommerce.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

// Options are given by name; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace wooteste {

// The connector with the steps of a pass at hand.
class Conector : public TWooCommerce {
 public:
  // The steps are joined by &&, so each one runs only when the one before returned true, and the
  // first false ends the preparation.
  bool Prepara() {
    return BuscaDadosINI() && MontaClientDataSets() && VerificaCampos() && ConectaEndereco();
  }
  // A false from BuscaDados skips CarregaCDS.
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Exporta() { return EnviaProdutos(); }
  bool ExportaMateriais() { return EnviaMateriais(); }
  bool Retorno() { return GravaRetorno(); }
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
  data::ClientDataSet& CEPs() { return *FCDSCEPs; }
};

// Added to the store's base URL in Configuracao and to every resource in Api, so the connector's
// address and the paths the tests look for share one prefix.
const char* const kApi = "/wp-json/wc/v3";
// Written as Usuario and given to the store as the key its signature check expects.
const char* const kChave = "ck_4f1b2c";
// Written as Senha and given to the store as the signing secret; TodasAssinadas fails if it shows
// up verbatim in any log line.
const char* const kSegredo = "cs_9a8b7c/+=";

// Each field fills one configuration key. extra is appended raw after the last section, so its
// first lines fall into PADRAO_PEDIDO unless it opens a section of its own.
struct Opcoes {
  std::string certSSL = "N", grade = "N", produtos = "N", materiais = "N", categorias = "N";
  std::string rastreio = "N", status = "processing", extra;
};

// One store order; `itens` are line_items objects.
inline net::Json Pedido(int numero, const std::string& cpf, std::vector<net::Json> itens) {
  // id is offset from the number, so Pedido(5, ...) gives id 9005 and number "5"; only the CPF and
  // the items differ between orders.
  return {{"id", 9000 + numero},
          {"number", std::to_string(numero)},
          {"date_created", "2026-12-10T10:20:30"},
          {"date_paid", "2026-12-10T11:00:00"},
          {"discount_total", "0.00"},
          {"shipping_total", "15.50"},
          {"billing",
           {{"first_name", "Maria"},
            {"last_name", "Souza"},
            {"company", ""},
            {"address_1", "Rua das Flores"},
            {"address_2", "Apto 3"},
            {"number", "120"},
            {"neighborhood", "Centro"},
            {"city", "Campinas"},
            {"state", "SP"},
            {"postcode", "13010-000"},
            {"email", "maria@example.com"},
            {"phone", "19 99999-0000"},
            {"persontype", "F"},
            {"cpf", cpf},
            {"cnpj", ""}}},
          {"meta_data", net::Json::array()},
          {"shipping_lines", net::Json::array({{{"method_title", "correios PAC"}}})},
          {"line_items", itens}};
}

inline net::Json Item(const std::string& produto, const std::string& variacao,
                      const std::string& sku, double qtde, double preco) {
  // The ids arrive as text and go through std::stoi, which throws std::invalid_argument unless
  // they start with a number. subtotal is std::to_string of qtde times preco, so 2 and 10.5 give
  // "21.000000".
  return {{"product_id", std::stoi(produto)},
          {"variation_id", std::stoi(variacao)},
          {"sku", sku},
          {"quantity", qtde},
          {"price", preco},
          {"subtotal", std::to_string(qtde * preco)},
          {"meta_data", net::Json::array()}};
}

// The columns and tables of a customer's ERP that the connector reads.
inline const char* const kEsquema[] = {"ALTER TABLE PA_ITEN_001 ADD LOTE VARCHAR(10)",
     "ALTER TABLE PRODUTO_ECOM_001 ADD DETALHE VARCHAR(100)",
     "ALTER TABLE PRODUTO_ECOM_001 ADD GENERO_MEDIDA VARCHAR(20)",
     "ALTER TABLE PRODUTO_ECOM_001 ADD GENERO_MARKET VARCHAR(20)",
     "ALTER TABLE PRODUTO_ECOM_001 ADD MARCA VARCHAR(5)",
     "ALTER TABLE PRODUTO_ECOM_001 ADD INTEGRA_MARKET VARCHAR(1)",
     "ALTER TABLE PRODUTO_ECOM_001 ADD DESCRICAO VARCHAR(100)",
     "ALTER TABLE PRODUTO_ECOM_001 ADD PALAVRA_CHAVE VARCHAR(100)",
     "ALTER TABLE PRODUTO_ECOM_001 ADD TITULO VARCHAR(100)",
     "ALTER TABLE PRODUTO_ECOM_001 ADD MODELAGEM VARCHAR(20)",
     "ALTER TABLE MAT_ITEN_001 ADD QTDE NUMERIC(15,3)",
     "CREATE TABLE MATERIAL_001 (CODIGO VARCHAR(20) NOT NULL PRIMARY KEY, DESCRICAO "
     "VARCHAR(100), DESCRICAO2 VARCHAR(100), UNIDADE VARCHAR(5), PESO NUMERIC(15,3), "
     "SUB_GRUPO VARCHAR(5), GRUPO VARCHAR(5), ATIVO VARCHAR(1))",
     "CREATE TABLE SUBGRUPO_MA_001 (CODIGO VARCHAR(5) NOT NULL PRIMARY KEY, DESCRICAO "
     "VARCHAR(60))"};

// JovECommerce.INI of a store at `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  // Lines end with CR LF, and Endereco is base plus kApi. Data is today's date through rtl::Date,
  // so a clock set with SetClock moves it too.
  return "[OPCAO]\r\nOpcao=7\r\n[Site]\r\nEndereco=" + base + kApi +
        "\r\nUsuario=" + kChave + "\r\nSenha=" + kSegredo + "\r\nCertSSL=" + o.certSSL +
        "\r\nStatusPedido=" + o.status + "\r\nData=" + rtl::DateToStr(rtl::Date()) +
        "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01" + "\r\nCores/Tamanhos=" + o.grade +
        "\r\nProdutos=" + o.produtos + "\r\nMateriais=" + o.materiais +
        "\r\nCategorias=" + o.categorias + "\r\nRastreamento=" + o.rastreio +
        "\r\nSalvarExcecao=S\r\n[Atributo]\r\nCor=5" + "\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n" +
        o.extra;
}

class Cenario : public conectorteste::Cenario {
 protected:
  // Registered under "woo", with an embedded Firebird database unless a subclass passes another
  // type.
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("woo", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    // When the base scenario skips the test, no store expectation, schema or configuration is set
    // up.
    if (IsSkipped()) return;
    servidor_.ExpectOAuth1(kChave, kSegredo);
    for (const char* sql : kEsquema) Executa(sql);
    Configura({});
  }

  static std::string Api(const std::string& recurso) { return kApi + recurso; }

  void Configura(const Opcoes& o) { GravaConfiguracao(Configuracao(servidor_.BaseUrl(), o)); }

  // Pages count from 1. Pagina(a) and then Pagina(b, 2) serve a, then b, then an empty array;
  // naming a page number again replaces that page.
  void Pagina(const std::vector<net::Json>& pedidos, int pagina = 1) {
    paginas_.resize(std::max<std::size_t>(paginas_.size(), pagina));
    paginas_[pagina - 1] = fakes::CannedReply(200, net::Json(pedidos).dump());
    std::vector<fakes::CannedReply> respostas = paginas_;
    // The trailing empty array is the page that ends the connector's paging.
    respostas.emplace_back(200, "[]");
    // The whole sequence is registered again on each call, so it holds every page set so far in
    // the test.
    servidor_.OnSequence("GET", Api("/orders"), respostas);
  }

  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& inicio = "") const {
    return conectorteste::Cenario::Requisicoes(metodo, Api(inicio));
  }

  // The requests of this method to exactly this resource.
  std::vector<fakes::RecordedRequest> Exatas(const std::string& metodo,
                                             const std::string& recurso) const {
    std::vector<fakes::RecordedRequest> r;
    for (const auto& req : servidor_.Requests())
      if (req.method == metodo && req.path == Api(recurso)) r.push_back(req);
    return r;
  }

  // Every request the store received carried a signature it accepted.
  void TodasAssinadas() const {
    for (const auto& r : servidor_.Requests()) {
      // Only that a signature is present, as a header or as an oauth_signature query parameter, is
      // counted here; its validity is the store's own check set up in SetUp.
      EXPECT_TRUE(!r.Header("Authorization").empty() || !r.Query("oauth_signature").empty())
          << r.method << " " << r.target;
    }
    // Log() is not const, hence the cast.
    for (const auto& l : const_cast<Cenario*>(this)->Log())
      EXPECT_EQ(l.find(kSegredo), std::string::npos) << l;
  }

  // Order pages indexed by page number minus one, kept across Pagina calls within one test.
  std::vector<fakes::CannedReply> paginas_;
};

}  // namespace wooteste
