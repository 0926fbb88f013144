/*
 * Tests the import of Flexy orders against the fixture's HTTP server and ERP tables. Each test
 * queues the order pages on servidor_, runs ConectaEndereco and then CarregaCDS on a new
 * connector, and checks the client datasets and the recorded requests and events. The helpers
 * build the JSON: a person with an 11-digit document, a company with a 14-digit one, items with
 * quantity 2, price 50 and gross 100, and orders whose customer is left out when it is null. The
 * tests cover paging, the two date windows, field mapping, held and skipped orders, and the number
 * format.
 */
#include <gtest/gtest.h>

#include "plataformas/flexy/FlexyTeste_test.h"
#include "rtl/Strings.h"

namespace {

net::Json Endereco() {
  return {{"street", "Rua A"}, {"district", "Centro"},   {"complement", "ap 1"},
          {"number", "10"},    {"postCode", "01001000"}, {"city", "São Paulo"},
          {"state", "SP"}};
}

// The default document has 11 digits, which selects the person path; gender "1" maps to M.
net::Json Pessoa(const std::string& doc = "52998224725", const std::string& genero = "1") {
  return {{"identityNumber", doc}, {"firstName", "Ana"},      {"lastName", "Souza"},
          {"email", "Ana@X.com"},  {"primaryPhone", "11999"}, {"dateOfBirth", "1990-05-04"},
          {"gender", genero},      {"address", Endereco()}};
}

net::Json Empresa(const net::Json& inscricao) {
  return {
      {"identityNumber", "11222333000181"}, {"companyName", "Loja Beta"}, {"tradeName", "Beta"},
      {"stateRegistration", inscricao},     {"email", "b@x.com"},         {"primaryPhone", "1133"}};
}

net::Json Item(const std::string& referencia, double quantidade = 2, double preco = 50) {
  return {{"variant", {{"referenceCode", referencia}}},
          {"name", "Produto"},
          {"quantity", quantidade},
          {"unitPrice", preco},
          {"promotionDiscount", 0},
          {"grossAmount", 100}};
}

// A null customer leaves the "customer" member out entirely, which makes the order an orphan.
net::Json Pedido(const std::string& numero, const net::Json& cliente, net::Json itens) {
  net::Json p = {{"number", numero},
                 {"createdAt", "2024-03-20T10:00:00"},
                 {"updatedAt", "2024-03-21T09:00:00"},
                 {"shippingTotal", 10},
                 {"grossAmount", 150.5},
                 {"total", 140.5},
                 {"promotionDiscount", 20},
                 {"items", std::move(itens)}};
  if (!cliente.is_null()) p["customer"] = cliente;
  return p;
}

std::string Campo(data::DataSet& ds, const char* nome) {
  return ds.FieldByName(nome).AsString();
}

}  // namespace

class FlexyPedidos : public FlexyTeste {};
INSTANCIA_EMBARCADO(FlexyPedidos);

// Page 1 holds exactly 100 orders, so a second request follows at offset 100. The single order on
// page 2 ends the paging. All 101 orders name the same document, which leaves one customer row.
TEST_P(FlexyPedidos, FullPageAsksForTheNextOneAndAShortPageEnds) {
  net::Json pagina1 = net::Json::array();
  for (int i = 0; i < 100; ++i)
    pagina1.push_back(Pedido(std::to_string(1000000000 + i), Pessoa(), {Item("1001-001-P")}));
  const net::Json pagina2 = net::Json::array({Pedido("2000000000", Pessoa(), {Item("1001")})});
  servidor_.OnSequence("GET", "/orders",
                       {{200, net::JsonText(pagina1)}, {200, net::JsonText(pagina2)}});
  auto flexy = NovoFlexy();
  ASSERT_TRUE(flexy->ConectaEndereco());
  ASSERT_TRUE(flexy->CarregaCDS());
  const auto pedidos = Requisicoes("GET", "/orders");
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].Query("offset"), "0");
  EXPECT_EQ(pedidos[0].Query("limit"), "100");
  EXPECT_EQ(pedidos[0].Query("statusFilter"), "status.paid");
  // The day before the configured start date.
  EXPECT_EQ(pedidos[0].Query("statusChangeFrom"), "2024-03-19");
  EXPECT_EQ(pedidos[0].Query("statusChangeTo"), "2024-03-21");
  EXPECT_EQ(pedidos[1].Query("offset"), "100");
  // The token travels in every page's query, not only the first.
  EXPECT_EQ(pedidos[1].Query("token"), kToken);
  EXPECT_EQ(flexy->FCDSPedidos->RecordCount(), 101);
  EXPECT_EQ(flexy->FCDSClientes->RecordCount(), 1);  // one customer, found again by document
  EXPECT_EQ(flexy->FCDSPedido4->RecordCount(), 101);
  EXPECT_TRUE(Eventos().empty());
}

TEST_P(FlexyPedidos, StatusFilterAsksForItsOwnWindow) {
  // The same start date with a status option moves the window to ten days before it (2024-03-10)
  // and switches to the status/from/to parameters.
  home_->GravaConfiguracao("[OPCAO]\r\nOpcao=0\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                           "\r\nSenha=" + kToken +
                           "\r\nData=20/03/2024\r\nStatusPedido=status.billed\r\n[Exporta]\r\n"
                           "Tabela=01\r\nDeposito=01\r\n");
  servidor_.On("GET", "/orders", {200, "[]"});
  auto flexy = NovoFlexy();
  ASSERT_TRUE(flexy->ConectaEndereco());
  ASSERT_TRUE(flexy->CarregaCDS());
  const auto pedidos = Requisicoes("GET", "/orders");
  ASSERT_EQ(pedidos.size(), 1u);  // an empty page ends the paging
  // The paging parameters come first and the token last.
  EXPECT_EQ(pedidos[0].target,
            "/orders?offset=0&limit=100&status=status.billed&from=2024-03-10&to=2024-03-21&token=" +
                kToken);
}

TEST_P(FlexyPedidos, OrdersMapIntoTheClientDatasets) {
  // Order 1000000001 already exists in PEDIDO_001, so only three of the four orders are imported.
  Executa(
      "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI) VALUES ('000050', '00001', '1000000001')");
  Executa("UPDATE PRODUTO_001 SET IPI = 5 WHERE CODIGO = '1001'");
  Executa("UPDATE TABTRAN_001 SET CONTATO = 'Sedex' WHERE CODIGO = '001'");
  // Marks Monday the 25th as non-working for the delivery date checked below.
  Executa("INSERT INTO ANO_001 (DATA, DIA_UTIL) VALUES ('2024-03-25', 'N')");
  // Discount 10 on gross 100 gives a ratio of 0.1. The shipping method's estimate of 3 is two
  // working days after emission.
  net::Json desconto = Item("1001-001-P", 2, 50);
  desconto["promotionDiscount"] = 10;
  desconto["shippingMethod"] = {
      {"originalPrice", 12}, {"name", "sedex"}, {"estimatedDeliveryTo", 3}};
  net::Json semVariante = Item("x");
  semVariante.erase("variant");
  semVariante["name"] = "2001";  // the name as the product code
  net::Json comprado = Pedido("1000000003", Pessoa(), {Item("2001-001-42")});
  comprado["shippingTotal"] = "15.9";  // a quoted amount reads as 0
  comprado["orderGatewayInfo"] = {
      {"data",
       {{{"code", "other"}, {"value", "x"}}, {{"code", "transaction-id"}, {"value", "tx-9"}}}}};
  const net::Json pagina =
      net::Json::array({Pedido("1000000001", Pessoa(), {Item("1001")}),  // already in the ERP
                        Pedido("1000000002", Pessoa(), {desconto, semVariante}), comprado,
                        Pedido("1000000004", Empresa(nullptr), {Item("2001-001-40")})});
  servidor_.On("GET", "/orders", {200, net::JsonText(pagina)});
  auto flexy = NovoFlexy();
  ASSERT_TRUE(flexy->ConectaEndereco());
  ASSERT_TRUE(flexy->CarregaCDS());

  data::ClientDataSet& clientes = *flexy->FCDSClientes;
  // CODCLI is numbered by order of appearance: the person gets 1 and the company 2.
  ASSERT_EQ(clientes.RecordCount(), 2);
  ASSERT_TRUE(clientes.Locate("CNPJ", data::Value(std::string("52998224725"))));
  EXPECT_EQ(Campo(clientes, "CODCLI"), "1");
  EXPECT_EQ(Campo(clientes, "NOME"), "ANA SOUZA");
  EXPECT_EQ(Campo(clientes, "INSCRICAO"), "ISENTO");
  EXPECT_EQ(Campo(clientes, "SEXO"), "M");
  EXPECT_EQ(Campo(clientes, "EMAIL"), "Ana@X.com");
  EXPECT_EQ(clientes.FieldByName("DT_NASC").AsDateTime(), rtl::EncodeDate(1990, 5, 4));
  ASSERT_TRUE(clientes.Locate("CNPJ", data::Value(std::string("11222333000181"))));
  EXPECT_EQ(Campo(clientes, "CODCLI"), "2");
  EXPECT_EQ(Campo(clientes, "NOME"), "LOJA BETA");
  EXPECT_EQ(Campo(clientes, "INSCRICAO"), "ISENTO");  // null registration
  // Only the person has an address, and every one of her orders repeats the same CEP.
  EXPECT_EQ(flexy->FCDSCEPs->RecordCount(), 1);

  data::ClientDataSet& pedidos = *flexy->FCDSPedidos;
  ASSERT_EQ(pedidos.RecordCount(), 3);
  pedidos.First();
  EXPECT_EQ(Campo(pedidos, "NUMERO"), "1");
  EXPECT_EQ(Campo(pedidos, "PED_CLI"), "1000000002");
  EXPECT_EQ(Campo(pedidos, "CODCLI"), "1");
  EXPECT_EQ(Campo(pedidos, "CIF"), "2");
  EXPECT_DOUBLE_EQ(pedidos.FieldByName("FRETE").AsFloat(), 10);
  EXPECT_EQ(Campo(pedidos, "TAB_TRANS"), "001");
  // Thursday + 2 working days is Monday, a holiday in ANO: Tuesday.
  EXPECT_EQ(pedidos.FieldByName("ENTREGA").AsDateTime(), rtl::EncodeDate(2024, 3, 26));
  pedidos.Next();
  EXPECT_EQ(Campo(pedidos, "NUMERO"), "2");
  EXPECT_EQ(Campo(pedidos, "CODCLI"), "1");
  EXPECT_EQ(Campo(pedidos, "CIF"), "1");
  // The transaction id is taken from the second gateway entry, coded "transaction-id", and stored
  // upper-cased.
  EXPECT_EQ(Campo(pedidos, "ID_TRANSACAO"), "TX-9");
  pedidos.Next();
  EXPECT_EQ(Campo(pedidos, "CODCLI"), "2");

  data::ClientDataSet& itens = *flexy->FCDSPedItens;
  // Two items from the second order, then one each from the third and fourth.
  ASSERT_EQ(itens.RecordCount(), 4);
  itens.First();
  EXPECT_EQ(Campo(itens, "CODIGO") + "|" + Campo(itens, "COR") + "|" + Campo(itens, "TAM"),
            "1001|001|P");
  EXPECT_DOUBLE_EQ(itens.FieldByName("IPI").AsFloat(), 5);
  // A ratio of 0.1 reads as "010", and PRECO is 50 × 0.9.
  EXPECT_EQ(Campo(itens, "DESCONTO"), "010");
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO").AsFloat(), 45);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO_ORIG").AsFloat(), 50);
  itens.Next();
  EXPECT_EQ(Campo(itens, "CODIGO") + "|" + Campo(itens, "COR") + "|" + Campo(itens, "TAM"),
            "2001|0|0");
  itens.Next();  // a product without IPI
  EXPECT_EQ(Campo(itens, "CODIGO") + "|" + Campo(itens, "COR") + "|" + Campo(itens, "TAM"),
            "2001|001|42");
  EXPECT_DOUBLE_EQ(itens.FieldByName("IPI").AsFloat(), 0);

  data::ClientDataSet& resumos = *flexy->FCDSPedido4;
  ASSERT_EQ(resumos.RecordCount(), 3);
  resumos.First();
  // Numbers are written with a decimal comma by the connector's own format. "Valor Original Frete"
  // comes from the first item's shipping method.
  EXPECT_EQ(Campo(resumos, "OBSERVACAO2"),
            "Valor Total Bruto: 150,5\r\nValor Total Líquido: 140,5\r\nValor Frete: 10\r\n"
            "Valor Original Frete: 12\r\nValor Desconto: 20\r\nCEP: 01001000");
  EXPECT_TRUE(Eventos().empty());
}

TEST_P(FlexyPedidos, FailedOrOrphanOrdersLeaveNoRows) {
  // Dropping the second item's quantity makes the whole order fail, first item included.
  net::Json semQuantidade = Item("1001-001-M");
  semQuantidade.erase("quantity");
  const net::Json pagina = net::Json::array(
      {Pedido("1000000010", Pessoa("11144477735"), {Item("1001-001-P"), semQuantidade}),
       Pedido("1000000011", nullptr, {Item("1001-001-P")}),
       Pedido("1000000012", Pessoa("52998224725", "2"), {Item("2001-001-40")})});
  servidor_.On("GET", "/orders", {200, net::JsonText(pagina)});
  auto flexy = NovoFlexy();
  ASSERT_TRUE(flexy->ConectaEndereco());
  ASSERT_TRUE(flexy->CarregaCDS());
  // Only the third order is left, numbered as if the others had never been read.
  ASSERT_EQ(flexy->FCDSPedidos->RecordCount(), 1);
  flexy->FCDSPedidos->First();
  EXPECT_EQ(Campo(*flexy->FCDSPedidos, "PED_CLI"), "1000000012");
  EXPECT_EQ(Campo(*flexy->FCDSPedidos, "NUMERO"), "1");
  ASSERT_EQ(flexy->FCDSClientes->RecordCount(), 1);
  flexy->FCDSClientes->First();
  EXPECT_EQ(Campo(*flexy->FCDSClientes, "CNPJ"), "52998224725");
  EXPECT_EQ(Campo(*flexy->FCDSClientes, "CODCLI"), "1");
  EXPECT_EQ(Campo(*flexy->FCDSClientes, "SEXO"), "F");
  EXPECT_EQ(flexy->FCDSPedItens->RecordCount(), 1);
  EXPECT_EQ(flexy->FCDSPedido4->RecordCount(), 1);
  const auto eventos = Eventos();
  ASSERT_EQ(eventos.size(), 2u);
  // Both events come from orders 1000000010 and 1000000011. The first names page 1 as the page of
  // the failed order.
  for (const auto& e : eventos) EXPECT_EQ(e.rfind("Importacao de Pedidos|2|10000000", 0), 0u) << e;
  EXPECT_NE(eventos[0].find("Nao foi possivel buscar o pedido da pagina 1. Excecao: "),
            std::string::npos);
  // The order without a customer is reported once, not at every pass.
  auto outra = NovoFlexy();
  ASSERT_TRUE(outra->ConectaEndereco());
  ASSERT_TRUE(outra->CarregaCDS());
  int semCliente = 0;
  for (const auto& e : Eventos())
    semCliente += e.rfind("Importacao de Pedidos|2|1000000011|", 0) == 0;
  EXPECT_EQ(semCliente, 1);
}

TEST_P(FlexyPedidos, OwnNumberFormatLeavesTheProcessAlone) {
  // The process default is switched to a decimal point, which the connector must not follow or
  // change.
  rtl::FormatSettings ponto = rtl::DefaultFormatSettings();
  const rtl::FormatSettings antes = ponto;
  ponto.DecimalSeparator = '.';
  ponto.ThousandSeparator = ',';
  rtl::SetDefaultFormatSettings(ponto);
  servidor_.On(
      "GET", "/orders",
      {200, net::JsonText(net::Json::array({Pedido("1000000020", Pessoa(), {Item("1001")})}))});
  {
    auto flexy = NovoFlexy();
    ASSERT_TRUE(flexy->ConectaEndereco());
    ASSERT_TRUE(flexy->CarregaCDS());
    EXPECT_EQ(rtl::DefaultFormatSettings().DecimalSeparator, '.');
    flexy->FCDSPedido4->First();
    // The connector still writes "150,5" with its own format.
    EXPECT_EQ(Campo(*flexy->FCDSPedido4, "OBSERVACAO2").rfind("Valor Total Bruto: 150,5\r\n", 0),
              0u);
  }
  // The process default is checked again after the connector is destroyed, then restored for the
  // following tests.
  EXPECT_EQ(rtl::DefaultFormatSettings().DecimalSeparator, '.');
  rtl::SetDefaultFormatSettings(antes);
}

// An order whose carrier the ERP cannot be asked for is held, never mapped without it; the
// order that names none still goes in, and the held one comes whole once the ERP answers.
TEST_P(FlexyPedidos, AFailedCarrierLookUpHoldsTheOrder) {
  Executa("UPDATE TABTRAN_001 SET CONTATO = 'Sedex' WHERE CODIGO = '001'");
  net::Json enviado = Item("1001-001-P");
  // Only this order's first item names a carrier, so only this order needs the lookup.
  enviado["shippingMethod"] = {{"originalPrice", 12}, {"name", "sedex"}};
  const net::Json pagina =
      net::Json::array({Pedido("1000000005", Pessoa(), {enviado}),
                        Pedido("1000000006", Pessoa(), {Item("2001-001-42")})});
  servidor_.On("GET", "/orders", {200, net::JsonText(pagina)});
  // Renaming the column makes the carrier query fail.
  Executa("ALTER TABLE TABTRAN_001 ALTER COLUMN CONTATO TO CONTATO_X");
  {
    auto flexy = NovoFlexy();
    ASSERT_TRUE(flexy->ConectaEndereco());
    // The result is not checked; only the rows and the event are.
    flexy->CarregaCDS();
    data::ClientDataSet& pedidos = *flexy->FCDSPedidos;
    // Only the order that names no carrier is imported.
    ASSERT_EQ(pedidos.RecordCount(), 1);
    pedidos.First();
    EXPECT_EQ(Campo(pedidos, "PED_CLI"), "1000000006");
  }
  const auto eventos = Eventos();
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0].rfind("Importacao de Pedidos|2|1000000005|", 0), 0u) << eventos[0];
  EXPECT_NE(eventos[0].find("transportadora"), std::string::npos) << eventos[0];
  // The column is restored, and a new connector reads both orders again, the held one now with
  // carrier 001.
  Executa("ALTER TABLE TABTRAN_001 ALTER COLUMN CONTATO_X TO CONTATO");
  auto flexy = NovoFlexy();
  ASSERT_TRUE(flexy->ConectaEndereco());
  EXPECT_TRUE(flexy->CarregaCDS());
  data::ClientDataSet& pedidos = *flexy->FCDSPedidos;
  ASSERT_EQ(pedidos.RecordCount(), 2);
  pedidos.First();
  EXPECT_EQ(Campo(pedidos, "PED_CLI"), "1000000005");
  EXPECT_EQ(Campo(pedidos, "TAB_TRANS"), "001");
}
