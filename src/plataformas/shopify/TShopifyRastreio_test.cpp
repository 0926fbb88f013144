// Tracking numbers of invoiced orders back to the store's fulfilments.
#include "ShopifyTeste_test.h"

namespace {

// Each test starts with six invoiced orders, tracking switched on and the store replies canned.
class Rastreio : public shopifyteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    shopifyteste::Opcoes o;
    o.rastreio = "S";
    Configura(o);
    shopifyteste::Conector c;  // adds PEDIDO.RASTREIO_ECOM
    // Prepara and Verifica must run before the inserts, since the rows below write RASTREIO_ECOM.
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Verifica());
    // Order, invoice (issued, cancelled, old, without key) and carrier tracking code.
    struct Caso {
      const char *numero, *pedCli, *nota, *emissao, *impresso, *chave, *codigo, *rastreio;
    } casos[] = {
        {"000500", "5001000001", "123", "CURRENT_DATE", "N",
         "'35240311222333000181550010000001231000001231'", "00", "NULL"},
        {"000501", "5001000002", "124", "CURRENT_DATE", "C",
         "'35240311222333000181550010000001241000001241'", "00", "NULL"},
        {"000502", "5001000003", "125", "CURRENT_DATE", "N", "NULL", "000", "NULL"},
        {"000503", "5001000004", "126", "CURRENT_DATE", "N", "'3524'", "01", "NULL"},
        {"000504", "5001000005", "127", "CURRENT_DATE - 60", "N", "'3524'", "00", "NULL"},
        {"000505", "5001000006", "128", "CURRENT_DATE", "N", "'3524'", "000", "'ENV'"},
    };
    for (const Caso& k : casos) {
      Executa(
          std::string(
              "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI, NOTA, RASTREIO_ECOM) VALUES ('") +
          k.numero + "', '00001', '" + k.pedCli + "', '" + k.nota + "', " + k.rastreio + ")");
      Executa(
          std::string("INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES ('") +
          k.nota + "', " + k.emissao + ", '" + k.impresso + "', " + k.chave + ")");
      // The tracking document is 'BR' + invoice + 'BR', so order 000500 (invoice 123) is tracked
      // as BR123BR.
      Executa(std::string(
                  "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO) VALUES ('") +
              k.nota + "', '001', '" + k.codigo + "', 'BR" + k.nota + "BR')");
    }
    // Two fulfilments are given so the tests can show that only the first one's id is used.
    servidor_.On(
        "GET", Api("/orders/{id}.json"),
        {200,
         R"({"order":{"id":5001000001,"fulfillments":[{"id":255858046,"status":"success"},{"id":1}]}})"});
    servidor_.On("PUT", Api("/orders/{id}/fulfillments/{f}.json"), {200, R"({"fulfillment":{}})"});
    // The requests made while preparing are dropped, so each test counts only its own.
    servidor_.ClearRequests();
  }
  // Returns the order's RASTREIO_ECOM, or "" when it is NULL.
  std::string Estado(const std::string& numero) {
    return Linhas("SELECT COALESCE(RASTREIO_ECOM, '') FROM PEDIDO_001 WHERE NUMERO = '" + numero +
                  "'")[0][0];
  }
  // A new connector is prepared for each call, so repeated calls behave like separate passes.
  bool Rastreia() {
    shopifyteste::Conector c;
    return c.Prepara() && c.Rastreia();
  }
};

}  // namespace

TEST_F(Rastreio, SendsTheTrackingNumberToTheFirstFulfilment) {
  ASSERT_TRUE(Rastreia());
  const auto gets = Requisicoes("GET", "/orders/5");
  ASSERT_EQ(gets.size(), 1u);  // every other invoice is filtered out
  EXPECT_EQ(gets[0].path, Api("/orders/5001000001.json"));
  const auto puts = Requisicoes("PUT");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].path, Api("/orders/5001000001/fulfillments/255858046.json"));
  // The tracking number comes before the id, and the id is a number, not a string.
  EXPECT_EQ(puts[0].body, R"({"fulfillment":{"tracking_number":"BR123BR","id":255858046}})");
  EXPECT_EQ(Estado("000500"), "ENV");
  EXPECT_TRUE(NoLog("I Incluído o rastreio BR123BR no pedido API 5001000001"));
  const auto evento = Linhas(
      "SELECT CHAVE, INTEGRACAO, EVENTO, STATUS, DESCRICAO FROM LOG_INTEGRACAO WHERE EVENTO = "
      "'Envio de Rastreio'");
  ASSERT_EQ(evento.size(), 1u);
  // The success event is keyed by the tracking number, with status 1.
  EXPECT_EQ(evento[0],
            (std::vector<std::string>{"BR123BR", "Shopify", "Envio de Rastreio", "1",
                                      "Incluido o rastreio no pedido da API. Pedido: 5001000001"}));
  servidor_.ClearRequests();
  ASSERT_TRUE(Rastreia());  // sent once only
  EXPECT_TRUE(Requisicoes("PUT").empty());
}

// A refused PUT still lets the pass return true. The order stays unmarked, so it is retried.
TEST_F(Rastreio, FailuresLeaveTheOrderToTheNextPass) {
  servidor_.On("PUT", Api("/orders/{id}/fulfillments/{f}.json"),
               {422, R"({"errors":{"tracking_number":["invalid"]}})"});
  ASSERT_TRUE(Rastreia());
  EXPECT_EQ(Estado("000500"), "");
  EXPECT_TRUE(
      NoLog("E Não foi possível atualizar o rastreio BR123BR no pedido API 5001000001. Retorno "
            "{\"errors\":{\"tracking_number\":[\"invalid\"]}}"));
  // One dump, named after the tracking number, and an event with status 2.
  ASSERT_EQ(Dumps().size(), 1u);
  EXPECT_EQ(Dumps()[0].rfind("EnvioRastreio_BR123BR_", 0), 0u);
  EXPECT_EQ(Linhas("SELECT STATUS FROM LOG_INTEGRACAO WHERE CHAVE = 'BR123BR'")[0][0], "2");

  // No fulfilment yet: no PUT; the order reply failing: logged under the ERP number.
  servidor_.ClearRequests();
  // With no fulfilments there is no PUT. A 404 on the order read is then logged under ERP number
  // 000500 and the order stays unmarked.
  servidor_.On("GET", Api("/orders/{id}.json"),
               {200, R"({"order":{"id":5001000001,"fulfillments":[]}})"});
  ASSERT_TRUE(Rastreia());
  EXPECT_TRUE(Requisicoes("PUT").empty());
  servidor_.On("GET", Api("/orders/{id}.json"), {404, R"({"errors":"Not Found"})"});
  ASSERT_TRUE(Rastreia());
  EXPECT_TRUE(
      NoLog("E Não foi possível buscar o rastreio do pedido ERP 000500 pedido API 5001000001. "
            "Retorno {\"errors\":\"Not Found\"}"));
  EXPECT_EQ(Estado("000500"), "");
}

TEST_F(Rastreio, OffDoesNothingAndACollectionDefaultFilters) {
  shopifyteste::Opcoes o;
  o.rastreio = "N";
  Configura(o);
  ASSERT_TRUE(Rastreia());
  EXPECT_TRUE(servidor_.Requests().size() <= 2u);  // the list and the location only
  EXPECT_EQ(ComecaCom("I Inicio da atualização do status/rastreamento"), 0);

  o.rastreio = "S";
  // Two COLECAO entries, the last being 07. The only candidate order has no collection, so nothing
  // is sent until it is set to 07.
  o.extra = "COLECAO=\r\nCOLECAO=07\r\n";
  Configura(o);
  servidor_.ClearRequests();
  ASSERT_TRUE(Rastreia());
  EXPECT_TRUE(Requisicoes("PUT").empty());
  Executa("UPDATE PEDIDO_001 SET COLECAO = '07' WHERE NUMERO = '000500'");
  ASSERT_TRUE(Rastreia());
  EXPECT_EQ(Requisicoes("PUT").size(), 1u);
}
