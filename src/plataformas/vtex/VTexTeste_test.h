/*
 * Cenario ties the pieces together: SetUp runs the common setup, then registers the store's
 * credential header, warehouses, order list and four order details on the fake server, and only
 * after the ERP schema is extended does it write a default JovECommerce.INI. A test that needs
 * other settings calls Configura again before driving a pass. It then runs the exposed steps of
 * Conector (Prepara, then Importa, Exporta or Retorna), asserts on its datasets or on the requests
 * recorded under kApi, and uses RotasCatalogo and PreparaCatalogo together for catalogue exports.
 */
#pragma once
// Test support for the VTEX connector: a store on 127.0.0.1 answering as VTEX does, a test
// home with its settings, a fresh ERP database with the columns and tables the connector
// reads, and the service log captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "ErpTeste.h"
#include "fakes/FakePlatformServer.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/Json.h"
#include "plataformas/vtex/TVTex.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace vtexteste {

// The path starts from JOV_SOURCE_DIR, so fixtures are found whatever directory the test runs
// from.
inline std::string Arquivo(const std::string& nome) {
  std::string texto;
  rtl::ReadFileText(std::string(JOV_SOURCE_DIR) + "/tests/fixtures/vtex/" + nome, texto);
  return texto;
}

// The connector with the steps of a pass at hand.
class Conector : public TVTex {
 public:
  // Each step runs only if the one before it succeeded, in the order a real pass uses: settings
  // first, then the datasets, then the connection lookups.
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Exporta() { return EnviaProdutos(); }
  bool Retorna() { return GravaRetorno(); }
  bool Verifica() { return VerificaCampos(); }
  // These return references to the connector's datasets so tests can assert on imported rows
  // directly.
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
  data::ClientDataSet& CEPs() { return *FCDSCEPs; }
  const ListaIds& Categorias() const { return FLstCategorias; }
  const ListaIds& Marcas() const { return FLstMarcas; }
  const std::string& Deposito() const { return FDepositoAPI; }
};

// Prefixed both to the Endereco written by Configuracao and to every route, so the connector's
// requests land on the registered paths.
const char* const kApi = "/api";

// A chain four levels deep under id 1 plus a childless id 2, served as the category tree in
// RotasCatalogo.
inline const char* const kArvore = R"([
  {"id": 1, "name": "Roupas", "children": [
    {"id": 10, "name": "Camisetas", "children": [
      {"id": 100, "name": "Básicas", "children": [
        {"id": 1000, "name": "Calças", "children": []}]}]}]},
  {"id": 2, "name": "Calçados", "children": []}])";

inline const char* const kMarcas =
    R"([{"id": 2000001, "name": "Jovem"}, {"id": 2000002, "name": "Outra"}])";

// Every export switch defaults to "N" and status to empty. An empty data becomes today's date in
// Configuracao, and extra is appended raw at the end of the file.
struct Opcoes {
  std::string produtos = "N", rastreio = "N", categorias = "N", marcas = "N", status = "";
  std::string precosSite = "S", data, extra;
};

// JovECommerce.INI of a store at `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  // Sections are separated with CRLF, and Usuario and Senha here must match the header that Rotas
  // expects, or every request fails.
  return "[OPCAO]\r\nOpcao=14\r\n[Site]\r\nEndereco=" + base + kApi +
         "\r\nUsuario=vtexappkey-loja\r\nSenha=t0ken-secreto\r\nStatusPedido=" + o.status +
         "\r\nData=" + (o.data.empty() ? rtl::DateToStr(rtl::Date()) : o.data) +
         "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nProdutos=" + o.produtos +
         "\r\nRastreamento=" + o.rastreio + "\r\nCategorias=" + o.categorias +
         "\r\nMarcaProduto=" + o.marcas +
         "\r\nSalvarExcecao=S\r\n[Importa]\r\nPrecosSite=" + o.precosSite +
         "\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n" + o.extra;
}

// What a VTEX customer's ERP holds besides the common test schema and the store's ids.
inline const char* const kEsquema[] = {
    "ALTER TABLE PEDIDO_001 ADD RASTREIO_ECOM VARCHAR(3)",
    "ALTER TABLE PEDIDO_001 ALTER COLUMN PGTO TYPE VARCHAR(30)",
    "ALTER TABLE NOTA_001 ADD VALOR NUMERIC(15,2)",
    "CREATE TABLE NOTAITEN_001 (FATURA VARCHAR(10) NOT NULL, CODIGO VARCHAR(20), "
    "COR VARCHAR(5), TAMANHO VARCHAR(5), PRECO NUMERIC(15,4), QTDE NUMERIC(15,3))",
    "INSERT INTO TABTRAN_001 (CODIGO, NOME) VALUES ('2345', 'Transportadora')",
    "INSERT INTO MOEDA_001 (TIPO, ABREV, HISTORICO, SITUACAO) VALUES ('3', 'CC', "
    "'CARTAO', '07')",
    "INSERT INTO MOEDA_001 (TIPO, ABREV, HISTORICO, SITUACAO) VALUES ('2', 'BL', "
    "'BOLETO', '02')",
    "INSERT INTO MOEDA_001 (TIPO, ABREV, HISTORICO, SITUACAO) VALUES ('0', 'PX', "
    "'PIX', '09')",
};

// The store's credentials and its warehouses.
inline void Rotas(fakes::FakePlatformServer& servidor) {
  // The fake server checks this header against the Senha that Configuracao writes.
  servidor.ExpectHeader("X-VTEX-API-AppToken", "t0ken-secreto");
  // Two warehouses, ids "1_1" and "2", so tests can tell which one the connector picked as its
  // deposit.
  servidor.On("GET", std::string(kApi) + "/logistics/pvt/configuration/warehouses",
              {200, R"([{"id":"1_1","name":"Principal"},{"id":"2","name":"Outro"}])"});
}

// The catalogue columns a VTEX customer's ERP holds, and the texts of product 1001.
inline const std::vector<std::string> kCatalogo = erpteste::ComColunasCatalogo({
    "ALTER TABLE PRODUTO_001 ADD DATA_CAD DATE",
    "ALTER TABLE PRODUTO_001 ADD ID_ECOM VARCHAR(15)",
    "UPDATE PRODUTO_ECOM_001 SET TITULO = 'Camiseta Básica', DETALHE = 'Gola redonda', "
    "DESCRICAO = 'Camiseta de algodão', PALAVRA_CHAVE = 'camiseta,algodao' "
    "WHERE CODIGO = '1001'",
    "INSERT INTO TABFIS_001 (CODIGO, DESCRICAO) VALUES ('61', '6109.10.00')",
    "UPDATE PRODUTO_001 SET DATA_CAD = '2024-02-01', CODFIS = '61', COMPRI = 30, "
    "LARGURA = 20, ESPESSURA = 2 WHERE CODIGO = '1001'",
});

// A store whose catalogue takes every product, SKU, stock and price sent (products
// 501 and 502, SKUs 7001 to 7005), with no orders.
inline void RotasCatalogo(fakes::FakePlatformServer& servidor) {
  // kApi is a const char*, so the concatenation works only because the right operand is a
  // std::string.
  const auto api = [](const std::string& recurso) { return kApi + recurso; };
  servidor.On("GET", api("/oms/pvt/orders"), {200, R"({"list":[]})"});
  servidor.On("GET", api("/catalog_system/pub/category/tree/20"), {200, kArvore});
  servidor.On("GET", api("/catalog_system/pvt/brand/list"), {200, kMarcas});
  // Successive product creations get successive replies: the first POST answers 501 and the second
  // 502.
  servidor.OnSequence(
      "POST", api("/catalog/pvt/product"),
      {{200, R"({"Id": 501, "Name": "Camiseta"})"}, {200, R"({"Id": 502, "Name": "Calca"})"}});
  servidor.On("PUT", api("/catalog/pvt/product/{id}"), {200, R"({"Id": 501})"});
  // SKU creations are answered in order, 7001 for the first through 7005 for the fifth.
  servidor.OnSequence("POST", api("/catalog/pvt/stockkeepingunit"),
                      {{200, R"({"Id": 7001})"},
                       {200, R"({"Id": 7002})"},
                       {200, R"({"Id": 7003})"},
                       {200, R"({"Id": 7004})"},
                       {200, R"({"Id": 7005})"}});
  // Updates and reads of any SKU id answer as SKU 7001 of product 501, whatever id is in the path.
  servidor.On("PUT", api("/catalog/pvt/stockkeepingunit/{id}"), {200, R"({"Id": 7001})"});
  servidor.On("GET", api("/catalog/pvt/stockkeepingunit/{id}"),
              {200, R"({"Id": 7001, "ProductId": 501})"});
  servidor.On("PUT", api("/logistics/pvt/inventory/skus/{id}/warehouses/{w}"), {200, ""});
  servidor.On("GET", api("/pricing/prices/{id}"), {200, R"({"listPrice": 59.9})"});
  servidor.On("PUT", api("/pricing/prices/{id}"), {200, ""});
}

// Fixture for VTEX tests; it runs on an embedded Firebird database unless a derived fixture passes
// another type.
class Cenario : public conectorteste::Cenario {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("vtex", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    // When the common setup skipped the test, no routes or ERP changes are made.
    if (IsSkipped()) return;
    Rotas(servidor_);
    // The order list and the details of orders 1001-01 to 1004-01 come from fixture files of the
    // same names.
    servidor_.On("GET", Api("/oms/pvt/orders"), {200, Arquivo("orders_page1.json")});
    for (const char* id : {"1001-01", "1002-01", "1003-01", "1004-01"})
      servidor_.On("GET", Api(std::string("/oms/pvt/orders/") + id),
                   {200, Arquivo(std::string("order_") + id + ".json")});
    // The schema must be extended before the connector is configured and run. Configura({}) writes
    // the Opcoes defaults.
    PreparaErp();
    Configura({});
  }

  static std::string Api(const std::string& recurso) { return kApi + recurso; }

  void Configura(const Opcoes& o) { GravaConfiguracao(Configuracao(servidor_.BaseUrl(), o)); }

  // The store's SKU ids on the item rows (40001..40005) and what a VTEX customer's ERP
  // holds besides the common test schema.
  void PreparaErp() {
    // The ids are linked first, and then the columns and rows of kEsquema are added.
    VinculaItens();
    for (const char* sql : kEsquema) Executa(sql);
  }

  // The catalogue columns and texts, the store's ids cleared: every product is new.
  void PreparaCatalogo() {
    for (const std::string& sql : kCatalogo) Executa(sql);
    // With ID_ECOM cleared, every SKU is created again, so exports go through the POST sequences
    // of RotasCatalogo.
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL");
  }

  void RotasCatalogo() { vtexteste::RotasCatalogo(servidor_); }

  // inicio is a path under kApi; the default empty string asks for every request of the method
  // under /api.
  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& inicio = "") const {
    return conectorteste::Cenario::Requisicoes(metodo, Api(inicio));
  }

  // Parses the body of a recorded request as JSON so tests can inspect fields.
  static net::Json Corpo(const fakes::RecordedRequest& r) { return net::Json::parse(r.body); }
};

}  // namespace vtexteste
