// The Fenwa connector against a PHP SoapServer store on 127.0.0.1.
#include "plataformas/magentosoap/TMagentoFenwa.h"

#include <algorithm>
#include <optional>
#include <set>

#include "MagentoSoapTeste_test.h"
#include "rtl/Strings.h"

namespace {

using net::Json;

class Conector : public TMagentoFenwa {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
};

using magentosoapteste::Fault;
using magentosoapteste::Por;

Json Item(const std::string& tipo, const std::string& id, const std::string& qtde,
          const std::string& preco, const std::string& original = "0",
          const std::string& desconto = "0") {
  return {{"product_type", tipo},       {"product_id", id}, {"sku", "x"},
          {"qty_ordered", qtde},        {"price", preco},   {"original_price", original},
          {"discount_amount", desconto}};
}

// A store with five orders: a customer's order sold through a configurable line, a guest's
// order, one with a product the ERP does not know, one whose customer the store cannot
// read, and one of the first customer keyed in lower case.
Json Loja() {
  Json pedidos;
  pedidos["100000031"] = {
      {"increment_id", "100000031"},
      {"created_at", "2026-03-01 10:20:30"},
      {"updated_at", "2026-03-02 08:00:00"},
      {"customer_id", "12"},
      {"shipping_amount", "15.0000"},
      {"shipping_method", "flatrate_flatrate"},
      {"payment", {{"method", "pagarme_boleto"}}},
      {"items", Json::array({Item("configurable", "501", "2.0000", "49.9000", "59.9000", "9.8000"),
                             Item("simple", "40001", "2.0000", "0.0000")})}};
  pedidos["100000032"] = {{"increment_id", "100000032"},
                          {"created_at", "2026-03-03 09:00:00"},
                          {"updated_at", "2026-03-03 09:00:00"},
                          {"customer_id", ""},
                          {"customer_is_guest", "1"},
                          {"customer_email", "bia@example.com"},
                          {"shipping_amount", "0"},
                          {"billing_address",
                           {{"firstname", "Bia"},
                            {"lastname", "Lima"},
                            {"street", "Rua B\n20\n\nVila Nova"},
                            {"postcode", "02002-000"},
                            {"city", "Santos"},
                            {"telephone", "13 4444-0000"}}},
                          {"items", Json::array({Item("simple", "40004", "1.0000", "0.0000")})}};
  pedidos["100000033"] = {{"increment_id", "100000033"},
                          {"customer_id", "12"},
                          {"items", Json::array({Item("simple", "99999", "1", "10")})}};
  pedidos["100000034"] = {{"increment_id", "100000034"},
                          {"customer_id", "77"},
                          {"items", Json::array({Item("simple", "40001", "1", "10")})}};
  pedidos["fw100000035"] = {{"increment_id", "fw100000035"},
                            {"created_at", "2026-03-04 12:00:00"},
                            {"updated_at", "2026-03-04 12:00:00"},
                            {"customer_id", "12"},
                            {"shipping_amount", "0"},
                            {"items", Json::array({Item("simple", "40002", "1.0000", "39.9000")})}};
  Json ops = magentosoapteste::OperacoesPedidos(pedidos);
  ops["customerCustomerInfo"] = Por("customerId",
                                    {{"12",
                                      {{"customer_id", 12},
                                       {"email", "ana@example.com"},
                                       {"firstname", "ana"},
                                       {"middlename", "m."},
                                       {"lastname", "souza"},
                                       {"taxvat", "390.533.447-05"}}}},
                                    Fault("Customer not exists."));
  ops["customerAddressList"] =
      Por("customerId", {{"12", Json::array({{{"street", "Rua das Flores\n10\nApto 2\nCentro"},
                                              {"postcode", "01001-000"},
                                              {"telephone", "11 5555-0000"},
                                              {"city", "São Paulo"},
                                              {"is_default_billing", true},
                                              {"is_default_shipping", false}},
                                             {{"street", "Av. Brasil\n200"},
                                              {"postcode", "20000-000"},
                                              {"city", "Rio"},
                                              {"is_default_billing", false},
                                              {"is_default_shipping", true}}})}});
  ops["catalogProductList"] =
      Json::array({magentosoapteste::Produto("500", "1001001", "configurable"),
                   magentosoapteste::Produto("501", "1001002", "configurable")});
  ops["catalogProductUpdate"] =
      Por("productId", {{"40002", Fault("Product not exists.")}, {"40003", false}}, true);
  return ops;
}

class Fenwa : public magentosoapteste::Cenario {
 protected:
  explicit Fenwa(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : Cenario("fenwa", tipo, false) {}
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    Executa("INSERT INTO TABTRAN_001 (CODIGO, NOME) VALUES ('RATE', 'Tabela')");
    Executa("INSERT INTO MOEDA_001 (TIPO, HISTORICO) VALUES ('2', 'BOLETO')");
    Loja(::Loja());
    Configura("N");
  }
  void Configura(const std::string& produtos, const std::string& mais = "") {
    Cenario::Configura(2, "[Exporta]\r\nTabela=01\r\nDeposito=01\r\nProdutos=" + produtos +
                              "\r\nSalvarExcecao=S\r\n" + mais);
  }
  // The linked rows, stamped as sent before with another content.
  void VinculaEnviados() {
    VinculaItens();
    Executa("UPDATE PA_ITEN_001 SET MD5 = 'ANTES' WHERE ID_ECOM IS NOT NULL");
  }
  std::vector<Json> Alteracoes() { return Pedidos("catalogProductUpdate"); }
  // The first update of the store product `id`.
  std::optional<Json> Alteracao(const std::string& id) {
    for (const Json& a : Alteracoes())
      if (a["productId"] == id) return a;
    return std::nullopt;
  }
};

class FenwaPassagem : public Fenwa, public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  FenwaPassagem() : Fenwa(GetParam()) {}
};

}  // namespace

// A whole pass on each kind of ERP database: the orders with their customers, the linked
// products' price and stock, and a second pass that repeats nothing.
TEST_P(FenwaPassagem, ImportsOrdersAndUpdatesLinkedProducts) {
  VinculaEnviados();
  Configura("S");
  {
    Conector c;
    EXPECT_FALSE(c.Executa());  // a held or refused record
  }
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.NOME, E.CNPJ, P.FRETE, P.CIF, P.TAB_TRANS, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(pedidos[0][0], "100000031");
  EXPECT_EQ(pedidos[0][1], "ANA M. SOUZA");
  EXPECT_EQ(pedidos[0][2], "390.533.447-05");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[0][3]), 15);
  EXPECT_EQ(pedidos[0][4], "2");
  EXPECT_EQ(pedidos[0][5], "RATE");
  EXPECT_EQ(pedidos[1][0], "100000032");  // the guest, from the order's own address
  EXPECT_EQ(pedidos[1][1], "BIA LIMA");
  EXPECT_EQ(pedidos[1][4], "1");
  EXPECT_EQ(pedidos[1][6], "1");
  EXPECT_EQ(pedidos[2][0], "FW100000035");
  EXPECT_EQ(pedidos[2][2], "390.533.447-05");  // the same customer row
  EXPECT_EQ(Linhas("SELECT COUNT(*) FROM ENTIDADE_001 WHERE CNPJ = '390.533.447-05'")[0][0], "1");

  const auto cliente = Linhas(
      "SELECT ENDERECO, NUM_END, END_ENT, END_COB, NUM_COB, BAIRRO_COB, CEP_COB, HISTORICO "
      "FROM ENTIDADE_001 WHERE CNPJ = '390.533.447-05'");
  ASSERT_EQ(cliente.size(), 1u);
  EXPECT_EQ(cliente[0][0], "AV. BRASIL");
  EXPECT_EQ(cliente[0][1], "200");
  EXPECT_EQ(cliente[0][2], "AV. BRASIL");
  EXPECT_EQ(cliente[0][3], "RUA DAS FLORES");
  EXPECT_EQ(cliente[0][4], "10");
  EXPECT_EQ(cliente[0][5], "CENTRO");
  EXPECT_EQ(cliente[0][6], "01001000");
  const auto convidado =
      Linhas("SELECT ENDERECO, NUM_END, BAIRRO, EMAIL FROM ENTIDADE_001 WHERE NOME = 'BIA LIMA'");
  ASSERT_EQ(convidado.size(), 1u);
  EXPECT_EQ(convidado[0][0], "RUA B");
  EXPECT_EQ(convidado[0][1], "20");
  EXPECT_EQ(convidado[0][2], "VILA NOVA");
  EXPECT_EQ(convidado[0][3], "bia@example.com");

  // Price of a simple line sold through a configurable one with a discount, and of a line
  // without a price (the ERP's).
  const auto itens = Linhas(
      "SELECT P.PED_CLI, I.CODIGO, I.COR, I.TAM, I.QTDE, I.PRECO, I.PRECO_ORIG FROM PED_ITEN_001 I "
      "INNER JOIN PEDIDO_001 P ON (P.NUMERO = I.NUMERO) ORDER BY P.PED_CLI");
  ASSERT_EQ(itens.size(), 3u);
  EXPECT_EQ(itens[0][1] + "-" + itens[0][2] + "-" + itens[0][3], "1001-001-P");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(itens[0][4]), 2);
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(itens[0][5]), 45);
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(itens[0][6]), 59.9);
  EXPECT_EQ(itens[1][1] + "-" + itens[1][3], "2001-40");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(itens[1][5]), 159.9);
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(itens[2][5]), 39.9);

  EXPECT_TRUE(NoLog("E Produto ID 99999 não encontrado no ERP Jov."));
  EXPECT_TRUE(
      NoLog("E Erro na Leitura do Cliente do Pedido 100000034 ID (77) : "
            "Customer not exists."));

  // Products: stock of 0 goes out of stock; a refused or failed update leaves its row
  // unstamped; the configurable of a product and colour follows its sent rows only.
  const auto p40001 = Alteracao("40001");
  ASSERT_TRUE(p40001);
  const Json& d = (*p40001)["productData"];
  EXPECT_EQ(d["price"], "49.9");
  EXPECT_EQ(d["weight"], "0.2");
  EXPECT_EQ(d["visibility"], "1");
  EXPECT_EQ(d["stock_data"]["qty"], "10");
  EXPECT_EQ(d["stock_data"]["is_in_stock"], 1);
  EXPECT_FALSE(d.contains("name"));
  const auto p40005 = Alteracao("40005");
  ASSERT_TRUE(p40005);
  EXPECT_EQ((*p40005)["productData"]["stock_data"]["qty"], "0");
  EXPECT_EQ((*p40005)["productData"]["stock_data"]["is_in_stock"], 0);
  const auto configuravel = Alteracao("500");
  ASSERT_TRUE(configuravel);
  EXPECT_EQ((*configuravel)["productData"]["visibility"], "4");
  EXPECT_EQ((*configuravel)["productData"]["price"], "49.9");
  EXPECT_FALSE(Alteracao("501")) << "its only row was refused";
  const auto carimbos =
      Linhas("SELECT ID_ECOM FROM PA_ITEN_001 WHERE MD5 = 'ANTES' ORDER BY ID_ECOM");
  ASSERT_EQ(carimbos.size(), 2u);
  EXPECT_EQ(carimbos[0][0], "40002");
  EXPECT_EQ(carimbos[1][0], "40003");

  // The next pass: no order asked for again; the rows unchanged and stamped stay as sent.
  const std::size_t antes = Pedidos().size();
  {
    Conector c;
    EXPECT_FALSE(c.Executa());  // a held or refused record
  }
  EXPECT_EQ(Linhas("SELECT COUNT(*) FROM PEDIDO_001")[0][0], "3");
  std::vector<std::string> pedidosLidos, alterados;
  const auto todos = loja_->Requests();
  for (std::size_t i = antes; i < todos.size(); ++i) {
    if (todos[i]["op"] == "salesOrderInfo")
      pedidosLidos.push_back(todos[i]["params"]["orderIncrementId"]);
    if (todos[i]["op"] == "catalogProductUpdate")
      alterados.push_back(todos[i]["params"]["productId"]);
  }
  EXPECT_EQ(pedidosLidos, (std::vector<std::string>{"100000033", "100000034"}));
  // The rows sold in the first pass have less stock now; the failed ones go again.
  std::sort(alterados.begin(), alterados.end());
  EXPECT_EQ(alterados, (std::vector<std::string>{"40001", "40002", "40003", "40004", "500"}));
  EXPECT_EQ(ProdutosRecusados(), 2) << "the refused and the failed update, reported once";
}

CONECTOR_EM_TODAS_AS_BASES(FenwaPassagem);

// Each step that meets a fault answers false with its line; no key or session id reaches
// a log line or a file.
TEST_F(Fenwa, FaultsEndTheirStepAndNothingSecretIsKept) {
  struct Caso {
    const char* nome;
    std::string senha;
    Json ops;
    bool conecta, importa;
    std::string linha;
  };
  Json semLista = ::Loja();
  semLista["salesOrderList"] = Fault("Internal error for SESSAO-c0nect0r.");
  Json semProdutos = ::Loja();
  semProdutos["catalogProductList"] = Fault("Internal error.");
  Json infoFalha = ::Loja();
  infoFalha["salesOrderInfo"] = Fault("Internal error.");
  const std::vector<Caso> casos = {
      // The login's reply is never quoted: its kind and size alone.
      {"login", "bad-key", ::Loja(), false, false, "E Erro na Conexão do Site: login: SOAP Fault, "},
      {"configurables", magentosoapteste::kChave, semProdutos, false, false,
       "E Erro na Conexão do Site: Internal error."},
      {"order list", magentosoapteste::kChave, semLista, true, false,
       "E Erro na Busca de Dados: Internal error for ***."},
      {"order info", magentosoapteste::kChave, infoFalha, true, true,
       "E Erro na Importação dos Dados do Site: Internal error."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Loja(caso.ops);
    Cenario::Configura(2,
                       "[Exporta]\r\nTabela=01\r\nDeposito=01\r\nProdutos=S\r\n"
                       "SalvarExcecao=S\r\n",
                       caso.senha);
    Conector c;
    ASSERT_EQ(c.Prepara(), caso.conecta);
    if (caso.conecta) {
      EXPECT_EQ(c.Importa(), caso.importa);
    }
    EXPECT_GE(ComecaCom(caso.linha), 1) << caso.linha;
  }
  EXPECT_EQ(Linhas("SELECT COUNT(*) FROM PEDIDO_001")[0][0], "0");
  EXPECT_FALSE(Dumps().empty());
  for (const std::string segredo : {magentosoapteste::kSessao, magentosoapteste::kChave}) {
    EXPECT_EQ(ComSegredo(segredo), "") << segredo;
    EXPECT_TRUE(LinhasCom(segredo).empty()) << segredo;
  }
}

// A store with no order in the statuses is an ordinary pass, and the session is ended.
TEST_F(Fenwa, NoOrdersIsASuccessfulPass) {
  Json ops = ::Loja();
  ops["salesOrderList"] = Json::array();
  Loja(ops);
  {
    Conector c;
    EXPECT_TRUE(c.Executa());
  }
  const auto lista = Pedidos("salesOrderList");
  ASSERT_EQ(lista.size(), 1u);
  const Json& filtro =
      magentosoapteste::Primeiro(lista[0]["filters"]["complex_filter"]["complexObjectArray"]);
  EXPECT_EQ(filtro["key"], "status");
  EXPECT_EQ(filtro["value"]["key"], "in");
  EXPECT_EQ(filtro["value"]["value"], "pending,processing");
  EXPECT_EQ(Pedidos("endSession").size(), 1u);
  EXPECT_EQ(Linhas("SELECT COUNT(*) FROM PEDIDO_001")[0][0], "0");
}

// An order whose payment history the ERP cannot be asked for is held whole, not written
// without it; once the look-up answers, the next pass writes it with its history.
TEST_F(Fenwa, AFailedHistoryLookUpHoldsTheOrder) {
  VinculaItens();
  Json ops = ::Loja();
  ops["salesOrderList"] = Json::array({{{"increment_id", "100000031"}}});
  Loja(ops);
  Executa("ALTER TABLE MOEDA_001 ALTER COLUMN HISTORICO TO HISTORICO_X");
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    EXPECT_FALSE(c.Executa()) << passagem;
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "0");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM ENTIDADE_001 WHERE CNPJ = '390.533.447-05'"), "0");
  EXPECT_EQ(ChavesFalhas("Magento", "Importacao de Pedidos"),
            std::multiset<std::string>{"100000031"});

  Executa("ALTER TABLE MOEDA_001 ALTER COLUMN HISTORICO_X TO HISTORICO");
  {
    Conector c;
    EXPECT_TRUE(c.Executa());
  }
  EXPECT_EQ(Linhas("SELECT E.HISTORICO, (SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = "
                   "P.NUMERO) FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = "
                   "P.CODCLI) WHERE P.PED_CLI = '100000031'"),
            (std::vector<std::vector<std::string>>{{"BOLETO", "1"}}));
}

// With descriptions on, a changed row also sends its name; an unchanged row sends nothing.
TEST_F(Fenwa, DescriptionsGoWithChangedRowsOnly) {
  VinculaItens();
  Executa("UPDATE PA_ITEN_001 SET MD5 = 'ANTES' WHERE ID_ECOM IS NOT NULL");
  Configura("S", "AlteraDescricaoProdutos=S\r\n");
  {
    Conector c;
    EXPECT_FALSE(c.Executa());  // a held or refused record
  }
  const auto p = Alteracao("40001");
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)["productData"]["name"], "Camiseta Básica Preto");
  EXPECT_EQ((*p)["productData"]["short_description"], "Camiseta de algodão");
  const auto c500 = Alteracao("500");
  ASSERT_TRUE(c500);
  EXPECT_EQ((*c500)["productData"]["name"], "Camiseta Básica Preto");
}

// An update answered 200 with a body that cannot be read is not stamped: reported, and sent
// again until a reply is read.
TEST_F(Fenwa, AnUpdateWhoseReplyCannotBeReadIsSentAgain) {
  VinculaEnviados();
  Configura("S");
  for (const auto& [nome, ilegivel] : magentosoapteste::RespostasIlegiveis()) {
    SCOPED_TRACE(nome);
    Executa("UPDATE PA_ITEN_001 SET MD5 = 'ANTES' WHERE ID_ECOM IS NOT NULL");
    Json ops = ::Loja();
    ops["catalogProductUpdate"] = ilegivel;
    Loja(ops);
    std::size_t antes = loja_->Requests().size();
    {
      Conector c;
      EXPECT_FALSE(c.Executa());
    }
    ASSERT_TRUE(Alteracao("40001"));
    EXPECT_EQ(Valor("SELECT MD5 FROM PA_ITEN_001 WHERE ID_ECOM = '40001'"), "ANTES");
    Loja(::Loja());
    antes = loja_->Requests().size();
    {
      Conector c;
      c.Executa();
    }
    bool denovo = false;
    for (const Json& a : Pedidos("catalogProductUpdate", antes)) denovo |= a["productId"] == "40001";
    EXPECT_TRUE(denovo) << "sent again";
    EXPECT_NE(Valor("SELECT MD5 FROM PA_ITEN_001 WHERE ID_ECOM = '40001'"), "ANTES");
  }
}
