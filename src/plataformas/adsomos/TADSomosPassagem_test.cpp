// Whole passes of the service against each kind of ERP database.
#include "AdsomosTeste_test.h"
#include "net/Json.h"
#include "rtl/IniFile.h"

using adsomosteste::Lista;
using adsomosteste::Pedido;

namespace {

class Passagem : public adsomosteste::Cenario,
                 public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  Passagem() : Cenario(GetParam()) {}
};

}  // namespace

// Orders come with their reservations; an order whose reservation cannot be written leaves
// neither the order nor any reservation behind.
TEST_P(Passagem, ImportsOrdersWithTheirReservationsOnce) {
  // The ERP refuses the second reservation of one order, after its first was written.
  Executa("ALTER TABLE PED_RESERVA_001 ADD CONSTRAINT CK_RESERVA_LOTE CHECK (LOTE <> 'L704')");
  Pedido p;
  p.opcoes = {"701", "705"};
  Pedido falho;
  falho.id = "5009";
  falho.opcoes = {"702", "704"};
  servidor_.On("GET", "/orders", {200, Lista({p, falho})});
  {
    adsomosteste::Conector c;
    c.Executa();
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "1");
  EXPECT_EQ(Valor("SELECT PED_CLI FROM PEDIDO_001"), "EC_5001");
  const auto reservas = Linhas(
      "SELECT R.CODIGO, R.TAM, R.DEPOSITO, R.LOTE, R.QTDE, R.RESERVA FROM PED_RESERVA_001 R "
      "INNER JOIN PEDIDO_001 P ON (P.NUMERO = R.NUMERO) ORDER BY R.CODIGO");
  ASSERT_EQ(reservas.size(), 2u) << "none of the failed order";
  EXPECT_EQ(reservas[0][0], "1001");
  EXPECT_EQ(reservas[0][1], "P");
  EXPECT_EQ(reservas[0][2], "01");
  EXPECT_EQ(reservas[0][3], "L701");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(reservas[0][4]), 2);
  EXPECT_EQ(reservas[0][5], "0");
  EXPECT_EQ(reservas[1][3], "L705");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PED_RESERVA_001"), "2");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PED_ITEN_001"), "2");
  EXPECT_EQ(Valor("SELECT E.NOME FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON "
                  "(E.CODCLI = P.CODCLI)"),
            "MARIA SOUZA");

  {
    adsomosteste::Conector c;
    c.Executa();
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "1");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PED_RESERVA_001"), "2");
  SemSegredo();
}

// A category the platform refuses every pass never stops the orders: they come in the
// same pass, which ends with problems. An order held for an unknown batch is reported once
// and stays in the date window.
TEST_P(Passagem, RefusedExportsAndHeldOrdersDoNotStopTheOrders) {
  Configura("", "N", "S", "S");
  Executa("UPDATE EMP_PARAM SET VALOR = 'S' WHERE CODIGO = 190 AND TIPO = 'VEN'");
  servidor_.On("POST", "/categories", {500, R"({"message":"recusada"})"});
  servidor_.On("POST", "/options/133/values", {500, R"({"message":"recusado"})"});
  servidor_.On("GET", "/options/{id}/products", {500, R"({"message":"recusado"})"});
  Pedido desconhecido;
  desconhecido.id = "5010";
  desconhecido.opcoes = {"701", "799"};
  servidor_.On("GET", "/orders", {200, Lista({Pedido(), desconhecido})});
  for (int passagem = 1; passagem <= 2; ++passagem) {
    adsomosteste::Conector c;
    EXPECT_FALSE(c.Executa()) << "the pass ends with problems";
  }
  EXPECT_EQ(Requisicoes("GET", "/orders").size(), 2u);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "1");
  EXPECT_EQ(Valor("SELECT PED_CLI FROM PEDIDO_001"), "EC_5001");
  int retido = 0;
  for (const auto& e : Eventos()) retido += e.find("5010") != std::string::npos;
  EXPECT_EQ(retido, 1) << "one report of the held order over both passes";
  rtl::IniFile ini(home_->Programa() + "JovECommerce.INI");
  EXPECT_EQ(ini.ReadString("Site", "Data", ""), "20/03/2026");
}

TEST_P(Passagem, AFailedOrderListFailsThePass) {
  servidor_.On("GET", "/orders", {503, "indisponivel"});
  adsomosteste::Conector c;
  EXPECT_FALSE(c.Executa());
}

// The catalogue: a new batch created and its new product sent, the known ones updated, every
// row stamped; the next pass sends nothing.
TEST_P(Passagem, ExportsTheCatalogueOnce) {
  Configura("", "N", "N", "S");
  Executa("UPDATE EMP_PARAM SET VALOR = 'S' WHERE CODIGO = 190 AND TIPO = 'VEN'");
  Executa("UPDATE TABPRECO_001 SET PRECO_07 = 39.9 WHERE CODIGO = '1001'");
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE ID_ECOM = '703'");
  servidor_.On("POST", "/options/133/values", {201, R"({"option_value_id":"801"})"});
  servidor_.On("GET", "/options/{id}/products", {200, "[]"});
  servidor_.On("GET", "/options/702/products", {200, R"([{"product_id":55}])"});
  servidor_.On("GET", "/options/705/products", {200, R"([{"product_id":57}])"});
  servidor_.On("PUT", "/products/{id}", {200, "{}"});
  servidor_.On("POST", "/products", {201, R"({"product_id":56})"});
  servidor_.On("GET", "/products/{id}/price/differentiated", {200, "[]"});
  servidor_.On("POST", "/products/{id}/price/differentiated", {201, "{}"});
  {
    adsomosteste::Conector c;
    EXPECT_TRUE(c.Executa());
  }
  const auto alterado = Requisicoes("PUT", "/products/55");
  ASSERT_EQ(alterado.size(), 1u);
  EXPECT_EQ(net::Json::parse(alterado[0].body)["quantity"], 15);
  const auto novo = Requisicoes("POST", "/products/56/price/differentiated");
  ASSERT_EQ(novo.size(), 1u);
  EXPECT_EQ(net::Json::parse(novo[0].body)["differentiated_prices"][0]["option_value_id"], 801);
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM PA_ITEN_001 WHERE LOTE = 'L703'"), "801");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE COALESCE(MD5, '') = ''"), "0");

  servidor_.ClearRequests();
  {
    adsomosteste::Conector c;
    EXPECT_TRUE(c.Executa());
  }
  EXPECT_EQ(Requisicoes("PUT").size() + Requisicoes("POST").size(), 0u);
  SemSegredo();
}

CONECTOR_EM_TODAS_AS_BASES(Passagem);
