// The stock export: what each changed item row sends, the digest stored once the hub took
// it, and what a refusal leaves behind.
#include <filesystem>

#include "IderisTeste_test.h"

namespace {

class IderisEstoque : public ideristeste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    servidor_.On("PUT", Api("/Produto"), {200, R"({"result":"ok"})"});
    ideristeste::Opcoes o;
    o.produtos = "S";
    Configura(o);
  }

  // An order holding `qtde` of an item, and one in dispatch (PEDIDO3), in collection `colecao`.
  void Reserva(const std::string& colecao) {
    for (const std::string& sql : {
             "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, COLECAO) VALUES ('000090', '00001', '" +
                 colecao + "')",
             std::string("INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) "
                         "VALUES ('000090', 1, '1001', '001', 'P', 2)"),
             std::string("INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) "
                         "VALUES ('000090', '1001', '001', 'M', 1)"),
         })
      Executa(sql);
  }

  // SKU -> quantity of every stock request, in order.
  std::vector<std::string> Enviados() {
    std::vector<std::string> r;
    for (const auto& req : Requisicoes("PUT", "/Produto")) {
      const net::Json corpo = Corpo(req);
      EXPECT_EQ(corpo["Variacao"].size(), 1u);
      r.push_back(corpo["Variacao"][0]["skuVariacao"].get<std::string>() + "=" +
                  corpo["Variacao"][0]["quantidadeVariacao"].dump());
    }
    return r;
  }

  std::string MD5(const std::string& cor, const std::string& tam) {
    return Valor("SELECT COALESCE(MD5, '-') FROM PA_ITEN_001 WHERE CODIGO = '1001' AND COR = '" +
                 cor + "' AND TAM = '" + tam + "' AND DEPOSITO = '01'");
  }
};

TEST_F(IderisEstoque, ChangedRowsSendTheirStockOnceAndAreStamped) {
  Executa("INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (20, 'VEN', '001', 'EXP')");
  Reserva("01");
  // Another deposit's stock is not counted.
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) "
      "VALUES ('1001', '001', 'P', '02', 'S', 50)");
  {
    ideristeste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Exporta());
    EXPECT_TRUE(c.Retorna());
  }
  EXPECT_EQ(Enviados(), (std::vector<std::string>{"1001-001-M=6", "1001-001-P=8", "1001-002-M=7",
                                                  "2001-001-40=3", "2001-001-42=0"}));
  const auto eventos = Eventos("Ideris");
  ASSERT_EQ(eventos.size(), 10u);
  EXPECT_EQ(eventos[0], "Envio de Estoque|1|1001-001-M|Estoque 6 integrado do produto na API.");
  EXPECT_EQ(eventos[1], "Grava MD5|1||Gravado o MD5 do estoque do produto 1001-001-M");
  EXPECT_EQ(MD5("001", "P").size(), 32u);
  EXPECT_EQ(Valor("SELECT COALESCE(MD5, '-') FROM PA_ITEN_001 WHERE DEPOSITO = '02'"), "-");

  // Nothing changed: nothing is sent. One quantity changed: that row alone.
  servidor_.ClearRequests();
  {
    ideristeste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Exporta());
  }
  EXPECT_TRUE(Enviados().empty());
  Executa("UPDATE PA_ITEN_001 SET QUANTIDADE = 4 WHERE CODIGO = '2001' AND TAM = '40'");
  {
    ideristeste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Exporta());
  }
  EXPECT_EQ(Enviados(), std::vector<std::string>{"2001-001-40=4"});
}

// Without the company parameter every quantity counts 0; reserved quantities count only
// in the orders' default collection.
TEST_F(IderisEstoque, ParameterAndCollectionDecideTheQuantities) {
  Reserva("01");
  {
    ideristeste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Exporta());
  }
  for (const std::string& enviado : Enviados()) EXPECT_TRUE(enviado.ends_with("=0")) << enviado;

  Executa("UPDATE PA_ITEN_001 SET MD5 = NULL");
  Executa("INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (20, 'VEN', '001', 'S')");
  ideristeste::Opcoes o;
  o.produtos = "S";
  o.extra = "COLECAO=02\r\n";
  Configura(o);
  servidor_.ClearRequests();
  {
    ideristeste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Exporta());
  }
  const auto enviados = Enviados();
  ASSERT_EQ(enviados.size(), 5u);
  EXPECT_EQ(enviados[0], "1001-001-M=5");
  EXPECT_EQ(enviados[1], "1001-001-P=10");
}

// A refused row keeps its old digest (it is sent again next pass), is dumped, and makes the
// pass end with problems while every step answers true; the rows after it still go.
TEST_F(IderisEstoque, ARefusedRowIsSentAgainNextPass) {
  Executa("INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (20, 'VEN', '001', 'E')");
  servidor_.OnSequence("PUT", Api("/Produto"),
                       {{200, "{}"}, {400, R"({"message":"SKU inexistente"})"}, {200, "{}"}});
  {
    ideristeste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Exporta());
    EXPECT_TRUE(c.Retorna());
    EXPECT_TRUE(c.Problemas());
  }
  EXPECT_EQ(Requisicoes("PUT", "/Produto").size(), 5u);
  EXPECT_EQ(MD5("001", "P"), "-");
  EXPECT_EQ(MD5("001", "M").size(), 32u);
  EXPECT_EQ(MD5("002", "M").size(), 32u);
  const auto eventos = Eventos("Ideris");
  EXPECT_NE(std::find(eventos.begin(), eventos.end(),
                      "Envio de Estoque|2|1001-001-P|Nao foi possivel atualizar o estoque do "
                      "produto na API. Retorno: {\"message\":\"SKU inexistente\"}"),
            eventos.end());
  const auto dumps = Dumps();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_TRUE(dumps[0].starts_with("EnvioEstoque_1001-001-P_")) << dumps[0];

  servidor_.ClearRequests();
  ideristeste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Exporta());
  EXPECT_EQ(Requisicoes("PUT", "/Produto").size(), 1u);
}

TEST_F(IderisEstoque, AStatementThatCannotBeOpenedFailsTheStep) {
  Executa("DROP TABLE PEDIDO3_001");
  ideristeste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_FALSE(c.Exporta());
  const auto eventos = Eventos("Ideris");
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_TRUE(
      eventos[0].starts_with("Envio de Estoque|2||Nao foi possivel fazer abertura do SQL "
                             "do envio de estoque dos produtos. Excecao: "))
      << eventos[0];
  EXPECT_TRUE(Requisicoes("PUT").empty());
}

}  // namespace
