// The Magento (Híbrido) connector against a PHP SoapServer store (RPC/encoded) on 127.0.0.1.
#include "plataformas/magentosoap/TMagentoDravi.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "MagentoSoapTeste_test.h"
#include "net/SecretMask.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace {

using magentosoapteste::Fault;
using magentosoapteste::Por;
using net::Json;

class Conector : public TMagentoDravi {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Retorno() { return GravaRetorno(); }
  Sku Separa(const std::string& sku) { return SeparaSKU(sku); }
};

Json Item(const std::string& tipo, const std::string& sku, const std::string& qtde,
          const std::string& preco, const std::string& desconto) {
  return {{"product_type", tipo},   {"sku", sku},
          {"qty_ordered", qtde},    {"price", preco},
          {"original_price", "50"}, {"discount_amount", desconto}};
}

// Orders in "processing": a customer's (card), a guest's (bank slip), one of a customer
// outside the groups read, one keyed in lower case.
Json Loja() {
  Json pedidos;
  pedidos["100000051"] = {
      {"increment_id", "100000051"},
      {"created_at", "2026-03-01 10:20:30"},
      {"customer_id", "12"},
      {"shipping_amount", "15.0000"},
      {"shipping_method", "flatrate_flatrate"},
      {"status", "processing"},
      {"payment", {{"method", "moip_cc"}, {"payment_installment_count", "1"}}},
      {"items", Json::array({Item("configurable", "1001-001-P", "2", "50", "0"),
                             Item("simple", "1001-001-P", "2.0000", "50.0000", "10.0000")})}};
  pedidos["100000052"] = {
      {"increment_id", "100000052"},
      {"created_at", "2026-03-02 09:00:00"},
      {"customer_id", ""},
      {"customer_is_guest", "1"},
      {"customer_email", "bia@example.com"},
      {"shipping_amount", "0"},
      {"payment", {{"method", "moip_boleto"}}},
      {"billing_address",
       {{"firstname", "Bia"},
        {"lastname", "Lima"},
        {"street", "Rua B@20@@Vila Nova"},
        {"postcode", "02002-000"},
        {"city", "Santos"}}},
      {"items", Json::array({Item("simple", "2001-001-40", "1", "159.9", "0")})}};
  pedidos["100000053"] = {{"increment_id", "100000053"},
                          {"customer_id", "99"},
                          {"items", Json::array({Item("simple", "1001", "1", "1", "0")})}};
  pedidos["dv0000054"] = {{"increment_id", "dv0000054"},
                          {"created_at", "2026-03-04 12:00:00"},
                          {"customer_id", "12"},
                          {"shipping_amount", "0"},
                          {"items", Json::array({Item("simple", "1001", "1", "49.9", "0")})}};
  Json ops = magentosoapteste::OperacoesPedidos(pedidos);
  ops["customerCustomerList"] = Json::array({{{"customer_id", 12},
                                              {"email", "ana@example.com"},
                                              {"firstname", "Ana"},
                                              {"lastname", "Souza"},
                                              {"taxvat", "390.533.447-05"}}});
  ops["customerAddressList"] =
      Por("customerId", {{"12", Json::array({{{"street", "Rua A@1@Casa@Centro"},
                                              {"postcode", "01001-000"},
                                              {"city", "São Paulo"},
                                              {"is_default_billing", true},
                                              {"is_default_shipping", true}}})}});
  ops["salesOrderAddComment"] = true;
  ops["salesOrderShipmentGetCarriers"] = Json::array();
  ops["salesOrderShipmentList"] = Json::array();
  ops["salesOrderShipmentCreate"] = "300000001";
  ops["salesOrderShipmentAddTrack"] = 1;
  ops["salesOrderShipmentAddComment"] = true;
  ops["catalogProductAttributeList"] = Json::array(
      {{{"attribute_id", 80}, {"code", "cor"}}, {{"attribute_id", 133}, {"code", "tamanho"}}});
  ops["catalogProductAttributeOptions"] =
      Por("attributeId", {{"80", Json::array({{{"label", "Preto"}, {"value", "11"}}})},
                          {"133", Json::array({{{"label", "P"}, {"value", "21"}}})}});
  ops["catalogProductAttributeAddOption"] = true;
  ops["catalogProductList"] = Json::array();
  ops["catalogProductCreate"] = Por("sku",
                                    {{"1001-001-P", 901},
                                     {"1001-001-M", 902},
                                     {"1001-002-M", 903},
                                     {"2001-001-40", 904},
                                     {"2001-001-42", 905}},
                                    950);
  ops["catalogProductUpdate"] = true;
  return ops;
}

class Dravi : public magentosoapteste::Cenario {
 protected:
  explicit Dravi(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : Cenario("dravi", tipo, true) {}
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    Executa("INSERT INTO TABTRAN_001 (CODIGO, NOME) VALUES ('RATE', 'Tabela')");
    Executa("INSERT INTO MOEDA_001 (TIPO, SITUACAO) VALUES ('3', '07')");
    Executa("INSERT INTO MOEDA_001 (TIPO, SITUACAO) VALUES ('2', '02')");
    // A column of this store's ERP that the sample schema lacks.
    Executa("ALTER TABLE PRODUTO_001 ADD COMP1 VARCHAR(60)");
    Executa("UPDATE CADCOR_001 SET CORBASE = COR");
    Loja(::Loja());
    Configura("N");
  }
  void Configura(const std::string& exporta, const std::string& mais = "") {
    Cenario::Configura(8, "[Exporta]\r\nTabela=01\r\nDeposito=01\r\nProdutos=" + exporta +
                              "\r\nCores/Tamanhos=" + exporta + "\r\nSalvarExcecao=S\r\n" + mais);
  }
};

class DraviPassagem : public Dravi, public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  DraviPassagem() : Dravi(GetParam()) {}
};

}  // namespace

// A whole pass on each kind of ERP database: the orders of the customers the store lists
// (and a guest's), then the three return phases in the next pass.
TEST_P(DraviPassagem, ImportsOrdersAndReportsTheirLife) {
  {
    Conector c;
    EXPECT_FALSE(c.Executa());  // a held or refused record
  }
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.NOME, E.CNPJ, P.FRETE, P.CIF, P.TAB_TRANS, P.PGTO, P.SIT_DUP, "
      "E.ENDERECO, E.NUM_END, E.BAIRRO FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON "
      "(E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(pedidos[0][0], "100000051");
  EXPECT_EQ(pedidos[0][1], "ANA SOUZA");
  EXPECT_EQ(pedidos[0][4], "2");
  EXPECT_EQ(pedidos[0][5], "RATE");
  EXPECT_EQ(pedidos[0][6], "0") << "the reference service sends no instalment count";
  EXPECT_EQ(pedidos[0][7], "07");
  EXPECT_EQ(pedidos[0][8], "RUA A");
  EXPECT_EQ(pedidos[0][9], "1");
  EXPECT_EQ(pedidos[0][10], "CENTRO");
  EXPECT_EQ(pedidos[1][0], "100000052");
  EXPECT_EQ(pedidos[1][1], "BIA LIMA");
  EXPECT_EQ(pedidos[1][6], "7 ");
  EXPECT_EQ(pedidos[1][7], "02");
  EXPECT_EQ(pedidos[1][8], "RUA B");
  EXPECT_EQ(pedidos[1][10], "VILA NOVA");
  EXPECT_EQ(pedidos[2][0], "DV0000054");
  EXPECT_TRUE(NoLog("E Cliente ID(Site) 99 não encontrado. Pedido: 100000053"));
  const auto item = Linhas(
      "SELECT I.CODIGO, I.COR, I.TAM, I.PRECO FROM PED_ITEN_001 I INNER JOIN PEDIDO_001 P ON "
      "(P.NUMERO = I.NUMERO) WHERE P.PED_CLI = '100000051'");
  ASSERT_EQ(item.size(), 1u);
  EXPECT_EQ(item[0][0] + "-" + item[0][1] + "-" + item[0][2], "1001-001-P");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(item[0][3]), 45);

  // The life of three orders: invoiced, shipped (one whose status comment is refused),
  // delivered; a store status other than the phase's own moves nothing.
  Executa(
      "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES "
      "('000301', CURRENT_DATE, 'N', '35260312345678000199550010000003011000003011')");
  Executa(
      "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES "
      "('000302', CURRENT_DATE, 'N', '35260312345678000199550010000003021000003021')");
  Executa(
      "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES "
      "('000303', CURRENT_DATE, 'N', '35260312345678000199550010000003031000003031')");
  Executa("UPDATE PEDIDO_001 SET NOTA = '000301' WHERE PED_CLI = '100000051'");
  Executa(
      "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000902', '100000062', "
      "'000302')");
  Executa(
      "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000903', '100000063', "
      "'000303')");
  Executa(
      "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO, DATA) VALUES "
      "('000302', '001', '00', 'BR123', CURRENT_DATE)");
  Executa(
      "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO, DATA) VALUES "
      "('000303', '001', '01', 'BR456', CURRENT_DATE)");
  Json ops = ::Loja();
  ops["salesOrderInfo"]["cases"]["100000062"] = {{"increment_id", "100000062"},
                                                 {"status", "Faturado"},
                                                 {"shipping_method", "tablerate_bestway"}};
  ops["salesOrderInfo"]["cases"]["100000063"] = {{"increment_id", "100000063"},
                                                 {"status", "complete"}};
  Loja(ops);
  const std::size_t antes = loja_->Requests().size();
  {
    Conector c;
    EXPECT_FALSE(c.Executa());  // a held or refused record
  }
  std::map<std::string, std::string> status;
  for (const Json& c : Pedidos("salesOrderAddComment", antes))
    status[c["orderIncrementId"]] = c["status"];
  EXPECT_EQ(status,
            (std::map<std::string, std::string>{
                {"100000051", "faturado"}, {"100000062", "complete"}, {"100000063", "entregue"}}));
  const auto remessas = Pedidos("salesOrderShipmentCreate", antes);
  ASSERT_EQ(remessas.size(), 1u);
  EXPECT_EQ(remessas[0]["orderIncrementId"], "100000062");
  const auto rastreios = Pedidos("salesOrderShipmentAddTrack", antes);
  ASSERT_EQ(rastreios.size(), 1u);
  EXPECT_EQ(rastreios[0]["carrier"], "tablerate");
  EXPECT_EQ(rastreios[0]["trackNumber"], "BR123");
  EXPECT_EQ(Linhas("SELECT COUNT(*) FROM PEDIDO_001")[0][0], "5");
}

CONECTOR_EM_TODAS_AS_BASES(DraviPassagem);

// A refused status comment leaves the order "faturado": no shipment is made, so the next
// pass does not ship it twice.
TEST_F(Dravi, ARefusedCommentMakesNoShipment) {
  Executa(
      "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES "
      "('000302', CURRENT_DATE, 'N', '35260312345678000199550010000003021000003021')");
  Executa(
      "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000902', '100000062', "
      "'000302')");
  Executa(
      "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO, DATA) VALUES "
      "('000302', '001', '00', 'BR123', CURRENT_DATE)");
  Json ops = ::Loja();
  ops["salesOrderList"] = Json::array();
  ops["salesOrderInfo"] = {{"increment_id", "100000062"}, {"status", "faturado"}};
  ops["salesOrderAddComment"] = false;
  Loja(ops);
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    EXPECT_FALSE(c.Executa()) << "the refused comment is a problem of the pass";
  }
  EXPECT_EQ(Pedidos("salesOrderAddComment").size(), 2u);
  EXPECT_TRUE(Pedidos("salesOrderShipmentCreate").empty());
  EXPECT_EQ(ComecaCom("E Nao foi possivel alterar o status do pedido 000902 de faturado para "
                      "enviado"),
            2);
}

// After the store took the "complete" comment the order is no more "faturado": a shipment
// or track that did not go then is sent at the next pass, once, after asking the store what
// it holds; the third pass sends nothing.
TEST_F(Dravi, AShipmentOrTrackThatDidNotGoIsSentOnceLater) {
  Executa(
      "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES "
      "('000302', CURRENT_DATE, 'N', '35260312345678000199550010000003021000003021')");
  Executa(
      "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000902', '100000062', "
      "'000302')");
  Executa(
      "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO, DATA) VALUES "
      "('000302', '001', '00', 'BR123', CURRENT_DATE)");
  const Json pedido = {
      {"increment_id", "100000062"}, {"order_id", "62"}, {"shipping_method", "tablerate_bestway"}};
  const Json remessa = {{"increment_id", "300000001"}, {"order_id", "62"}};
  const Json rastreio = {{"number", "BR123"}, {"track_id", "5"}};
  struct Caso {
    std::string nome;
    const char* op;  // the first pass's request that fails
    Json falha;
    bool remessaFeita;        // the store holds the shipment after the first pass
    int remessas, rastreios;  // requests of the second pass
    bool rastreioFeito = false;  // the store holds the track after the first pass
  };
  std::vector<Caso> casos = {
      {"shipment refused", "salesOrderShipmentCreate", Fault("Cannot do shipment."), false, 1, 1},
      {"shipment reply lost", "salesOrderShipmentCreate", {{"__drop", true}}, true, 0, 1},
      {"track refused", "salesOrderShipmentAddTrack", Fault("Invalid carrier."), true, 0, 1},
      {"comment reply lost", "salesOrderAddComment", {{"__drop", true}}, false, 1, 1},
  };
  // Each create answered 200 with a body that cannot be read, and taken by the store: asked
  // for at the next pass, it is found and never sent again.
  for (const auto& [nome, ilegivel] : magentosoapteste::RespostasIlegiveis()) {
    casos.push_back({std::string("shipment: ") + nome, "salesOrderShipmentCreate", ilegivel, true,
                     0, 1});
    casos.push_back(
        {std::string("track: ") + nome, "salesOrderShipmentAddTrack", ilegivel, true, 0, 0, true});
    casos.push_back(
        {std::string("comment: ") + nome, "salesOrderAddComment", ilegivel, false, 1, 1});
  }
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Executa("DELETE FROM LOG_INTEGRACAO");
    Json ops = ::Loja();
    ops["salesOrderList"] = Json::array();
    ops["salesOrderInfo"] = pedido;
    ops["salesOrderInfo"]["status"] = "faturado";
    ops["salesOrderShipmentList"] = Json::array();
    ops[k.op] = k.falha;
    Loja(ops);
    {
      Conector c;
      EXPECT_FALSE(c.Executa());
    }
    // The store took the comment; what it holds answers the next passes.
    ops = ::Loja();
    ops["salesOrderList"] = Json::array();
    ops["salesOrderInfo"] = pedido;
    ops["salesOrderInfo"]["status"] = "complete";
    ops["salesOrderShipmentList"] = k.remessaFeita ? Json::array({remessa}) : Json::array();
    ops["salesOrderShipmentInfo"] = remessa;
    if (k.rastreioFeito) ops["salesOrderShipmentInfo"]["tracks"] = Json::array({rastreio});
    Loja(ops);
    std::size_t antes = loja_->Requests().size();
    {
      Conector c;
      EXPECT_TRUE(c.Executa());
    }
    EXPECT_EQ(Pedidos("salesOrderShipmentCreate", antes).size(), k.remessas);
    const auto rastreios = Pedidos("salesOrderShipmentAddTrack", antes);
    ASSERT_EQ(rastreios.size(), k.rastreios);
    for (const Json& r : rastreios) {
      EXPECT_EQ(r["shipmentIncrementId"], "300000001");
      EXPECT_EQ(r["trackNumber"], "BR123");
    }
    EXPECT_TRUE(Pedidos("salesOrderAddComment", antes).empty());
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE EVENTO = 'Envio de Remessa sem ID'"),
              "0");
    ops["salesOrderShipmentList"] = Json::array({remessa});
    ops["salesOrderShipmentInfo"]["tracks"] = Json::array({rastreio});
    Loja(ops);
    antes = loja_->Requests().size();
    {
      Conector c;
      EXPECT_TRUE(c.Executa());
    }
    EXPECT_TRUE(Pedidos("salesOrderShipmentCreate", antes).empty());
    EXPECT_TRUE(Pedidos("salesOrderShipmentAddTrack", antes).empty());
  }
}

// Colour and size options the store lacks, simple products with the option ids, the
// configurable product of each code; a failed stock call leaves the row to be sent again.
TEST_F(Dravi, ExportsOptionsAndProducts) {
  Json ops = ::Loja();
  ops["salesOrderList"] = Json::array();
  ops["catalogProductAttributeAddOption"] =
      Por("attribute", {{"133", Fault("Option exists.")}}, true);
  Loja(ops);
  Configura("S");
  {
    Conector c;
    EXPECT_FALSE(c.Executa()) << "a failed size option is a problem, not the end of the pass";
  }
  std::multiset<std::string> opcoes;
  for (const Json& o : Pedidos("catalogProductAttributeAddOption"))
    opcoes.insert(o["attribute"].get<std::string>() + ":" +
                  magentosoapteste::Primeiro(o["data"]["label"])["value"].get<std::string>());
  EXPECT_EQ(opcoes, (std::multiset<std::string>{"80:Branco", "133:M", "133:40", "133:42"}));
  std::map<std::string, Json> criados;
  for (const Json& c : Pedidos("catalogProductCreate")) criados[c["sku"]] = c;
  ASSERT_EQ(criados.size(), 7u);
  EXPECT_EQ(criados["1001-001-P"]["type"], "simple");
  EXPECT_EQ(criados["1001-001-P"]["set"], "4");
  EXPECT_EQ(criados["1001-001-P"]["productData"]["price"], "49.9");
  EXPECT_EQ(criados["1001-001-P"]["productData"]["name"], "Camiseta Básica Preto");
  EXPECT_EQ(criados["1001"]["type"], "configurable");
  EXPECT_EQ(criados["2001"]["type"], "configurable");
  EXPECT_EQ(Valor("SELECT ID_ECOM_MAGENTO FROM PA_ITEN_001 WHERE CODIGO = '1001' AND "
                  "COR = '001' AND TAM = 'P'"),
            "901");
  // The stock call is not one this store offers: its digest waits.
  EXPECT_EQ(Valor("SELECT MD5 FROM PA_ITEN_001 WHERE CODIGO = '1001' AND COR = '001' AND "
                  "TAM = 'P'"),
            "");
  EXPECT_EQ(ProdutosRecusados(), 5) << "each row whose stock call failed";
  {
    Conector c;
    EXPECT_FALSE(c.Executa());
  }
  EXPECT_EQ(ProdutosRecusados(), 5) << "reported once while it stands";
  EXPECT_TRUE(std::filesystem::exists(home_->Programa() + "PROD_MAGENTO_DRAVI.XML"));
  EXPECT_TRUE(std::filesystem::exists(home_->Programa() + "LOGINREQ_MAGENTO_DRAVI.XML"));
  for (const std::string segredo : {magentosoapteste::kSessao, magentosoapteste::kChave}) {
    EXPECT_EQ(ComSegredo(segredo), "") << segredo;
    EXPECT_TRUE(LinhasCom(segredo).empty()) << segredo;
  }
}

// A store whose description has the reserved-quantity and stock-item calls: a new product's
// stock goes with its create and stamps its digest; a changed row is updated, its stock sent
// less what the store holds reserved, and stamped again; an unchanged row sends nothing.
TEST_F(Dravi, StockGoesLessTheReservedQuantityAndStampsTheDigest) {
  Json ops = ::Loja();
  ops["salesOrderList"] = Json::array();
  ops["catalogInventoryStockItemAdd"] = 1;
  ops["salesOrderReservedQty"] = Por("product_id", {{"901", 2}, {"902", 9}}, 0);
  loja_->Acrescenta(
      {{"salesOrderReservedQty",
        {{"in", {{"sessionId", "xsd:string"}, {"product_id", "xsd:int"}}}, {"out", "xsd:int"}}},
       {"catalogInventoryStockItemAdd",
        {{"in",
          {{"sessionId", "xsd:string"},
           {"product", "xsd:string"},
           {"data", "typens:catalogInventoryStockItemUpdateEntity"}}},
         {"out", "xsd:int"}}}});
  Loja(ops);
  Configura("S");
  // Stock calls from request `desde` on: product → qty/is_in_stock/manage/use_config.
  auto estoques = [&](std::size_t desde) {
    std::map<std::string, std::string> r;
    for (const Json& p : Pedidos("catalogInventoryStockItemAdd", desde)) {
      const Json& d = p["data"];
      r[p["product"]] = d["qty"].get<std::string>() + "/" + d["is_in_stock"].dump() + "/" +
                        d["manage_stock"].dump() + "/" + d["use_config_manage_stock"].dump();
    }
    return r;
  };
  auto linhas = [&] {
    return Linhas("SELECT CODIGO, COR, TAM, ID_ECOM_MAGENTO, MD5 FROM PA_ITEN_001 ORDER BY "
                  "ID_ECOM_MAGENTO");
  };
  auto passagem = [&] {
    const std::size_t antes = loja_->Requests().size();
    Conector c;
    EXPECT_TRUE(c.Executa());
    return antes;
  };

  std::size_t desde = passagem();
  EXPECT_EQ(estoques(desde), (std::map<std::string, std::string>{{"901", "10/1/1/0"},
                                                                  {"902", "5/1/1/0"},
                                                                  {"903", "7/1/1/0"},
                                                                  {"904", "3/1/1/0"},
                                                                  {"905", "0/0/1/0"}}));
  EXPECT_TRUE(Pedidos("salesOrderReservedQty", desde).empty()) << "new products reserve nothing";
  const auto criados = linhas();
  ASSERT_EQ(criados.size(), 5u);
  for (const auto& l : criados) EXPECT_EQ(l[4].size(), 32u) << l[0] << "-" << l[1] << "-" << l[2];
  EXPECT_EQ(ProdutosRecusados(), 0);

  desde = passagem();
  EXPECT_TRUE(Pedidos("catalogProductUpdate", desde).empty()) << "nothing changed";
  EXPECT_TRUE(estoques(desde).empty());

  Executa("UPDATE PA_ITEN_001 SET QUANTIDADE = 6 WHERE CODIGO = '1001' AND COR = '001' AND "
          "TAM = 'P'");
  Executa("UPDATE PA_ITEN_001 SET QUANTIDADE = 8 WHERE CODIGO = '1001' AND COR = '001' AND "
          "TAM = 'M'");
  desde = passagem();
  std::set<std::string> reservas;
  for (const Json& p : Pedidos("salesOrderReservedQty", desde)) reservas.insert(p["product_id"].dump());
  EXPECT_EQ(reservas, (std::set<std::string>{"901", "902"}));
  EXPECT_EQ(estoques(desde),
            (std::map<std::string, std::string>{{"901", "4/1/1/0"}, {"902", "0/0/1/0"}}));
  const auto alterados = linhas();
  for (std::size_t i = 0; i < alterados.size(); ++i)
    EXPECT_EQ(alterados[i][4] != criados[i][4], i < 2) << alterados[i][3];

  desde = passagem();
  EXPECT_TRUE(estoques(desde).empty()) << "the new digests were stamped";
}

// A SKU the store already has is linked by its id; its stock was never sent, so its digest
// waits for the update path of the next pass.
TEST_F(Dravi, ALinkedExistingSkuIsNotStampedUntilItsStockIsSent) {
  Json ops = ::Loja();
  ops["salesOrderList"] = Json::array();
  ops["catalogProductCreate"] =
      Por("sku", {{"1001-001-P", Fault("The value of attribute \"SKU\" must be unique")}}, 950);
  ops["catalogProductList"] =
      Json::array({{{"product_id", "777"},
                    {"sku", "1001-001-P"},
                    {"name", "Camiseta"},
                    {"set", "4"},
                    {"type", "simple"},
                    {"category_ids", Json::array()},
                    {"website_ids", Json::array()}}});
  Loja(ops);
  Configura("S");
  {
    Conector c;
    c.Executa();
  }
  auto item = [&](const char* tam, const char* cor) {
    return Linhas(std::string("SELECT ID_ECOM_MAGENTO, MD5 FROM PA_ITEN_001 WHERE CODIGO = "
                              "'1001' AND COR = '") +
                  cor + "' AND TAM = '" + tam + "'")[0];
  };
  EXPECT_EQ(item("P", "001")[0], "777");
  EXPECT_EQ(item("P", "001")[1], "");
}

// A create of unknown outcome is marked and settled at the next pass by asking the store
// for its SKU: found, the row is linked (no second create); absent, it is created once; a
// look-up that fails holds the row, reported once. So is a create whose id the ERP could not
// stamp. An error page without a fault is logged with what came back.
TEST_F(Dravi, ACreateOfUnknownOutcomeIsSettledByAskingTheStore) {
  const std::string sku = "1001-001-P";
  const Json listado = Json::array({magentosoapteste::Produto("777", sku, "simple")});
  const Json pagina = {{"__http", 500}, {"body", "<html><h1>Internal Server Error</h1></html>"}};
  struct Caso {
    std::string nome;
    Json criacao;     // the first pass's answer to the row's create
    bool semCarimbo;  // the ERP refuses the row's id at the first pass
    Json lista;       // the store's look-up by SKU at the next passes
    int criacoes;     // creates of the row in all
    const char* id;   // the row's id at the end ("<null>": held)
  };
  std::vector<Caso> casos = {
      {"reply lost, taken", {{"__drop", true}}, false, listado, 1, "777"},
      {"error page, not taken", pagina, false, Json::array(), 2, "901"},
      {"look-up fails", {{"__drop", true}}, false, Fault("Internal error."), 1, "<null>"},
      {"stamp fails", Json(901), true, listado, 1, "777"},
  };
  // A reply of status 200 that cannot be read names no id: taken, it is found, never sent
  // again.
  for (const auto& [nome, ilegivel] : magentosoapteste::RespostasIlegiveis())
    casos.push_back({nome, ilegivel, false, listado, 1, "777"});
  Configura("S");
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    const std::size_t antes = loja_->Requests().size();
    Json ops = ::Loja();
    ops["salesOrderList"] = Json::array();
    ops["catalogProductCreate"]["cases"][sku] = k.criacao;
    Loja(ops);
    if (k.semCarimbo)
      Executa(
          "ALTER TABLE PA_ITEN_001 ADD CONSTRAINT SEM_ID CHECK (ID_ECOM_MAGENTO IS NULL OR "
          "NOT (CODIGO = '1001' AND COR = '001' AND TAM = 'P'))");
    {
      Conector c;
      EXPECT_FALSE(c.Executa());
    }
    if (k.semCarimbo) Executa("ALTER TABLE PA_ITEN_001 DROP CONSTRAINT SEM_ID");
    ops["catalogProductCreate"]["cases"][sku] = 901;
    // The look-up of a simple product by SKU; the configurable ones listed at connect: none.
    ops["catalogProductList"] =
        Por("filters.complex_filter.value.value", {{"simple", k.lista}}, Json::array());
    Loja(ops);
    for (int passagem = 2; passagem <= 3; ++passagem) {
      Conector c;
      c.Executa();
    }
    int criacoes = 0;
    for (const std::string& s : Membro("catalogProductCreate", "sku", antes))
      criacoes += s == Json(sku).dump();
    EXPECT_EQ(criacoes, k.criacoes);
    EXPECT_EQ(Valor("SELECT ID_ECOM_MAGENTO FROM PA_ITEN_001 WHERE CODIGO = '1001' AND "
                    "COR = '001' AND TAM = 'P'"),
              k.id);
    const std::string marcas =
        Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE EVENTO = 'Envio de Produto sem ID'");
    EXPECT_EQ(marcas, std::string(k.id) == "<null>" ? "1" : "0") << "held: its one report";
    // The next case starts from rows never sent (the first pass added the id column).
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM_MAGENTO = NULL, MD5 = NULL");
    Executa("DELETE FROM LOG_INTEGRACAO");
  }
  EXPECT_EQ(ComecaCom("E O produto 1001-001-P pode ter sido criado na API: a resposta não diz se "
                      "foi criado; a próxima passagem consulta a API antes de criá-lo de novo. "
                      "Exceção HTTP status 500 from "),
            1);
  EXPECT_EQ(LinhasCom("<html><h1>Internal Server Error</h1></html>").size(), 1u);
  EXPECT_EQ(ComecaCom("E O produto 1001-001-P pode ter sido criado na API e não foi possível "
                      "consultá-lo"),
            2)
      << "the failed look-up, each pass";
}

// SKUs read back into code, colour and size; a colour the ERP does not price belongs to a
// code with a hyphen of its own.
TEST_F(Dravi, SkusSplitWithTheErpColours) {
  Executa("INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, ATIVO) VALUES ('AB-C', 'X', 'S')");
  Conector c;
  ASSERT_TRUE(c.Prepara());
  struct Caso {
    const char* sku;
    const char *codigo, *cor, *tam;
  } casos[] = {{"ABC", "ABC", "0", "0"},
               {"ABC-01", "ABC", "01", "0"},
               {"1001-001-P", "1001", "001", "P"},
               {"AB-001-01-P", "AB", "001", "01-P"},
               {"AB-C-01-P", "AB-C", "01", "P"}};
  for (const Caso& k : casos) {
    const auto s = c.Separa(k.sku);
    EXPECT_EQ(s.codigo + "|" + s.cor + "|" + s.tam,
              std::string(k.codigo) + "|" + k.cor + "|" + k.tam)
        << k.sku;
  }
}

// The "faturado" and "entregue" comments answered 200 with a body that cannot be read are
// reported and not sent again: the store, which took them, holds the orders in their new
// status.
TEST_F(Dravi, ACommentWhoseReplyCannotBeReadIsNotSentAgain) {
  auto status = [](const std::string& id, const std::string& antes, const std::string& depois) {
    return Json{{"__seen", "salesOrderAddComment"},
                {"with", id},
                {"then", {{"increment_id", id}, {"status", depois}}},
                {"else", {{"increment_id", id}, {"status", antes}}}};
  };
  int caso = 0;
  for (const auto& [nome, ilegivel] : magentosoapteste::RespostasIlegiveis()) {
    SCOPED_TRACE(nome);
    ++caso;
    // Orders of their own: the store's log of the earlier cases is not theirs.
    const std::string n = std::to_string(caso);
    const std::string faturado = "10000007" + n, entregue = "10000008" + n;
    Executa("DELETE FROM LOG_INTEGRACAO");
    Executa("DELETE FROM TRANS_RASTREIO_001");
    Executa("DELETE FROM PEDIDO_001");
    Executa(
        "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES ('00031" + n +
        "', CURRENT_DATE, 'N', '35260312345678000199550010000003111000003111')");
    Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('00091" + n + "', '" +
            faturado + "', '00031" + n + "')");
    Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('00092" + n + "', '" +
            entregue + "', '00032" + n + "')");
    Executa(
        "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO, DATA) VALUES ('00032" +
        n + "', '001', '01', 'BR912', CURRENT_DATE)");
    const std::size_t antes = loja_->Requests().size();
    Json ops = ::Loja();
    ops["salesOrderList"] = Json::array();
    ops["salesOrderInfo"] = Por("orderIncrementId",
                                {{faturado, status(faturado, "processing", "faturado")},
                                 {entregue, status(entregue, "complete", "entregue")}});
    ops["salesOrderAddComment"] = ilegivel;
    Loja(ops);
    {
      Conector c;
      EXPECT_FALSE(c.Executa());
    }
    ops["salesOrderAddComment"] = true;
    Loja(ops);
    for (int passagem = 2; passagem <= 3; ++passagem) {
      Conector c;
      c.Executa();
    }
    int comentarios[2] = {0, 0};
    for (const std::string& id : Membro("salesOrderAddComment", "orderIncrementId", antes)) {
      comentarios[0] += id == Json(faturado).dump();
      comentarios[1] += id == Json(entregue).dump();
    }
    EXPECT_EQ(comentarios[0], 1) << "faturado";
    EXPECT_EQ(comentarios[1], 1) << "entregue";
  }
}

namespace {

// A login reply of the RPC/encoded binding, `resultado` the inside of its loginReturn.
std::string RespostaDeLogin(const std::string& resultado) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>)"
         R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" )"
         R"(xmlns:ns1="urn:Magento" xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
         R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
         R"(xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/" )"
         R"(SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)"
         R"(<SOAP-ENV:Body><ns1:loginResponse><loginReturn xsi:type="xsd:string">)" +
         resultado + "</loginReturn></ns1:loginResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Each character as a numeric character reference.
std::string Referencias(const std::string& texto) {
  std::string r;
  for (const unsigned char c : texto) r += "&#" + std::to_string(c) + ";";
  return r;
}

}  // namespace

// The copy of the login's reply never holds the session id, whatever form the store wrote
// it in: a reply the id was read from is copied masked by that id, any other as its status
// and size alone. Neither the copy, nor any file of the program's folder, log line, event or
// line on standard error holds it.
TEST_F(Dravi, TheLoginsCopyNeverHoldsTheSessionId) {
  const std::string id = magentosoapteste::kSessao;
  const std::string aviso =
      "<br />\n<b>Notice</b>:  Undefined index: session in "
      "/var/www/html/app/code/core/Mage/Api/Model/Server/V2/Handler.php on line <b>44</b><br />\n";
  const struct {
    const char* nome;
    std::string corpo;
    bool lido;  // the session id was read from it
  } casos[] = {
      {"plain", RespostaDeLogin(id), true},
      {"CDATA", RespostaDeLogin("<![CDATA[" + id + "]]>"), true},
      {"after a comment", RespostaDeLogin("<!-- s -->" + id), true},
      {"character references", RespostaDeLogin(Referencias(id)), true},
      {"bare", id, false},
      {"behind a PHP notice", aviso + RespostaDeLogin(id), false},
  };
  const std::string copia = home_->Programa() + "LOGINRESP_MAGENTO_DRAVI.XML";
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Json ops = ::Loja();
    ops["login"] = {{"__http", 200}, {"body", caso.corpo}};
    Loja(ops);
    std::filesystem::remove(copia);
    Executa("DELETE FROM LOG_INTEGRACAO");
    net::ClearSecretValues();  // as in a new process: the id is not known before the login
    testing::internal::CaptureStderr();
    bool entrou = false;
    {
      Conector c;
      entrou = c.Prepara();
    }
    const std::string erro = testing::internal::GetCapturedStderr();
    EXPECT_EQ(entrou, caso.lido);
    std::string texto;
    ASSERT_TRUE(rtl::ReadFileText(copia, texto));
    if (caso.lido)
      EXPECT_NE(texto.find("***"), std::string::npos) << texto;
    else
      EXPECT_EQ(texto, "HTTP 200, " + std::to_string(caso.corpo.size()) + " bytes");
    EXPECT_EQ(ComSegredo(id), "");
    EXPECT_TRUE(LinhasCom(id).empty());
    EXPECT_EQ(erro.find(id), std::string::npos) << erro;
    for (const auto& l : Linhas("SELECT DESCRICAO FROM LOG_INTEGRACAO"))
      EXPECT_EQ(l[0].find(id), std::string::npos) << l[0];
  }
}
