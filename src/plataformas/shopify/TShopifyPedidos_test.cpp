// Reading the store's orders into the client datasets.
#include <fcntl.h>

#include "HistoricoShopify_test.h"
#include "ShopifyTeste_test.h"
#include "net/Authenticators.h"

using shopifyteste::Arquivo;
using shopifyteste::kApi;

namespace {

class ImportaPedidos : public shopifyteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    VinculaProdutos();
    AcrescentaItem("49999");  // the third line of the first order
  }
  // Prepara and Importa, answering the first one's result.
  bool Le(shopifyteste::Conector& c) { return c.Prepara() && c.Importa(); }

  static std::string Valor(data::ClientDataSet& cds, const std::string& chave,
                           const std::string& valorChave, const std::string& campo) {
    if (!cds.Locate(chave, data::Value(valorChave))) return "<sem linha>";
    return cds.FieldByName(campo).AsString();
  }
  static std::string Pagina2(const std::string& base) {
    return "<" + base +
           "/orders.json?limit=50&page_info=eyJsYXN0X2lkIjo1MDAxMDAwMDAyfQ>; rel=\"next\"";
  }
};

}  // namespace

TEST_F(ImportaPedidos, CustomersOrdersAndItemsAreMapped) {
  shopifyteste::Conector c;
  ASSERT_TRUE(Le(c));
  const auto lista = Requisicoes("GET", "/orders.json");
  ASSERT_EQ(lista.size(), 1u);
  // Orders changed since the settings date (today) less 10 days, in pages of 250.
  EXPECT_EQ(lista[0].path, Api("/orders.json"));
  EXPECT_EQ(lista[0].query,
            (fakes::HeaderList{
                {"status", "any"},
                {"financial_status", "paid"},
                {"updated_at_min",
                 rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(rtl::Date(), -10)) + "T00:00:00Z"},
                {"limit", "250"}}));

  auto& cli = c.Clientes();
  ASSERT_EQ(cli.RecordCount(), 2);
  ASSERT_TRUE(cli.Locate("CNPJ", data::Value(std::string("39053344705"))));
  EXPECT_EQ(cli.FieldByName("CODCLI").AsString(), "1");
  const std::string nome = cli.FieldByName("NOME").AsString();
  EXPECT_EQ(nome.rfind("JO", 0), 0u);
  EXPECT_NE(nome.find(" D'"), std::string::npos) << nome;  // the apostrophe reaches the ERP
  EXPECT_EQ(cli.FieldByName("EMAIL").AsString(), "JOAO.DAVILA@EXAMPLE.COM");
  EXPECT_EQ(cli.FieldByName("ENDERECO").AsString(), "RUA DAS ACÁCIAS");
  EXPECT_EQ(cli.FieldByName("NUM_END").AsString(), "120");
  EXPECT_EQ(cli.FieldByName("COMPLEMENTO").AsString(), "APTO 31");
  EXPECT_EQ(cli.FieldByName("CEP").AsString(), "01310100");
  EXPECT_EQ(cli.FieldByName("NUM_ENT").AsString(), "120");
  EXPECT_EQ(cli.FieldByName("END_COB").AsString(), "RUA DAS ACÁCIAS");
  EXPECT_EQ(cli.FieldByName("COMP_ENT").AsString(), "APTO 31 - AC/MARIA D'ÁVILA");
  EXPECT_EQ(cli.FieldByName("TELEFONE").AsString(), "+55 11 98765-4321");

  // No document: a row of its own; note attributes replace the address parts.
  ASSERT_TRUE(cli.Locate("CODCLI", data::Value(std::string("2"))));
  EXPECT_EQ(cli.FieldByName("CNPJ").AsString(), "");
  EXPECT_EQ(cli.FieldByName("ENDERECO").AsString(), "AVENIDA BRASIL");
  EXPECT_EQ(cli.FieldByName("BAIRRO").AsString(), "ÁGUA VERDE");
  EXPECT_EQ(cli.FieldByName("BAIRRO_ENT").AsString(), "ÁGUA VERDE");
  EXPECT_EQ(cli.FieldByName("COMP_ENT").AsString(), " - AC/");

  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 2);
  EXPECT_EQ(Valor(ped, "PED_CLI", "5001000001", "CODCLI"), "1");
  EXPECT_EQ(ped.FieldByName("NUMERO").AsString(), "1");
  EXPECT_EQ(ped.FieldByName("RIS").AsString(), "1001");
  EXPECT_EQ(ped.FieldByName("PGTO").AsString(), "0");
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn", ped.FieldByName("DTDIGITA").AsDateTime()),
            "2024-03-06 00:00");
  EXPECT_EQ(ped.FieldByName("DT_EMISSAO").AsDateTime(), ped.FieldByName("DTDIGITA").AsDateTime());
  EXPECT_EQ(ped.FieldByName("ID_TRANSACAO").AsString(), "auth-Last-7Q");
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 15.5);
  EXPECT_EQ(ped.FieldByName("TAB_TRANS").AsString(), "001");
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "1");
  EXPECT_EQ(Valor(ped, "PED_CLI", "5001000002", "CODCLI"), "2");
  EXPECT_EQ(ped.FieldByName("TAB_TRANS").AsString(), "");  // carrier 1234 is not in TABTRAN
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 21);
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "1");

  auto& itens = c.Itens();
  ASSERT_EQ(itens.RecordCount(), 4);
  ASSERT_TRUE(itens.Locate("NUMERO;CODIGO", {std::string("1"), std::string("1001")}));
  EXPECT_EQ(itens.FieldByName("COR").AsString() + "/" + itens.FieldByName("TAM").AsString(),
            "001/P");
  EXPECT_DOUBLE_EQ(itens.FieldByName("QTDE").AsFloat(), 2);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO_ORIG").AsFloat(), 50);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO").AsFloat(), 45);
  ASSERT_TRUE(itens.Locate("NUMERO;CODIGO", {std::string("1"), std::string("2001")}));
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO").AsFloat(), 23.9);
  EXPECT_EQ(c.CEPs().RecordCount(), 2);
  EXPECT_TRUE(NoLog("I Inicio da leitura do cliente ANA LÚCIA CPF/CNPJ  da API "));
}

TEST_F(ImportaPedidos, WithoutColoursAndSizesItemsGoByProductAndWithoutDiscountByPrice) {
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = '30001' WHERE CODIGO = '1001' AND TAM = 'P'");
  shopifyteste::Opcoes o;
  o.grade = "N";
  o.desconto = "N";
  Configura(o);
  shopifyteste::Conector c;
  ASSERT_TRUE(Le(c));
  auto& itens = c.Itens();
  ASSERT_TRUE(itens.Locate("NUMERO;CODIGO", {std::string("1"), std::string("1001")}));
  EXPECT_EQ(itens.FieldByName("COR").AsString() + "/" + itens.FieldByName("TAM").AsString(), "0/0");
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO").AsFloat(), 49.9);
  // Product 30002 is no item row's id: its whole order waits.
  EXPECT_EQ(itens.RecordCount(), 1);
  EXPECT_EQ(c.Pedidos().FieldByName("PED_CLI").AsString(), "5001000002");
  EXPECT_TRUE(
      NoLog("E Pedido 5001000001 não importado: produto 30002 da API não encontrado no "
            "ERP (PA_ITEN.ID_ECOM; [Exporta] Cores/Tamanhos=N procura o product_id)"));
}

// Without colours and sizes the items go by the store's product id: an order with a product
// the ERP does not hold in PA_ITEN.ID_ECOM is held and says which id and setting were used.
TEST_F(ImportaPedidos, AnOrderOfNoKnownItemIsHeldNamingTheIdsAndTheSetting) {
  shopifyteste::Opcoes o;
  o.grade = "N";
  Configura(o);
  shopifyteste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_EQ(c.Pedidos().RecordCount(), 0);
  EXPECT_EQ(c.Clientes().RecordCount(), 0);
  EXPECT_TRUE(
      NoLog("E Pedido 5001000001 não importado: produto 30001 da API não encontrado no "
            "ERP (PA_ITEN.ID_ECOM; [Exporta] Cores/Tamanhos=N procura o product_id)"));
  EXPECT_TRUE(
      NoLog("E Pedido 5001000002 não importado: produto 30001 da API não encontrado no "
            "ERP (PA_ITEN.ID_ECOM; [Exporta] Cores/Tamanhos=N procura o product_id)"));
}

// Item look-ups are kept for one import only: an item linked after an import is found by
// the next one of the same connector.
TEST_F(ImportaPedidos, AnItemLinkedBetweenTwoImportsIsFoundByTheNext) {
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE ID_ECOM = '49999'");
  shopifyteste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_EQ(Valor(c.Pedidos(), "PED_CLI", "5001000001", "NUMERO"), "<sem linha>");
  EXPECT_NE(Valor(c.Pedidos(), "PED_CLI", "5001000002", "NUMERO"), "<sem linha>");
  Executa(
      "UPDATE PA_ITEN_001 SET ID_ECOM = '49999' WHERE CODIGO = '1001' AND COR = '002' "
      "AND TAM = 'P'");
  ASSERT_TRUE(Le(c));
  EXPECT_NE(Valor(c.Pedidos(), "PED_CLI", "5001000001", "NUMERO"), "<sem linha>");
  EXPECT_EQ(c.Pedidos().RecordCount(), 2);
}

TEST_F(ImportaPedidos, EveryPageOfTheListIsRead) {
  servidor_.OnSequence(
      "GET", Api("/orders.json"),
      {fakes::CannedReply(200, Arquivo("orders_page1.json"))
           .WithHeader("Link", Pagina2(servidor_.BaseUrl() + kApi)),
       fakes::CannedReply(200, Arquivo("orders_page2.json"))
           .WithHeader("Link", "<" + servidor_.BaseUrl() + kApi +
                                   "/orders.json?page_info=p1>; rel=\"previous\"")});
  shopifyteste::Conector c;
  ASSERT_TRUE(Le(c));
  const auto lista = Requisicoes("GET", "/orders.json");
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[1].Query("page_info"), "eyJsYXN0X2lkIjo1MDAxMDAwMDAyfQ");
  EXPECT_EQ(lista[1].Query("limit"), "50");
  EXPECT_EQ(c.Pedidos().RecordCount(), 3);
  // The order of the second page with a company document.
  ASSERT_TRUE(c.Pedidos().Locate("PED_CLI", data::Value(std::string("5001000003"))));
  EXPECT_EQ(c.Pedidos().FieldByName("CODCLI").AsString(), "3");
  EXPECT_EQ(c.Pedidos().FieldByName("CIF").AsString(), "1");  // an empty array counts
  ASSERT_TRUE(c.Clientes().Locate("CODCLI", data::Value(std::string("3"))));
  EXPECT_EQ(c.Clientes().FieldByName("CNPJ").AsString(), "11444777000161");
  ASSERT_TRUE(c.Itens().Locate("NUMERO;CODIGO", {std::string("3"), std::string("1001")}));
  EXPECT_DOUBLE_EQ(c.Itens().FieldByName("PRECO").AsFloat(), 40);  // (5 x 45 - 25) / 5

  // The order without a customer is not tied to the customer read before it.
  EXPECT_FALSE(c.Pedidos().Locate("PED_CLI", data::Value(std::string("5001000004"))));
  EXPECT_TRUE(NoLog("E Pedido 5001000004 não importado: Pedido sem cliente"));
  EXPECT_EQ(c.Itens().RecordCount(), 6);
}

// An order the store keeps listing without a customer gets one failed event, not one per
// pass.
TEST_F(ImportaPedidos, AnOrderWithoutCustomerIsReportedOnce) {
  servidor_.On("GET", Api("/orders.json"), {200, Arquivo("orders_page2.json")});
  for (int passo = 0; passo < 2; ++passo) {
    shopifyteste::Conector c;
    ASSERT_TRUE(Le(c));
  }
  EXPECT_EQ(conectorteste::Cenario::Valor(
                "SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE CHAVE = '5001000004' AND "
                "STATUS = '2' AND EVENTO = 'Importacao de Pedidos'"),
            "1");
}

TEST_F(ImportaPedidos, ANextPageOutsideTheStoreIsNotAsked) {
  servidor_.On(
      "GET", Api("/orders.json"),
      fakes::CannedReply(200, Arquivo("orders_page1.json"))
          .WithHeader(
              "Link",
              "<http://127.0.0.1:1/admin/api/2024-01/orders.json?page_info=x>; rel=\"next\""));
  shopifyteste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_EQ(Requisicoes("GET", "/orders.json").size(), 1u);
  EXPECT_EQ(c.Pedidos().RecordCount(), 2);
  EXPECT_EQ(ComecaCom("E Não foi possível conectar na API. Próxima página fora do endereço da API"),
            1);
}

TEST_F(ImportaPedidos, FailingRequests) {
  // The first page fails: the step fails. A later page fails: what was read is kept.
  {
    servidor_.On("GET", Api("/orders.json"), {500, R"({"errors":"Internal Server Error"})"});
    shopifyteste::Conector c;
    EXPECT_FALSE(c.Prepara());
    EXPECT_TRUE(NoLog(
        "E Não foi possível conectar na API. Retorno {\"errors\":\"Internal Server Error\"}"));
    EXPECT_TRUE(Requisicoes("GET", "/locations.json").empty());
  }
  {
    servidor_.OnSequence("GET", Api("/orders.json"),
                         {fakes::CannedReply(200, Arquivo("orders_page1.json"))
                              .WithHeader("Link", Pagina2(servidor_.BaseUrl() + kApi)),
                          fakes::CannedReply(502, "Bad Gateway", "text/plain")});
    servidor_.On("GET", Api("/locations.json"), {403, R"({"errors":"forbidden"})"});
    servidor_.On("GET", Api("/orders/{id}/transactions.json"), {404, R"({"errors":"Not Found"})"});
    shopifyteste::Conector c;
    ASSERT_TRUE(Le(c));
    EXPECT_TRUE(NoLog("E Não foi possível conectar na API. Retorno Bad Gateway"));
    EXPECT_TRUE(NoLog(
        "E Não foi possível buscar ID do depósito na API. Retorno {\"errors\":\"forbidden\"}"));
    EXPECT_TRUE(
        NoLog("E Não foi possível buscar a transação de pagamento do pedido 5001000001 na API. "
              "Retorno {\"errors\":\"Not Found\"}"));
    // Without their transactions the orders are held whole, never written without them.
    EXPECT_EQ(c.Pedidos().RecordCount(), 0);
  }
  {
    Executa("DELETE FROM PEDIDO_001");
    auto o = shopifyteste::Opcoes{};
    home_->GravaConfiguracao(
        "[OPCAO]\r\nOpcao=13\r\n[Site]\r\nEndereco=http://127.0.0.1:1\r\n"
        "[Exporta]\r\nTabela=01\r\nDeposito=01\r\n");
    shopifyteste::Conector c;
    EXPECT_FALSE(c.Prepara());
    EXPECT_EQ(ComecaCom("E Não foi possível conectar na API. Exceção "), 1);
  }
}

TEST_F(ImportaPedidos, AnOrderThatFailsHalfwayLeavesNoRows) {
  std::string pagina = Arquivo("orders_page1.json");
  // The second order's date cannot be read: its customer was already posted.
  pagina.replace(pagina.find("2024-03-07T08"), 13, "2024-02-30T08");
  servidor_.On("GET", Api("/orders.json"), {200, pagina});
  shopifyteste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_EQ(c.Pedidos().RecordCount(), 1);
  EXPECT_EQ(c.Clientes().RecordCount(), 1);
  EXPECT_EQ(c.Itens().RecordCount(), 3);
  EXPECT_EQ(ComecaCom("E Não foi possível importar o pedido 5001000002 para API. Exceção "), 1);
}

TEST_F(ImportaPedidos, SameDocumentSharesOneCustomerRow) {
  std::string pagina = Arquivo("orders_page1.json");
  pagina.replace(pagina.find("\"company\": null"), 15, "\"company\": \"390.533.447-05\"");
  servidor_.On("GET", Api("/orders.json"), {200, pagina});
  shopifyteste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_EQ(c.Clientes().RecordCount(), 1);
  EXPECT_EQ(Valor(c.Pedidos(), "PED_CLI", "5001000002", "CODCLI"), "1");
  EXPECT_EQ(c.Clientes().FieldByName("NOME").AsString(), "ANA LÚCIA");
}

// An order list that cannot be read is a failure with its "E" line, never an empty
// success.
TEST_F(ImportaPedidos, AnUnreadableListFailsTheStep) {
  const struct {
    const char* caso;
    std::string lista;
    const char* linha;
  } casos[] = {
      {"list not JSON", "<html>oops</html>",
       "E Não foi possível conectar na API. Exceção A resposta não é uma lista"},
      {"list of another shape", R"({"orders":{"id":1}})",
       "E Não foi possível conectar na API. Exceção A resposta não é uma lista"},
      {"empty list body", "",
       "E Não foi possível conectar na API. Exceção A resposta não é uma lista"},
  };
  for (const auto& c : casos) {
    servidor_.On("GET", Api("/orders.json"), {200, c.lista});
    shopifyteste::Conector conector;
    EXPECT_FALSE(conector.Prepara()) << c.caso;
    EXPECT_GE(ComecaCom(c.linha), 1) << c.caso;
  }
}

// A store repeating the credentials in its refusal: neither the daily log, standard error nor
// the LOG_INTEGRACAO event shows the password or the Basic header's value.
TEST_F(ImportaPedidos, CredentialsInARefusalReachNoLogNorEvent) {
  const std::string basic = net::Base64Encode("loja:s3nh4-secreta");
  servidor_.On("GET", "*",
               {401, "{\"errors\":\"Invalid API key or access token: s3nh4-secreta " + basic +
                         "\",\"raw\":\"s3nh4-secreta\"}"});
  integracao::SetServiceLogWriter(nullptr);  // the daily log and standard error themselves
  const std::string erros = home_->Programa() + "stderr.txt";
  const int salvo = dup(STDERR_FILENO);
  const int arquivo = open(erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(arquivo, 0);
  dup2(arquivo, STDERR_FILENO);
  close(arquivo);
  {
    shopifyteste::Conector c;
    c.Executa();
  }
  dup2(salvo, STDERR_FILENO);
  close(salvo);
  std::string journal;
  rtl::ReadFileText(erros, journal);
  const std::string log = home_->LeLogDoDia();
  std::string eventos;
  for (const auto& l : Linhas("SELECT DESCRICAO FROM LOG_INTEGRACAO")) eventos += l[0] + "\n";
  EXPECT_NE(log.find("Invalid API key"), std::string::npos) << log;
  EXPECT_NE(journal.find("Invalid API key"), std::string::npos) << journal;
  EXPECT_NE(eventos.find("Invalid API key"), std::string::npos) << eventos;
  for (const std::string& segredo : {std::string("s3nh4-secreta"), basic}) {
    EXPECT_EQ(log.find(segredo), std::string::npos) << log;
    EXPECT_EQ(journal.find(segredo), std::string::npos) << journal;
    EXPECT_EQ(eventos.find(segredo), std::string::npos) << eventos;
  }
}

// A location or payment reply that cannot be read holds only the order that read it: the
// other orders of the pass are imported, and the held one comes once the reply is read.
TEST_F(ImportaPedidos, AnUnreadableReplyHoldsOnlyTheOrderThatReadIt) {
  const std::string transacoes = Api("/orders/5001000001/transactions.json");
  const struct {
    const char* caso;
    std::string rota, resposta;
    std::vector<std::string> importados;
  } casos[] = {
      {"transactions a list", transacoes, "[]", {"5001000002"}},
      {"transactions not JSON", transacoes, "{\"transactions\": [", {"5001000002"}},
      {"location not JSON", Api("/locations.json"), "<html/>", {"5001000001", "5001000002"}},
  };
  for (const auto& c : casos) {
    servidor_.On("GET", c.rota, {200, c.resposta});
    {
      shopifyteste::Conector conector;
      ASSERT_TRUE(Le(conector)) << c.caso;
      std::vector<std::string> importados;
      auto& ped = conector.Pedidos();
      for (ped.First(); !ped.Eof(); ped.Next())
        importados.push_back(ped.FieldByName("PED_CLI").AsString());
      EXPECT_EQ(importados, c.importados) << c.caso;
      EXPECT_EQ(conector.Itens().RecordCount(), c.importados.size() == 2 ? 4 : 1) << c.caso;
    }
    servidor_.On("GET", Api("/locations.json"), {200, Arquivo("locations.json")});
    servidor_.On("GET", c.rota,
                 {200, Arquivo(c.rota == transacoes ? "transactions.json" : "locations.json")});
    shopifyteste::Conector conector;
    ASSERT_TRUE(Le(conector)) << c.caso;
    EXPECT_EQ(conector.Pedidos().RecordCount(), 2) << c.caso;
  }
  EXPECT_EQ(conectorteste::Cenario::Valor(
                "SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE CHAVE = '5001000001' AND "
                "STATUS = '2' AND EVENTO = 'Busca de Pagamentos'"),
            "1");
}

// A store with a long history costs what changed: a pass asks for the pages of its window
// (the settings date less 10 days) and the per-order requests of the new orders, never the
// old orders (5,000 of them, 20 pages of 250 if the list were read whole).
TEST_F(ImportaPedidos, APassAsksForTheWindowNotTheHistory) {
  const std::string hoje = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
  const std::string antigo = rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(rtl::Date(), -400));
  shopifyteste::ServeHistorico(servidor_, Api(""),
                               std::make_shared<fakes::HistoricoPedidos>(5000, 20, antigo, hoje));
  const auto passa = [this] {
    servidor_.ClearRequests();
    shopifyteste::Conector c;
    EXPECT_TRUE(c.Executa());
    return std::vector<size_t>{
        Requisicoes("GET", "/orders.json").size(), Requisicoes("GET", "/orders/").size(),
        Requisicoes("GET", "/locations.json").size(), servidor_.RequestCount()};
  };
  // One page, a transactions request per new order, the location.
  EXPECT_EQ(passa(), (std::vector<size_t>{1, 20, 1, 22}));
  EXPECT_EQ(conectorteste::Cenario::Valor("SELECT COUNT(*) FROM PEDIDO_001"), "20");
  // Nothing new: the page alone (and the location).
  EXPECT_EQ(passa(), (std::vector<size_t>{1, 0, 1, 2}));
  EXPECT_EQ(conectorteste::Cenario::Valor("SELECT COUNT(*) FROM PEDIDO_001"), "20");
}
