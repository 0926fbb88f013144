// The order search, page by page, and the orders mapped into the client datasets.
#include "LojaIntegradaTeste_test.h"
#include "integracao/JsonNode.h"

using lojateste::Pagina;
using lojateste::Pedido;

namespace {

// Fixture for order import; each test registers canned store replies on servidor_ and then reads
// the orders through a lojateste::Conector.
class ImportaPedidos : public lojateste::Cenario {
 protected:
  // Runs the base set-up first and returns early when it marks the scenario skipped, so items are
  // linked only for scenarios that actually run.
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    VinculaItens();
  }
  // Importa runs only when Prepara succeeds; the result is false when either step fails.
  bool Le(lojateste::Conector& c) { return c.Prepara() && c.Importa(); }

  // The order with this number answers `pedido`.
  void Responde(const Pedido& pedido) {
    servidor_.On("GET", Api("/pedido/" + pedido.numero), {200, pedido.Json()});
  }
  // Registers a default order for each number from de up to de + quantos - 1, so (1000, 99) covers
  // orders 1000 to 1098; only the number differs between them.
  void RespondeTodos(int de, int quantos) {
    for (int n = de; n < de + quantos; ++n) {
      Pedido p;
      p.numero = std::to_string(n);
      Responde(p);
    }
  }
  // Returns "<sem linha>" when no row matches, so a missing row shows up as a mismatched value
  // instead of reading whatever row is current.
  static std::string Campo(data::ClientDataSet& cds, const std::string& chave,
                           const std::string& valor, const std::string& campo) {
    if (!cds.Locate(chave, data::Value(valor))) return "<sem linha>";
    return cds.FieldByName(campo).AsString();
  }
};

}  // namespace

// The search lists orders 100 and 101; order 100 is already in PEDIDO_001 as EC_100, so both are
// fetched but only 101 is expected in the datasets.
TEST_F(ImportaPedidos, NewOrdersAreFetchedWholeAndMapped) {
  servidor_.On("GET", Api("/pedido/search"), {200, Pagina({100, 101})});
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000050', 'EC_100')");
  RespondeTodos(100, 1);
  // This order keeps its default number; the PED_CLI check below expects it to be order 101.
  Pedido p;
  // A single credit-card installment yields PGTO "30 " and SIT_DUP "07" below.
  p.pagamento = R"({"pagamento_tipo":"creditCard","parcelamento":{"numero_parcelas":1}})";
  Responde(p);
  lojateste::Conector c;
  ASSERT_TRUE(Le(c));

  const auto busca = Requisicoes("GET", "/pedido/search");
  ASSERT_EQ(busca.size(), 1u);
  // The first search starts at offset 0 with limit 50, filtered by creation date only; no
  // situacao_id is sent when no status is configured.
  EXPECT_EQ(busca[0].Query("since_criado"), "2026-03-10");
  EXPECT_EQ(busca[0].Query("limit"), "50");
  EXPECT_EQ(busca[0].Query("offset"), "0");
  EXPECT_EQ(busca[0].target.find("situacao_id"), std::string::npos);
  // Every request, both the search and each order fetch, must carry both store keys.
  for (const auto& r : servidor_.Requests()) {
    EXPECT_EQ(r.Query("chave_api"), lojateste::kChaveApi) << r.path;
    EXPECT_EQ(r.Query("chave_aplicacao"), lojateste::kChaveAplicacao) << r.path;
  }
  // The order the ERP holds is fetched but not mapped.
  EXPECT_EQ(Requisicoes("GET", "/pedido/100").size(), 1u);
  EXPECT_EQ(Requisicoes("GET", "/pedido/101").size(), 1u);

  auto& ped = c.Pedidos();
  // One row only: order 100 is skipped because the ERP already holds it.
  ASSERT_EQ(ped.RecordCount(), 1);
  EXPECT_EQ(ped.FieldByName("PED_CLI").AsString(), "EC_101");
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("DT_EMISSAO").AsDateTime()),
            "2026-03-18");
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 15.9);
  EXPECT_DOUBLE_EQ(ped.FieldByName("VLR_DESC").AsFloat(), 5);
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "1");
  EXPECT_EQ(ped.FieldByName("TAB_TRANS").AsString(), "0042");
  EXPECT_EQ(ped.FieldByName("PGTO").AsString(), "30 ");
  EXPECT_EQ(ped.FieldByName("SIT_DUP").AsString(), "07");

  auto& cli = c.Clientes();
  ASSERT_EQ(cli.RecordCount(), 1);
  EXPECT_EQ(cli.FieldByName("CNPJ").AsString(), "39053344705");
  EXPECT_EQ(cli.FieldByName("NOME").AsString(), "JOÃO DA SILVA");
  EXPECT_EQ(cli.FieldByName("EMAIL").AsString(), "joao@example.com");
  EXPECT_EQ(cli.FieldByName("TELEFONE").AsString(), "1133334444");
  EXPECT_EQ(cli.FieldByName("FAX").AsString(), "11999998888");
  EXPECT_EQ(cli.FieldByName("ENDERECO").AsString(), "RUA DAS FLORES");
  EXPECT_EQ(cli.FieldByName("COMPLEMENTO").AsString(), "AP 3");
  EXPECT_EQ(cli.FieldByName("CEP").AsString(), "01001000");
  EXPECT_EQ(cli.FieldByName("HISTORICO").AsString(), "Cartao de credito");
  // The customer's CEP also gets a row in the CEPs dataset, carrying its state.
  EXPECT_EQ(Campo(c.CEPs(), "CEP", "01001000", "UF"), "SP");

  auto& itens = c.Itens();
  ASSERT_EQ(itens.RecordCount(), 1);
  EXPECT_EQ(itens.FieldByName("CODIGO").AsString(), "1001");
  EXPECT_EQ(itens.FieldByName("COR").AsString(), "001");
  EXPECT_EQ(itens.FieldByName("TAM").AsString(), "P");
  EXPECT_DOUBLE_EQ(itens.FieldByName("QTDE").AsFloat(), 2);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO").AsFloat(), 49.9);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO_ORIG").AsFloat(), 49.9);
}

// Payments, documents and carriers as the store gives them.
TEST_F(ImportaPedidos, PaymentDocumentAndCarrierCases) {
  // One mapping case: the payment, document and shipping inputs, followed by the expected PGTO,
  // SIT_DUP, HISTORICO, NOME and TAB_TRANS.
  struct Caso {
    std::string pagamento, documento, formaEnvio;
    std::string pgto, sitDup, historico, nome, transportadora;
  };
  const std::string cartao =
      R"({"pagamento_tipo":"creditCard","parcelamento":{"numero_parcelas":"4"}})";
  // Traced: 4 installments give "30 60 90 120"; " bankInvoice " with spaces gives "1 " and "05";
  // MercadoPago maps like a bank slip; pix gives "0" with empty SIT_DUP and HISTORICO; an empty
  // installment count gives "0" but is still a card. A CNPJ gives the company name, and an empty
  // cnpj falls back to the cpf. Shipping "990042" and "10042" give "0042", while "5" and "990043"
  // give none.
  const Caso casos[] = {
      {cartao, "\"cpf\":\"39053344705\"", "990042", "30 60 90 120", "07", "Cartao de credito",
       "JOÃO DA SILVA", "0042"},
      {R"({"pagamento_tipo":" bankInvoice "})", "\"cnpj\":\"11444777000161\"", "5", "1 ", "05",
       "Boleto bancario", "SILVA MODAS LTDA", ""},
      {R"({"pagamento_tipo":"MercadoPago"})", "\"cnpj\":\"\",\"cpf\":\"52998224725\"", "10042",
       "1 ", "05", "Boleto bancario", "JOÃO DA SILVA", "0042"},
      {R"({"pagamento_tipo":"pix"})", "\"cpf\":\"39053344705\"", "990043", "0", "", "",
       "JOÃO DA SILVA", ""},
      {R"({"pagamento_tipo":"creditCard","parcelamento":{"numero_parcelas":""}})",
       "\"cpf\":\"39053344705\"", "990042", "0", "07", "Cartao de credito", "JOÃO DA SILVA",
       "0042"},
  };
  lojateste::Conector c;
  // Only Prepara is needed, because Mapeia works on the parsed order JSON without any request.
  ASSERT_TRUE(c.Prepara());
  for (const Caso& k : casos) {
    Pedido p;
    p.pagamento = k.pagamento;
    p.documento = k.documento;
    p.formaEnvio = k.formaEnvio;
    const auto doc = integracao::JsonDocument::Parse(p.Json());
    const plataformas::PedidoMapeado m = c.Mapeia(doc->Root());
    EXPECT_EQ(m.pedido.TextoDe("PGTO"), k.pgto) << k.pagamento;
    EXPECT_EQ(m.pedido.TextoDe("SIT_DUP"), k.sitDup) << k.pagamento;
    EXPECT_EQ(m.cliente.TextoDe("HISTORICO"), k.historico) << k.pagamento;
    EXPECT_EQ(m.cliente.TextoDe("NOME"), k.nome) << k.documento;
    EXPECT_EQ(m.pedido.TextoDe("TAB_TRANS"), k.transportadora) << k.formaEnvio;
  }
}

// A full page asks for the next one; a shorter page ends the search.
TEST_F(ImportaPedidos, FullPagesAreFollowedUntilAShortOne) {
  // The first page is full at 50 orders (1000 to 1049), so a second page is requested; it holds
  // only 49 orders (1050 to 1098), so the search stops after two pages.
  servidor_.OnSequence("GET", Api("/pedido/search"),
                       {fakes::CannedReply(200, Pagina(lojateste::Numeros(1000, 50))),
                        fakes::CannedReply(200, Pagina(lojateste::Numeros(1050, 49)))});
  RespondeTodos(1000, 99);
  lojateste::Conector c;
  ASSERT_TRUE(Le(c));
  const auto busca = Requisicoes("GET", "/pedido/search");
  ASSERT_EQ(busca.size(), 2u);
  // The second page advances the offset by the limit but keeps the same date filter.
  EXPECT_EQ(busca[1].Query("offset"), "50");
  EXPECT_EQ(busca[1].Query("since_criado"), "2026-03-10");
  // The prefix also matches the search requests, so they are subtracted to leave 99 single-order
  // fetches.
  EXPECT_EQ(Requisicoes("GET", "/pedido/").size() - busca.size(), 99u);
  EXPECT_EQ(c.Pedidos().RecordCount(), 99);
  // All default orders carry the same document, so they share a single customer row.
  EXPECT_EQ(c.Clientes().RecordCount(), 1);  // one customer, found again by document
}

// A page that fails ends the reading: the pages before it are kept, no page is asked again.
TEST_F(ImportaPedidos, AFailingPageEndsTheReadingAndKeepsWholeOrders) {
  // The second page fails with 500 after a full first page.
  servidor_.OnSequence("GET", Api("/pedido/search"),
                       {fakes::CannedReply(200, Pagina(lojateste::Numeros(1000, 50))),
                        fakes::CannedReply(500, R"({"error":"boom"})")});
  RespondeTodos(1000, 50);
  lojateste::Conector c;
  // Reading still succeeds: the 50 orders from the first page are kept whole, each with its item.
  ASSERT_TRUE(Le(c));
  EXPECT_EQ(Requisicoes("GET", "/pedido/search").size(), 2u);
  EXPECT_EQ(c.Pedidos().RecordCount(), 50);
  EXPECT_EQ(c.Itens().RecordCount(), 50);
  const auto eventos = Eventos("Loja Integrada");
  // Exactly one event, carrying the failing reply body.
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0],
            "Busca de Pedidos|2||Nao foi possivel buscar os pedidos na API. Retorno: "
            "{\"error\":\"boom\"}");

  // A first page that fails ends the step: nothing is read.
  servidor_.On("GET", Api("/pedido/search"), {503, "fora do ar"});
  lojateste::Conector d;
  ASSERT_TRUE(d.Prepara());
  // Preparation still succeeds; only the import reports failure when the very first page fails.
  EXPECT_FALSE(d.Importa());
}

// An order that cannot be fetched, or with an item the ERP does not know, is left out
// whole; the others are mapped.
TEST_F(ImportaPedidos, ABadOrderAmongGoodOnesIsLeftOutWhole) {
  // Order 201 is good, 202 has an unknown product, 203 answers 404 and 204 answers a body that is
  // not JSON.
  servidor_.On("GET", Api("/pedido/search"), {200, Pagina({201, 202, 203, 204})});
  RespondeTodos(201, 1);
  Pedido desconhecido;
  desconhecido.numero = "202";
  desconhecido.produto = "99999";
  // A different CPF than the default, so if its customer were kept it would add a second row.
  desconhecido.documento = "\"cpf\":\"52998224725\"";
  Responde(desconhecido);
  servidor_.On("GET", Api("/pedido/203"), {404, R"({"error":"nao encontrado"})"});
  servidor_.On("GET", Api("/pedido/204"), {200, "isto nao e json"});
  lojateste::Conector c;
  ASSERT_TRUE(Le(c));
  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 1);
  EXPECT_EQ(ped.FieldByName("PED_CLI").AsString(), "EC_201");
  EXPECT_EQ(c.Itens().RecordCount(), 1);
  EXPECT_EQ(c.Clientes().RecordCount(), 1);  // the bad order's customer is not kept
  const auto eventos = Eventos("Loja Integrada");
  // Counts the events that begin with the given text; rfind(inicio, 0) == 0 is a prefix test.
  const auto tem = [&](const std::string& inicio) {
    return std::count_if(eventos.begin(), eventos.end(),
                         [&](const std::string& e) { return e.rfind(inicio, 0) == 0; });
  };
  // One event for the held order, none of its own for the product.
  EXPECT_EQ(tem("Importacao de Pedidos|2|EC_202|Pedido nao importado: produto 99999 da API nao "
                "encontrado no ERP"),
            1);
  // The unknown product must not raise its own event or log line, only the held order's event.
  EXPECT_EQ(tem("Importacao de Pedidos|2|99999|"), 0);
  EXPECT_TRUE(NoLog("E Produto 99999 da API não encontrado no ERP."));
  // A refused fetch is reported with the reply, while an unparseable body is reported with the
  // exception.
  EXPECT_EQ(tem("Busca de Pedido|2|203|Nao foi possivel buscar o pedido na API. Retorno: "), 1);
  EXPECT_EQ(tem("Busca de Pedido|2|204|Nao foi possivel buscar o pedido na API. Excecao: "), 1);
}

// The keys go in every request and nowhere else: not in events, lines or dumps, also when
// the store echoes them in a refusal.
TEST_F(ImportaPedidos, StoreKeysAreMaskedInEventsAndDumps) {
  servidor_.On("GET", Api("/pedido/search"), {200, Pagina({301})});
  // The order fetch is refused with 401, and the refusal body echoes both keys.
  servidor_.On("GET", Api("/pedido/301"),
               {401, std::string(R"({"error":"chave invalida )") + lojateste::kChaveApi + " " +
                         lojateste::kChaveAplicacao + "\"}"});
  // Configuring status "4" makes the search add situacao_id=4.
  lojateste::Opcoes o;
  o.status = "4";
  Configura(o);
  lojateste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_EQ(Requisicoes("GET", "/pedido/search")[0].Query("situacao_id"), "4");
  ASSERT_EQ(Dumps().size(), 0u);  // the order fetch names no dump
  // The refused fetch gives exactly one event.
  EXPECT_EQ(Eventos("Loja Integrada").size(), 1u);
  SemChaves();
}
