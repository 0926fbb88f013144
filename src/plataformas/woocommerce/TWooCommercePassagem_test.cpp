// A whole pass of the service against each kind of ERP database.
#include "WooTeste_test.h"

namespace {

using wooteste::Item;
using wooteste::Pedido;

// Each test runs once per ERP database kind, and the constructor hands that kind to the base
// scenario.
class Passagem : public wooteste::Cenario, public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  Passagem() : Cenario(GetParam()) {}
};

TEST_P(Passagem, ImportsOrdersAndExportsProducts) {
  Configura({.produtos = "S"});
  // The id and MD5 columns are added by hand, and one grade row is bound to store product 700
  // before the pass.
  Executa("ALTER TABLE PA_ITEN_001 ADD ID_ECOM VARCHAR(15)");
  Executa("ALTER TABLE PA_ITEN_001 ADD MD5 VARCHAR(50)");
  Executa(
      "UPDATE PA_ITEN_001 SET ID_ECOM = '700' WHERE CODIGO = '1001' AND COR = '001' AND TAM = 'P'");
  // Orders 901 and 902 refer to the bound product 700, while 903 refers to 799, which no row
  // carries.
  Pagina({Pedido(901, "390.533.447-05", {Item("700", "0", "", 2, 49.9)}),
          Pedido(902, "111.444.777-35", {Item("700", "0", "", 1, 49.9)}),
          Pedido(903, "111.444.777-35", {Item("799", "0", "", 1, 1)})});
  servidor_.On("POST", Api("/products"), {201, R"({"id":900})"});
  // Any product update answers 200, so the row bound to 700 is sent as a PUT.
  servidor_.On("PUT", Api("/products/{id}"), {200, R"({"id":700})"});
  {
    wooteste::Conector c;
    EXPECT_FALSE(c.Executa());  // 903 held: the pass ends with problems
  }
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.NOME, (SELECT SUM(I.QTDE) FROM PED_ITEN_001 I WHERE I.NUMERO = "
      "P.NUMERO) FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY "
      "P.PED_CLI");
  // 901 and 902 are written, each with its customer joined by CODCLI.
  ASSERT_EQ(pedidos.size(), 2u);  // 903's item is unknown: the order stays out whole
  EXPECT_EQ(pedidos[0][0], "EC_901");
  EXPECT_EQ(pedidos[0][1], "MARIA SOUZA");
  // Order 901's item quantities sum to 2, the quantity of its single line.
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[0][2]), 2);
  EXPECT_EQ(pedidos[1][0], "EC_902");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM IS NOT NULL"), "5");
  // The already-bound row is updated exactly once, not created again.
  EXPECT_EQ(Requisicoes("PUT", "/products/700").size(), 1u);
  TodasAssinadas();

  // The next pass skips the orders already written.
  {
    wooteste::Conector c;
    EXPECT_TRUE(c.Executa());
  }
  // Two EC_ orders remain after the second pass, so 901 and 902 were not written twice.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001 WHERE PED_CLI LIKE 'EC_%'"), "2");
}

// The variable-mode and material export queries on every kind of database.
TEST_P(Passagem, ExportsVariableProductsAndMaterials) {
  // EMP_PARAM 20 'VEN' is 'EP' here, and material M10 has one colour row with 4 in stock.
  Configura({.grade = "S", .produtos = "S", .materiais = "S"});
  for (const char* sql :
       {"INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (20, 'VEN', '001', 'EP')",
        "INSERT INTO MATERIAL_001 (CODIGO, DESCRICAO, DESCRICAO2, UNIDADE, PESO, SUB_GRUPO, "
        "GRUPO, ATIVO) VALUES ('M10', 'Linha', 'Linha fina', 'UN', 0.05, 'S1', 'G1', 'S')",
        "INSERT INTO MAT_ITEN_001 (CODIGO, COR, DEPOSITO, ATIVO, QTDE) VALUES ('M10', '001', "
        "'01', 'S', 4)",
        "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, GRUPO_COR, PRECO_00) VALUES ('01', "
        "'M10', 'M', '1', 12.5)"})
    Executa(sql);
  Pagina({});
  servidor_.On("GET", Api("/products/attributes"), {200, R"([{"id":3,"name":"TAMANHO"}])"});
  servidor_.On("GET", Api("/products/attributes/5/terms"), {200, R"([{"id":51,"name":"Preto"}])"});
  servidor_.On("GET", Api("/products"), {200, "[]"});
  // Every variation listing is empty and every creation answers id 100, so each grade row and the
  // material row are stamped with '100'.
  servidor_.On("GET", Api("/products/{id}/variations"), {200, "[]"});
  servidor_.On("POST", Api("/products"), {201, R"({"id":10})"});
  servidor_.On("POST", Api("/products/{id}/variations"), {201, R"({"id":100})"});
  servidor_.On("PUT", Api("/products/{id}"), {200, "{}"});
  {
    wooteste::Conector c;
    EXPECT_TRUE(c.Executa());
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM = '100'"), "5");
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM MAT_ITEN_001 WHERE CODIGO = 'M10'"), "100");
  const auto material = Exatas("POST", "/products/10/variations");
  ASSERT_EQ(material.size(), 6u);
  EXPECT_EQ(net::Json::parse(material.back().body)["stock_quantity"], 4);
  EXPECT_EQ(net::Json::parse(material.back().body)["sku"], "M10001");
  TodasAssinadas();
}

// The macro instantiates the parameterised suite for every ERP database kind.
CONECTOR_EM_TODAS_AS_BASES(Passagem);

}  // namespace
