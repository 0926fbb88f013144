/*
 * Runs a whole connector pass against a fake platform that lists two orders, then checks that each
 * reached the ERP with its customer, items and totals, and that a second pass adds nothing. Pedido
 * and Item build the order JSON the fake server returns.
 */
#include "plataformas/flexy/TFlexy.h"

#include <gtest/gtest.h>

#include "plataformas/flexy/FlexyTeste_test.h"

namespace {

net::Json Pedido(const std::string& numero, const std::string& doc, net::Json itens) {
  return {{"number", numero},
          {"createdAt", "2024-03-20T10:00:00"},
          {"updatedAt", "2024-03-21T09:00:00"},
          {"customer",
           {{"identityNumber", doc},
            {"firstName", "Rui"},
            {"lastName", "Lima"},
            {"email", "rui@x.com"},
            {"primaryPhone", "11999"},
            {"dateOfBirth", "1985-01-02"},
            {"gender", "1"},
            {"address",
             {{"street", "Rua B"},
              {"district", "Sé"},
              {"complement", ""},
              {"number", "5"},
              {"postCode", "01001000"},
              {"city", "São Paulo"},
              {"state", "SP"}}}}},
          {"shippingTotal", 10},
          {"grossAmount", 150.5},
          {"total", 140.5},
          {"promotionDiscount", 20},
          {"items", std::move(itens)}};
}

// grossAmount is quantity times price, e.g. 2 × 50 = 100 for the first line of the first order.
net::Json Item(const std::string& referencia, double quantidade, double preco) {
  return {{"variant", {{"referenceCode", referencia}}},
          {"name", "x"},
          {"quantity", quantidade},
          {"unitPrice", preco},
          {"promotionDiscount", 0},
          {"grossAmount", quantidade * preco}};
}

}  // namespace

class FlexyPassagem : public FlexyTeste {};
INSTANCIA_BASES(FlexyPassagem);

TEST_P(FlexyPassagem, OrdersReachTheErpInOnePass) {
  Executa(
      "INSERT INTO CIDADE_001 (COD_CID, NOME_CID, COD_EST) VALUES ('3550308', 'São Paulo', "
      "'SP')");
  Executa("INSERT INTO CADCEP_001 (CEP, COD_CID) VALUES ('01001000', '3550308')");
  Configura("", "PrecosSite=S\r\nDescontoSite=S\r\nAlteraClientes=S", "01");
  // The first order's buyer document is not in the ERP and the second's belongs to customer 00001,
  // as the checks below show.
  const net::Json pagina = net::Json::array(
      {Pedido("1000000301", "11144477735", {Item("1001-001-P", 2, 50), Item("2001-001-40", 1, 45)}),
       Pedido("1000000302", "52998224725", {Item("1001-002-M", 1, 49.9)})});
  servidor_.On("GET", "/orders", {200, net::JsonText(pagina)});
  {
    ConectorFlexy flexy;
    EXPECT_TRUE(flexy.Executa());
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "2");
  const std::string novo = Valor("SELECT CODCLI FROM ENTIDADE_001 WHERE CNPJ = '111.444.777-35'");
  // The unknown buyer becomes customer 00002, named from first and last name in upper case.
  EXPECT_EQ(novo, "00002");
  EXPECT_EQ(Valor("SELECT NOME FROM ENTIDADE_001 WHERE CODCLI = '00002'"), "RUI LIMA");
  const std::string numero = Valor("SELECT NUMERO FROM PEDIDO_001 WHERE PED_CLI = '1000000301'");
  EXPECT_EQ(Valor("SELECT CODCLI FROM PEDIDO_001 WHERE PED_CLI = '1000000301'"), "00002");
  EXPECT_EQ(Valor("SELECT CODCLI FROM PEDIDO_001 WHERE PED_CLI = '1000000302'"), "00001");
  // Both lines of order 1000000301 become items of one ERP order.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PED_ITEN_001 WHERE NUMERO = '" + numero + "'"), "2");
  // OBSERVACAO2 gathers the order's gross, net, shipping and discount totals with a decimal comma,
  // plus the postcode.
  EXPECT_EQ(Valor("SELECT CAST(OBSERVACAO2 AS VARCHAR(400)) FROM PEDIDO4_001 WHERE NUMERO = '" +
                  numero + "'"),
            "Valor Total Bruto: 150,5\r\nValor Total Líquido: 140,5\r\nValor Frete: 10\r\n"
            "Valor Original Frete: 0\r\nValor Desconto: 20\r\nCEP: 01001000");
  EXPECT_EQ(ContaEventos("Importando Pedido|1|"), 2);

  // The next pass finds both orders in the ERP and writes nothing more.
  {
    ConectorFlexy flexy;
    EXPECT_TRUE(flexy.Executa());
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "2");
  // The day's log must show success and never the token.
  const std::string log = home_->LeLogDoDia();
  EXPECT_NE(log.find("Termino da Execução com Sucesso"), std::string::npos);
  EXPECT_EQ(log.find(kToken), std::string::npos);
}
