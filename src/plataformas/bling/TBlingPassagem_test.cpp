// Whole passes of the service against each kind of ERP database.
#include "BlingTeste_test.h"
#include "rtl/IniFile.h"

using blingteste::Pagina;
using blingteste::Pedido;
using blingteste::Produto;

namespace {

class Passagem : public blingteste::Cenario, public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  Passagem() : Cenario(GetParam()) {}
};

}  // namespace

TEST_P(Passagem, ImportsOrdersAndExportsStockOnce) {
  VinculaItens();
  Executa("INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (20, 'VEN', '001', 'S')");
  Pedido kit;
  kit.numero = "101";
  kit.cliente = R"("nome":"Silva Modas","cnpj":"11.444.777/0001-61")";
  kit.parcelas = R"([{"parcela":{"forma_pagamento":{"descricao":"Cartão de Crédito"}}}])";
  kit.itens = {R"({"codigo":"KIT-01","quantidade":"1","valorunidade":"100.00"})"};
  Pedido desconhecido;
  desconhecido.numero = "102";
  desconhecido.itens = {R"({"codigo":"99999","quantidade":"1","valorunidade":"10"})"};
  Pedido cpf;
  cpf.numero = "103";
  PaginaPedidos(1, Pagina({kit, desconhecido, cpf}));
  servidor_.On("GET", "/v2/produto/KIT-01/json",
               {200, Produto("KIT-01", R"([{"componente":{"codigo":"40001","quantidade":1}},)"
                                       R"({"componente":{"codigo":"40004","quantidade":1}}])")});
  servidor_.On("POST", "/v2/produto/{id}/json/", {201, "{}"});
  {
    blingteste::Conector c;
    EXPECT_FALSE(c.Executa());  // order 102 held: the pass ends with problems
  }
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, P.PGTO, E.NOME, E.CNPJ, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 2u);  // the order with an unknown item waits in the platform
  EXPECT_EQ(pedidos[0][0], "EC_101");
  EXPECT_EQ(rtl::TrimRight(pedidos[0][1]), "30");
  EXPECT_EQ(pedidos[0][2], "SILVA MODAS");
  EXPECT_EQ(pedidos[0][3], "11.444.777/0001-61");
  EXPECT_EQ(pedidos[0][4], "2");
  EXPECT_EQ(pedidos[1][0], "EC_103");
  EXPECT_EQ(pedidos[1][2], "JOÃO DA SILVA");
  const auto itens = Linhas(
      "SELECT I.CODIGO, I.TAM, I.QTDE, I.PRECO, I.OBSERVACAO FROM PED_ITEN_001 I INNER JOIN "
      "PEDIDO_001 P ON (P.NUMERO = I.NUMERO) WHERE P.PED_CLI = 'EC_101' ORDER BY I.CODIGO");
  ASSERT_EQ(itens.size(), 2u);
  EXPECT_EQ(itens[0][0], "1001");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(itens[0][3]), 50);
  EXPECT_EQ(itens[0][4], "KIT-01");
  EXPECT_EQ(itens[1][1], "40");
  EXPECT_EQ(Requisicoes("POST", "/v2/produto/").size(), 5u);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 IS NOT NULL"), "5");

  // The next pass finds the orders in the ERP; only the stock they hold now is sent.
  servidor_.ClearRequests();
  {
    blingteste::Conector c;
    EXPECT_FALSE(c.Executa());  // order 102 held: the pass ends with problems
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "2");
  std::vector<std::string> enviados;
  for (const auto& r : Requisicoes("POST", "/v2/produto/")) enviados.push_back(r.path);
  EXPECT_EQ(enviados,
            (std::vector<std::string>{"/v2/produto/40001/json/", "/v2/produto/40004/json/"}));
  // Then nothing more.
  servidor_.ClearRequests();
  {
    blingteste::Conector c;
    EXPECT_FALSE(c.Executa());  // order 102 held: the pass ends with problems
  }
  EXPECT_TRUE(Requisicoes("POST", "/v2/produto/").empty());
  SemChave();
}

// Only error 14 means no orders in the window: a successful pass whose date moves on. Any
// other error (an invalid key) fails the pass and keeps the date, so the orders of the
// window are asked for again.
TEST_P(Passagem, OnlyErrorFourteenMeansNoOrders) {
  const struct {
    const char* resposta;
    bool sucesso;
    const char* data;
  } casos[] = {
      {blingteste::kSemPedidos, true, "21/03/2026"},
      {R"({"retorno":{"erros":[{"erro":{"cod":3,"msg":"API Key invalida"}}]}})", false,
       "20/03/2026"},
      {R"({"retorno":{"erros":{"erro":{"cod":3,"msg":"API Key invalida"}}}})", false, "20/03/2026"},
  };
  for (const auto& caso : casos) {
    Configura({});
    PaginaPedidos(1, caso.resposta);
    {
      blingteste::Conector c;
      EXPECT_EQ(c.Executa(), caso.sucesso) << caso.resposta;
    }
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "0");
    rtl::IniFile ini(home_->Programa() + "JovECommerce.INI");
    EXPECT_EQ(ini.ReadString("Site", "Data", ""), caso.data) << caso.resposta;
  }
}

CONECTOR_EM_TODAS_AS_BASES(Passagem);
