// The order import against a store on 127.0.0.1: pages, each order's detail, person and
// payments mapped into the client datasets, and what a failing record leaves out.
#include "MagazordTeste_test.h"

namespace {

class PedidosMagazord : public magazordteste::Cenario {
 protected:
  bool Importa(magazordteste::Conector& c) { return c.Prepara() && c.Importa(); }

  std::string Coluna(data::ClientDataSet& ds, const char* campo, const char* chave,
                     const std::string& valor) {
    if (!ds.Locate(chave, data::Value(valor))) return "<none>";
    return ds.FieldByName(campo).AsString();
  }
};

TEST_F(PedidosMagazord, OrdersAreReadWithCustomerPaymentCarrierAndItems) {
  magazordteste::Conector c;
  ASSERT_TRUE(Importa(c));

  auto& pedidos = c.Pedidos();
  ASSERT_EQ(pedidos.RecordCount(), 2);
  ASSERT_TRUE(pedidos.Locate("PED_CLI", data::Value("EC_P100")));
  EXPECT_EQ(pedidos.FieldByName("PGTO").AsString(), "30 60 90 ");
  EXPECT_EQ(pedidos.FieldByName("ID_TRANSACAO").AsString(), "TX-1");
  EXPECT_DOUBLE_EQ(pedidos.FieldByName("VLR_DESC").AsFloat(), 5.5);
  EXPECT_DOUBLE_EQ(pedidos.FieldByName("FRETE").AsFloat(), 19.9);
  EXPECT_EQ(pedidos.FieldByName("TAB_TRANS").AsString(), "TR1");
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn", pedidos.FieldByName("DT_EMISSAO").AsDateTime()),
            "2024-03-05 00:00");
  const std::string numero = pedidos.FieldByName("NUMERO").AsString();
  const std::string codCli = pedidos.FieldByName("CODCLI").AsString();

  auto& itens = c.Itens();
  itens.SetFilter("NUMERO = '" + numero + "'");
  itens.SetFiltered(true);
  itens.First();
  ASSERT_EQ(itens.RecordCount(), 1);
  EXPECT_EQ(itens.FieldByName("CODIGO").AsString(), "1001");
  EXPECT_EQ(itens.FieldByName("COR").AsString(), "001");
  EXPECT_EQ(itens.FieldByName("TAM").AsString(), "P");
  EXPECT_DOUBLE_EQ(itens.FieldByName("QTDE").AsFloat(), 2);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO").AsFloat(), 49.9);

  auto& clientes = c.Clientes();
  ASSERT_TRUE(clientes.Locate("CODCLI", data::Value(codCli)));
  EXPECT_EQ(clientes.FieldByName("CNPJ").AsString(), "39053344705");
  EXPECT_EQ(clientes.FieldByName("NOME").AsString(), "MARIA SOUZA");
  EXPECT_EQ(clientes.FieldByName("FANTASIA").AsString(), "MARIA SOUZA");
  EXPECT_EQ(clientes.FieldByName("EMAIL").AsString(), "Maria@Example.com");
  EXPECT_EQ(clientes.FieldByName("TELEFONE").AsString(), "11 99999-0000");
  EXPECT_EQ(clientes.FieldByName("ENDERECO").AsString(), "RUA COBRANÇA");
  EXPECT_EQ(clientes.FieldByName("CEP").AsString(), "01415000");
  EXPECT_EQ(clientes.FieldByName("END_ENT").AsString(), "RUA DA ENTREGA");
  EXPECT_EQ(clientes.FieldByName("CEP_ENT").AsString(), "01310-100");
  EXPECT_EQ(clientes.FieldByName("COMP_ENT").AsString(), "AP 1");
  EXPECT_EQ(clientes.FieldByName("END_COB").AsString(), "RUA COBRANÇA");
  EXPECT_EQ(clientes.FieldByName("CEP_COB").AsString(), "01415000");
  EXPECT_EQ(Coluna(c.CEPs(), "CIDADE", "CEP", "01415000"), "SÃO PAULO");
  EXPECT_EQ(Coluna(c.CEPs(), "UF", "CEP", "01310100"), "SP");  // state name to its code

  ASSERT_TRUE(pedidos.Locate("PED_CLI", data::Value("EC_P200")));
  EXPECT_EQ(pedidos.FieldByName("PGTO").AsString(), "15 ");
  EXPECT_EQ(pedidos.FieldByName("ID_TRANSACAO").AsString(), "BL-2");
  EXPECT_EQ(ComecaCom("I Total de pedidos lidos 2"), 1);

  // The store's requests: basic credentials (checked by the store), the list from ten days
  // before the start date, the person with contacts and addresses.
  const auto lista = Requisicoes("GET", "/v2/site/pedido");
  ASSERT_FALSE(lista.empty());
  EXPECT_EQ(lista[0].path, Api("/v2/site/pedido"));
  EXPECT_EQ(lista[0].Query("page"), "1");
  EXPECT_EQ(lista[0].Query("limit"), "100");
  EXPECT_EQ(lista[0].Query("dataHora[gt]"),
            rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(rtl::Date(), -10)));
  EXPECT_EQ(lista[0].Query("situacao"), "");
  const auto pessoa = Requisicoes("GET", "/v2/site/pessoa/55");
  ASSERT_EQ(pessoa.size(), 1u);
  EXPECT_EQ(pessoa[0].Query("listaContatos"), "1");
  EXPECT_EQ(pessoa[0].Query("listaEnderecos"), "1");
}

// Two orders of one person share one customer row; the later delivery address wins.
TEST_F(PedidosMagazord, OrdersOfOnePersonShareOneCustomer) {
  servidor_.On("GET", Api("/v2/site/pessoa/56"), {200, magazordteste::kPessoa55});
  magazordteste::Conector c;
  ASSERT_TRUE(Importa(c));
  ASSERT_EQ(c.Pedidos().RecordCount(), 2);
  ASSERT_EQ(c.Clientes().RecordCount(), 1);
  const std::string codCli = c.Clientes().FieldByName("CODCLI").AsString();
  for (c.Pedidos().First(); !c.Pedidos().Eof(); c.Pedidos().Next())
    EXPECT_EQ(c.Pedidos().FieldByName("CODCLI").AsString(), codCli);
  EXPECT_EQ(c.Clientes().FieldByName("END_ENT").AsString(), "AV BRASIL");
}

TEST_F(PedidosMagazord, PaymentTermsAndTransactionFollowTheForm) {
  const struct {
    const char* pagamento;
    const char* pgto;
    const char* transacao;
  } casos[] = {
      {R"({"condicaoPagamento":"12x","formaPagamento":"Cartão de Crédito",
          "cartao":{"transacao":"C12"}})",
       "30 60 90 120150180210240270300330360", "C12"},
      {R"({"condicaoPagamento":"5","formaPagamento":"CARTAO","cartao":{"transacao":"C5"}})",
       "30 60 90 120150", "C5"},
      // A card with a null record: only the defaults.
      {R"({"condicaoPagamento":"3","formaPagamento":"Cartão","cartao":null})", "0", ""},
      // A card without a condition is tried as boleto and PIX.
      {R"({"condicaoPagamento":"","formaPagamento":"Cartão ou PIX","cartao":{"transacao":"C"},
          "pix":{"transacao":"PX-9"}})",
       "15 ", "PX-9"},
      {R"({"condicaoPagamento":"1","formaPagamento":"Boleto Bancário","boleto":null})", "0", ""},
      {R"({"condicaoPagamento":"1","formaPagamento":"Pix","pix":{"transacao":"PX-1"}})", "15 ",
       "PX-1"},
  };
  for (const auto& caso : casos) {
    servidor_.On("GET", Api("/v2/site/pedido/P100/payments"),
                 {200, std::string(R"({"data":{"items":[)") + caso.pagamento + "]}}"});
    magazordteste::Conector c;
    ASSERT_TRUE(Importa(c));
    ASSERT_TRUE(c.Pedidos().Locate("PED_CLI", data::Value("EC_P100")));
    EXPECT_EQ(c.Pedidos().FieldByName("PGTO").AsString(), caso.pgto) << caso.pagamento;
    EXPECT_EQ(c.Pedidos().FieldByName("ID_TRANSACAO").AsString(), caso.transacao) << caso.pagamento;
  }
}

// The SKU read back as the export writes it for each PRO 100.
TEST_F(PedidosMagazord, SkusAreReadBackAsTheExportWritesThem) {
  const struct {
    const char* pro100;
    const char* sku;
    const char* item;  // "code/colour/size" or "" when not found
  } casos[] = {
      {"3", "1001-002-M", "1001/002/M"}, {"3", "1001-002", ""},
      {"2", "1001-002", "1001/002/M"},   {"1", "2001-42", "2001/001/42"},
      {"0", "2001", "2001/001/40"},      {"3", "1001-001-G", ""},
  };
  for (const auto& caso : casos) {
    Parametro("PRO", 100, caso.pro100);
    magazordteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    std::string codigo, cor, tam;
    const bool achou = c.Produto(caso.sku, codigo, cor, tam);
    EXPECT_EQ(achou ? codigo + "/" + cor + "/" + tam : "", caso.item)
        << caso.pro100 << " " << caso.sku;
  }
}

// A full page of orders the ERP already holds costs no record request; the next page is
// asked for, and only its new order is read and counted.
TEST_F(PedidosMagazord, PagesAreReadWhileFullAndKnownOrdersAreSkipped) {
  std::string pagina = R"({"data":{"items":[)";
  for (int i = 1; i <= 100; ++i) {
    const std::string codigo = "K" + std::to_string(i);
    pagina += (i > 1 ? "," : "") + std::string(R"({"codigo":")") + codigo + "\"}";
    Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('" + std::to_string(900 + i) +
            "', 'EC_" + codigo + "')");
  }
  pagina += "]}}";
  servidor_.OnSequence("GET", Api("/v2/site/pedido"),
                       {{200, pagina},
                        {200, R"({"data":{"items":[{"codigo":"P200"}]}})"},
                        {200, R"({"data":{"items":[]}})"}});
  magazordteste::Opcoes o;
  o.status = "4";
  Configura(o);
  magazordteste::Conector c;
  ASSERT_TRUE(Importa(c));

  const auto lista = Requisicoes("GET", "/v2/site/pedido");
  int paginas = 0;
  for (const auto& r : lista)
    if (r.path == Api("/v2/site/pedido")) {
      ++paginas;
      EXPECT_EQ(r.Query("situacao"), "4");
    }
  EXPECT_EQ(paginas, 2);
  EXPECT_TRUE(Requisicoes("GET", "/v2/site/pedido/K").empty());
  EXPECT_EQ(c.Pedidos().RecordCount(), 1);
  EXPECT_TRUE(NoLog("I Lendo pedido P200 da 2° página"));
  EXPECT_EQ(ComecaCom("I Total de pedidos lidos 1"), 1);
}

// A record the store will not give leaves that order out, whole, for the next pass: no
// order is tied to another order's customer, and nothing of a half-read order remains.
TEST_F(PedidosMagazord, AFailingRecordLeavesOnlyThatOrderOut) {
  servidor_.On("GET", Api("/v2/site/pedido"),
               {200, R"({"data":{"items":[{"codigo":"P100"},{"codigo":"P200"},{"codigo":"P300"},
                         {"codigo":"P400"}]}})"});
  servidor_.On("GET", Api("/v2/site/pedido/P300"),
               {404, R"({"status":"erro","mensagem":{"pedido":["Pedido não encontrado"]}})"});
  // P400's person cannot be read: the order is not given P200's customer.
  std::string p400 = magazordteste::kPedidoP200;
  p400.replace(p400.find("\"pessoaId\":56"), 13, "\"pessoaId\":57");
  servidor_.On("GET", Api("/v2/site/pedido/P400"), {200, p400});
  servidor_.On("GET", Api("/v2/site/pessoa/57"), {500, "falha interna"});
  // P100 without its tracking entry: neither a header without lines nor its customer stays.
  servidor_.On("GET", Api("/v2/site/pedido/P100"),
               {200, R"({"data":{"codigo":"P100","pessoaId":55,"dataHora":"2024-03-05"}})"});

  magazordteste::Conector c;
  ASSERT_TRUE(Importa(c));
  ASSERT_EQ(c.Pedidos().RecordCount(), 1);
  EXPECT_TRUE(c.Pedidos().Locate("PED_CLI", data::Value("EC_P200")));
  EXPECT_EQ(c.Clientes().RecordCount(), 1);
  EXPECT_EQ(c.Clientes().FieldByName("CNPJ").AsString(), "11444777000161");
  c.Itens().First();
  EXPECT_EQ(c.Itens().RecordCount(), 1);
  EXPECT_EQ(c.Itens().FieldByName("NUMERO").AsString(),
            c.Pedidos().FieldByName("NUMERO").AsString());

  EXPECT_TRUE(
      NoLog("E Não foi possível buscar o pedido P300 na API. Retorno "
            R"({"status":"erro","mensagem":{"pedido":["Pedido não encontrado"]}})"));
  EXPECT_TRUE(NoLog("E Não foi possível buscar o cliente ID 57na API. Retorno falha interna"));
  EXPECT_EQ(ComecaCom("E Não foi possível carregar o pedido P100 da página 1. Exceção "), 1);
  const auto eventos = Eventos("Magazord");
  EXPECT_NE(std::find(eventos.begin(), eventos.end(),
                      "Busca de Pedido|2|P300|Nao foi possivel buscar o pedido na API. Retorno: "
                      "pedido Pedido não encontrado"),
            eventos.end());
  EXPECT_NE(std::find(eventos.begin(), eventos.end(),
                      "Busca de Cliente|2|57|Nao foi possivel buscar o cliente na API. Retorno: "
                      "falha interna"),
            eventos.end());
  EXPECT_EQ(ComecaCom("I Total de pedidos lidos 1"), 1);
}

TEST_F(PedidosMagazord, TheFirstPageDecidesTheStep) {
  {  // Refused: no orders, the pass goes on.
    servidor_.On("GET", Api("/v2/site/pedido"), {503, R"({"mensagem":"manutencao"})"});
    magazordteste::Conector c;
    EXPECT_TRUE(Importa(c));
    EXPECT_EQ(c.Pedidos().RecordCount(), 0);
    EXPECT_EQ(ComecaCom("E Não foi possível buscar os pedidos da página 1 na API. Retorno "), 1);
  }
  {  // No answer at all: the step fails.
    GravaConfiguracao(
        "[OPCAO]\r\nOpcao=19\r\n[Site]\r\nEndereco=http://127.0.0.1:1/api\r\nUsuario=loja\r\n"
        "Senha=s3nha-secreta\r\n");
    magazordteste::Conector c;
    EXPECT_FALSE(c.Prepara());
    EXPECT_EQ(ComecaCom("E Não foi possível conectar na API. Exceção "), 1);
  }
}

// With the stock export on, a store without a deposit sends no stock and the pass ends
// with problems, but its orders still come in; the deposit's id is upper-cased.
TEST_F(PedidosMagazord, TheStockExportNeedsTheStoresDeposit) {
  magazordteste::Opcoes o;
  o.produtos = "S";
  Configura(o);
  {
    servidor_.On("GET", Api("/v2/estoqueLocalizacao/deposito"), {200, R"({"data":[{"id":"d7"}]})"});
    magazordteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    EXPECT_EQ(c.Deposito(), "D7");
  }
  for (const char* resposta : {R"({"data":[]})", R"({"mensagem":"sem acesso"})"}) {
    servidor_.On("GET", Api("/v2/estoqueLocalizacao/deposito"), {200, resposta});
    magazordteste::Conector c;
    EXPECT_FALSE(c.Executa()) << resposta;
    EXPECT_TRUE(Requisicoes("POST").empty());
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "2") << resposta;
  }
}

}  // namespace
