// Whole passes of the service against each kind of ERP database.
#include "LojaIntegradaTeste_test.h"

using lojateste::Pagina;
using lojateste::Pedido;

namespace {

class Passagem : public lojateste::Cenario, public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  Passagem() : Cenario(GetParam()) {}
};

}  // namespace

TEST_P(Passagem, ImportsNewOrdersIntoTheErpOnce) {
  VinculaItens();
  servidor_.On("GET", Api("/pedido/search"), {200, Pagina({101, 102, 103})});
  Pedido cartao;
  cartao.numero = "102";
  cartao.documento = "\"cnpj\":\"11444777000161\"";
  cartao.pagamento = R"({"pagamento_tipo":"creditCard","parcelamento":{"numero_parcelas":1}})";
  cartao.produto = "40005";
  servidor_.On("GET", Api("/pedido/102"), {200, cartao.Json()});
  Pedido desconhecido;
  desconhecido.numero = "103";
  desconhecido.produto = "77777";
  servidor_.On("GET", Api("/pedido/103"), {200, desconhecido.Json()});
  {
    lojateste::Conector c;
    EXPECT_FALSE(c.Executa());  // 103 held: the pass ends with problems
  }
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, P.PGTO, P.SIT_DUP, P.TAB_TRANS, E.NOME, E.CNPJ, E.HISTORICO, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 2u);  // the order with an unknown item stays in the store
  EXPECT_EQ(pedidos[0][0], "EC_101");
  EXPECT_EQ(rtl::TrimRight(pedidos[0][1]), "1");
  EXPECT_EQ(pedidos[0][2], "05");
  EXPECT_EQ(pedidos[0][3], "0042");
  EXPECT_EQ(pedidos[0][4], "JOÃO DA SILVA");
  EXPECT_EQ(pedidos[0][5], "390.533.447-05");
  EXPECT_EQ(pedidos[0][6], "Boleto bancario");
  EXPECT_EQ(pedidos[0][7], "1");
  EXPECT_EQ(pedidos[1][0], "EC_102");
  EXPECT_EQ(rtl::TrimRight(pedidos[1][1]), "30");
  EXPECT_EQ(pedidos[1][4], "SILVA MODAS LTDA");
  const auto item = Linhas(
      "SELECT I.CODIGO, I.COR, I.TAM, I.QTDE, I.PRECO FROM PED_ITEN_001 I INNER JOIN PEDIDO_001 "
      "P ON (P.NUMERO = I.NUMERO) WHERE P.PED_CLI = 'EC_102'");
  ASSERT_EQ(item.size(), 1u);
  EXPECT_EQ(item[0][0], "2001");
  EXPECT_EQ(item[0][2], "42");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(item[0][3]), 2);
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(item[0][4]), 49.9);

  // The next pass finds the two orders in the ERP: nothing more is written; 103 is still held.
  {
    lojateste::Conector c;
    EXPECT_FALSE(c.Executa());
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "2");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM ENTIDADE_001"), "3");
  SemChaves();
}

// The catalogue queries run on every kind of database; an unchanged catalogue sends nothing.
TEST_P(Passagem, ExportsTheCatalogueOnceInBothModes) {
  servidor_.On("GET", Api("/grades/{id}"), {200, R"({"variacoes":[]})"});
  servidor_.On("POST", Api("/grade/{id}/variacao"), {201, R"({"id":90})"});
  servidor_.On("POST", Api("/produto"), {201, R"({"id":30001})"});
  servidor_.On("PUT", Api("/produto/{id}"), {200, "{}"});
  servidor_.On("GET", Api("/produto/{id}"), {200, R"({"pai":"/api/v1/produto/30001"})"});
  servidor_.On("PUT", Api("/produto_estoque/{id}"), {200, "{}"});
  servidor_.On("PUT", Api("/produto_preco/{id}"), {200, "{}"});
  // Simple products first: the variations then take over the codes the store knows.
  for (const char* grade : {"N", "S"}) {
    lojateste::Opcoes o;
    o.produtos = "S";
    o.grade = grade;
    Configura(o);
    Executa("DELETE FROM LOG_INTEGRACAO");
    for (int passo = 0; passo < 2; ++passo) {
      servidor_.ClearRequests();
      {
        lojateste::Conector c;
        EXPECT_TRUE(c.Executa()) << grade;
      }
      const size_t produtos = Requisicoes("POST", "/produto").size() + Requisicoes("PUT").size();
      const bool grades = grade == std::string("S");
      if (passo == 1)
        EXPECT_EQ(produtos, 0u) << grade;
      else if (grades)
        EXPECT_EQ(produtos, 5u * 3u + 2u) << grade;  // variations, stock, price, parents
      else
        EXPECT_EQ(produtos, 2u) << grade;  // one simple product per code
    }
    for (const auto& e : Eventos("Loja Integrada"))
      EXPECT_EQ(e.find("|2|"), std::string::npos) << e;
  }
}

CONECTOR_EM_TODAS_AS_BASES(Passagem);
