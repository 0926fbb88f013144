// The store's reference lists and its orders read into the client datasets.
#include <algorithm>

#include "TrayCorpTeste_test.h"

using traycorpteste::Pedido;

namespace {

class PedidosTrayCorp : public traycorpteste::Cenario {
 protected:
  // Importa runs only when Prepara succeeded.
  bool Le(traycorpteste::Conector& c) { return c.Prepara() && c.Importa(); }

  static std::string Campo(data::ClientDataSet& cds, const std::string& chave,
                           const std::string& valorChave, const std::string& campo) {
    // A sentinel instead of a field, so that a missing row shows in the assertion rather than
    // reading whatever row is current.
    if (!cds.Locate(chave, data::Value(valorChave))) return "<sem linha>";
    return cds.FieldByName(campo).AsString();
  }

  static std::string Valor(const TTrayCorp::ListaIds& lista, const std::string& chave) {
    const TStrObj* o = lista.Find(chave);
    return o ? o->Value : "<ausente>";
  }

  // `n` orders that fail at once (no payment list), numbered from `primeiro`.
  static std::string Lista(int n, int primeiro) {
    // Each order holds only its pedidoId, e.g. Lista(2, 100) gives
    // [{"pedidoId":100},{"pedidoId":101}].
    net::Json lista = net::Json::array();
    for (int i = 0; i < n; ++i) lista.push_back({{"pedidoId", primeiro + i}});
    return lista.dump();
  }
};

}  // namespace

TEST_F(PedidosTrayCorp, ReferenceListsAreLoaded) {
  traycorpteste::Opcoes o;
  // With marcas set to "S" Prepara loads the brand list; the second connector, configured without
  // it, sends no request to /fabricantes, so the count there stays 1.
  o.marcas = "S";
  Configura(o);
  traycorpteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_EQ(c.ListaMarcas().Count(), 1);
  EXPECT_EQ(Valor(c.ListaMarcas(), "JOVEM"), "7");
  EXPECT_EQ(c.ListaEnvio().Count(), 1) << "inactive shipping methods are left out";
  EXPECT_EQ(Valor(c.ListaEnvio(), "SEDEX"), "2345");
  EXPECT_EQ(Valor(c.ListaPagamento(), "3"), "CARTÃO DE CRÉDITO");
  EXPECT_EQ(c.Deposito(), "4");
  EXPECT_TRUE(NoLog("I Inicio da busca das marcas na API "));
  EXPECT_TRUE(NoLog("I Fim da busca das formas de pagamento na API "));

  // Brands only with MarcaProduto; a list the store refuses stays empty and the step goes on.
  servidor_.On("GET", Api("/fretes"), {503, R"({"message": "Servico: indisponivel"})"});
  // Default options; only /fretes is refused, and Prepara still succeeds with an empty shipping
  // list.
  Configura({});
  traycorpteste::Conector d;
  ASSERT_TRUE(d.Prepara());
  EXPECT_EQ(d.ListaMarcas().Count(), 0);
  EXPECT_EQ(d.ListaEnvio().Count(), 0);
  EXPECT_TRUE(Requisicoes("GET", "/fabricantes").size() == 1u);
  // The log keeps the raw reply, while the event text loses accents and turns ':' into a space,
  // e.g. "Servico: indisponivel" becomes "Servico  indisponivel".
  EXPECT_EQ(ComecaCom("E Não foi possível buscar as formas de envio na API. Retorno {"), 1);
  const auto eventos = Eventos("TrayCorp");
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0],
            "Busca Formas de Envio|2||Nao foi possivel buscar as formas de envio na API. "
            "Retorno: Servico  indisponivel");
}

TEST_F(PedidosTrayCorp, BuyersOrdersPaymentsAndItemsAreMapped) {
  traycorpteste::Opcoes o;
  o.status = "Aprovado";
  o.data = "10/03/2024";
  Configura(o);
  AcrescentaItem("99999");
  traycorpteste::Conector c;
  ASSERT_TRUE(Le(c));

  const auto lista = Requisicoes("GET", "/pedidos");
  ASSERT_EQ(lista.size(), 1u);
  // The expected start, 2024-02-29, lies ten days before the configured 10/03/2024, at midnight.
  EXPECT_EQ(lista[0].Query("dataInicial"), "2024-02-29 00:00:00");
  EXPECT_EQ(lista[0].Query("dataFinal"),
            rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()) + " 23:59:00");
  EXPECT_EQ(lista[0].Query("pagina"), "1");
  // Pages of 50: in Paging, a page of 50 orders asks for the next one.
  EXPECT_EQ(lista[0].Query("quantidadeRegistros"), "50");
  EXPECT_EQ(lista[0].Query("situacoesPedido"), "Aprovado");

  // Two orders of one CPF give one buyer, with the later order's data.
  auto& cli = c.Clientes();
  // Two buyers: the CPF that two orders share and the CNPJ of a third.
  ASSERT_EQ(cli.RecordCount(), 2);
  const std::string cpf = "390.533.447-05";
  EXPECT_EQ(Campo(cli, "CNPJ", cpf, "NOME"), "JOÃO D'ÁVILA");
  EXPECT_EQ(Campo(cli, "CNPJ", cpf, "EMAIL"), "joao.avila@example.com");
  EXPECT_EQ(Campo(cli, "CNPJ", cpf, "FAX"), "11 5555-0101");
  EXPECT_EQ(Campo(cli, "CNPJ", cpf, "ENDERECO"), "RUA DAS FLORES");
  EXPECT_EQ(Campo(cli, "CNPJ", cpf, "BAIRRO_COB"), "JARDIM PAULISTA");
  // The delivery CEP is the copy of CEP, without its hyphen.
  EXPECT_EQ(Campo(cli, "CNPJ", cpf, "CEP_ENT"), "01415001");
  EXPECT_EQ(Campo(cli, "CNPJ", cpf, "HISTORICO"), "PIX");
  EXPECT_EQ(Campo(cli, "CNPJ", "11.444.777/0001-61", "HISTORICO"), "BOLETO");
  ASSERT_TRUE(c.CEPs().Locate("CEP", data::Value(std::string("01415001"))));
  EXPECT_EQ(c.CEPs().FieldByName("CIDADE").AsString(), "SÃO PAULO");

  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 3);
  // EC501 pays by card in three parcels. Locate leaves the cursor on EC501, so the unlocated reads
  // below, NUMERO included, belong to it until EC502 is located.
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC501", "PGTO"), "30 60 90 ");
  EXPECT_EQ(ped.FieldByName("TAB_TRANS").AsString(), "2345");
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 15.5);
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "1");
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("DT_EMISSAO").AsDateTime()),
            "2024-03-06");
  const std::string numero = ped.FieldByName("NUMERO").AsString();
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC502", "PGTO"), "14 ");
  // This read follows the Locate of EC502, so it checks EC502's carrier.
  EXPECT_EQ(ped.FieldByName("TAB_TRANS").AsString(), "") << "an inactive shipping method";
  // EC506's method is neither card nor boleto, so PGTO keeps "0".
  EXPECT_EQ(Campo(ped, "PED_CLI", "EC506", "PGTO"), "0");

  auto& itens = c.Itens();
  EXPECT_EQ(itens.RecordCount(), 5);
  // Items join their order through NUMERO; EC501's first line is checked.
  ASSERT_TRUE(itens.Locate("NUMERO", data::Value(numero)));
  EXPECT_EQ(itens.FieldByName("CODIGO").AsString(), "1001");
  EXPECT_EQ(itens.FieldByName("COR").AsString(), "001");
  EXPECT_EQ(itens.FieldByName("TAM").AsString(), "P");
  EXPECT_DOUBLE_EQ(itens.FieldByName("QTDE").AsFloat(), 2);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO_ORIG").AsFloat(), 44.9);
  // Per-order reading logs the key and page in this form.
  EXPECT_TRUE(NoLog("I Lendo pedido EC502 da 1° página"));
  EXPECT_TRUE(NoLog("I Total de pedidos lidos 3"));
}

// Payment terms and the buyer's HISTORICO by the payment method's name.
TEST_F(PedidosTrayCorp, PaymentTermsByMethod) {
  // Method 1 names both card and boleto, while method 2 names only card, and without an accent.
  servidor_.On("GET", Api("/formasPagamento"),
               {200, R"([{"formaPagamentoId": 1, "nome": "Cartão ou Boleto"},
                         {"formaPagamentoId": 2, "nome": "Cartao"}])"});
  const struct {
    int forma;
    const char* parcelas;
    const char* vencBoleto;
    const char* pgto;
    const char* historico;
  } casos[] = {
      {1, "2", "", "30 60 ", "BOLETO"},  // card terms, boleto history
      {1, "", "", "14 ", "BOLETO"},
      {1, "", "28 56", "28 56", "BOLETO"},
      {2, "0", "", "0", "CARTAO"},
      {2, "x", "", "0", "CARTAO"},
      {2, "4", "", "30 60 90 120", "CARTAO"},
  };
  // Each case rewrites the configuration so that its own VencBoleto applies, and gets a fresh
  // connector.
  for (const auto& caso : casos) {
    net::Json pedido = Pedido(700, "390.533.447-05", caso.forma, "", {40001});
    // The parcel count is sent as text. "x" cannot be read as a number and ends as "0", the same
    // as "0".
    pedido["pagamento"][0]["numeroParcelas"] = caso.parcelas;
    servidor_.On("GET", Api("/pedidos"), {200, net::Json::array({pedido}).dump()});
    GravaConfiguracao("[OPCAO]\r\nOpcao=15\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                      traycorpteste::kApi + "\r\nUsuario=" + traycorpteste::kChave +
                      "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\n"
                      "[Importa]\r\nVencBoleto=" +
                      caso.vencBoleto + "\r\n");
    traycorpteste::Conector c;
    ASSERT_TRUE(Le(c));
    // The payment method and parcel count are streamed so a failing case can be told apart.
    ASSERT_EQ(c.Pedidos().RecordCount(), 1) << caso.forma << caso.parcelas;
    EXPECT_EQ(c.Pedidos().FieldByName("PGTO").AsString(), caso.pgto) << caso.forma << caso.parcelas;
    EXPECT_EQ(c.Clientes().FieldByName("HISTORICO").AsString(), caso.historico) << caso.forma;
  }
}

// An order that cannot be mapped whole leaves nothing behind and is not counted; one without
// a buyer document adds nothing; one already in the ERP is counted and not read again.
TEST_F(PedidosTrayCorp, OrdersAreTakenWholeOrNotAtAll) {
  // An order that fails after its buyer and header were filled; its buyer must not appear either.
  net::Json semItens = Pedido(505, "529.982.247-25", 3, "Sedex", {40001});
  semItens["itens"] = nullptr;  // fails after its buyer and header were read
  // Without a CPF or CNPJ the order is ignored. Going by the header comment, the count of 2 below
  // is this order and EC501.
  net::Json semDocumento = Pedido(503, "", 3, "", {40001});
  servidor_.On("GET", Api("/pedidos"),
               {200, net::Json::array({Pedido(501, "390.533.447-05", 3, "Sedex", {40001}),
                                       Pedido(504, "390.533.447-05", 99, "", {40001}), semItens,
                                       semDocumento})
                         .dump()});
  // A row in PEDIDO_001 with PED_CLI EC501 marks that order as already in the ERP, so it is not
  // read again.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000050', 'EC501')");
  traycorpteste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_EQ(c.Pedidos().RecordCount(), 0);
  EXPECT_EQ(c.Clientes().RecordCount(), 0);
  EXPECT_EQ(c.Itens().RecordCount(), 0);
  EXPECT_EQ(c.CEPs().RecordCount(), 0);
  EXPECT_FALSE(NoLog("I Lendo pedido EC501 da 1° página"));
  EXPECT_EQ(ComecaCom("E Não foi possível buscar o pedido EC504 da página 1. Exceção Forma de "
                      "pagamento 99"),
            1);
  EXPECT_EQ(ComecaCom("E Não foi possível buscar o pedido EC505 da página 1. Exceção "), 1);
  EXPECT_TRUE(NoLog("I Total de pedidos lidos 2"));
}

// A full page asks for the next; a page that fails ends the list there with the orders read
// so far. A refused first page is asked for once more with the dates alone.
TEST_F(PedidosTrayCorp, Paging) {
  // A full first page, then a refused second page that ends the listing; the third reply is never
  // asked for.
  servidor_.OnSequence("GET", Api("/pedidos"),
                       {{200, Lista(50, 100)}, {500, "erro interno"}, {200, Lista(1, 900)}});
  {
    traycorpteste::Conector c;
    ASSERT_TRUE(Le(c));
    const auto paginas = Requisicoes("GET", "/pedidos");
    ASSERT_EQ(paginas.size(), 2u);
    EXPECT_EQ(paginas[1].Query("pagina"), "2");
    // On the second page the end date goes as the date alone, with no time.
    EXPECT_EQ(paginas[1].Query("dataFinal"), rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()));
    EXPECT_TRUE(paginas[0].Query("situacoesPedido").empty())
        << "no status filter when StatusPedido is blank";
    EXPECT_TRUE(NoLog("E Não foi possível buscar os pedidos por página. Retorno erro interno"));
    // All 50 orders fail one by one, each with its own error line, and none is counted.
    EXPECT_EQ(ComecaCom("E Não foi possível buscar o pedido EC1"), 50);
    EXPECT_TRUE(NoLog("I Total de pedidos lidos 0"));
  }
  servidor_.ClearRequests();
  // A 401 on the first page makes the connector ask for page 1 again.
  servidor_.OnSequence(
      "GET", Api("/pedidos"),
      {{401, R"({"mensagem": "chave invalida"})"},
       {200, net::Json::array({Pedido(501, "390.533.447-05", 3, "", {40001})}).dump()}});
  {
    traycorpteste::Conector c;
    ASSERT_TRUE(Le(c));
    const auto paginas = Requisicoes("GET", "/pedidos");
    ASSERT_EQ(paginas.size(), 2u);
    EXPECT_EQ(paginas[1].Query("pagina"), "1");
    // Ten characters is "yyyy-mm-dd" with no time.
    EXPECT_EQ(paginas[1].Query("dataInicial").size(), 10u) << "the date alone";
    EXPECT_EQ(c.Pedidos().RecordCount(), 1);
  }
  // A store that cannot be reached fails the step, and the key never reaches the log.
  GravaConfiguracao(
      "[OPCAO]\r\nOpcao=15\r\n[Site]\r\nEndereco=http://127.0.0.1:1/api\r\n"
      "Usuario=" +
      std::string(traycorpteste::kChave) + "\r\n");
  traycorpteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_FALSE(c.Importa());
  EXPECT_EQ(ComecaCom("E Não foi possível buscar os pedidos na API. Exceção "), 1);
  // Every log line is searched for the key.
  for (const auto& l : Log()) EXPECT_EQ(l.find(traycorpteste::kChave), std::string::npos) << l;
}

// The error text of a refused request, as the failed event carries it.
TEST_F(PedidosTrayCorp, ErrorTextOfARefusal) {
  // Each body is paired with the text the event must carry. A message list is joined by commas,
  // ':' and braces become spaces, a body with no message member or an empty body gives "", and
  // text that is not JSON is kept as it is.
  const struct {
    const char* corpo;
    const char* texto;
  } casos[] = {
      {R"({"message": ["SKU invalido", "peso: obrigatorio"]})", "SKU invalido,peso  obrigatorio"},
      {R"({"mensagem": "Erro: {campo}", "codigo": 3})", "Erro  campo"},
      {R"({"erro": "x"})", ""},
      {"", ""},
      {"fora do ar", "fora do ar"},
  };
  for (const auto& caso : casos) {
    // Emptied before each case so that the single event checked belongs to this case's body.
    Executa("DELETE FROM LOG_INTEGRACAO");
    servidor_.On("GET", Api("/formasPagamento"), {400, caso.corpo});
    traycorpteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    const auto eventos = Eventos("TrayCorp");
    ASSERT_EQ(eventos.size(), 1u) << caso.corpo;
    EXPECT_EQ(eventos[0], std::string("Busca Formas de Pagamento|2||Nao foi possivel buscar as "
                                      "formas de pagamento na API. Retorno: ") +
                              caso.texto)
        << caso.corpo;
  }
  EXPECT_EQ(ComecaCom("E Não foi possível tratar a mensagem do retorno da API. Exceção "), 1);
}
