#pragma once
// Test support for the Magazord connector: a store on 127.0.0.1 answering as Magazord
// does (basic authentication checked), a test home with its settings, a fresh ERP database
// with the columns and tables the connector reads, and the service log captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "ErpTeste.h"
#include "fakes/FakePlatformServer.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/Json.h"
#include "plataformas/magazord/TMagazord.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace magazordteste {

// The connector with the steps of a pass at hand.
class Conector : public TMagazord {
 public:
  // Stops at the first false step. Connecting fetches the deposit, when products are on, and reads
  // every order page.
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Exporta() { return EnviaProdutos(); }
  bool Retorna() { return GravaRetorno(); }
  bool Verifica() { return VerificaCampos(); }
  // FParamPRO100 is loaded by the stock export's parameter check. Setting it here lets a test look
  // up a SKU without running an export.
  bool Produto(const std::string& sku, std::string& codigo, std::string& cor, std::string& tam) {
    FParamPRO100 = BuscaParametro("PRO", 100);
    return BuscaProdutoERP(sku, codigo, cor, tam);
  }
  // These dereference the datasets, so they are usable only after Prepara has built them.
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
  data::ClientDataSet& CEPs() { return *FCDSCEPs; }
  const std::string& Deposito() const { return FDepositoAPI; }
};

// Configuracao appends this to the server's address and Api prefixes every route with it, so the
// two stay in step.
const char* const kApi = "/api";

// Two orders: P100 by card in 3 instalments, P200 by boleto for a company.
inline const char* const kPagina = R"({"data":{"items":[{"codigo":"p100"},{"codigo":"P200"}]}})";

// P100 has a state written out in full and a time without offset. P200 uses an ISO time with
// offset and has no carrier.
inline const char* const kPedidoP100 = R"({"data":{
  "codigo":"P100","pessoaId":55,"dataHora":"2024-03-05 10:20:00",
  "valorDesconto":5.5,"valorFrete":19.9,
  "logradouro":"Rua da Entrega","bairro":"Centro","numero":"100","cep":"01310-100",
  "complemento":"Ap 1","cidadeNome":"Campinas","estadoSigla":"São Paulo",
  "arrayPedidoRastreio":[{"transportadoraId":"tr1","pedidoItem":[
    {"produtoDerivacaoCodigo":"1001-001-P","quantidade":2,"valorUnitario":49.9}]}]}})";

inline const char* const kPedidoP200 = R"({"data":{
  "codigo":"P200","pessoaId":56,"dataHora":"2024-03-06T08:00:00-03:00",
  "valorDesconto":0,"valorFrete":0,
  "logradouro":"Av Brasil","bairro":"Jardim","numero":"2000","cep":"20040-002",
  "complemento":"","cidadeNome":"Rio de Janeiro","estadoSigla":"RJ",
  "arrayPedidoRastreio":[{"transportadoraId":"","pedidoItem":[
    {"produtoDerivacaoCodigo":"2001-001-40","quantidade":1,"valorUnitario":159.9}]}]}})";

// Person 55 has a contact and a billing address different from the order's delivery address.
// Person 56 has a company document and no contacts.
inline const char* const kPessoa55 = R"({"data":{
  "cpfCnpj":"390.533.447-05","nome":"Maria Souza","email":"Maria@Example.com",
  "pessoaContato":[{"contato":"11 99999-0000"}],
  "pessoaEndereco":[{"logradouro":"Rua Cobrança","bairro":"Jardins","complemento":"casa",
    "numero":"5","cep":"01415-000","cidadeNome":"São Paulo","estadoSigla":"SP"}]}})";

inline const char* const kPessoa56 = R"({"data":{
  "cpfCnpj":"11.444.777/0001-61","nome":"Empresa Ltda","email":"compras@empresa.com",
  "pessoaEndereco":[{"logradouro":"Av Brasil","bairro":"Jardim","complemento":"",
    "numero":"2000","cep":"20040-002","cidadeNome":"Rio de Janeiro","estadoSigla":"RJ"}]}})";

inline const char* const kCartao3x = R"({"data":{"items":[{"condicaoPagamento":"3x",
  "formaPagamento":"Cartão de Crédito","cartao":{"transacao":"TX-1"},"boleto":null,"pix":null}]}})";

inline const char* const kBoleto = R"({"data":{"items":[{"condicaoPagamento":"1",
  "formaPagamento":"Boleto Bancário","cartao":null,"boleto":{"transacao":"BL-2"},"pix":null}]}})";

// The INI values the tests vary. "N" turns an export off. An empty status sends no status filter,
// and an empty date means today. Extra is appended raw at the end, so a test can add whole
// sections.
struct Opcoes {
  std::string produtos = "N", rastreio = "N", precos = "N", status = "", data, extra, tabela = "01";
};

// JovECommerce.INI of a store at `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  // CRLF lines throughout. The user and password are the ones Rotas expects in basic
  // authentication.
  return "[OPCAO]\r\nOpcao=19\r\n[Site]\r\nEndereco=" + base + kApi +
         "\r\nUsuario=loja\r\nSenha=s3nha-secreta\r\nStatusPedido=" + o.status +
         "\r\nData=" + (o.data.empty() ? rtl::DateToStr(rtl::Date()) : o.data) +
         "\r\n[Exporta]\r\nTabela=" + o.tabela + "\r\nDeposito=01\r\nProdutos=" + o.produtos +
         "\r\nRastreamento=" + o.rastreio + "\r\nTabelasPrecos=" + o.precos +
         "\r\nSalvarExcecao=S\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n" + o.extra;
}

// SKUs of code, colour and size (PRO 100 "3"), every quantity in the stock (VEN 20 "S").
inline const char* const kEsquema[] = {
    "ALTER TABLE PA_ITEN_001 ADD ID_ECOM VARCHAR(15)",
    "ALTER TABLE PA_ITEN_001 ADD MD5 VARCHAR(50)",
    "ALTER TABLE PEDIDO_001 ADD RASTREIO_ECOM VARCHAR(3)",
    "ALTER TABLE PEDIDO_001 ALTER COLUMN PGTO TYPE VARCHAR(40)",
    "ALTER TABLE REGIAO_001 ADD ID_ECOM VARCHAR(15)",
    "ALTER TABLE NOTA_001 ADD SERIE VARCHAR(3)",
    "ALTER TABLE NOTA_001 ADD VALOR NUMERIC(15,2)",
    "CREATE TABLE NOTA_XML_001 (CHAVE VARCHAR(44) NOT NULL, XML VARCHAR(4000))",
    "INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (20, 'VEN', '001', 'S')",
    "INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (100, 'PRO', '001', '3')",
};

// The store's credentials, its deposits, and its stock and price endpoints taking all.
inline void Rotas(fakes::FakePlatformServer& servidor) {
  const std::string api = kApi;
  servidor.ExpectBasic("loja", "s3nha-secreta");
  // The store's first deposit has id 7, which becomes the stock deposit; the second, nameless one
  // is never used.
  servidor.On("GET", api + "/v2/estoqueLocalizacao/deposito",
              {200, R"({"data":[{"id":7,"nome":"Principal"},{"id":8}]})"});
  // Stock and price sends of any body get the 200 that ExportaLinha and EnviaPreco require.
  servidor.On("POST", api + "/v1/estoque", {200, R"({"status":"ok"})"});
  servidor.On("POST", api + "/v1/preco", {200, R"({"status":"ok"})"});
}

class Cenario : public conectorteste::Cenario {
 protected:
  // Firebird embedded unless a derived scenario asks for another ERP type.
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("magazord", tipo) {}

  // Routes are registered first, then the schema is extended, and only then is the default INI
  // written. A skipped base returns before any of it.
  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    Rotas(servidor_);
    servidor_.On("GET", Api("/v2/site/pedido"), {200, kPagina});
    servidor_.On("GET", Api("/v2/site/pedido/P100"), {200, kPedidoP100});
    servidor_.On("GET", Api("/v2/site/pedido/P200"), {200, kPedidoP200});
    servidor_.On("GET", Api("/v2/site/pedido/P100/payments"), {200, kCartao3x});
    servidor_.On("GET", Api("/v2/site/pedido/P200/payments"), {200, kBoleto});
    servidor_.On("GET", Api("/v2/site/pessoa/55"), {200, kPessoa55});
    servidor_.On("GET", Api("/v2/site/pessoa/56"), {200, kPessoa56});
    PreparaErp();
    // Default options: products, tracking and price tables off, table 01.
    Configura({});
  }

  static std::string Api(const std::string& recurso) { return kApi + recurso; }

  // Rewrites the INI for this server. A connector built afterwards reads the new options.
  void Configura(const Opcoes& o) { GravaConfiguracao(Configuracao(servidor_.BaseUrl(), o)); }

  // The store's ids on the item rows and what a Magazord customer's ERP holds besides the
  // common test schema.
  void PreparaErp() {
    // The statements run in array order, so each column exists before anything relies on it.
    for (const char* sql : kEsquema) Executa(sql);
  }

  void Parametro(const std::string& tipo, int codigo, const std::string& valor) {
    const std::string onde = " WHERE TIPO = '" + tipo + "' AND CODIGO = " + std::to_string(codigo);
    Executa("DELETE FROM EMP_PARAM" + onde);
    if (valor != "<none>")
      Executa("INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (" +
              std::to_string(codigo) + ", '" + tipo + "', '001', '" + valor + "')");
  }

  // Prefixes the given start with /api; the default "" matches every recorded request of that
  // method under /api.
  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& inicio = "") const {
    return conectorteste::Cenario::Requisicoes(metodo, Api(inicio));
  }

  // Parses a recorded body for field-by-field checks.
  static net::Json Corpo(const fakes::RecordedRequest& r) { return net::Json::parse(r.body); }
};

}  // namespace magazordteste
