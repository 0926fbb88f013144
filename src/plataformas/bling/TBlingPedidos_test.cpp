// The order pages and the orders mapped into the client datasets.
#include "BlingTeste_test.h"

using blingteste::Pagina;
using blingteste::Pedido;
using blingteste::Produto;

namespace {

// Every test in this fixture starts with the ERP items linked to their platform ids.
class ImportaPedidos : public blingteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    VinculaItens();
  }
  // Import runs only after Prepara succeeds.
  bool Le(blingteste::Conector& c) { return c.Prepara() && c.Importa(); }

  // A missing row returns "<sem linha>", so a failed Locate is told apart from an empty field.
  static std::string Campo(data::ClientDataSet& cds, const std::string& chave,
                           const std::string& valor, const std::string& campo) {
    if (!cds.Locate(chave, data::Value(valor))) return "<sem linha>";
    return cds.FieldByName(campo).AsString();
  }
  // The items of the order with this key, as "CODIGO-COR-TAM QTDE PRECO OBSERVACAO".
  static std::vector<std::string> Itens(blingteste::Conector& c, const std::string& pedCli) {
    // Without the order, the list is empty. Otherwise every item row is scanned and kept when its
    // NUMERO matches the order's. An empty OBSERVACAO leaves a trailing space, as in "1001-001-P 2
    // 49.9 ".
    std::vector<std::string> linhas;
    if (!c.Pedidos().Locate("PED_CLI", data::Value(pedCli))) return linhas;
    const std::string numero = c.Pedidos().FieldByName("NUMERO").AsString();
    auto& i = c.Itens();
    for (i.First(); !i.Eof(); i.Next())
      if (i.FieldByName("NUMERO").AsString() == numero)
        linhas.push_back(
            i.FieldByName("CODIGO").AsString() + "-" + i.FieldByName("COR").AsString() + "-" +
            i.FieldByName("TAM").AsString() + " " +
            rtl::FloatToStr(i.FieldByName("QTDE").AsFloat(), rtl::FormatSettings::Invariant()) +
            " " +
            rtl::FloatToStr(i.FieldByName("PRECO").AsFloat(), rtl::FormatSettings::Invariant()) +
            " " + i.FieldByName("OBSERVACAO").AsString());
    return linhas;
  }
};

}  // namespace

TEST_F(ImportaPedidos, ANewOrderIsMappedWithItsCustomer) {
  Pedido velho;
  velho.numero = "100";
  PaginaPedidos(1, Pagina({velho, Pedido()}));
  // Order 100 already exists in the ERP as EC_100, so only the default order, 101, is mapped.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000050', 'EC_100')");
  blingteste::Conector c;
  ASSERT_TRUE(Le(c));
  // The deposit id comes from the deposits reply read during Prepara.
  EXPECT_EQ(c.Deposito(), "14886");

  const auto paginas = Requisicoes("GET", "/v2/pedidos/");
  ASSERT_EQ(paginas.size(), 1u);
  EXPECT_EQ(paginas[0].path, "/v2/pedidos/page=1/json/");
  EXPECT_EQ(paginas[0].Query("filters"), "dataEmissao[10/03/2026 TO 21/03/2026]");
  for (const auto& r : servidor_.Requests()) EXPECT_EQ(r.Query("apikey"), blingteste::kChave);
  // The order the ERP holds is not looked at.
  EXPECT_EQ(Requisicoes("GET", "/v2/produto/").size(), 1u);

  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 1);
  EXPECT_EQ(ped.FieldByName("PED_CLI").AsString(), "EC_101");
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("DT_EMISSAO").AsDateTime()),
            "2026-03-18");
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 15.9);
  EXPECT_DOUBLE_EQ(ped.FieldByName("VLR_DESC").AsFloat(), 5);
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "1");
  EXPECT_EQ(ped.FieldByName("OBS").AsString(), "ENTREGAR À TARDE");
  EXPECT_EQ(ped.FieldByName("PGTO").AsString(), "0");

  auto& cli = c.Clientes();
  ASSERT_EQ(cli.RecordCount(), 1);
  // With no CNPJ in the reply, the CPF's digits fill the CNPJ column.
  EXPECT_EQ(cli.FieldByName("CNPJ").AsString(), "39053344705") << "the CPF's digits";
  EXPECT_EQ(cli.FieldByName("NOME").AsString(), "JOÃO DA SILVA");
  EXPECT_EQ(cli.FieldByName("FANTASIA").AsString(), "JOÃO DA SILVA");
  EXPECT_EQ(cli.FieldByName("EMAIL").AsString(), "Joao@Example.com");
  EXPECT_EQ(cli.FieldByName("TELEFONE").AsString(), "(11) 3333-4444");
  EXPECT_EQ(cli.FieldByName("FAX").AsString(), "(11) 99999-8888");
  for (const char* coluna : {"ENDERECO", "END_ENT", "END_COB"})
    EXPECT_EQ(cli.FieldByName(coluna).AsString(), "RUA DAS FLORES") << coluna;
  for (const char* coluna : {"CEP", "CEP_ENT", "CEP_COB"})
    EXPECT_EQ(cli.FieldByName(coluna).AsString(), "01001000") << coluna;
  for (const char* coluna : {"NUM_END", "NUM_ENT", "NUM_COB"})
    EXPECT_EQ(cli.FieldByName(coluna).AsString(), "120") << coluna;
  EXPECT_EQ(cli.FieldByName("BAIRRO_COB").AsString(), "CENTRO");
  EXPECT_EQ(cli.FieldByName("COMPLEMENTO").AsString(), "AP 3");
  // The CEP is recorded with its city and UF for the CEP dataset.
  EXPECT_EQ(Campo(c.CEPs(), "CEP", "01001000", "UF"), "SP");

  EXPECT_EQ(Itens(c, "EC_101"), std::vector<std::string>{"1001-001-P 2 49.9 "});
}

TEST_F(ImportaPedidos, TheStatusFilterFollowsTheDates) {
  blingteste::Opcoes o;
  // The status is trimmed, so " 6 " becomes idSituacao[6], joined after the date filter with ";".
  o.status = " 6 ";
  Configura(o);
  blingteste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_EQ(c.Filtros(), "dataEmissao[10/03/2026 TO 21/03/2026];idSituacao[6]");
  EXPECT_EQ(Requisicoes("GET", "/v2/pedidos/").at(0).Query("filters"), c.Filtros());
}

// A full page asks for the next; a shorter page, or one without orders, ends the list.
TEST_F(ImportaPedidos, PagesAreReadWhileTheyComeFull) {
  // Page 1 always holds 100 orders, a full page. 99 on page 2 ends the list after two pages with
  // 199 orders. An "erros" page 2 ends it at 100. A full page 2 makes page 3 be asked for, giving
  // 200. Only page 1's path ends in a slash.
  const struct {
    int segunda;  // orders on page 2; -1: the platform answers "erros"
    std::vector<std::string> paginas;
    int pedidos;
  } casos[] = {
      {99, {"/v2/pedidos/page=1/json/", "/v2/pedidos/page=2/json"}, 199},
      {-1, {"/v2/pedidos/page=1/json/", "/v2/pedidos/page=2/json"}, 100},
      {100,
       {"/v2/pedidos/page=1/json/", "/v2/pedidos/page=2/json", "/v2/pedidos/page=3/json"},
       200},
  };
  for (const auto& caso : casos) {
    servidor_.ClearRequests();
    PaginaPedidos(1, Pagina(blingteste::Pedidos(1000, 100)));
    PaginaPedidos(2, caso.segunda < 0 ? blingteste::kSemPedidos
                                      : Pagina(blingteste::Pedidos(2000, caso.segunda)));
    blingteste::Conector c;
    ASSERT_TRUE(Le(c)) << caso.segunda;
    std::vector<std::string> caminhos;
    for (const auto& r : Requisicoes("GET", "/v2/pedidos/")) caminhos.push_back(r.path);
    EXPECT_EQ(caminhos, caso.paginas) << caso.segunda;
    EXPECT_EQ(c.Pedidos().RecordCount(), caso.pedidos) << caso.segunda;
  }
  EXPECT_TRUE(TemEvento("Busca de Pedidos|1||Nao foi possivel buscar os pedidos na API."));
  // The "erros" page is logged, but no event with "|2|" is written.
  for (const auto& e : Eventos()) EXPECT_EQ(e.find("|2|"), std::string::npos) << e;
}

// No order in the window is no failure: the step succeeds with nothing to write.
TEST_F(ImportaPedidos, NoMatchingOrdersIsASuccessfulStep) {
  // With no page configured, the step still succeeds and leaves no orders.
  blingteste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_FALSE(c.Pedidos().Active() && c.Pedidos().RecordCount() > 0);
  for (const auto& e : Eventos()) EXPECT_EQ(e.find("|2|"), std::string::npos) << e;
}

// Card terms come from each order's own instalments; PIX or any other payment is "0".
TEST_F(ImportaPedidos, PaymentTermsPerOrder) {
  // Builds an instalment list of n entries, all with the same payment form.
  const auto parcelas = [](int n, const std::string& forma) {
    std::string lista;
    for (int i = 0; i < n; ++i)
      lista += (i ? "," : "") + std::string(R"({"parcela":{"forma_pagamento":{"descricao":")") +
               forma + R"("}}})";
    return "[" + lista + "]";
  };
  const struct {
    std::string parcelas, pgto;
  } casos[] = {{parcelas(2, "Cartão de Crédito"), "30 60 "},
               {parcelas(3, "Cartão de Crédito"), "30 60 90 "},
               {parcelas(1, "PIX"), "0"},
               {parcelas(4, "Boleto"), "0"},
               {"[]", "0"}};
  std::vector<Pedido> pedidos;
  for (const auto& caso : casos) {
    Pedido p;
    // Order numbers run from 500, one per case, so each case's PGTO can be found by its own key.
    p.numero = std::to_string(500 + pedidos.size());
    p.parcelas = caso.parcelas;
    pedidos.push_back(p);
  }
  PaginaPedidos(1, Pagina(pedidos));
  // Room for the longest terms.
  Executa("ALTER TABLE PEDIDO_001 ALTER COLUMN PGTO TYPE VARCHAR(30)");
  blingteste::Conector c;
  ASSERT_TRUE(Le(c));
  for (std::size_t i = 0; i < pedidos.size(); ++i)
    EXPECT_EQ(Campo(c.Pedidos(), "PED_CLI", "EC_" + pedidos[i].numero, "PGTO"), casos[i].pgto)
        << casos[i].parcelas;
}

// A kit sold twice for 100.00 each, of components 1 and 2: the 200.00 shared in halves.
TEST_F(ImportaPedidos, AKitBecomesItsComponents) {
  Pedido p;
  p.itens = {R"({"codigo":"KIT-01","quantidade":"2","valorunidade":"100.00"})",
             R"({"codigo":"40005","quantidade":"1","valorunidade":"159.90"})"};
  PaginaPedidos(1, Pagina({p}));
  servidor_.On("GET", "/v2/produto/KIT-01/json",
               {200, Produto("KIT-01", R"([{"componente":{"codigo":"40001","quantidade":"1"}},)"
                                       R"({"componente":{"codigo":"40004","quantidade":2}}])")});
  servidor_.On("GET", "/v2/produto/40005/json", {200, Produto("40005")});
  blingteste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_EQ(Itens(c, "EC_101"),
            (std::vector<std::string>{"1001-001-P 2 50 KIT-01", "2001-001-40 4 25 KIT-01",
                                      "2001-001-42 1 159.9 "}));
}

// An order whose items cannot all be placed is left whole for the next pass; the
// others are imported. The item's own event is its one report, not repeated while the
// cause stands.
TEST_F(ImportaPedidos, AnOrderIsNeverImportedWithoutSomeOfItsItems) {
  // Each case makes order 201 fail on its second item: 77777 is on the platform but not in the
  // ERP, KIT-02 has the unknown component 88888, 40002 gets a reply with no product, and 40003
  // gets a 500. A blank code is keyed by the order number, 201.
  const struct {
    std::string item, resposta;
    int status;
    std::string evento;
  } casos[] = {
      {"77777", Produto("77777"), 200,
       "Busca de Pedidos|2|77777|Nao foi possivel encontrar o produto na API."},
      {"KIT-02",
       Produto("KIT-02", R"([{"componente":{"codigo":"40001","quantidade":"1"}},)"
                         R"({"componente":{"codigo":"88888","quantidade":"1"}}])"),
       200, "Busca de Pedidos|2|88888|Nao foi possivel encontrar o produto na API. Retorno: "},
      {"40002", blingteste::kSemPedidos, 200,
       "Busca de Pedidos|2|40002|Nao foi possivel encontrar o produto na API. Retorno: "},
      {"40003", "falhou", 500,
       "Busca de Pedidos|2|40003|Nao foi possivel encontrar o produto na API. Retorno: "},
      {"  ", "", 200, "Busca de Pedidos|2|201|Nao foi possivel integrar o produto na API. Retorno: "},
  };
  for (const auto& caso : casos) {
    // Clearing the log lets each case count its own events.
    Executa("DELETE FROM LOG_INTEGRACAO");
    Pedido falho;
    falho.numero = "201";
    falho.itens = {R"({"codigo":"40001","quantidade":"1","valorunidade":"10"})",
                   R"({"codigo":")" + caso.item + R"(","quantidade":"1","valorunidade":"10"})"};
    Pedido bom;
    bom.numero = "202";
    PaginaPedidos(1, Pagina({falho, bom}));
    // The route uses the trimmed code, which is the code the lookup asks for.
    servidor_.On("GET", "/v2/produto/" + rtl::Trim(caso.item) + "/json",
                 {caso.status, caso.resposta});
    // Two passes show that the order is still held and that its event is not written a second
    // time.
    for (int passagem = 1; passagem <= 2; ++passagem) {
      blingteste::Conector c;
      ASSERT_TRUE(Le(c)) << caso.item;
      EXPECT_EQ(c.Pedidos().RecordCount(), 1) << caso.item;
      EXPECT_EQ(Campo(c.Pedidos(), "PED_CLI", "EC_201", "NUMERO"), "<sem linha>") << caso.item;
      EXPECT_EQ(Itens(c, "EC_202").size(), 1u) << caso.item;
      // Order 201's valid first item, 40001, is not kept either; only order 202's single item
      // remains.
      EXPECT_EQ(c.Itens().RecordCount(), 1) << caso.item;
      const auto eventos = Eventos();
      ASSERT_EQ(eventos.size(), 1u) << caso.item << " pass " << passagem;
      EXPECT_EQ(eventos[0].rfind(caso.evento, 0), 0u) << eventos[0];
    }
  }
  SemChave();
}

// Customers by CNPJ, else CPF; one without either gets a row of its own and never takes
// the customer of the order before it.
TEST_F(ImportaPedidos, EachOrderKeepsItsOwnCustomer) {
  Pedido empresa;
  empresa.numero = "301";
  // Order 301 has both a CNPJ and a CPF, and the CNPJ wins.
  empresa.cliente = R"("nome":"Silva Modas","cnpj":"11.444.777/0001-61","cpf":"39053344705")";
  Pedido semDocumento;
  semDocumento.numero = "302";
  // Order 302 has no document, so it gets a customer row of its own.
  semDocumento.cliente = R"("nome":"Maria Sem Documento","cnpj":"","cpf":"")";
  // Order 303 has the same company as 301, so both share one customer, giving two customers in
  // all.
  Pedido mesmaEmpresa = empresa;
  mesmaEmpresa.numero = "303";
  PaginaPedidos(1, Pagina({empresa, semDocumento, mesmaEmpresa}));
  blingteste::Conector c;
  ASSERT_TRUE(Le(c));
  const auto cliente = [&](const std::string& pedCli) {
    const std::string codCli = Campo(c.Pedidos(), "PED_CLI", pedCli, "CODCLI");
    return Campo(c.Clientes(), "CODCLI", codCli, "NOME") + " " +
           Campo(c.Clientes(), "CODCLI", codCli, "CNPJ");
  };
  EXPECT_EQ(cliente("EC_301"), "SILVA MODAS 11444777000161");
  // The empty CNPJ leaves a trailing space after the name.
  EXPECT_EQ(cliente("EC_302"), "MARIA SEM DOCUMENTO ");
  EXPECT_EQ(cliente("EC_303"), "SILVA MODAS 11444777000161");
  EXPECT_EQ(c.Clientes().RecordCount(), 2);
}

// Each request that fails ends its step as the pass needs: no deposit or no first page
// ends the pass; a later page keeps what was read.
TEST_F(ImportaPedidos, FailedRequestsAtEachStep) {
  {
    // A 401 on the deposits request makes Prepara fail and writes an event that includes the
    // reply.
    servidor_.On("GET", "/v2/depositos/json", {401, R"({"retorno":{"erros":[]}})"});
    blingteste::Conector c;
    EXPECT_FALSE(c.Prepara());
    EXPECT_TRUE(
        TemEvento("Busca de Deposito|2||Nao foi possivel buscar o deposito na API. "
                  "Retorno: {\"retorno\":{\"erros\":[]}}"));
  }
  {
    // An empty deposit list also makes Prepara fail.
    servidor_.On("GET", "/v2/depositos/json", {200, R"({"retorno":{"depositos":[]}})"});
    blingteste::Conector c;
    EXPECT_FALSE(c.Prepara());
  }
  servidor_.On("GET", "/v2/depositos/json", {200, blingteste::kDepositos});
  // A first page that is a 500, JSON without "retorno", or "retorno" without orders each make
  // Importa fail.
  for (const char* primeira : {"erro interno", R"({"outra":"coisa"})", R"({"retorno":{}})"}) {
    PaginaPedidos(1, primeira, std::string(primeira) == "erro interno" ? 500 : 200);
    blingteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    EXPECT_FALSE(c.Importa()) << primeira;
  }
  PaginaPedidos(1, Pagina(blingteste::Pedidos(1000, 100)));
  // A failure on a later page keeps the 100 orders already read, and the event is keyed by the
  // page number, 2.
  PaginaPedidos(2, "indisponivel", 503);
  blingteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_TRUE(c.Importa());
  EXPECT_EQ(c.Pedidos().RecordCount(), 100);
  EXPECT_TRUE(
      TemEvento("Busca de Pedidos|2|2|Nao foi possivel buscar os pedidos da pagina na "
                "API. Retorno: indisponivel"));
  SemChave();
}
