// Reading the store's orders into the client datasets.
#include <algorithm>

#include "VTexTeste_test.h"

using vtexteste::Arquivo;

namespace {

// Each test prepares the fake store and ERP through Cenario, runs a Conector, then checks the
// requests the server received, the connector's datasets and the log.
class PedidosVTex : public vtexteste::Cenario {
 protected:
  // The && short-circuits, so Importa runs only after Prepara succeeded, and a failed Prepara
  // returns false with no import at all.
  bool Le(vtexteste::Conector& c) { return c.Prepara() && c.Importa(); }

  static std::string Campo(data::ClientDataSet& cds, const std::string& chave,
                           const std::string& valorChave, const std::string& campo) {
    // Locate also moves the cursor to the matching row, so later FieldByName calls in a test read
    // that same row; a missing row gives a marker string, so the mismatch shows in the assertion
    // message.
    if (!cds.Locate(chave, data::Value(valorChave))) return "<sem linha>";
    return cds.FieldByName(campo).AsString();
  }

  // A list of `n` orders none of which the store gives a record for.
  static std::string Lista(int n, int primeiro) {
    net::Json lista = net::Json::array();
    // Ids are "9", the number and "-01": n = 2, primeiro = 100 gives 9100-01 and 9101-01, so
    // distinct starts keep pages from repeating ids.
    for (int i = 0; i < n; ++i)
      lista.push_back({{"orderId", "9" + std::to_string(primeiro + i) + "-01"}});
    return net::Json{{"list", lista}}.dump();
  }
};

}  // namespace

TEST_F(PedidosVTex, CustomersOrdersPaymentsAndItemsAreMapped) {
  vtexteste::Opcoes o;
  o.status = "ready-for-handling";
  Configura(o);
  AcrescentaItem("99999");
  vtexteste::Conector c;
  ASSERT_TRUE(Le(c));

  const auto lista = Requisicoes("GET", "/oms/pvt/orders");
  ASSERT_EQ(lista.size(), 5u);  // the page, then the four records
  EXPECT_EQ(lista[0].path, Api("/oms/pvt/orders"));
  EXPECT_EQ(lista[0].Query("page"), "1");
  EXPECT_EQ(lista[0].Query("per_page"), "100");
  EXPECT_EQ(lista[0].Query("f_status"), "ready-for-handling");
  // The creation filter runs from ten days back at 00:00:00.000Z through today at 23:59:59.999Z.
  const std::string hoje = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
  const std::string inicio = rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(rtl::Date(), -10));
  EXPECT_EQ(lista[0].Query("f_creationDate"),
            "creationDate:[" + inicio + "T00:00:00.000Z TO " + hoje + "T23:59:59.999Z]");
  // Every request, the list and each record, must carry the app key header; the path is streamed
  // into any failure message.
  for (const auto& r : servidor_.Requests())
    EXPECT_EQ(r.Header("X-VTEX-API-AppKey"), "vtexappkey-loja") << r.path;

  // Two orders of one CPF give one customer; the order without a customer is left out.
  auto& cli = c.Clientes();
  ASSERT_EQ(cli.RecordCount(), 2);
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "NOME"), "JOAO D'AVILA");
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "FANTASIA"), "JOAO D'AVILA");
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "EMAIL"), "joao.avila@example.com");
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "ENDERECO"), "RUA DAS FLORES");
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "CEP"), "01415001");
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "CEP_ENT"), "01415001");
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "NUM_COB"), "120");
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "HISTORICO"), "PIX");  // the later order's
  EXPECT_EQ(Campo(cli, "CNPJ", "11444777000161", "NOME"), "ACME COMERCIO LTDA");
  EXPECT_EQ(Campo(cli, "CNPJ", "11444777000161", "FANTASIA"), "ACME");
  EXPECT_EQ(Campo(cli, "CNPJ", "11444777000161", "HISTORICO"), "BOLETO");
  ASSERT_TRUE(c.CEPs().Locate("CEP", data::Value(std::string("01415001"))));
  EXPECT_EQ(c.CEPs().FieldByName("UF").AsString(), "SP");

  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 3);
  // PGTO holds each instalment's days followed by a space, so a single instalment of 1 reads "1 ".
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC_1001-01", "PGTO"), "30 60 90 ");
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC_1001-01", "SIT_DUP"), "07");
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC_1001-01", "TAB_TRANS"), "2345");
  // FRETE, CIF and DT_EMISSAO are read from the row Campo left the cursor on, EC_1001-01.
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 15);
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "2");
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("DT_EMISSAO").AsDateTime()),
            "2024-03-06");
  // Kept so the order's items can be found by NUMERO below.
  const std::string numero = ped.FieldByName("NUMERO").AsString();
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC_1002-01", "PGTO"), "1 ");
  // The cursor now stands on EC_1002-01: no carrier table, no freight, CIF "1".
  EXPECT_EQ(ped.FieldByName("TAB_TRANS").AsString(), "");
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 0);
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "1");
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC_1004-01", "SIT_DUP"), "09");
  // The cursor is on EC_1004-01, whose customer is the CPF shared with another order, so both
  // orders point at one CODCLI.
  EXPECT_EQ(ped.FieldByName("CODCLI").AsString(), Campo(cli, "CNPJ", "39053344705", "CODCLI"));

  auto& itens = c.Itens();
  ASSERT_TRUE(itens.Locate("NUMERO", data::Value(numero)));
  EXPECT_EQ(itens.FieldByName("CODIGO").AsString(), "1001");
  EXPECT_EQ(itens.FieldByName("COR").AsString(), "001");
  EXPECT_EQ(itens.FieldByName("TAM").AsString(), "P");
  EXPECT_DOUBLE_EQ(itens.FieldByName("QTDE").AsFloat(), 2);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO").AsFloat(), 44.9);
  // Four item rows across the three imported orders.
  EXPECT_EQ(itens.RecordCount(), 4);
  EXPECT_TRUE(NoLog("I Lendo pedido 1002-01 da 1° página"));
  EXPECT_TRUE(NoLog("I Total de pedidos lidos 4"));
  EXPECT_EQ(ComecaCom("E Pedido EC_1003-01 não importado: Pedido sem cliente"), 1);
}

TEST_F(PedidosVTex, OrdersInTheErpCostNoRequestAndListPricesWithoutStorePrices) {
  // With EC_1001-01 already in PEDIDO_001, its record is never requested, and it and the order
  // without a customer leave two of the four listed.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000050', 'EC_1001-01')");
  vtexteste::Opcoes o;
  o.precosSite = "N";
  Configura(o);
  vtexteste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_TRUE(Requisicoes("GET", "/oms/pvt/orders/1001-01").empty());
  // No status option was configured, so no f_status filter goes out.
  EXPECT_TRUE(Requisicoes("GET", "/oms/pvt/orders")[0].Query("f_status").empty());
  EXPECT_EQ(c.Pedidos().RecordCount(), 2);
  ASSERT_TRUE(c.Itens().Locate("CODIGO", data::Value(std::string("2001"))));
  EXPECT_DOUBLE_EQ(c.Itens().FieldByName("PRECO").AsFloat(), 159.9);
  EXPECT_TRUE(NoLog("I Total de pedidos lidos 4"));
}

// A full page asks for the next; a page that fails (refused, or a reply that is not the
// list) ends the list there, the orders read are kept, and a record the store refuses
// leaves only that order out.
TEST_F(PedidosVTex, PagingStopsAtAFailedPage) {
  const struct {
    fakes::CannedReply terceira;
    std::string log, evento;
  } casos[] = {
      {{500, "erro interno"},
       "E Não foi possível buscar os pedidos da página 3 na API. Retorno erro interno",
       "Busca de Pedidos|2|3|Nao foi possivel buscar os pedidos da pagina na API. Retorno: erro "
       "interno"},
      {{200, "<html>manutencao</html>", "text/html"},
       "E Não foi possível buscar os pedidos da página 3 na API. Exceção A resposta não é uma "
       "lista: <html>manutencao</html>",
       "Busca de Pedidos|2|3|Nao foi possivel buscar os pedidos da pagina na API. Excecao: A "
       "resposta não é uma lista: <html>manutencao</html>"},
  };
  for (const auto& caso : casos) {
    servidor_.ClearRequests();
    Executa("DELETE FROM LOG_INTEGRACAO");
    // Two full pages of 100 lead to a third request; the fourth reply is never reached, because
    // the failed third page ends the paging.
    servidor_.OnSequence(
        "GET", Api("/oms/pvt/orders"),
        {{200, Lista(100, 100)}, {200, Lista(100, 200)}, caso.terceira, {200, Lista(1, 900)}});
    // Every record answers 404, so all 200 listed orders are left out and no order row remains.
    servidor_.On("GET", Api("/oms/pvt/orders/{id}"), {404, R"({"error":"not found"})"});
    vtexteste::Conector c;
    ASSERT_TRUE(Le(c));
    const auto paginas = Requisicoes("GET", "/oms/pvt/orders");
    int listas = 0;
    // Only exact list paths are counted, since the record requests share the list path's prefix.
    for (const auto& r : paginas) listas += r.path == Api("/oms/pvt/orders");
    EXPECT_EQ(listas, 3) << caso.log;
    // Three list pages plus 200 record lookups.
    EXPECT_EQ(paginas.size(), 3u + 200u);
    EXPECT_TRUE(NoLog(caso.log)) << caso.log;
    EXPECT_TRUE(NoLog("I Total de pedidos lidos 200"));
    EXPECT_EQ(c.Pedidos().RecordCount(), 0);
    const auto eventos = Eventos("VTex");
    EXPECT_NE(std::find(eventos.begin(), eventos.end(), caso.evento), eventos.end()) << caso.log;
  }
  // LOG_INTEGRACAO is emptied each case, but this log is not, so 9100-01's refusal in both cases
  // is counted twice.
  EXPECT_EQ(ComecaCom("E Não foi possível buscar os dados do pedido 9100-01 na API. Retorno "), 2);
}

// A first page that could not be asked for at all fails the step; one the store refused
// leaves the pass going without orders.
TEST_F(PedidosVTex, FirstPageFailures) {
  {
    // A refused first page is not a failure of the step: Prepara and Importa still return true,
    // with no orders.
    servidor_.On("GET", Api("/oms/pvt/orders"), {401, R"({"error":"unauthorized"})"});
    vtexteste::Conector c;
    EXPECT_TRUE(c.Prepara());
    EXPECT_TRUE(c.Importa());
    EXPECT_EQ(c.Pedidos().RecordCount(), 0);
    EXPECT_EQ(ComecaCom("E Não foi possível buscar os pedidos da página 1 na API. Retorno "), 1);
  }
  {
    // Nothing listens on port 1 of the loopback, so connecting fails and Prepara returns false.
    GravaConfiguracao(
        "[OPCAO]\r\nOpcao=14\r\n[Site]\r\nEndereco=http://127.0.0.1:1/api\r\n"
        "Usuario=k\r\nSenha=t0ken-secreto\r\n");
    vtexteste::Conector c;
    EXPECT_FALSE(c.Prepara());
    EXPECT_EQ(ComecaCom("E Não foi possível conectar na API. Exceção "), 1);
    // The configured password must appear in no log line, even in the connection error.
    for (const auto& l : Log()) EXPECT_EQ(l.find("t0ken-secreto"), std::string::npos) << l;
  }
}

// An order whose mapping fails part-way leaves nothing behind, not even a customer row.
TEST_F(PedidosVTex, AnOrderThatFailsPartWayLeavesNothing) {
  Executa("ALTER TABLE MOEDA_001 DROP SITUACAO");  // the payment lookup fails
  servidor_.On("GET", Api("/oms/pvt/orders"),
               {200, R"({"list":[{"orderId":"1002-01"},{"orderId":"1004-01"}]})"});
  vtexteste::Conector c;
  ASSERT_TRUE(Le(c));
  // The failed mapping leaves neither order behind in orders, customers or CEPs.
  EXPECT_EQ(c.Pedidos().RecordCount(), 0);
  EXPECT_EQ(c.Clientes().RecordCount(), 0);
  EXPECT_EQ(c.CEPs().RecordCount(), 0);
  EXPECT_EQ(ComecaCom("E Não foi possível buscar o pedido 1002-01 da página 1. Exceção "), 1);
  EXPECT_TRUE(NoLog("I Total de pedidos lidos 0"));
}
