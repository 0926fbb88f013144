// The Magento (Bis2Bis) connector against a PHP SoapServer store on 127.0.0.1.
#include "plataformas/magentosoap/TMagento.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MagentoSoapTeste_test.h"
#include "RespostasDeLogin.h"
#include "rtl/Strings.h"

namespace {

using magentosoapteste::Fault;
using magentosoapteste::Por;
using net::Json;

class Conector : public TMagento {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Retorno() { return GravaRetorno(); }
  using TMagento::EnviaImagem;
};

Json Item(const std::string& tipo, const std::string& sku, const std::string& qtde,
          const std::string& preco, const std::string& original, const std::string& desconto) {
  return {{"product_type", tipo},       {"sku", sku},
          {"qty_ordered", qtde},        {"price", preco},
          {"original_price", original}, {"discount_percent", desconto}};
}

// Four orders: a customer's, a guest's, one keyed in lower case and one whose customer the
// store cannot read.
Json Loja() {
  Json pedidos;
  pedidos["100000041"] = {
      {"increment_id", "100000041"},
      {"created_at", "2026-03-01 10:20:30"},
      {"updated_at", "2026-03-02 08:00:00"},
      {"customer_id", "12"},
      {"shipping_amount", "0.0000"},
      {"discount_amount", "-5.0000"},
      {"status", "processing"},
      {"items",
       Json::array({Item("configurable", "1001-001-P", "2", "45", "50", "10"),
                    Item("simple", "1001-001-P", "2.0000", "45.0000", "50.0000", "10.0000")})}};
  pedidos["100000042"] = {
      {"increment_id", "100000042"},
      {"created_at", "2026-03-03 09:00:00"},
      {"updated_at", "2026-03-03 09:00:00"},
      {"customer_id", ""},
      {"customer_is_guest", "1"},
      {"customer_email", "loja@example.com"},
      {"customer_taxvat", "11.444.777/0001-61"},
      {"shipping_amount", "12.5000"},
      {"billing_address",
       {{"firstname", "Loja"},
        {"lastname", "Exemplo"},
        {"street", "Rua C|30|Sala 2|Centro"},
        {"postcode", "03003-000"},
        {"city", "Campinas"},
        {"telephone", "19 3333-0000"}}},
      {"items", Json::array({Item("simple", "2001-001-40", "1", "159.9", "159.9", "0")})}};
  pedidos["ab1000043"] = {
      {"increment_id", "ab1000043"},
      {"created_at", "2026-03-04 12:00:00"},
      {"updated_at", "2026-03-04 12:00:00"},
      {"customer_id", "12"},
      {"shipping_amount", "0"},
      {"items", Json::array({Item("simple", "1001", "1", "49.9", "49.9", "0")})}};
  pedidos["100000044"] = {
      {"increment_id", "100000044"},
      {"customer_id", "77"},
      {"items", Json::array({Item("simple", "1001-001-M", "1", "1", "1", "0")})}};
  Json ops = magentosoapteste::OperacoesPedidos(pedidos);
  ops["customerCustomerInfo"] = Por("customerId",
                                    {{"12",
                                      {{"customer_id", 12},
                                       {"email", "ana@example.com"},
                                       {"firstname", "Ana"},
                                       {"lastname", "Souza"},
                                       {"taxvat", "390.533.447-05"}}}},
                                    Fault("Customer not exists."));
  ops["customerAddressList"] =
      Por("customerId", {{"12", Json::array({{{"street", "Rua das Flores\n10\n\nCentro"},
                                              {"postcode", "01001-000"},
                                              {"telephone", "11 5555-0000"},
                                              {"city", "São Paulo"}}})}});
  ops["salesOrderAddComment"] = 1;
  ops["catalogProductAttributeList"] = Json::array(
      {{{"attribute_id", 80}, {"code", "color"}}, {{"attribute_id", 133}, {"code", "size"}}});
  ops["catalogProductAttributeOptions"] = Json::array({{{"label", "Preto"}, {"value", "11"}}});
  ops["catalogProductAttributeAddOption"] = true;
  ops["catalogProductList"] = Json::array();
  ops["catalogProductCreate"] = Por("sku",
                                    {{"1001-001-P", 901},
                                     {"1001-001-M", 902},
                                     {"1001-002-M", 903},
                                     {"2001-001-40", 904},
                                     {"2001-001-42", Fault("SKU inválido.")}},
                                    950);
  ops["catalogProductUpdate"] = true;
  ops["customerCustomerList"] = Json::array();
  ops["customerCustomerCreate"] = 70;
  return ops;
}

class Magento : public magentosoapteste::Cenario {
 protected:
  explicit Magento(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : Cenario("magento", tipo, false) {}
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    Loja(::Loja());
    Configura("N");
  }
  void Configura(const std::string& exporta, const std::string& mais = "") {
    Cenario::Configura(1,
                       "StatusPedido=processing\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\n"
                       "Produtos=" +
                           exporta + "\r\nCores/Tamanhos=" + exporta + "\r\nClientes=" + exporta +
                           "\r\nRastreamento=S\r\nSalvarExcecao=S\r\n" + mais);
  }
};

class MagentoPassagem : public Magento, public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  MagentoPassagem() : Magento(GetParam()) {}
};

}  // namespace

// A whole pass on each kind of ERP database: the orders and their customers, then the
// invoice reported back in the next pass, which imports nothing again.
TEST_P(MagentoPassagem, ImportsOrdersAndReportsTheInvoice) {
  {
    Conector c;
    EXPECT_FALSE(c.Executa());  // a held or refused record
  }
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.NOME, E.CNPJ, P.FRETE, P.CIF, P.VLR_DESC, E.ENDERECO, E.NUM_END, "
      "E.BAIRRO, (SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(pedidos[0][0], "100000041");
  EXPECT_EQ(pedidos[0][1], "ANA SOUZA");
  EXPECT_EQ(pedidos[0][2], "390.533.447-05");
  EXPECT_EQ(pedidos[0][4], "1");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[0][5]), 5);
  EXPECT_EQ(pedidos[0][6], "RUA DAS FLORES");
  EXPECT_EQ(pedidos[0][7], "10");
  EXPECT_EQ(pedidos[0][8], "CENTRO");
  EXPECT_EQ(pedidos[0][9], "1") << "the configurable line is not an item";
  EXPECT_EQ(pedidos[1][0], "100000042");
  EXPECT_EQ(pedidos[1][1], "LOJA EXEMPLO");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[1][3]), 12.5);
  EXPECT_EQ(pedidos[1][4], "2");
  EXPECT_EQ(pedidos[1][6], "RUA C");
  EXPECT_EQ(pedidos[1][8], "CENTRO");
  EXPECT_EQ(pedidos[2][0], "AB1000043");
  EXPECT_EQ(pedidos[2][2], "390.533.447-05");
  const auto itens = Linhas(
      "SELECT I.CODIGO, I.COR, I.TAM, I.QTDE, I.PRECO, I.PRECO_ORIG, I.DESCONTO FROM "
      "PED_ITEN_001 I INNER JOIN PEDIDO_001 P ON (P.NUMERO = I.NUMERO) ORDER BY P.PED_CLI");
  ASSERT_EQ(itens.size(), 3u);
  EXPECT_EQ(itens[0][0] + "-" + itens[0][1] + "-" + itens[0][2], "1001-001-P");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(itens[0][4]), 45);
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(itens[0][5]), 50);
  EXPECT_EQ(itens[0][6], "010.0000");
  EXPECT_EQ(itens[2][0] + "-" + itens[2][1] + "-" + itens[2][2], "1001-0-0");
  EXPECT_TRUE(
      NoLog("E Não foi possível fazer a leitura do cliente do pedido 100000044 ID 77. "
            "Exceção Customer not exists."));
  const auto lista = Pedidos("salesOrderList");
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(
      magentosoapteste::Primeiro(lista[0]["filters"]["filter"]["complexObjectArray"])["value"],
      "processing");

  // The invoice of the first order: reported once the store holds it in "processing".
  Executa(
      "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES "
      "('000123', CURRENT_DATE, 'N', '35260312345678000199550010000001231000001234')");
  Executa("UPDATE PEDIDO_001 SET NOTA = '000123' WHERE PED_CLI = '100000041'");
  const std::size_t antes = loja_->Requests().size();
  {
    Conector c;
    EXPECT_FALSE(c.Executa());  // a held or refused record
  }
  EXPECT_EQ(Linhas("SELECT COUNT(*) FROM PEDIDO_001")[0][0], "3");
  EXPECT_EQ(Membro("salesOrderInfo", "orderIncrementId", antes),
            (std::vector<std::string>{"\"100000044\"", "\"100000041\""}));
  const auto comentarios = Pedidos("salesOrderAddComment");
  ASSERT_EQ(comentarios.size(), 1u);
  EXPECT_EQ(comentarios[0]["orderIncrementId"], "100000041");
  EXPECT_EQ(comentarios[0]["status"], "complete");
  EXPECT_EQ(comentarios[0]["notify"], 1);
  const std::string texto = comentarios[0]["comment"];
  EXPECT_EQ(texto.rfind("Nota Fiscal: 000123 Chave : 3526031234567800019955001000000123", 0), 0u)
      << texto;
  EXPECT_NE(texto.find("principal.aspx Pedido: "), std::string::npos) << texto;
}

CONECTOR_EM_TODAS_AS_BASES(MagentoPassagem);

// An order whose own read fails is held, reported once, and read again next pass; the
// orders listed after it still go in.
// The login's reply may carry the session id whatever its form or status: a failed login
// is told by the reply's kind and size, and no log line, event, dump or line on standard
// error holds a piece of it.
TEST_F(Magento, NoPieceOfTheLoginsReplyIsWrittenAnywhere) {
  const std::string token = conectorteste::kTokenDoLogin;
  const struct {
    const char* nome;
    Json resposta;
    const char* tipo;
  } casos[] = {
      {"bare token", {{"__http", 200}, {"body", token}}, "unreadable reply"},
      {"XML of another shape",
       {{"__http", 200}, {"body", "<?xml version=\"1.0\"?><sessao>" + token + "</sessao>"}},
       "unreadable reply"},
      {"HTML page", {{"__http", 200}, {"body", "<html><p>" + token + "</p></html>"}},
       "unreadable reply"},
      {"500 carrying the token", {{"__http", 500}, {"body", "<html>" + token + "</html>"}},
       "HTTP 500"},
      {"401 carrying the token", {{"__http", 401}, {"body", token}}, "HTTP 401"},
      {"fault carrying the token", Fault("Sessao " + token + " recusada"), "SOAP Fault"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Json ops = ::Loja();
    ops["login"] = caso.resposta;
    Loja(ops);
    Executa("DELETE FROM LOG_INTEGRACAO");
    testing::internal::CaptureStderr();
    {
      Conector c;
      EXPECT_FALSE(c.Prepara());
    }
    const std::string erro = testing::internal::GetCapturedStderr();
    EXPECT_GE(ComecaCom(std::string("E Erro na conexão da API login: ") + caso.tipo + ", "), 1);
    std::vector<std::string> textos = {erro};
    for (const auto& l : Linhas("SELECT DESCRICAO FROM LOG_INTEGRACAO")) textos.push_back(l[0]);
    EXPECT_EQ(conectorteste::ComPedacoDoToken(textos), std::vector<std::string>{});
    for (const std::string& pedaco : conectorteste::kPedacosDoToken) {
      EXPECT_EQ(ComSegredo(pedaco), "") << pedaco;
      EXPECT_TRUE(LinhasCom(pedaco).empty()) << pedaco;
    }
  }
  EXPECT_FALSE(Dumps().empty());
}

TEST_F(Magento, AnOrderWhoseReadFailsHoldsOnlyThatOrder) {
  Json ops = ::Loja();
  Json bom = ops["salesOrderInfo"];
  ops["salesOrderInfo"]["cases"]["100000041"] = Fault("Order info broke.");
  Loja(ops);
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    EXPECT_FALSE(c.Executa());
  }
  EXPECT_EQ(Linhas("SELECT PED_CLI FROM PEDIDO_001 ORDER BY PED_CLI"),
            (std::vector<std::vector<std::string>>{{"100000042"}, {"AB1000043"}}));
  EXPECT_EQ(ComecaCom("E Não foi possível importar os dados da API. Exceção Order info broke."), 2);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE CHAVE = '100000041' AND "
                  "STATUS = '2'"),
            "1");

  ops["salesOrderInfo"] = bom;
  Loja(ops);
  {
    Conector c;
    EXPECT_FALSE(c.Executa());  // order 100000044's customer is still unreadable
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001 WHERE PED_CLI = '100000041'"), "1");
}

// The catalogue: a new colour option, one simple product per code, colour and size (stock
// of 0 out of stock, a failed creation left unstamped), one configurable product per code;
// an unchanged catalogue sends nothing next pass.
TEST_F(Magento, ExportsColoursProductsAndConfigurables) {
  Configura("S");
  {
    Conector c;
    EXPECT_FALSE(c.Executa());  // the failed creation is a problem of the pass
  }
  const auto opcoes = Pedidos("catalogProductAttributeAddOption");
  ASSERT_EQ(opcoes.size(), 1u);
  EXPECT_EQ(opcoes[0]["attribute"], "80");
  EXPECT_EQ(magentosoapteste::Primeiro(opcoes[0]["data"]["label"]["complexObjectArray"])["value"],
            "BRANCO");

  std::map<std::string, Json> criados;
  for (const Json& c : Pedidos("catalogProductCreate")) criados[c["sku"]] = c;
  const std::set<std::string> skus = {"1001-001-P",  "1001-001-M", "1001-002-M", "2001-001-40",
                                      "2001-001-42", "1001",       "2001"};
  std::set<std::string> enviados;
  for (const auto& [sku, c] : criados) enviados.insert(sku);
  EXPECT_EQ(enviados, skus);
  const Json& p = criados["1001-001-P"]["productData"];
  EXPECT_EQ(criados["1001-001-P"]["type"], "simple");
  EXPECT_EQ(p["price"], "49.9");
  EXPECT_EQ(p["weight"], "0.2");
  EXPECT_EQ(p["stock_data"]["qty"], "10");
  EXPECT_EQ(p["stock_data"]["is_in_stock"], 1);
  EXPECT_EQ(magentosoapteste::Primeiro(p["additional_attributes"]["complexObjectArray"])["value"],
            "11");
  const Json& zero = criados["2001-001-42"]["productData"]["stock_data"];
  EXPECT_EQ(zero["qty"], "0");
  EXPECT_EQ(zero["is_in_stock"], 0);
  EXPECT_EQ(criados["1001"]["type"], "configurable");
  EXPECT_EQ(criados["1001"]["productData"]["visibility"], "4");
  EXPECT_EQ(criados["1001"]["productData"]["name"], "Camiseta Básica (1001)");
  EXPECT_EQ(criados["1001"]["productData"]["stock_data"]["qty"], "22");

  const auto ids = Linhas("SELECT CODIGO, COR, TAM, ID_ECOM FROM PA_ITEN_001 ORDER BY ID_ECOM");
  std::map<std::string, std::string> porItem;
  for (const auto& l : ids) porItem[l[0] + "-" + l[1] + "-" + l[2]] = l[3];
  EXPECT_EQ(porItem["1001-001-P"], "901");
  EXPECT_EQ(porItem["1001-001-M"], "902") << "each size its own product";
  EXPECT_EQ(porItem["2001-001-42"], "") << "its creation failed";
  EXPECT_EQ(Valor("SELECT MD5 FROM PA_ITEN_001 WHERE CODIGO = '2001' AND TAM = '42'"), "<null>");

  // The store now holds them: nothing changed, nothing sent but the failed one.
  Json ops = ::Loja();
  Json lista = Json::array();
  for (const auto& [sku, id] : std::map<std::string, int>{
           {"1001-001-P", 901}, {"1001-001-M", 902}, {"1001-002-M", 903}, {"2001-001-40", 904}})
    lista.push_back(magentosoapteste::Produto(std::to_string(id), sku, "simple"));
  ops["catalogProductList"] = lista;
  ops["catalogProductAttributeOptions"] =
      Json::array({{{"label", "Preto"}, {"value", "11"}}, {{"label", "BRANCO"}, {"value", "12"}}});
  Loja(ops);
  const std::size_t antes = loja_->Requests().size();
  {
    Conector c;
    EXPECT_FALSE(c.Executa());  // the failed one fails again
  }
  EXPECT_TRUE(Membro("catalogProductUpdate", "productId", antes).empty());
  EXPECT_TRUE(Membro("catalogProductAttributeAddOption", "attribute", antes).empty());
  EXPECT_EQ(Membro("catalogProductCreate", "sku", antes),
            (std::vector<std::string>{"\"2001-001-42\""}));
  EXPECT_EQ(ProdutosRecusados(), 1) << "the refused product, reported once";
}

// A create whose reply was lost may have gone through: the row is reported once, and the
// next pass asks the store for its SKU before creating it again: listed, it is updated as
// one the store holds and its mark goes; absent, it is created once more and stamped; a
// look-up that fails holds it, its mark the one report.
TEST_F(Magento, AProductWhoseCreateReplyWasLostIsSettledByItsSku) {
  const std::string sku = "1001-001-P";
  const Json perdida = {{"__drop", true}};
  const Json tomado = Json::array({magentosoapteste::Produto("901", sku, "simple")});
  struct Caso {
    std::string nome;
    Json lista;     // the store's look-up of the SKU at the next pass
    int criacoes;   // creates of the row in all
    const char* id;  // the row's ID_ECOM at the end
    const char* marcas;
    Json criacao;  // the first pass's answer to the create
  };
  std::vector<Caso> casos = {
      {"taken", tomado, 1, "<null>", "0", perdida},
      {"not taken", Json::array(), 2, "901", "0", perdida},
      {"look-up fails", Fault("Internal error."), 1, "<null>", "1", perdida},
  };
  // A reply of status 200 that cannot be read names no id: taken, it is found by its SKU.
  for (const auto& [nome, ilegivel] : magentosoapteste::RespostasIlegiveis())
    casos.push_back({std::string("taken, ") + nome, tomado, 1, "<null>", "0", ilegivel});
  Configura("S");
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    const std::size_t antes = loja_->Requests().size();
    Json ops = ::Loja();
    ops["catalogProductCreate"]["cases"][sku] = k.criacao;
    Loja(ops);
    {
      Conector c;
      c.Executa();
    }
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE EVENTO = 'Envio de Produto sem ID' "
                    "AND CHAVE = '1001-001-P' AND STATUS = '2'"),
              "1");
    ops["catalogProductCreate"]["cases"][sku] = 901;
    ops["catalogProductList"] =
        Por("filters.complex_filter.complexObjectArray.value.value", {{sku, k.lista}},
            Json::array());
    Loja(ops);
    {
      Conector c;
      c.Executa();
    }
    int criacoes = 0;
    for (const std::string& s : Membro("catalogProductCreate", "sku", antes))
      criacoes += s == Json(sku).dump();
    EXPECT_EQ(criacoes, k.criacoes);
    EXPECT_EQ(Valor("SELECT ID_ECOM FROM PA_ITEN_001 WHERE CODIGO = '1001' AND COR = '001' AND "
                    "TAM = 'P'"),
              k.id);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE EVENTO = 'Envio de Produto sem ID'"),
              k.marcas);
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL, MD5 = NULL");
    Executa("DELETE FROM LOG_INTEGRACAO");
  }
}

// Customers registered since the last pass: found by tax number and updated, or created,
// each with a password of its own; a failed one does not stop the pass.
TEST_F(Magento, ExportsCustomersEachWithItsOwnPassword) {
  Executa("UPDATE ENTIDADE_001 SET DATA_CAD = CURRENT_TIMESTAMP");
  Executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, TIPO, EMAIL, DATA_CAD) VALUES "
      "('00002', 'Maria da Silva', '390.533.447-05', '1', 'maria@example.com', "
      "CURRENT_TIMESTAMP)");
  Executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, TIPO, EMAIL, DATA_CAD) VALUES "
      "('00003', 'Loja Exemplo', '11.444.777/0001-61', '2', 'loja@example.com', "
      "CURRENT_TIMESTAMP)");
  Json ops = ::Loja();
  ops["salesOrderList"] = Json::array();
  ops["customerCustomerList"] = Json::array();
  Loja(ops);
  Cenario::Configura(1, "StatusPedido=processing\r\n[Exporta]\r\nClientes=S\r\n");
  {
    Conector c;
    EXPECT_TRUE(c.Executa());
  }
  const auto criados = Pedidos("customerCustomerCreate");
  ASSERT_EQ(criados.size(), 3u);
  std::set<std::string> senhas;
  for (const Json& c : criados) {
    const std::string senha = c["customerData"]["password"];
    EXPECT_GE(senha.size(), 12u);
    senhas.insert(senha);
    EXPECT_TRUE(LinhasCom(senha).empty());
  }
  EXPECT_EQ(senhas.size(), 3u);
  std::map<std::string, Json> porDocumento;
  for (const Json& c : criados) porDocumento[c["customerData"]["taxvat"]] = c["customerData"];
  EXPECT_EQ(porDocumento["390.533.447-05"]["firstname"], "Maria");
  EXPECT_EQ(porDocumento["390.533.447-05"]["lastname"], "da Silva");
  EXPECT_EQ(porDocumento["11.444.777/0001-61"]["firstname"], "Loja Exemplo");
  EXPECT_EQ(porDocumento["11.444.777/0001-61"]["lastname"], "-");
  const auto buscas = Pedidos("customerCustomerList");
  ASSERT_EQ(buscas.size(), 3u);
  EXPECT_EQ(magentosoapteste::Primeiro(
                buscas[0]["filters"]["complex_filter"]["complexObjectArray"])["key"],
            "taxvat");

  // Known to the store: the last one with the tax number is updated; a refused one is
  // reported once, kept among those sent next pass, and the pass goes on. Registered
  // three days ago, from a start date three days old.
  ops["customerCustomerList"] =
      Por("sessionId", {}, Json::array({{{"customer_id", 5}}, {{"customer_id", 9}}}));
  ops["customerCustomerUpdate"] = Fault("Customer email already exists");
  Loja(ops);
  Executa("UPDATE ENTIDADE_001 SET DATA_CAD = CURRENT_DATE - 3");
  const std::string hoje = rtl::DateToStr(rtl::Date());
  const std::string inicio = rtl::DateToStr(rtl::Date() - 3);
  std::string ini =
      loja_->Configuracao(1, "StatusPedido=processing\r\n[Exporta]\r\nClientes=S\r\n");
  ini.replace(ini.find("Data=" + hoje), 5 + hoje.size(), "Data=" + inicio);
  GravaConfiguracao(ini);
  const std::size_t antes = loja_->Requests().size();
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    EXPECT_FALSE(c.Executa());  // the refused update is a problem of the pass
    EXPECT_EQ(DataSite(), inicio);
  }
  EXPECT_EQ(Membro("customerCustomerUpdate", "customerId", antes),
            (std::vector<std::string>(6, "9")));
  EXPECT_TRUE(Membro("customerCustomerCreate", "customerData", antes).empty());
  EXPECT_EQ(ComecaCom("E Não foi possível alterar o cliente "), 6);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE EVENTO = 'Envio de Clientes' AND "
                  "STATUS = '2'"),
            "3");
}

// Each step that meets a fault ends as its rule says, with its line; no key or session id
// reaches a log line or a file.
TEST_F(Magento, FaultsAndTheInvoiceQueryFailure) {
  struct Caso {
    const char* nome;
    std::string senha;
    std::string op;
    bool conecta, importa, retorno;
    std::string linha;
  };
  const std::vector<Caso> casos = {
      // The login's reply is never quoted: its kind and size alone.
      {"login", "bad-key", "", false, false, true, "E Erro na conexão da API login: SOAP Fault, "},
      {"order list", magentosoapteste::kChave, "salesOrderList", true, false, true,
       "E Não foi possível buscar os dados. Exceção Session SESSAO-c0nect0r broke."},
      {"order info", magentosoapteste::kChave, "salesOrderInfo", true, true, false,
       "E Não foi possível importar os dados da API. Exceção Session SESSAO-c0nect0r broke."},
      {"comment", magentosoapteste::kChave, "salesOrderAddComment", true, true, false,
       "E Não foi possível gravar a NFe no Pedido 000200. Exceção Session SESSAO-c0nect0r "
       "broke."},
  };
  Executa(
      "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES "
      "('000200', CURRENT_DATE, 'N', '35260312345678000199550010000002001000002001')");
  Executa(
      "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000200', '100000041', "
      "'000200')");
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Json ops = ::Loja();
    if (!caso.op.empty()) ops[caso.op] = Fault("Session SESSAO-c0nect0r broke.");
    Loja(ops);
    Cenario::Configura(1,
                       "StatusPedido=processing\r\n[Exporta]\r\nRastreamento=S\r\n"
                       "SalvarExcecao=S\r\n",
                       caso.senha);
    Conector c;
    ASSERT_EQ(c.Prepara(), caso.conecta);
    if (caso.conecta) {
      EXPECT_EQ(c.Importa(), caso.importa);
      EXPECT_EQ(c.Retorno(), caso.retorno);
    }
    std::string esperada = caso.linha;
    const std::size_t p = esperada.find(magentosoapteste::kSessao);
    if (p != std::string::npos)
      esperada.replace(p, std::string(magentosoapteste::kSessao).size(), "***");
    EXPECT_GE(ComecaCom(esperada), 1) << esperada;
  }
  // The invoice query that cannot be opened ends the step with its line, not the pass.
  Executa("DROP TABLE NOTA_001");
  Loja(::Loja());
  Cenario::Configura(1, "StatusPedido=processing\r\n[Exporta]\r\nRastreamento=S\r\n");
  {
    Conector c;
    ASSERT_TRUE(c.Prepara());
    EXPECT_FALSE(c.Retorno());
  }
  EXPECT_EQ(ComecaCom("E Não foi possível abrir a consulta das notas. Exceção "), 1);
  for (const std::string segredo : {magentosoapteste::kSessao, magentosoapteste::kChave}) {
    EXPECT_EQ(ComSegredo(segredo), "") << segredo;
    EXPECT_TRUE(LinhasCom(segredo).empty()) << segredo;
  }
}

// A picture goes to a product that has none, once: a store that lists it afterwards gets no
// second one. A failed list sends nothing; a refused create is named; both name the code.
TEST_F(Magento, APictureGoesOnceToAProductWithoutOne) {
  const Json imagem = {{"file", "/c/a/901.jpg"},   {"label", ""},
                       {"position", "1"},          {"exclude", "0"},
                       {"url", "http://loja/901.jpg"}, {"types", Json::array({"image"})}};
  Json ops = ::Loja();
  ops["catalogProductAttributeMediaList"] =
      Por("productId",
          {{"901",
            {{"__seen", "catalogProductAttributeMediaCreate"},
             {"with", "901"},
             {"then", Json::array({imagem})},
             {"else", Json::array()}}},
           {"902", Fault("Product not exists.")}},
          Json::array());
  ops["catalogProductAttributeMediaCreate"] =
      Por("productId", {{"903", Fault("Image type not allowed.")}}, "/c/a/901.jpg");
  Loja(ops);
  const std::string foto = "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//";
  Conector c;
  ASSERT_TRUE(c.Prepara());
  for (const char* id : {"901", "901", "902", "903"})
    c.EnviaImagem(foto, id == std::string("901") ? "1001" : "2001", id, "Camiseta Básica");

  const auto criacoes = Pedidos("catalogProductAttributeMediaCreate");
  ASSERT_EQ(criacoes.size(), 2u);
  EXPECT_EQ(criacoes[0]["productId"], "901");
  const Json& dados = criacoes[0]["data"];
  EXPECT_EQ(dados["file"], (Json{{"content", foto}, {"mime", "image/jpeg"}, {"name", "901"}}));
  EXPECT_EQ(dados["label"], "Camiseta Básica");
  EXPECT_EQ(dados["types"]["complexObjectArray"],
            Json::array({"thumbnail", "small_image", "image"}));
  EXPECT_EQ(dados["exclude"], "0");
  EXPECT_EQ(dados["position"], "1");
  EXPECT_FALSE(dados.contains("remove"));
  EXPECT_EQ(criacoes[1]["productId"], "903");
  EXPECT_TRUE(NoLog("E Não foi possível abrir a consulta das imagens do produto 2001.Exceção "
                    "Product not exists."));
  EXPECT_TRUE(NoLog("E Não foi possível enviar a imagem do produto 2001. Exceção Image type "
                    "not allowed."));
}

// The invoice comment and a customer's create answered 200 with a body that cannot be read
// are reported and never sent again: the store, which took them, then holds the order in
// "complete" and lists the customer by its tax number.
TEST_F(Magento, ACreateWhoseReplyCannotBeReadIsNotSentAgain) {
  int caso = 0;
  for (const auto& [nome, ilegivel] : magentosoapteste::RespostasIlegiveis()) {
    SCOPED_TRACE(nome);
    ++caso;
    const std::string pedido = "10000006" + std::to_string(caso);
    const std::string nota = "00030" + std::to_string(caso);
    const std::string documento = "000.000.00" + std::to_string(caso) + "-00";
    Executa("DELETE FROM LOG_INTEGRACAO");
    Executa("DELETE FROM PEDIDO_001");
    Executa("UPDATE ENTIDADE_001 SET DATA_CAD = CURRENT_DATE - 30");
    Executa(
        "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES ('" + nota +
        "', CURRENT_DATE, 'N', '35260312345678000199550010000003021000003021')");
    Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('00090" +
            std::to_string(caso) + "', '" + pedido + "', '" + nota + "')");
    Executa(
        "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, TIPO, EMAIL, DATA_CAD) VALUES ('0001" +
        std::to_string(caso) + "', 'Maria da Silva', '" + documento +
        "', '1', 'maria@example.com', CURRENT_TIMESTAMP)");
    const Json processando = {{"increment_id", pedido}, {"status", "processing"}};
    const Json completo = {{"increment_id", pedido}, {"status", "complete"}};
    Json ops = ::Loja();
    ops["salesOrderList"] = Json::array();
    ops["salesOrderInfo"] = {
        {"__seen", "salesOrderAddComment"}, {"with", pedido}, {"then", completo},
        {"else", processando}};
    ops["customerCustomerList"] = {{"__seen", "customerCustomerCreate"},
                                   {"with", documento},
                                   {"then", Json::array({{{"customer_id", 70}}})},
                                   {"else", Json::array()}};
    ops["salesOrderAddComment"] = ilegivel;
    ops["customerCustomerCreate"] = ilegivel;
    Loja(ops);
    Cenario::Configura(
        1, "StatusPedido=processing\r\n[Exporta]\r\nClientes=S\r\nRastreamento=S\r\n");
    const std::size_t antes = loja_->Requests().size();
    {
      Conector c;
      EXPECT_FALSE(c.Executa()) << "an unknown outcome is a problem of the pass";
    }
    ops["salesOrderAddComment"] = 1;
    ops["customerCustomerCreate"] = 70;
    Loja(ops);
    for (int passagem = 2; passagem <= 3; ++passagem) {
      Conector c;
      c.Executa();
    }
    EXPECT_EQ(Membro("salesOrderAddComment", "orderIncrementId", antes).size(), 1u);
    EXPECT_EQ(Membro("customerCustomerCreate", "customerData", antes).size(), 1u);
  }
}
