// Whole passes against each kind of ERP database: the catalogue out, then an order of the
// variants just created into the ERP; a second pass changes nothing.
#include "NuvemShopTeste_test.h"

using nuvemteste::Pagina;
using nuvemteste::Pedido;

namespace {

// Each instance runs against one ERP database kind, the test parameter handed to the scenario in
// the constructor below.
class PassagemNuvemShop : public nuvemteste::Cenario,
                          public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  PassagemNuvemShop() : Cenario(GetParam()) {}

  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    PreparaCatalogo();
    nuvemteste::Opcoes o;
    o.produtos = "S";
    Configura(o);
    // The product and variant replies are the ids the export writes back to the ERP rows.
    servidor_.On("POST", Api("/products"), {201, R"({"id":777,"variants":[{"id":1}]})"});
    servidor_.On("PUT", Api("/products/{id}"), {200, R"({"id":777})"});
    // Variant ids come out in the order the variants are posted, so the test below expects 9101,
    // 9102 and 9103 on rows 001/M, 001/P and 002/M.
    servidor_.OnSequence(
        "POST", Api("/products/{id}/variants"),
        {{201, R"({"id":9101})"}, {201, R"({"id":9102})"}, {201, R"({"id":9103})"}});
    servidor_.On("DELETE", Api("/products/{id}/variants/{v}"), {200, "{}"});
    Pedido p;
    p.frete = "12.50";
    p.produtos = R"([{"variant_id":"9101","quantity":"2","price":"49.90"},)"
                 R"({"variant_id":"9102","quantity":"1","price":"49.90"}])";
    // A 404 carrying the last-page text is what LeLista treats as the end of the list rather than
    // a failure.
    servidor_.OnSequence(
        "GET", Api("/orders"),
        {fakes::CannedReply(200, Pagina({p})), fakes::CannedReply(404, nuvemteste::kUltimaPagina)});
  }
};

}  // namespace

TEST_P(PassagemNuvemShop, CatalogueOutAndOrdersIn) {
  TNuvemShop conector;
  ASSERT_TRUE(conector.Executa());

  // Each ERP colour and size row of code 1001 must hold its own store variant id, since the order
  // import finds items by that id.
  EXPECT_EQ(Linhas("SELECT COR, TAM, ID_ECOM FROM PA_ITEN_001 WHERE CODIGO = '1001' "
                   "ORDER BY COR, TAM"),
            (std::vector<std::vector<std::string>>{
                {"001", "M", "9101"}, {"001", "P", "9102"}, {"002", "M", "9103"}}));
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.CNPJ, E.NOME, P.CIF, P.FRETE FROM PEDIDO_001 P "
      "INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI)");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0][0], "EC_9001");
  EXPECT_EQ(pedidos[0][1], "390.533.447-05");
  EXPECT_EQ(pedidos[0][2], "MARIA SOUZA");
  // A nonzero freight (12.50) maps to CIF "2"; a zero freight would give "1".
  EXPECT_EQ(pedidos[0][3], "2");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[0][4]), 12.5);
  EXPECT_EQ(Linhas("SELECT I.CODIGO, I.COR, I.TAM FROM PED_ITEN_001 I "
                   "INNER JOIN PEDIDO_001 P ON (P.NUMERO = I.NUMERO) "
                   "WHERE P.PED_CLI = 'EC_9001' ORDER BY I.TAM"),
            (std::vector<std::vector<std::string>>{{"1001", "001", "M"}, {"1001", "001", "P"}}));

  // The order is in the ERP and the rows unchanged: reads only.
  servidor_.On("GET", Api("/orders"), {200, Pagina({Pedido()})});
  servidor_.ClearRequests();
  TNuvemShop outro;
  ASSERT_FALSE(outro.Executa());  // a held or refused record
  for (const auto& r : servidor_.Requests()) EXPECT_EQ(r.method, "GET") << r.path;
  // The order EC_9001 is already in the ERP, so the second pass must not fetch its customer again.
  EXPECT_EQ(Requisicoes("GET", "/customers").size(), 0u);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "1");
}

CONECTOR_EM_TODAS_AS_BASES(PassagemNuvemShop);
