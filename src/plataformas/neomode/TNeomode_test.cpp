// The access token, and the seller's orders into the client datasets.
#include "NeomodeTeste_test.h"
#include "RespostasDeLogin.h"

namespace {

using neomodeteste::kPedidos;
using neomodeteste::Pedido;

class Neomode : public neomodeteste::Cenario {
 protected:
  std::string Coluna(data::ClientDataSet& ds, const char* nome) {
    return ds.FieldByName(nome).AsString();
  }
};

TEST_F(Neomode, TheClientCredentialsGiveTheBearerTokenOfEveryRequest) {
  neomodeteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  const auto token = Requisicoes("POST", "/auth/token/anonymous");
  ASSERT_EQ(token.size(), 1u);
  EXPECT_EQ(token[0].body,
            R"({"clientId":"cliente-neo","clientSecret":"segredo-neo-77","scope":"Lori"})");
  const auto lista = Requisicoes("GET", kPedidos);
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].Header("Authorization"), std::string("Bearer ") + neomodeteste::kToken);
  EXPECT_EQ(lista[0].Query("since"),
            rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(rtl::Date(), -10)) + "T00:00:00.000Z");
  EXPECT_EQ(lista[0].Query("until"),
            rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()) + "T23:59:00.000Z");
  for (const std::string& linha : Log())
    EXPECT_EQ(linha.find(neomodeteste::kToken), std::string::npos) << linha;
}

// A refused token ends the pass with a line and a "Gera Token" event that name the reply by
// its status and size: it may carry a token, whatever its status or form, and is never
// quoted. No piece of it, nor the secret, is written anywhere (log, events, dumps, standard
// error).
TEST_F(Neomode, ARefusedTokenEndsThePassWithoutQuotingTheReply) {
  auto respostas = conectorteste::RespostasDeLogin();
  respostas.push_back(
      {"error naming the secret",
       {200, R"({"error":"invalid_client","error_description":"segredo-neo-77"})"}});
  for (const auto& [nome, resposta] : respostas) {
    Executa("DELETE FROM LOG_INTEGRACAO");
    servidor_.On("POST", Api("/auth/token/anonymous"), resposta);
    servidor_.ClearRequests();
    testing::internal::CaptureStderr();
    neomodeteste::Conector c;
    EXPECT_FALSE(c.Executa()) << nome;
    const std::string erro = testing::internal::GetCapturedStderr();
    const bool objeto = resposta.body.starts_with("{");
    const std::string retorno =
        std::string(resposta.status == 200 && !objeto ? "A resposta não é um objeto JSON: " : "") +
        "HTTP " + std::to_string(resposta.status) + ", " + std::to_string(resposta.body.size()) +
        " bytes";
    EXPECT_EQ(Eventos("Neomode"),
              std::vector<std::string>{
                  "Gera Token|2||Nao foi possivel gerar o token da API. Retorno: " + retorno})
        << nome;
    EXPECT_EQ(servidor_.RequestCount(), 1u);
    EXPECT_EQ(OndeAparece(conectorteste::kPedacosDoToken), std::vector<std::string>{}) << nome;
    EXPECT_EQ(OndeAparece({"segredo-neo-77"}), std::vector<std::string>{}) << nome;
    EXPECT_EQ(conectorteste::ComPedacoDoToken({erro}), std::vector<std::string>{}) << nome;
  }
}

TEST_F(Neomode, AnOrderBecomesCustomerPostalCodeOrderAndItems) {
  const net::Json lista =
      net::Json::array({Pedido("NM-1", "390.533.447-05", {"1001-001-P", "1001-002-M"}),
                        Pedido("NM-2", "390.533.447-05", {"1001-001-P", "9999-001-P"})});
  servidor_.On("GET", Api(kPedidos), {200, lista.dump()});
  neomodeteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  auto& cli = c.Clientes();
  ASSERT_EQ(cli.RecordCount(), 1);
  cli.First();
  EXPECT_EQ(Coluna(cli, "CNPJ"), "39053344705");
  EXPECT_EQ(Coluna(cli, "NOME"), "MARIA SOUZA");
  EXPECT_EQ(Coluna(cli, "EMAIL"), "MARIA@X.COM");
  EXPECT_EQ(Coluna(cli, "END_COB"), "RUA A");
  EXPECT_EQ(Coluna(cli, "BAIRRO_ENT"), "CENTRO");
  EXPECT_EQ(Coluna(cli, "CEP"), "13010000");
  EXPECT_EQ(Coluna(cli, "TELEFONE"), "19 3333-0000");
  c.CEPs().First();
  EXPECT_EQ(Coluna(c.CEPs(), "CIDADE"), "CAMPINAS");
  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 1);
  ped.First();
  EXPECT_EQ(Coluna(ped, "PED_CLI"), "NM-1");
  EXPECT_EQ(Coluna(ped, "PGTO"), "0");
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("DTDIGITA").AsDateTime()),
            "2024-03-05");
  auto& itens = c.Itens();
  ASSERT_EQ(itens.RecordCount(), 2);
  itens.First();
  EXPECT_EQ(Coluna(itens, "CODIGO") + "|" + Coluna(itens, "COR") + "|" + Coluna(itens, "TAM"),
            "1001|001|P");
  EXPECT_DOUBLE_EQ(itens.FieldByName("QTDE").AsFloat(), 2);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO").AsFloat(), 49.9);
  // An item the ERP does not know holds its whole order, not just its line.
  EXPECT_TRUE(NoLog("E Pedido NM-2 não importado: produto 9999-001-P da API não encontrado no ERP"));
  EXPECT_EQ(Eventos("Neomode"),
            std::vector<std::string>{"Importacao de Pedidos|2|NM-2|Pedido nao importado: produto "
                                     "9999-001-P da API não encontrado no ERP"});
}

// The list is read to its end, a page at a time; an order the ERP holds is not read again;
// an order without its buyer stays out (reported once), never tied to another customer.
TEST_F(Neomode, EveryPageIsReadAndAnOrderWithoutBuyerStaysOut) {
  net::Json cheia = net::Json::array();
  for (int i = 1; i <= 100; ++i) {
    const std::string id = "NM-" + std::to_string(100 + i);
    cheia.push_back(Pedido(id, "390.533.447-05"));
    if (i > 1)
      Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('" + std::to_string(i) + "', '" +
              id + "')");
  }
  const net::Json ultima =
      net::Json::array({Pedido("NM-300", ""), Pedido("NM-301", "11.444.777/0001-61")});
  servidor_.OnSequence("GET", Api(kPedidos), {{200, cheia.dump()}, {200, ultima.dump()}});
  neomodeteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  const auto paginas = Requisicoes("GET", kPedidos);
  ASSERT_EQ(paginas.size(), 2u);
  EXPECT_EQ(paginas[0].Query("page"), "1");
  EXPECT_EQ(paginas[1].Query("page"), "2");
  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 2);
  ped.First();
  EXPECT_EQ(Coluna(ped, "PED_CLI"), "NM-101");
  ped.Next();
  EXPECT_EQ(Coluna(ped, "PED_CLI"), "NM-301");
  EXPECT_EQ(c.Clientes().RecordCount(), 2);
  EXPECT_EQ(ComecaCom("I Inicio da leitura do pedido"), 3);  // NM-101, NM-300, NM-301
  EXPECT_EQ(Eventos("Neomode"),
            std::vector<std::string>{
                "Importacao de Pedidos|2|NM-300|Pedido nao importado: Pedido sem cliente"});
}

// A list refused is reported and ends the pass; an empty one imports nothing.
TEST_F(Neomode, TheOrderList) {
  {
    neomodeteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Importa());
    EXPECT_FALSE(c.Clientes().Active());
  }
  servidor_.On("GET", Api(kPedidos), {500, "falhou"});
  neomodeteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_FALSE(c.Importa());
  EXPECT_EQ(Eventos("Neomode"),
            std::vector<std::string>{
                "Busca de Pedidos|2||Nao foi possivel buscar os pedidos na API. Retorno: falhou"});
}

}  // namespace
