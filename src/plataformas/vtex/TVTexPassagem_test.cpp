// Whole passes against each kind of ERP database: orders into the ERP, their invoices back.
#include "VTexTeste_test.h"

namespace {

class PassagemVTex : public vtexteste::Cenario,
                     public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  PassagemVTex() : Cenario(GetParam()) {}

  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    servidor_.On("POST", Api("/oms/pvt/orders/{id}/start-handling"), {204, ""});
    servidor_.On("POST", Api("/oms/pvt/orders/{id}/invoice"),
                 {200, R"({"date":"2024-03-06","orderId":"x","receipt":"r"})"});
  }

  bool Passa() {
    vtexteste::Conector c;
    return c.Executa();
  }

  // An invoice for ERP order `numero`, with one line of item 1001/001/P.
  void Fatura(const std::string& numero, const std::string& fatura, const std::string& data) {
    Executa("UPDATE PEDIDO_001 SET NOTA = '" + fatura + "' WHERE NUMERO = '" + numero + "'");
    Executa("INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE, VALOR) VALUES ('" +
            fatura + "', '" + data + "', 'N', '3524031122233300018155001000000" + fatura +
            "1000000011', 123.45)");
    Executa("INSERT INTO NOTAITEN_001 (FATURA, CODIGO, COR, TAMANHO, PRECO, QTDE) VALUES ('" +
            fatura + "', '1001', '001', 'P', 44.9, 2)");
  }

  // Tracking on, no new orders listed, and ERP order `numero` of store order `id` invoiced
  // today as `fatura`.
  void PedidoFaturadoHoje(const std::string& numero, const std::string& id,
                          const std::string& fatura) {
    vtexteste::Opcoes o;
    o.rastreio = "S";
    o.data = rtl::DateToStr(rtl::Date());
    Configura(o);
    servidor_.On("GET", Api("/oms/pvt/orders"), {200, R"({"list":[]})"});
    Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('" + numero + "', 'EC_" + id + "')");
    Fatura(numero, fatura, rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()));
  }

  std::string Numero(const std::string& pedCli) {
    return Valor("SELECT NUMERO FROM PEDIDO_001 WHERE PED_CLI = '" + pedCli + "'");
  }
};

}  // namespace

TEST_P(PassagemVTex, OrdersAreWrittenAndTheirInvoicesSentBack) {
  vtexteste::Opcoes o;
  o.rastreio = "S";
  o.data = rtl::DateToStr(rtl::Date());
  Configura(o);
  AcrescentaItem("99999");
  EXPECT_FALSE(Passa());

  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.NOME, E.CNPJ, P.PGTO, P.TAB_TRANS, P.FRETE, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 3u);  // the order without a customer stays in the store
  EXPECT_EQ(pedidos[0][0], "EC_1001-01");
  EXPECT_EQ(pedidos[0][1], "JOAO D'AVILA");
  EXPECT_EQ(pedidos[0][2], "390.533.447-05");
  EXPECT_EQ(pedidos[0][3], "30 60 90 ");
  EXPECT_EQ(pedidos[0][4], "2345");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[0][5]), 15);
  EXPECT_EQ(pedidos[0][6], "2");
  EXPECT_EQ(pedidos[1][2], "11.444.777/0001-61");
  EXPECT_EQ(pedidos[2][0], "EC_1004-01");
  EXPECT_EQ(pedidos[2][2], "390.533.447-05");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM ENTIDADE_001"), "3");

  // Invoiced: the store's own orders only, never a counter order or another channel's.
  const std::string hoje = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
  Fatura(Numero("EC_1001-01"), "F1", hoje);
  Executa("UPDATE PEDIDO_001 SET RASTREIO_ECOM = 'ENT' WHERE PED_CLI = 'EC_1002-01'");
  Fatura(Numero("EC_1002-01"), "F2", hoje);
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000050', '')");
  Fatura("000050", "F3", hoje);
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000051', 'ML-77')");
  Fatura("000051", "F4", hoje);
  // The same item in a second deposit: still one invoice item.
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE, ID_ECOM) "
      "VALUES ('1001', '001', 'P', '02', 'S', 1, '40001')");
  servidor_.ClearRequests();
  EXPECT_FALSE(Passa());

  const auto inicio = Requisicoes("POST", "/oms/pvt/orders/1001-01/start-handling");
  EXPECT_EQ(inicio.size(), 1u);
  EXPECT_TRUE(Requisicoes("POST", "/oms/pvt/orders/1002-01/start-handling").empty());
  const auto notas = Requisicoes("POST", "/oms/pvt/orders/");
  ASSERT_EQ(notas.size(), 3u);  // one start-handling, two invoices
  const auto nota = Requisicoes("POST", "/oms/pvt/orders/1001-01/invoice");
  ASSERT_EQ(nota.size(), 1u);
  const net::Json corpo = Corpo(nota[0]);
  EXPECT_EQ(corpo["type"], "Output");
  EXPECT_EQ(corpo["invoiceNumber"], "F1");
  int ano = 0, mes = 0, dia = 0;
  rtl::DecodeDate(rtl::Date(), ano, mes, dia);
  EXPECT_EQ(corpo["issuanceDate"],
            std::to_string(ano) + "-" + std::to_string(mes) + "-" + std::to_string(dia));
  EXPECT_EQ(corpo["invoiceValue"], "12345");
  EXPECT_EQ(corpo["invoiceKey"], "3524031122233300018155001000000F11000000011");
  ASSERT_EQ(corpo["items"].size(), 1u);
  EXPECT_EQ(corpo["items"][0]["id"], "40001");
  EXPECT_EQ(corpo["items"][0]["quantity"], 2);
  EXPECT_DOUBLE_EQ(corpo["items"][0]["price"].get<double>(), 4490);
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE PED_CLI = 'EC_1001-01'"), "FAT");
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE PED_CLI = 'EC_1002-01'"), "FAT");
  EXPECT_EQ(Valor("SELECT COALESCE(RASTREIO_ECOM, '-') FROM PEDIDO_001 WHERE NUMERO = '000050'"),
            "-");

  // Nothing is sent twice.
  servidor_.ClearRequests();
  EXPECT_FALSE(Passa());
  EXPECT_TRUE(Requisicoes("POST").empty());
}

// A statement that fails while one invoice is reported is logged for that order, which
// stays at its stage for the next pass; the pass goes on with the other orders.
TEST_P(PassagemVTex, AFailingInvoiceStatementLeavesTheOrderForTheNextPass) {
  // Invoices of three days ago, read from a start date of three days ago: once it fails,
  // the start date written back for the next pass does not move past them.
  const rtl::TDateTime emissao = rtl::IncDay(rtl::Date(), -3);
  vtexteste::Opcoes o;
  o.rastreio = "S";
  o.data = rtl::DateToStr(emissao);
  Configura(o);
  servidor_.On("GET", Api("/oms/pvt/orders"), {200, R"({"list":[]})"});
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000061', 'EC_61-01')");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000062', 'EC_62-01')");
  Fatura("000061", "F61", rtl::FormatDateTime("yyyy-mm-dd", emissao));
  Fatura("000062", "F62", rtl::FormatDateTime("yyyy-mm-dd", emissao));
  Executa("DROP TABLE NOTAITEN_001");
  servidor_.On("POST", Api("/oms/pvt/orders/62-01/start-handling"), {500, "fora do ar"});
  EXPECT_FALSE(Passa());
  EXPECT_TRUE(Requisicoes("POST").empty());
  EXPECT_EQ(ComecaCom("E Não foi possível associar a nota F61 do pedido 000061. Exceção "), 1);
  EXPECT_EQ(ComecaCom("E Não foi possível associar a nota F62 do pedido 000062. Exceção "), 1);
  EXPECT_TRUE(NoLog("I Termino da Execução com Problemas"));

  Executa(
      "CREATE TABLE NOTAITEN_001 (FATURA VARCHAR(10) NOT NULL, CODIGO VARCHAR(20), "
      "COR VARCHAR(5), TAMANHO VARCHAR(5), PRECO NUMERIC(15,4), QTDE NUMERIC(15,3))");
  EXPECT_FALSE(Passa());
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000061'"), "FAT");
  // A refused start of handling: no invoice, the order is asked for again next time.
  EXPECT_TRUE(Requisicoes("POST", "/oms/pvt/orders/62-01/invoice").empty());
  EXPECT_EQ(Valor("SELECT COALESCE(RASTREIO_ECOM, '-') FROM PEDIDO_001 WHERE NUMERO = '000062'"),
            "-");
  EXPECT_EQ(ComecaCom("E Não foi possível atualizar o status no pedido 000062 para Preparando "
                      "entrega. Retorno fora do ar"),
            1);
}

// An invoice whose post lost its reply may be attached: it is reported once and not posted
// again, the order left at its stage for a person to check.
TEST_P(PassagemVTex, AnInvoiceWhoseReplyIsLostIsNotPostedAgain) {
  PedidoFaturadoHoje("000071", "71-01", "F71");
  servidor_.On("POST", Api("/oms/pvt/orders/{id}/invoice"), fakes::CannedReply(200, "{}").Drop());
  EXPECT_FALSE(Passa());
  servidor_.On("POST", Api("/oms/pvt/orders/{id}/invoice"), {200, "{}"});
  EXPECT_FALSE(Passa());
  EXPECT_EQ(Requisicoes("POST", "/oms/pvt/orders/71-01/invoice").size(), 1u);
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000071'"), "ENT");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2' AND CHAVE = 'F71'"), "1");
}

// An invoice the store answers 200 with its error in the body did not reach it: the order
// is not marked invoiced, the refusal is reported, and the invoice goes again next pass.
TEST_P(PassagemVTex, AnInvoiceAnsweredWithAnErrorInItsBodyIsPostedAgain) {
  PedidoFaturadoHoje("000782", "78-01", "F78");
  servidor_.On("POST", Api("/oms/pvt/orders/{id}/invoice"),
               {200, R"({"error":{"code":"1","message":"Invoice number already used"}})"});
  EXPECT_FALSE(Passa());
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000782'"), "ENT");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2' AND "
                  "EVENTO = 'Envio de Nota'"),
            "1");
  servidor_.On("POST", Api("/oms/pvt/orders/{id}/invoice"),
               {200, R"({"date":"2024-03-06","orderId":"78-01","receipt":"r"})"});
  EXPECT_TRUE(Passa());
  EXPECT_EQ(Requisicoes("POST", "/oms/pvt/orders/78-01/invoice").size(), 2u);
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000782'"), "FAT");
}

// The product statement runs on every kind of database: the catalogue goes out once with
// its lookups, stock and prices, and an unchanged catalogue sends nothing.
TEST_P(PassagemVTex, ExportsTheCatalogueOnce) {
  PreparaCatalogo();
  RotasCatalogo();
  vtexteste::Opcoes o;
  o.produtos = "S";
  o.categorias = "S";
  o.marcas = "S";
  o.extra = "COLECAO=07\r\n";
  Configura(o);
  ASSERT_TRUE(Passa());
  EXPECT_EQ(Requisicoes("POST", "/catalog/pvt/stockkeepingunit").size(), 5u);
  EXPECT_EQ(Requisicoes("PUT", "/catalog/pvt/product/").size(), 2u);
  EXPECT_EQ(Requisicoes("PUT", "/logistics/pvt/inventory/skus/").size(), 5u);
  EXPECT_EQ(Requisicoes("PUT", "/pricing/prices/").size(), 5u);
  const auto produtos = Requisicoes("POST", "/catalog/pvt/product");
  ASSERT_EQ(produtos.size(), 2u);
  EXPECT_EQ(Corpo(produtos[0])["CategoryId"], 10);
  EXPECT_EQ(Corpo(produtos[0])["BrandId"], 2000001);
  EXPECT_EQ(Corpo(produtos[0])["Description"], "Camiseta 100% algodão, gola redonda.");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM IS NULL OR MD5 IS NULL"), "0");
  EXPECT_EQ(ComecaCom("E "), 0);

  servidor_.ClearRequests();
  ASSERT_TRUE(Passa());
  EXPECT_TRUE(Requisicoes("POST", "/catalog").empty());
  EXPECT_TRUE(Requisicoes("PUT").empty());
}

// An order with a SKU the ERP does not know is held whole, reported once, and keeps the
// start date where it was; once the ERP knows the SKU, the next pass writes it.
TEST_P(PassagemVTex, AnOrderWithAnUnknownSkuIsHeldUntilTheErpKnowsIt) {
  const std::string inicio = rtl::DateToStr(rtl::IncDay(rtl::Date(), -3));
  vtexteste::Opcoes o;
  o.data = inicio;
  Configura(o);
  servidor_.On("GET", Api("/oms/pvt/orders"),
               {200, R"({"list":[{"orderId":"1001-01"},{"orderId":"1002-01"}]})"});
  const auto passa = [this] { return Passa(); };
  ConfereRetido(passa, {"EC_1002-01"}, 1, inicio, "EC_1001-01",
                "produto 99999 da API não encontrado no ERP");
  AcrescentaItem("99999");
  ConfereLiberado(passa, "EC_1001-01", 2);
}

CONECTOR_EM_TODAS_AS_BASES(PassagemVTex);
