// The Inovasse connector against a platform on 127.0.0.1 and a Firebird ERP.
#include <map>

#include "InovasseTeste_test.h"
#include "net/Json.h"
#include "rtl/IniFile.h"

using inovasseteste::Lista;
using inovasseteste::Pedido;

namespace {

class Inovasse : public inovasseteste::Cenario {};

}  // namespace

TEST(InovassePrazos, TermsArePaddedToThreeCharacters) {
  const std::pair<const char*, const char*> casos[] = {
      {"", "0"},      {"  ", "0"}, {"30", "30 "}, {"7-14", "7  14 "}, {"30-60-90", "30 60 90 "},
      {"120", "120"},
  };
  for (const auto& [condicoes, pgto] : casos)
    EXPECT_EQ(PrazosInovasse(condicoes), pgto) << condicoes;
}

// The period runs from the day before the last pass to today; a person and a company are
// written with their representative's commission rows, once; an order without customer is
// reported once while it is held (every pass still ends with problems) and never given to
// another customer.
TEST_F(Inovasse, OrdersOfThePeriodWithCommissions) {
  rtl::SetClock([] { return rtl::EncodeDate(2024, 5, 12) + 0.5; });
  Pedido pessoa;
  Pedido empresa;
  empresa.numero = "5002";
  empresa.cliente =
      R"({"identityNumber":"11444777000161","companyName":"Loja Sul Ltda","tradeName":"Loja Sul",)"
      R"("email":"sul@example.com","gender":"1","dateOfBirth":"2000-01-01"})";
  empresa.comissao = "5";
  empresa.alterado = "2024-05-20";
  empresa.condicoes = "";
  empresa.extra = "";
  empresa.itens = R"([{"name":"2001-001-40","quantity":1,"unitPrice":159.9}])";
  Pedido orfao;
  orfao.numero = "5003";
  orfao.cliente = "";
  servidor_.On("POST", "/v1/get_pedidos",
               {200, Lista({pessoa.Json(), empresa.Json(), orfao.Json()})});
  for (int passo = 0; passo < 2; ++passo) EXPECT_FALSE(Passa()) << passo;  // the orphan order held

  const auto corpo = net::ParseJson(servidor_.Requests().front().body);
  EXPECT_EQ(corpo, net::ParseJson(std::string(R"({"token":")") + inovasseteste::kSenha +
                                  R"(","from":"2024-05-09","to":"2024-05-12"})"));
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.NOME, E.SEXO, E.DT_NASC, P.COM1, P.PGTO, P.MOEDA, P.ENTREGA, "
      "P.DT_EMISSAO, C.COM1, C.CODREP, E.FANTASIA, E.EMAIL "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) "
      "INNER JOIN PED_COM_001 C ON (C.NUMERO = P.NUMERO) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0][0], "EC_5001");
  EXPECT_EQ(pedidos[0][1], "MARIA SOUZA");
  EXPECT_EQ(pedidos[0][2], "M");
  EXPECT_EQ(pedidos[0][3].substr(0, 10), "21/07/1990");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[0][4]), 0);  // a negative commission is none
  EXPECT_EQ(rtl::TrimRight(pedidos[0][5]), "30 60");
  EXPECT_EQ(pedidos[0][6], "07");
  EXPECT_EQ(pedidos[0][7].substr(0, 10), pedidos[0][8].substr(0, 10));  // 0000-00-00
  EXPECT_EQ(pedidos[0][10], "001");
  EXPECT_EQ(pedidos[0][12], "Maria@Example.com");
  EXPECT_EQ(pedidos[1][0], "EC_5002");
  EXPECT_EQ(pedidos[1][1], "LOJA SUL LTDA");
  EXPECT_EQ(pedidos[1][11], "LOJA SUL");
  EXPECT_EQ(pedidos[1][3], "");  // a company has no birth date
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[1][4]), 5);
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[1][9]), 5);
  EXPECT_EQ(rtl::TrimRight(pedidos[1][5]), "0");
  EXPECT_NE(pedidos[1][6], "07");
  EXPECT_EQ(pedidos[1][7].substr(0, 10), "20/05/2024");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CLI_COM_001 WHERE CODREP = '001'"), "2");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM ENTIDADE_001"), "3");
  const auto item = Linhas("SELECT CODIGO, COR, TAM, QTDE FROM PED_ITEN_001 ORDER BY CODIGO");
  ASSERT_EQ(item.size(), 2u);
  EXPECT_EQ(item[0][2], "P");
  EXPECT_EQ(item[1][2], "40");
  int semCliente = 0;
  for (const auto& e : Eventos("Inovasse"))
    semCliente += e.starts_with("Importacao de Pedidos|2|5003|Nao foi possivel carregar o cliente");
  EXPECT_EQ(semCliente, 1);
  EXPECT_TRUE(Log().empty() || ComecaCom("E ") == 0);
  SenhaMascarada();
}

// The delivery address of an item replaces the customer's only when customers may change.
TEST_F(Inovasse, ShippingAddressOnlyWhenCustomersMayChange) {
  for (const char* altera : {"N", "S"}) {
    Executa("DELETE FROM PED_COM_001");
    Executa("DELETE FROM CLI_COM_001");
    Executa("DELETE FROM PED_ITEN_001");
    Executa("DELETE FROM PEDIDO_001");
    Executa("DELETE FROM ENTIDADE_001 WHERE CODCLI <> '00001'");
    Configura("N", altera);
    Pedido p;
    p.itens =
        R"([{"name":"1001-001-P","quantity":1,"unitPrice":10,"shippingAddress":{"street":"Rua Nova",)"
        R"("district":"Lapa","number":"99","postCode":"05001000","city":"São Paulo","state":"SP"}}])";
    servidor_.On("POST", "/v1/get_pedidos", {200, Lista({p.Json()})});
    EXPECT_TRUE(Passa());
    EXPECT_EQ(Valor("SELECT ENDERECO FROM ENTIDADE_001 WHERE CODCLI <> '00001'"),
              altera == std::string("S") ? "RUA NOVA" : "RUA A")
        << altera;
  }
}

// A refused or failed order request ends the pass before any stock is sent; an error
// answer of the platform imports nothing and the pass goes on.
TEST_F(Inovasse, OrderRequestOutcomes) {
  Configura("S");
  // The stock goes out before the orders are asked for, unless the platform cannot be
  // reached; the platform's own error answer fails the pass whatever its status.
  const struct {
    fakes::CannedReply resposta;
    bool estoque;
    const char* evento;
  } casos[] = {
      {{500, R"({"erro":"interno"})"},
       false,
       "Conecta API|2||Nao foi possivel buscar os pedidos na API. Retorno: "},
      {{200, "<html>"}, false, "Conecta API|2||Nao foi possivel conectar na API. Excecao: "},
      {{200, R"({"code":401,"message":"token inválido"})"},
       true,
       "Importacao de Pedidos|2||Nao foi possivel importar os pedidos. Retorno: "},
      // The same error as the one entry of a list: no order without a customer.
      {{200, R"([{"code":401,"message":"token inválido"}])"},
       true,
       "Importacao de Pedidos|2||Nao foi possivel importar os pedidos. Retorno: "},
  };
  for (const auto& caso : casos) {
    Executa("DELETE FROM LOG_INTEGRACAO");
    servidor_.ClearRequests();
    servidor_.On("POST", "/v1/get_pedidos", caso.resposta);
    EXPECT_FALSE(Passa()) << caso.resposta.body;
    int vistos = 0;
    for (const auto& e : Eventos("Inovasse")) vistos += e.starts_with(caso.evento);
    EXPECT_EQ(vistos, 1) << caso.evento;
    EXPECT_EQ(Requisicoes("PUT").empty(), !caso.estoque) << caso.resposta.body;
    // The period is asked for again next pass.
    rtl::IniFile ini(home_->Programa() + "JovECommerce.INI");
    EXPECT_EQ(ini.ReadString("Site", "Data", ""), "10/05/2024") << caso.resposta.body;
    // Every row changed again for the next case.
    if (caso.estoque) Executa("UPDATE PA_ITEN_001 SET MD5 = NULL");
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "0");
}

// Every changed row goes with its stock now, none or less included, as a number; an
// accepted row is stamped and quiet next pass; a refused one ("Ref.") is dumped and sent
// again.
TEST_F(Inovasse, StockOfChangedRowsIsSentAndStamped) {
  Configura("S");
  // An open order holds 4 of 2001-001-40 (3 in stock).
  Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI) VALUES ('000090', '00001')");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE, PRECO) VALUES "
      "('000090', 1, '2001', '001', '40', 4, 1)");
  servidor_.OnSequence("PUT", "/v1/add_estoque",
                       {{200, R"({"status":"ok"})"},
                        {200, R"({"status":"ok"})"},
                        {200, R"({"status":"erro","Ref.":"1001-002-M"})"},
                        {200, R"({"status":"ok"})"}});
  EXPECT_FALSE(Passa());  // a refused row: the pass ends with problems
  std::map<std::string, double> enviados;
  for (const auto& r : Requisicoes("PUT")) {
    const auto item = net::ParseJson(r.body)["itens"][0];
    ASSERT_TRUE(item["quantidade"].is_number()) << r.body;
    enviados[item["referencia"].get<std::string>() + "-" + item["cor"].get<std::string>() + "-" +
             item["tamanho"].get<std::string>()] = item["quantidade"].get<double>();
  }
  const std::map<std::string, double> esperados = {{"1001-001-M", 5},
                                                   {"1001-001-P", 10},
                                                   {"1001-002-M", 7},
                                                   {"2001-001-40", -1},
                                                   {"2001-001-42", 0}};
  EXPECT_EQ(enviados, esperados);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 <> ''"), "4");
  EXPECT_EQ(Valor("SELECT COALESCE(MD5, '') FROM PA_ITEN_001 WHERE COR = '002'"), "");
  bool dump = false;
  for (const auto& nome : Dumps()) dump = dump || nome.starts_with("AtualizaEstoque1001");
  EXPECT_TRUE(dump);

  servidor_.ClearRequests();
  EXPECT_TRUE(Passa());
  ASSERT_EQ(Requisicoes("PUT").size(), 1u);  // the refused row only
  EXPECT_NE(Requisicoes("PUT")[0].body.find("\"cor\":\"002\""), std::string::npos);
  SenhaMascarada();
}

// A stock send refused by its status or by the platform's error in a 200 reply (or a reply
// that is no JSON) stamps no row: every row is reported and sent again next pass.
TEST_F(Inovasse, StockRefusedInTheStatusOrTheBodyIsNotStamped) {
  Configura("S");
  for (const fakes::CannedReply& recusa :
       {fakes::CannedReply(500, R"({"status":500,"message":"Erro interno"})"),
        fakes::CannedReply(200, R"({"code":401,"status":"error"})"),
        fakes::CannedReply(200, "<html>", "text/html")}) {
    servidor_.ClearRequests();
    servidor_.On("PUT", "/v1/add_estoque", recusa);
    EXPECT_FALSE(Passa()) << recusa.body;
    EXPECT_EQ(Requisicoes("PUT").size(), 5u) << recusa.body;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 <> ''"), "0") << recusa.body;
  }
  SenhaMascarada();
}
