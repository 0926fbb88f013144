// The Magento Qel connector against a fake store: the user as bearer token, the order list
// changed since the last pass, new orders with account customers and ERP products, and
// known orders blocked, released or cancelled in the ERP from the store's status.
#include "plataformas/magento2/TMagentoQel.h"

#include "ConectorTeste.h"
#include "MagentoTeste_test.h"
#include "jovlib/data/ClientDataSet.h"
#include "rtl/Strings.h"

namespace {

using magentoteste::Endereco;
using magentoteste::Item;
using magentoteste::Pagina;
using net::Json;

// Exposes the connector's protected steps so each test can run them one at a time. Every chain
// uses &&, so the first step that fails stops the steps after it.
class Conector : public TMagentoQel {
 public:
  // The order is fixed: read the INI, build the datasets, check the fields, and only then connect
  // to the store.
  bool Prepara() {
    return BuscaDadosINI() && MontaClientDataSets() && VerificaCampos() && ConectaEndereco();
  }
  // Importa fetches the order list and then loads the client, order and item datasets from it.
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  // Retorno runs Prepara again before GravaRetorno, so each return pass reads the settings and
  // connects anew.
  bool Retorno() { return Prepara() && GravaRetorno(); }
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
};

// Is written as the Usuario setting. The first test expects this value to be sent as the Bearer
// token and never to appear in the log.
const char* const kUsuario = "qel-us3r-t0ken";

// Takes magentoteste's Item and adds order_id and product_id. The product_id is the store id that
// Vincula links to an ERP row ("501").
Json QelItem(const std::string& orderId, const std::string& productId, const std::string& sku,
             double qtde, double preco) {
  Json i = Item(sku, qtde, preco);
  i["order_id"] = orderId;
  i["product_id"] = productId;
  return i;
}

// Order `id` of customer 77 with one item of store product 501 (1001-001-P).
Json Pedido(const std::string& id, const std::string& status = "processing") {
  // Pedido("1234") gives entity_id 1234 and increment_id "0001234". It has two items: a
  // configurable parent with no sku, then the simple item for 501. The discount is negative here,
  // and the first test expects VLR_DESC to be the positive 15.5.
  return {{"entity_id", std::stoi(id)},
          {"increment_id", "000" + id},
          {"status", status},
          {"customer_id", 77},
          {"created_at", "2024-03-05 10:00:00"},
          {"discount_amount", -15.5},
          {"shipping_amount", 12.9},
          {"items", Json::array({{{"product_type", "configurable"}, {"order_id", id}},
                                 QelItem(id, "501", "1001-001-P", 2, 50)})}};
}

// Has two addresses, and only the second is the default for billing and shipping. The tests expect
// Rua B and CEP 30000000 from that second address, and the taxvat stripped to the digits
// "39053344705".
const Json kCliente77 = {
    {"id", 77},
    {"firstname", "Bruno"},
    {"lastname", "Souza"},
    {"email", "bruno@example.com"},
    {"taxvat", "390.533.447-05"},
    {"addresses", Json::array({{{"postcode", "20000-000"},
                                {"city", "Rio"},
                                {"telephone", "21"},
                                {"street", Json::array({"Rua A", "1", "c1", "Bairro A"})}},
                               {{"default_billing", true},
                                {"default_shipping", true},
                                {"postcode", "30000-000"},
                                {"city", "BH"},
                                {"telephone", "31"},
                                {"street", Json::array({"Rua B", "2", "casa", "Bairro B"})}}})}};

// Base fixture: scenario "magqel", on the embedded Firebird base unless a parameterised subclass
// passes another type.
class MagentoQel : public conectorteste::Cenario {
 protected:
  explicit MagentoQel(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("magqel", tipo) {}

  // Returns before touching servidor_ when the base scenario is skipped. By default the store has
  // no orders, customer 77 resolves, and the status filter is "processing".
  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    servidor_.ExpectBearer(kUsuario);
    Pedidos(Json::array());
    servidor_.On("GET", "/rest/default/V1/customers/77", {200, kCliente77.dump()});
    Configura("processing");
  }

  // The Data setting 06/03/2024 is expected to reach the store as the updated_at filter
  // "2024-03-06 00:00:00". An empty status is used by the known-orders test.
  void Configura(const std::string& status) {
    GravaConfiguracao("[OPCAO]\r\nOpcao=20\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                      "\r\nUsuario=" + kUsuario + "\r\nSenha=nao-usada\r\nStatusPedido=" + status +
                      "\r\nData=06/03/2024\r\n[Exporta]\r\nSalvarExcecao=N\r\n");
  }

  // Returns one page whose total equals its count, so a single list request covers every order
  // given.
  void Pedidos(const Json& pedidos) {
    servidor_.On("GET", "/rest/default/V1/orders",
                 {200, Pagina(pedidos, static_cast<int>(pedidos.size())).dump()});
  }

  // The store product 501 is 1001-001-P in the ERP.
  void Vincula() {
    // The parameterised test adds the ID_ECOM column with ALTER TABLE before calling this.
    Executa(
        "UPDATE PA_ITEN_001 SET ID_ECOM = '501' WHERE CODIGO = '1001' AND COR = '001' "
        "AND TAM = 'P'");
  }

  // Finds the row by key first. A missing row yields "<sem linha>", so the assertion fails with a
  // readable value instead of comparing a field of whatever row is current.
  static std::string Campo(data::ClientDataSet& ds, const std::string& chave,
                           const std::string& valor, const std::string& campo) {
    if (!ds.Locate(chave, data::Value(valor))) return "<sem linha>";
    return ds.FieldByName(campo).AsString();
  }
};

// One processing order, with its product linked between Prepara and Importa so that product
// lookups see the link.
TEST_F(MagentoQel, TheUserIsTheTokenAndOnlyOrdersChangedSinceTheLastPassAreListed) {
  Pedidos(Json::array({Pedido("1234")}));
  Conector c;
  ASSERT_TRUE(c.Prepara());
  Vincula();
  ASSERT_TRUE(c.Importa());
  // No POST means no admin token request: the Usuario value is used directly as the token.
  EXPECT_TRUE(Requisicoes("POST").empty());
  for (const auto& r : servidor_.Requests())
    EXPECT_EQ(r.Header("Authorization"), std::string("Bearer ") + kUsuario) << r.path;
  const auto lista = Requisicoes("GET", "/rest/default/V1/orders");
  ASSERT_EQ(lista.size(), 1u);
  // Prefixes "searchCriteria" so each check below names only the bracketed path.
  const auto q = [&](const std::string& nome) { return lista[0].Query("searchCriteria" + nome); };
  EXPECT_EQ(q("[filter_groups][0][filters][0][field]"), "status");
  EXPECT_EQ(q("[filter_groups][0][filters][0][value]"), "processing");
  EXPECT_EQ(q("[filter_groups][1][filters][0][field]"), "updated_at");
  EXPECT_EQ(q("[filter_groups][1][filters][0][value]"), "2024-03-06 00:00:00");
  EXPECT_EQ(q("[filter_groups][1][filters][0][condition_type]"), "gteq");
  EXPECT_EQ(q("[pageSize]"), "20");
  EXPECT_EQ(q("[currentPage]"), "1");
  // Every log line is scanned, so the token must not appear anywhere in it.
  for (const auto& l : Log()) EXPECT_EQ(l.find(kUsuario), std::string::npos) << l;

  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 1);
  // The key is "EC" followed by 1234, not by the zero-padded increment_id.
  EXPECT_EQ(ped.FieldByName("PED_CLI").AsString(), "EC1234");
  EXPECT_DOUBLE_EQ(ped.FieldByName("VLR_DESC").AsFloat(), 15.5);
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "2");
  auto& cli = c.Clientes();
  ASSERT_EQ(cli.RecordCount(), 1);
  EXPECT_EQ(cli.FieldByName("CNPJ").AsString(), "39053344705");
  // Both the delivery and billing fields come from the default address (Rua B), not from the first
  // address in the array (Rua A).
  EXPECT_EQ(cli.FieldByName("ENDERECO").AsString(), "Rua B");
  EXPECT_EQ(cli.FieldByName("END_COB").AsString(), "Rua B");
  EXPECT_EQ(cli.FieldByName("CEP_ENT").AsString(), "30000000");
  auto& it = c.Itens();
  ASSERT_EQ(it.RecordCount(), 1);
  EXPECT_EQ(it.FieldByName("CODIGO").AsString() + it.FieldByName("COR").AsString() +
                it.FieldByName("TAM").AsString(),
            "1001001P");
  EXPECT_TRUE(NoLog("I Total de pedidos lidos 1"));
  EXPECT_TRUE(NoLog("I Inicio da leitura do pedido 1234 da 1° página na API"));
}

TEST_F(MagentoQel, PaymentTransactionAndCarrierAreMapped) {
  // MOEDA_001 rows give the SIT_DUP each payment method is expected to map to: pix to 81, credit
  // card to 31.
  Executa("INSERT INTO MOEDA_001 (TIPO, ABREV, SITUACAO) VALUES ('8', 'PX', '81')");
  Executa("INSERT INTO MOEDA_001 (TIPO, ABREV, SITUACAO) VALUES ('3', 'CC', '31')");
  Executa("INSERT INTO TABTRAN_001 (CODIGO, NOME) VALUES ('0042', 'Transp')");
  Json pix = Pedido("2001");
  pix["payment"] = {{"method", "omny_pix"}};
  // The first "response" value, "[1]", is not an object, so it produces the one conversion log
  // expected below. The second one carries the gateway_tid. The shipping method "transp_0042"
  // names carrier 0042 in TABTRAN_001.
  pix["extension_attributes"] = {
      {"payment_additional_info",
       Json::array({{{"key", "response"}, {"value", "[1]"}},
                    {{"key", "response"}, {"value", R"({"gateway_tid": "TID-77"})"}}})},
      {"shipping_assignments", Json::array({{{"shipping", {{"method", "transp_0042"}}}}})}};
  Json cartao = Pedido("2002");
  cartao["payment"] = {{"method", "omny_creditcard"}};
  cartao["extension_attributes"] = {
      {"payment_additional_info", Json::array({{{"key", "installments"}, {"value", "4"}}})}};
  Pedidos(Json::array({pix, cartao}));
  Conector c;
  ASSERT_TRUE(c.Prepara());
  Vincula();
  ASSERT_TRUE(c.Importa());
  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 2);
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC2001", "SIT_DUP"), "81");
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC2001", "ID_TRANSACAO"), "TID-77");
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC2001", "TAB_TRANS"), "0042");
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC2002", "SIT_DUP"), "31");
  // The card order has no shipping assignment, so its carrier stays empty.
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC2002", "TAB_TRANS"), "");
  EXPECT_EQ(ComecaCom("I Nao foi possivel converter o JSON para buscar o ID de Transacao"), 1);
}

// Order 3001's customer has no taxvat and no addresses. Order 3002 adds an item with no ERP link
// on top of the linked one. Both are expected to be skipped whole, leaving only 3003 with one
// client and one item.
TEST_F(MagentoQel, AnOrderWithoutItsCustomerOrWithAnUnknownProductWaitsWhole) {
  Json semCliente = Pedido("3001");
  semCliente["customer_id"] = 88;
  servidor_.On("GET", "/rest/default/V1/customers/88",
               {200, Json{{"id", 88}, {"firstname", "Sem"}}.dump()});
  Json desconhecido = Pedido("3002");
  desconhecido["items"].push_back(QelItem("3002", "999", "9999-001-P", 1, 5));
  Pedidos(Json::array({semCliente, desconhecido, Pedido("3003")}));
  Conector c;
  ASSERT_TRUE(c.Prepara());
  Vincula();
  ASSERT_TRUE(c.Importa());
  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 1);
  EXPECT_EQ(ped.FieldByName("PED_CLI").AsString(), "EC3003");
  EXPECT_EQ(c.Clientes().RecordCount(), 1);
  EXPECT_EQ(c.Itens().RecordCount(), 1);
  EXPECT_EQ(ComecaCom("E Não foi possível encontrar o produto 9999-001-P da API no ERP"), 1);
  std::vector<std::string> chaves;
  // The search for '|' starts at 24, which is where the key begins. For "Importacao de
  // Pedidos|2|EC3001|..." this keeps the event name, the 2 and the key, and cuts at the next
  // separator.
  for (const auto& e : Eventos("Magento")) chaves.push_back(e.substr(0, e.find('|', 24)));
  EXPECT_EQ(chaves, (std::vector<std::string>{"Importacao de Pedidos|2|EC3001",
                                              "Importacao de Pedidos|2|EC3002"}));
}

// Every order already exists in the ERP, so nothing is imported. FINANCEIRO follows each case's
// store status: "1" released, "0" blocked, NULL never set.
TEST_F(MagentoQel, KnownOrdersAreBlockedReleasedAndCancelledOnceFromTheStoreStatus) {
  // An empty status setting leaves the list unfiltered by status, so orders of every status in the
  // cases come back.
  Configura("");
  struct Caso {
    std::string numero, financeiro, status, financeiroDepois;
  };
  const std::vector<Caso> casos = {
      {"000001", "1", "pending_payment", "1"},  // released: never blocked again
      {"000002", "", "pending_payment", "0"},  {"000003", "0", "processing", "1"},
      {"000004", "0", "canceled", "0"},        {"000005", "1", "canceled", "1"},
      {"000006", "", "canceled", ""},          {"000007", "0", "custom_processing", "1"},
  };
  Json lista = Json::array();
  for (const Caso& caso : casos) {
    // The store id is 4000 plus the ERP number. For example, "000004" becomes 4004 and PED_CLI
    // 'EC4004'.
    const std::string id = std::to_string(4000 + std::stoi(caso.numero));
    Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, FINANCEIRO) VALUES ('" + caso.numero +
            "', 'EC" + id + "', " +
            (caso.financeiro.empty() ? "NULL" : "'" + caso.financeiro + "'") + ")");
    Executa(
        "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE, QTDE_CANC) VALUES ('" +
        caso.numero + "', 1, '1001', '001', 'P', 3, 0)");
    lista.push_back(Pedido(id, caso.status));
  }
  Pedidos(lista);
  // Two passes over the same store state. The expected values after them show that the second pass
  // changes nothing more.
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Importa());
    EXPECT_EQ(c.Pedidos().RecordCount(), 0);
  }
  for (const Caso& caso : casos)
    EXPECT_EQ(Valor("SELECT COALESCE(FINANCEIRO, '') FROM PEDIDO_001 WHERE NUMERO = '" +
                    caso.numero + "'"),
              caso.financeiroDepois)
        << caso.numero;
  // The cancellation keeps the quantity it took at the first pass.
  EXPECT_EQ(Linhas("SELECT QTDE, QTDE_CANC FROM PED_ITEN_001 WHERE NUMERO = '000004'"),
            (std::vector<std::vector<std::string>>{{"0", "3"}}));
  // Order 000005 is released, so its cancellation is refused and the item quantity stays.
  EXPECT_EQ(Linhas("SELECT QTDE, QTDE_CANC FROM PED_ITEN_001 WHERE NUMERO = '000005'"),
            (std::vector<std::vector<std::string>>{{"3", "0"}}));
  // Two matches: the refusal is logged again at each pass.
  EXPECT_EQ(ComecaCom("E O pedido 000005 do ERP (PED_CLI 4005) não pode ser cancelado no ERP "
                      "porque o mesmo já está liberado no financeiro."),
            2);
  // Known orders are handled from their status alone, without fetching their customers.
  EXPECT_TRUE(Requisicoes("GET", "/rest/default/V1/customers/").empty());
}

// Return scenario: invoice F2 with access key K2 and tracking document BR9, linked to order 000201
// / EC2001 in the test.
class RetornoMagentoQel : public MagentoQel {
 protected:
  void SetUp() override {
    MagentoQel::SetUp();
    if (IsSkipped()) return;
    // Replaces the settings with Rastreamento=S and no StatusPedido.
    GravaConfiguracao("[OPCAO]\r\nOpcao=20\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                      "\r\nUsuario=" + kUsuario +
                      "\r\nData=06/03/2024\r\n[Exporta]\r\nRastreamento=S\r\n");
    Executa(
        "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES "
        "('F2', 'K2', 'N', '2024-03-06')");
    Executa(
        "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO) VALUES "
        "('F2', '001', '00', 'BR9')");
  }

  // The store's order 2001 in these statuses, one per lookup, then shipped or not.
  static fakes::CannedReply Loja(const std::string& status, const std::string& envio = "",
                                 double enviados = 0) {
    Json pedido = Pedido("2001", status);
    pedido["shipping_description"] = envio;
    pedido["items"][1]["qty_shipped"] = enviados;
    return {200, pedido.dump()};
  }

  // Each comment posted for 2001 becomes "status|comment|flag". The flag is the JSON text of
  // is_customer_notified.
  std::vector<std::string> Comentarios() {
    std::vector<std::string> r;
    for (const auto& req : Requisicoes("POST", "/rest/default/V1/orders/2001/comments")) {
      const Json h = Json::parse(req.body)["statusHistory"];
      r.push_back(h["status"].get<std::string>() + "|" + h["comment"].get<std::string>() + "|" +
                  h["is_customer_notified"].dump());
    }
    return r;
  }
};

// Each GET on the order consumes the next canned reply in order, and the first comment POST is
// refused with 400.
TEST_F(RetornoMagentoQel, OrdersMoveOneAcceptedStepAtATimeAndARefusalHoldsThem) {
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000201', 'EC2001', 'F2')");
  servidor_.OnSequence("GET", "/rest/default/V1/orders/{id}",
                       {Loja("processing"), Loja("processing"), Loja("faturado"),
                        Loja("complete", "Correios - PAC")});
  servidor_.OnSequence("POST", "/rest/default/V1/orders/{id}/comments",
                       {{400, R"({"message":"Falhou"})"}, {200, "true"}});
  servidor_.On("POST", "/rest/default/V1/order/{id}/ship", {200, "\"77\""});
  for (int passagem = 0; passagem < 3; ++passagem) {
    Conector c;
    EXPECT_TRUE(c.Retorno());
    // After the refused comment, no tracking is recorded and no shipment is sent.
    if (passagem == 0) {
      EXPECT_EQ(Valor("SELECT COALESCE(RASTREIO_ECOM, '') FROM PEDIDO_001"), "");
      EXPECT_TRUE(Requisicoes("POST", "/rest/default/V1/order/").empty());
    }
  }
  const auto c = Comentarios();
  ASSERT_EQ(c.size(), 3u);
  // The refused "faturado" comment is posted again unchanged at the next pass.
  EXPECT_EQ(c[0], c[1]);
  EXPECT_EQ(c[1].rfind("faturado|Nota Fiscal: F2 Chave: K2; ", 0), 0u) << c[1];
  EXPECT_NE(
      c[1].find("; url: https://www.nfe.fazenda.gov.br/portal/principal.aspx Pedido: 000201|1"),
      std::string::npos)
      << c[1];
  EXPECT_EQ(c[2], "complete|Documento: BR9 Pedido: 000201|1");
  const auto envios = Requisicoes("POST", "/rest/default/V1/order/2001/ship");
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_EQ(Json::parse(envios[0].body),
            Json::parse(R"({"tracks":[{"track_number":"BR9","title":"Correios - PAC",
                            "carrier_code":"Correios - PAC"}]})"));
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001"), "RAS");
  EXPECT_EQ(Requisicoes("GET", "/rest/default/V1/orders/").size(), 4u);  // none at pass 3
  EXPECT_TRUE(NoLog("I Atualizado o status do pedido no ERP para RAS"));
}

// The order starts at ENV. The store gives no shipping description in the first two replies, then
// reports two items shipped.
TEST_F(RetornoMagentoQel, NoShipmentWithoutCarrierAndNoneTwiceOnceTheStoreShipped) {
  Executa("ALTER TABLE PEDIDO_001 ADD RASTREIO_ECOM VARCHAR(3)");
  Executa(
      "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA, RASTREIO_ECOM) VALUES ('000201', "
      "'EC2001', 'F2', 'ENV')");
  servidor_.OnSequence("GET", "/rest/default/V1/orders/{id}",
                       {Loja("complete"), Loja("complete"), Loja("complete", "PAC", 2)});
  for (int passagem = 0; passagem < 3; ++passagem) {
    Conector c;
    EXPECT_TRUE(c.Retorno());
  }
  EXPECT_TRUE(Requisicoes("POST").empty());
  // Two matches for the two passes that found no carrier, yet one event only. On the third pass
  // the store has shipped, so no shipment is posted and the order still moves to RAS.
  EXPECT_EQ(ComecaCom("E Não foi possível incluir o rastreio BR9 no pedido 2001. Pedido sem forma "
                      "de envio na API"),
            2);
  EXPECT_EQ(Eventos("Magento").size(), 1u);  // one failed event while it waits
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001"), "RAS");
}

// Same scenario on the ERP base type given as the test parameter.
class PassagemMagentoQel : public MagentoQel, public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  PassagemMagentoQel() : MagentoQel(GetParam()) {}
};

// Full passes through Executa: first the import, then three status-only passes on the same order.
TEST_P(PassagemMagentoQel, OrdersReachTheErpOnceAndThenFollowTheStoreStatus) {
  Executa("ALTER TABLE PA_ITEN_001 ADD ID_ECOM VARCHAR(15)");
  Vincula();
  Pedidos(Json::array({Pedido("5001", "pending_payment")}));
  {
    Conector c;
    EXPECT_TRUE(c.Executa());
  }
  // The ERP keeps the taxvat with its punctuation in ENTIDADE_001, whereas the first test expects
  // digits only in the client dataset.
  EXPECT_EQ(Linhas("SELECT P.PED_CLI, E.CNPJ, I.CODIGO, I.QTDE FROM PEDIDO_001 P "
                   "INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) "
                   "INNER JOIN PED_ITEN_001 I ON (I.NUMERO = P.NUMERO)"),
            (std::vector<std::vector<std::string>>{{"EC5001", "390.533.447-05", "1001", "2"}}));
  // Then the store's status: blocked, released, and released it stays.
  Executa("UPDATE PEDIDO_001 SET FINANCEIRO = NULL");
  // Blocked, then released, then pending again. The last pass must leave "1", and the count below
  // must stay at one order.
  for (const char* status : {"pending_payment", "processing", "pending_payment"}) {
    Pedidos(Json::array({Pedido("5001", status)}));
    Conector c;
    EXPECT_TRUE(c.Executa());
    if (std::string(status) == "processing") {
      EXPECT_EQ(Valor("SELECT FINANCEIRO FROM PEDIDO_001 WHERE PED_CLI = 'EC5001'"), "1");
    }
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "1");
  EXPECT_EQ(Valor("SELECT FINANCEIRO FROM PEDIDO_001 WHERE PED_CLI = 'EC5001'"), "1");
  EXPECT_TRUE(NoLog("I Atualizado o status no financeiro do pedido no ERP para Bloqueado"));
  EXPECT_TRUE(NoLog("I Atualizado o status no financeiro do pedido no ERP para Liberado"));
}

// Instantiates the parameterised suite with the base types that the macro supplies.
CONECTOR_EM_TODAS_AS_BASES(PassagemMagentoQel);

}  // namespace
