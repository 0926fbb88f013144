// Whole passes of the service against each kind of ERP database: orders in, stock out.
#include "InovasseTeste_test.h"

using inovasseteste::Lista;
using inovasseteste::Pedido;

namespace {

class Passagem : public inovasseteste::Cenario,
                 public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  Passagem() : Cenario(GetParam()) {}
};

}  // namespace

TEST_P(Passagem, ImportsOrdersAndSendsStockOnce) {
  Configura("S");
  servidor_.On("POST", "/v1/get_pedidos", {200, Lista({Pedido().Json()})});
  // The order written in the first pass holds 2 of 1001-001-P: the second pass sends that
  // row's new stock, the third nothing.
  const size_t envios[] = {5, 1, 0};
  for (int passo = 0; passo < 3; ++passo) {
    servidor_.ClearRequests();
    EXPECT_TRUE(Passa()) << passo;
    EXPECT_EQ(Requisicoes("PUT").size(), envios[passo]) << passo;
    if (passo == 1 && !Requisicoes("PUT").empty()) {
      EXPECT_NE(Requisicoes("PUT")[0].body.find(R"("tamanho":"P","quantidade":8)"),
                std::string::npos)
          << Requisicoes("PUT")[0].body;
    }
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001 WHERE PED_CLI = 'EC_5001'"), "1");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PED_COM_001"), "1");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CLI_COM_001"), "1");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 <> ''"), "5");
  // Every event is a success.
  for (const auto& e : Eventos("Inovasse")) EXPECT_NE(e.find("|1|"), std::string::npos) << e;
  SenhaMascarada();
}

CONECTOR_EM_TODAS_AS_BASES(Passagem);
