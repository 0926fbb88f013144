// Whole passes of the service against each kind of ERP database: products out, a purchase
// order out and marked, an approved quote in.
#include "VarejoTeste_test.h"

using varejoteste::Lista;
using varejoteste::Orcamento;

namespace {

class Passagem : public varejoteste::Cenario, public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  Passagem() : Cenario(GetParam()) {}
};

}  // namespace

TEST_P(Passagem, ExportsAndImportsOnce) {
  VinculaItens();
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001'");
  varejoteste::Opcoes o;
  o.produtos = "S";
  Configura(o);
  PedidoErp();
  servidor_.On("POST", Api("/produtos"), {200, R"({"codigoMensagem":0,"idRecurso":"p-1"})"});
  // An update names no id: the stored one stays.
  servidor_.On("PUT", Api("/produtos/{id}"), {200, R"({"codigoMensagem":0})"});
  servidor_.On("POST", Api("/pedidos-compra"), {200, R"({"idRecurso":"555"})"});
  servidor_.On("GET", Api("/pedidos-compra/{id}"), {200, R"({"numeroPedidoCompra":"9"})"});
  servidor_.On("GET", Api("/orcamentos"), {200, Lista({Orcamento().Json()})});
  for (int passo = 0; passo < 2; ++passo) {
    servidor_.ClearRequests();
    {
      varejoteste::Conector c;
      EXPECT_TRUE(c.Executa()) << passo;
    }
    const size_t produtos =
        Requisicoes("POST", Api("/produtos")).size() + Requisicoes("PUT", Api("/produtos")).size();
    EXPECT_EQ(produtos, passo == 0 ? 5u : 0u);
    EXPECT_EQ(Requisicoes("POST", Api("/pedidos-compra")).size(), passo == 0 ? 1u : 0u);
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 <> ''"), "5");
  EXPECT_EQ(Valor("SELECT PED_CLI FROM PEDIDO_001 WHERE NUMERO = '000050'"), "EC77_9");
  const auto quote = Linhas(
      "SELECT P.CODCLI, I.CODIGO, I.COR, I.TAM, I.QTDE FROM PEDIDO_001 P INNER JOIN PED_ITEN_001 "
      "I ON (I.NUMERO = P.NUMERO) WHERE P.PED_CLI = 'EC_1234'");
  ASSERT_EQ(quote.size(), 1u);
  EXPECT_EQ(quote[0][0], "00007");
  EXPECT_EQ(quote[0][1], "1001");
  EXPECT_EQ(quote[0][3], "P");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(quote[0][4]), 2);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM ENTIDADE_001"), "2");
  for (const auto& l : Log()) EXPECT_NE(l.rfind("E ", 0), 0u) << l;
  TokenSempreMascarado();
}

CONECTOR_EM_TODAS_AS_BASES(Passagem);
