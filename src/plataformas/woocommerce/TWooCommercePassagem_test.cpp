// A whole pass of the service against each kind of ERP database.
#include "WooTeste_test.h"

namespace {

using wooteste::Item;
using wooteste::Pedido;

class Passagem : public wooteste::Cenario, public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  Passagem() : Cenario(GetParam()) {}
};

TEST_P(Passagem, ImportsOrdersAndExportsProducts) {
  Configura({.produtos = "S"});
  Executa("ALTER TABLE PA_ITEN_001 ADD ID_ECOM VARCHAR(15)");
  Executa("ALTER TABLE PA_ITEN_001 ADD MD5 VARCHAR(50)");
  Executa(
      "UPDATE PA_ITEN_001 SET ID_ECOM = '700' WHERE CODIGO = '1001' AND COR = '001' AND TAM = 'P'");
  Pagina({Pedido(901, "390.533.447-05", {Item("700", "0", "", 2, 49.9)}),
          Pedido(902, "111.444.777-35", {Item("700", "0", "", 1, 49.9)}),
          Pedido(903, "111.444.777-35", {Item("799", "0", "", 1, 1)})});
  servidor_.On("POST", Api("/products"), {201, R"({"id":900})"});
  servidor_.On("PUT", Api("/products/{id}"), {200, R"({"id":700})"});
  {
    wooteste::Conector c;
    EXPECT_TRUE(c.Executa());
  }
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.NOME, (SELECT SUM(I.QTDE) FROM PED_ITEN_001 I WHERE I.NUMERO = "
      "P.NUMERO) FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY "
      "P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 2u);  // 903's item is unknown: the order stays out whole
  EXPECT_EQ(pedidos[0][0], "EC_901");
  EXPECT_EQ(pedidos[0][1], "MARIA SOUZA");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[0][2]), 2);
  EXPECT_EQ(pedidos[1][0], "EC_902");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM IS NOT NULL"), "5");
  EXPECT_EQ(Requisicoes("PUT", "/products/700").size(), 1u);
  TodasAssinadas();

  // The next pass skips the orders already written.
  {
    wooteste::Conector c;
    EXPECT_TRUE(c.Executa());
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001 WHERE PED_CLI LIKE 'EC_%'"), "2");
}

CONECTOR_EM_TODAS_AS_BASES(Passagem);

}  // namespace
