// The Mercos exports against a fake platform: products in each grade mode, price tables and
// product prices, categories, payment conditions and forms and customers created with the
// id the reply names in its header; what the platform refused or created without an id.
#include <gtest/gtest.h>

#include <map>

#include "ConectorTeste.h"
#include "net/Json.h"
#include "plataformas/mercos/TMercos.h"

namespace {

// Exposes the protected steps; each first reads the INI, builds the data sets and checks the
// fields, and the && stops at the first that fails.
class Conector : public TMercos {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && VerificaCampos(); }
  bool Produtos() { return Prepara() && EnviaProdutos(); }
  bool Categorias() { return Prepara() && EnviaCategorias(); }
  bool Condicoes() { return Prepara() && EnviaCondicoesPagamentos(); }
  bool Formas() { return Prepara() && EnviaFormasPagamentos(); }
  bool Clientes() { return Prepara() && EnviaClientes(); }
};

// An empty 201 with the new id in the MeusPedidosID header, where the connector reads it.
fakes::CannedReply Criado(const std::string& id) {
  return fakes::CannedReply(201, "").WithHeader("MeusPedidosID", id);
}

class MercosExporta : public conectorteste::Cenario {
 protected:
  // Each scenario gets its own "mercosexp" database of the given kind, embedded Firebird unless a
  // parameter says otherwise.
  explicit MercosExporta(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("mercosexp", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    // A skipped scenario leaves the schema and the fake server untouched.
    if (IsSkipped()) return;
    // Columns the ERP has and the test schema leaves out.
    Executa("ALTER TABLE ENTIDADE_001 ADD SUFRAMA VARCHAR(20)");
    Executa("ALTER TABLE ENTIDADE_001 ADD OBS VARCHAR(200)");
    Executa("ALTER TABLE CONDICAO_001 ADD CODCOND INTEGER");
    // Every request must carry the Usuario value as CompanyToken.
    servidor_.ExpectHeader("CompanyToken", "emp-t0ken");
    // By default only the product export is switched on.
    Configura("Produtos=S\r\n");
  }

  // Usuario becomes CompanyToken and Senha ApplicationToken; price tables 01 and 02 and deposit 01
  // are exported, and the given text is appended to [Exporta].
  void Configura(const std::string& exporta) {
    GravaConfiguracao("[OPCAO]\r\nOpcao=3\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                      "/v1\r\nUsuario=emp-t0ken\r\nSenha=app-t0ken\r\nData=06/03/2024\r\n"
                      "[Exporta]\r\nSalvarExcecao=N\r\nTabela=01,02\r\nDeposito=01\r\n" +
                      exporta);
  }
  // Sets the grade mode (EMP_PARAM PRO 100); an empty value leaves no row at all.
  void Grade(const std::string& valor) {
    Executa("DELETE FROM EMP_PARAM WHERE TIPO = 'PRO' AND CODIGO = 100");
    if (!valor.empty())
      Executa("INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (100, 'PRO', '001', '" +
              valor + "')");
  }
  // Parses each recorded body, so a body that is not JSON fails the test with a parse exception.
  std::vector<net::Json> Corpos(const std::string& metodo, const std::string& caminho) {
    std::vector<net::Json> corpos;
    for (const auto& r : Requisicoes(metodo, caminho)) corpos.push_back(net::Json::parse(r.body));
    return corpos;
  }
  // Lowest and highest ID_ECOM over all item rows of a code, NULL shown as <null>; "501|501" means
  // every row got the same id.
  std::string Vinculo(const std::string& codigo) {
    return Valor(
        "SELECT MIN(COALESCE(ID_ECOM, '<null>')) || '|' || "
        "MAX(COALESCE(ID_ECOM, '<null>')) FROM PA_ITEN_001 WHERE CODIGO = '" +
        codigo + "'");
  }
};

TEST_F(MercosExporta, EachGradeModeSendsOneProductPerCodeWithItsGrids) {
  // Two creates per pass: 501 for the first product, 502 for the second.
  servidor_.OnSequence("POST", "/v1/produtos/", {Criado("501"), Criado("502")});
  struct Caso {
    std::string grade;
    net::Json cores, tamanhos;  // discarded: member left out
  };
  // nulo expects the member present with null; fora (discarded) expects the member left out.
  const net::Json nulo = nullptr, fora = net::Json::value_t::discarded;
  // Mode 1 sends sizes only, 2 colours only, 3 both, and with no EMP_PARAM row neither member
  // appears.
  const Caso casos[] = {
      {"1", nulo, {"M", "P"}},
      {"2", {"001-PRETO", "002-BRANCO"}, nulo},
      {"3", {"001-PRETO", "002-BRANCO"}, {"M", "P"}},
      {"", fora, fora},  // no EMP_PARAM row
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE("grade mode '" + caso.grade + "'");
    Grade(caso.grade);
    servidor_.ClearRequests();
    {
      // The block destroys the connector before the links are cleared.
      Conector c;
      ASSERT_TRUE(c.Produtos());
    }
    // Clearing the ids and digests makes the next mode create both products again, so every mode
    // sees exactly two POSTs.
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL, MD5 = NULL");
    const auto corpos = Corpos("POST", "/v1/produtos/");
    ASSERT_EQ(corpos.size(), 2u);
    const net::Json& p = corpos[0];
    EXPECT_EQ(p["codigo"], "1001");
    EXPECT_EQ(p["nome"], "Camiseta Básica");
    EXPECT_EQ(p["saldo_estoque"].get<double>(), 22);  // every row of the code
    EXPECT_EQ(p["preco_tabela"].get<double>(), 49.9);
    // The item rows carry no IPI, so it is sent as null.
    EXPECT_TRUE(p["ipi"].is_null());
    for (const auto& [membro, esperado] :
         {std::pair{"grade_cores", caso.cores}, std::pair{"grade_tamanhos", caso.tamanhos}}) {
      if (esperado.is_discarded())
        EXPECT_FALSE(p.contains(membro)) << membro;
      else
        EXPECT_EQ(p[membro], esperado) << membro;
    }
    EXPECT_EQ(corpos[1]["saldo_estoque"].get<double>(), 3);
  }
}

TEST_F(MercosExporta, IdsAndDigestsAreStampedAndAChangeInAnyRowSendsTheProductAgain) {
  Grade("3");
  servidor_.OnSequence("POST", "/v1/produtos/", {Criado("501"), Criado("502")});
  servidor_.On("PUT", "/v1/produtos/{id}", {200, "{}"});
  // The second pass finds every digest unchanged and sends nothing.
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Produtos());
  }
  EXPECT_EQ(Requisicoes("POST", "/v1/produtos/").size(), 2u);
  EXPECT_TRUE(Requisicoes("PUT").empty());  // unchanged at the second pass
  EXPECT_EQ(Vinculo("1001"), "501|501");
  EXPECT_EQ(Vinculo("2001"), "502|502");
  EXPECT_TRUE(NoLog("I Produto integrado 1001 na API"));
  // The stock of the code's last row alone.
  Executa("UPDATE PA_ITEN_001 SET QUANTIDADE = 9 WHERE CODIGO = '1001' AND COR = '002'");
  Conector c;
  ASSERT_TRUE(c.Produtos());
  const auto puts = Requisicoes("PUT");
  ASSERT_EQ(puts.size(), 1u);
  // The update goes to the id stored at creation.
  EXPECT_EQ(puts[0].path, "/v1/produtos/501");
  // The new sum is 24 with that row at 9, so the code's other rows hold 15.
  EXPECT_EQ(net::Json::parse(puts[0].body)["saldo_estoque"].get<double>(), 24);
}

TEST_F(MercosExporta, AFailedUpdateLeavesTheDigestUnstampedAndIsSentAgain) {
  Grade("3");
  Conector().Prepara();  // the link columns
  // An old digest that cannot match makes both products updates rather than creates.
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = '501', MD5 = 'ANTIGO' WHERE CODIGO = '1001'");
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = '502', MD5 = 'ANTIGO' WHERE CODIGO = '2001'");
  servidor_.On("PUT", "/v1/produtos/{id}",
               {400, R"({"erros": [{"campo": "preco", "mensagem": "Preço inválido"}]})"});
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    EXPECT_TRUE(c.Produtos());  // a refusal does not fail the step
  }
  // The refusal leaves the digest as it was, so each pass updates the product again.
  EXPECT_EQ(Requisicoes("PUT", "/v1/produtos/501").size(), 2u);
  EXPECT_EQ(Valor("SELECT MAX(MD5) FROM PA_ITEN_001 WHERE CODIGO = '1001'"), "ANTIGO");
  const auto eventos = Eventos("Mercos");
  // The event is evento|2|code|text plus "Retorno: " and the first error's "mensagem", found once
  // per pass.
  EXPECT_EQ(std::count(eventos.begin(), eventos.end(),
                       "Envio de Produto|2|1001|Nao foi possivel atualizar o produto na API. "
                       "Retorno: Preço inválido"),
            2);
  // ComecaCom counts the log lines that start with the given text.
  EXPECT_EQ(ComecaCom("E Não foi possível integrar o produto 1001 para API. Retorno "), 2);
}

TEST_F(MercosExporta, AProductCreatedWithoutAnIdIsReportedAndNotCreatedAgain) {
  Grade("3");
  // The first create answers 201 with an empty object and no header, so the product has no id.
  servidor_.OnSequence("POST", "/v1/produtos/", {{201, "{}"}, Criado("502")});
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Produtos());
  }
  const auto posts = Corpos("POST", "/v1/produtos/");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0]["codigo"], "1001");
  EXPECT_EQ(posts[1]["codigo"], "2001");
  EXPECT_EQ(Vinculo("1001"), "<null>|<null>");  // never an empty id
  EXPECT_EQ(Vinculo("2001"), "502|502");
  const auto eventos = Eventos("Mercos");
  // The mark is recorded once, at the first pass; the second pass skips the product.
  EXPECT_EQ(std::count(eventos.begin(), eventos.end(),
                       "Envio de Produto sem ID|2|1001|Criado na API sem ID no retorno: O "
                       "produto 1001"),
            1);
  EXPECT_EQ(ComecaCom("E O produto 1001 já foi criado na API sem ID"), 1);
}

TEST_F(MercosExporta, GradeModeZeroCreatesPriceTablesOnceAndSendsEachPrice) {
  Grade("0");
  Configura("Produtos=S\r\nTabelasPrecos=S\r\n");
  // The trailing space shows the table name is sent trimmed ("Varejo").
  Executa("UPDATE TABPRECO_001 SET DESCRICAO = 'Varejo ' WHERE REGIAO = '01'");
  // A second region priced only for product 1001.
  Executa(
      "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, GRUPO_COR, PRECO_00, DESCRICAO) VALUES "
      "('02', '1001', 'P', '1', 45, 'Atacado')");
  servidor_.OnSequence("POST", "/v1/produtos/", {Criado("501"), Criado("502")});
  servidor_.OnSequence("POST", "/v1/tabelas_preco/", {Criado("71"), Criado("72")});
  servidor_.OnSequence("POST", "/v1/produtos_tabela_preco/",
                       {Criado("9001"), Criado("9002"), Criado("9003")});
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Produtos());
  }
  const auto produtos = Corpos("POST", "/v1/produtos/");
  ASSERT_EQ(produtos.size(), 2u);
  EXPECT_EQ(produtos[0]["preco_tabela"].get<double>(), 49.9);  // the default region's
  EXPECT_NE(produtos[0]["saldo_estoque"].get<double>(), 22);   // one row's, not the sum
  // Only the grade-0 product body is checked for tipo_ipi.
  EXPECT_EQ(produtos[0]["tipo_ipi"], "P");
  EXPECT_TRUE(produtos[0]["grade_cores"].is_null());
  const auto tabelas = Corpos("POST", "/v1/tabelas_preco/");
  ASSERT_EQ(tabelas.size(), 2u);  // each region once, though two products use region 01
  EXPECT_EQ(tabelas[0]["nome"], "Varejo");
  EXPECT_EQ(tabelas[0]["tipo"], "P");
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM REGIAO_001 WHERE REGIAO = '02'"), "72");
  const auto precos = Corpos("POST", "/v1/produtos_tabela_preco/");
  ASSERT_EQ(precos.size(), 3u);
  // Ids stored as text go out as numbers.
  EXPECT_EQ(precos[0].dump(), R"({"tabela_id":71,"produto_id":501,"preco":49.9})");
  EXPECT_EQ(precos[1].dump(), R"({"tabela_id":72,"produto_id":501,"preco":45})");
  // The price row stores the id of its own create, 9002 for region 02 of product 1001.
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM TABPRECO_001 WHERE REGIAO = '02' AND CODIGO = '1001'"),
            "9002");
  EXPECT_NE(Valor("SELECT COALESCE(MD5, '') FROM TABPRECO_001 WHERE REGIAO = '02'"), "");
  EXPECT_TRUE(Requisicoes("PUT").empty());  // the second pass sent nothing

  // A changed price whose update is refused keeps its old digest and is sent again.
  const std::string digest = Valor("SELECT MD5 FROM TABPRECO_001 WHERE REGIAO = '02'");
  Executa("UPDATE TABPRECO_001 SET PRECO_00 = 44 WHERE REGIAO = '02'");
  // The first update is refused with a 500, the next is accepted.
  servidor_.OnSequence("PUT", "/v1/produtos_tabela_preco/{id}",
                       {{500, R"({"erros": [{"mensagem": "Fora do ar"}]})"}, {200, "{}"}});
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Produtos());
    if (passagem == 0) {
      // After the refusal the old digest is still there.
      EXPECT_EQ(Valor("SELECT MD5 FROM TABPRECO_001 WHERE REGIAO = '02'"), digest);
    }
  }
  const auto puts = Requisicoes("PUT", "/v1/produtos_tabela_preco/9002");
  ASSERT_EQ(puts.size(), 2u);
  // The second update carries the new price.
  EXPECT_EQ(net::Json::parse(puts[1].body)["preco"].get<double>(), 44);
  EXPECT_NE(Valor("SELECT MD5 FROM TABPRECO_001 WHERE REGIAO = '02'"), digest);
  // The product body carries region 01's price, so a change in region 02 does not update the
  // product.
  EXPECT_EQ(Requisicoes("PUT", "/v1/produtos/").size(), 0u);
}

TEST_F(MercosExporta, GradeModeZeroWithoutPriceTablesFailsEachProductAlone) {
  Grade("0");  // its price is the default price table's, which only TabelasPrecos reads
  Conector c;
  EXPECT_TRUE(c.Produtos()) << "each failure was reported; the step ran";
  // Neither product nor table is created.
  EXPECT_TRUE(Requisicoes("POST").empty());
  EXPECT_EQ(ComecaCom("E Não foi possível integrar o produto 1001 para API. Exceção "), 1);
  EXPECT_EQ(ComecaCom("E Não foi possível integrar o produto 2001 para API. Exceção "), 1);
}

TEST_F(MercosExporta, CategoriesConditionsAndFormsAreCreatedWithTheIdFromTheHeader) {
  Configura("Categorias=S\r\nCondicaoPag=S\r\nFormaPag=S\r\n");
  // Group 02 is used only by an inactive item row: not sent.
  Executa("INSERT INTO GRUPO_PA_001 (CODIGO, DESCRICAO) VALUES ('02', 'Acessórios')");
  Executa(
      "INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, ATIVO, GRUPO) VALUES ('3001', 'Cinto', "
      "'S', '02')");
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) VALUES "
      "('3001', '001', 'U', '01', 'N', 1)");
  Executa(
      "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, PRECO_00) VALUES ('01', '3001', 'P', "
      "10)");
  for (const char* sql : {
           "INSERT INTO CONDICAO_001 (CODIGO, DESCRICAO, CODCOND) VALUES ('A', '30 dias', 1)",
           "INSERT INTO CONDICAO_001 (CODIGO, DESCRICAO, CODCOND) VALUES ('B', '30/60', 2)",
           "INSERT INTO CONDICAO_001 (CODIGO, DESCRICAO, CODCOND) VALUES ('C', '60 dias', 3)",
           "INSERT INTO CONDICAO_001 (CODIGO, DESCRICAO, CODCOND) VALUES ('Z', 'Nenhuma', 0)",
           "INSERT INTO TABSIT_001 (CODIGO, DESCRICAO) VALUES ('01', 'Boleto')",
           "INSERT INTO TABSIT_001 (CODIGO, DESCRICAO) VALUES ('02', 'Pix')",
       })
    Executa(sql);
  // Every category create answers id 11.
  servidor_.On("POST", "/v1/categorias", Criado("11"));
  servidor_.OnSequence("POST", "/v1/condicoes_pagamento",
                       {Criado("21"), Criado("22"), Criado("23")});
  // The second form is refused with the platform's text as it came.
  servidor_.OnSequence("POST", "/v1/formas_pagamento",
                       {Criado("31"), {400, R"({"erros": [{"mensagem": "Duplicada"}]})"}});
  // The second pass sends only the records still without an id.
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Categorias());
    ASSERT_TRUE(c.Condicoes());
    ASSERT_TRUE(c.Formas());
  }
  const auto categorias = Corpos("POST", "/v1/categorias");
  ASSERT_EQ(categorias.size(), 1u);
  // Only group 01 goes; group 02 has no active item row.
  EXPECT_EQ(categorias[0].dump(), R"({"nome":"Vestuário"})");
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM GRUPO_PA_001 WHERE CODIGO = '01'"), "11");
  EXPECT_EQ(Requisicoes("POST", "/v1/condicoes_pagamento").size(), 3u);
  // Condition Z has CODCOND 0 and is never sent, so its ID_ECOM stays empty.
  EXPECT_EQ(
      Linhas("SELECT CODIGO, ID_ECOM FROM CONDICAO_001 ORDER BY CODIGO"),
      (std::vector<std::vector<std::string>>{{"A", "21"}, {"B", "22"}, {"C", "23"}, {"Z", ""}}));
  // The count is logged once, at the first pass; the second pass creates none and logs no count.
  EXPECT_EQ(ComecaCom("I 3 condições de pagamentos novas enviadas com sucesso para API."), 1);
  EXPECT_TRUE(NoLog("I Gravado o ID da Forma de Pagamento Boleto na tabela TABSIT."));
  // The refused form is sent again at the next pass.
  EXPECT_EQ(Requisicoes("POST", "/v1/formas_pagamento").size(), 3u);
  const auto eventos = Eventos("Mercos");
  // One event per pass, each with the platform's raw reply.
  EXPECT_EQ(std::count(eventos.begin(), eventos.end(),
                       "Envio de FormaPagamento|2|Pix|Nao foi possivel enviar a forma de "
                       "pagamento para API. Retorno: {\"erros\": [{\"mensagem\": \"Duplicada\"}]}"),
            2);
}

TEST_F(MercosExporta, ARecordCreatedWithoutAnIdGetsNoEmptyIdAndIsNotCreatedTwice) {
  Configura("FormaPag=S\r\n");
  Executa("INSERT INTO TABSIT_001 (CODIGO, DESCRICAO) VALUES ('01', 'Boleto')");
  // Every create answers 201 with an empty object and no id header.
  servidor_.On("POST", "/v1/formas_pagamento", {201, "{}"});
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Formas());
  }
  EXPECT_EQ(Requisicoes("POST", "/v1/formas_pagamento").size(), 1u);
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM TABSIT_001 WHERE CODIGO = '01'"), "<null>");
  // The first pass logs the creation without an id, the second that it was already created.
  EXPECT_EQ(ComecaCom("E Boleto foi criado na API sem ID"), 1);
  EXPECT_EQ(ComecaCom("E Boleto já foi criado na API sem ID"), 1);
}

TEST_F(MercosExporta, CustomersAreSentOncePerDocumentWithTheirAddressesAndEmails) {
  Configura("Clientes=S\r\n");
  for (const char* sql : {
           "INSERT INTO CADCEP_001 (CEP, COD_CID) VALUES ('80240000', '4106902')",
           "INSERT INTO CIDADE_001 (COD_CID, NOME_CID, COD_EST) VALUES ('4106902', 'Curitiba', "
           "'PR')",
           "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, CEP, CEP_ENT, EMAIL, TELEFONE, ATIVO, "
           "TIPO_ENTIDADE, SIT_CLI) VALUES ('00002', 'Loja Azul', '11.444.777/0001-61', "
           "'80240000', '80240000', 'a@azul.example;b@azul.example;', '41 3333', 'S', 'C', '02')",
           "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, ATIVO, TIPO_ENTIDADE) VALUES ('00003', "
           "'Loja Azul Filial', '11.444.777/0001-61', 'S', 'C')",
           "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, ATIVO, TIPO_ENTIDADE) VALUES ('00004', "
           "'Inativo', '111.444.777-35', 'N', 'C')",
       })
    Executa(sql);
  servidor_.OnSequence("POST", "/v1/clientes/", {Criado("801"), Criado("802")});
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Clientes());
  }
  const auto corpos = Corpos("POST", "/v1/clientes/");
  ASSERT_EQ(corpos.size(), 2u);  // the inactive one and the second row of a document: none
  // Each body is picked by its document rather than by its position.
  const net::Json& cpf = corpos[0]["cnpj"] == "52998224725" ? corpos[0] : corpos[1];
  const net::Json& cnpj = corpos[0]["cnpj"] == "52998224725" ? corpos[1] : corpos[0];
  EXPECT_EQ(cpf["tipo"], "F");
  // The e-mail of the customer with CPF 52998224725 has no ";", so it is sent as one object.
  EXPECT_EQ(cpf["emails"].dump(), R"([{"email":"balcao@example.com"}])");
  EXPECT_EQ(cnpj["tipo"], "J");
  EXPECT_EQ(cnpj["cidade"], "Curitiba");
  EXPECT_EQ(cnpj["emails"].dump(), R"([{"email":"a@azul.example"},{"email":"b@azul.example"}])");
  EXPECT_EQ(cnpj["telefones"].dump(), R"([{"numero":"41 3333"}])");
  ASSERT_EQ(cnpj["enderecos_adicionais"].size(), 2u);
  EXPECT_EQ(cnpj["enderecos_adicionais"][0]["estado"], "PR");
  const auto ids = Linhas("SELECT CODCLI, COALESCE(ID_ECOM, '') FROM ENTIDADE_001 ORDER BY CODCLI");
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[1][1], ids[2][1]);  // both rows of the document
  EXPECT_FALSE(ids[1][1].empty());
  // The inactive row gets no id.
  EXPECT_EQ(ids[3][1], "");
}

TEST_F(MercosExporta, TheCustomerSituationSettingLimitsTheCustomersSent) {
  // TipoCliente=02 limits the export to rows whose SIT_CLI is 02.
  GravaConfiguracao("[OPCAO]\r\nOpcao=3\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                    "/v1\r\nUsuario=emp-t0ken\r\nSenha=app-t0ken\r\nTipoCliente=02\r\n"
                    "[Exporta]\r\nClientes=S\r\n");
  Executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, ATIVO, TIPO_ENTIDADE, SIT_CLI) VALUES "
      "('00002', 'Loja Azul', '11.444.777/0001-61', 'S', 'C', '02')");
  servidor_.On("POST", "/v1/clientes/", Criado("801"));
  Conector c;
  ASSERT_TRUE(c.Clientes());
  const auto corpos = Corpos("POST", "/v1/clientes/");
  ASSERT_EQ(corpos.size(), 1u);
  // Only the customer in situation 02 is sent, with its document as digits.
  EXPECT_EQ(corpos[0]["cnpj"], "11444777000161");
}

// Customers without a document are different people: each is created once with its own
// id, none takes another's.
TEST_F(MercosExporta, CustomersWithoutADocumentEachGetTheirOwnId) {
  Configura("Clientes=S\r\n");
  // Leaves every existing row without a document, so with the one below there are two such
  // customers.
  Executa("UPDATE ENTIDADE_001 SET CNPJ = NULL");
  Executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, ATIVO, TIPO_ENTIDADE) VALUES ('00002', "
      "'Balcao Dois', '', 'S', 'C')");
  servidor_.OnSequence("POST", "/v1/clientes/", {Criado("801"), Criado("802")});
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Clientes());
  }
  EXPECT_EQ(Requisicoes("POST", "/v1/clientes/").size(), 2u);
  const auto ids = Linhas("SELECT CODCLI, COALESCE(ID_ECOM, '') FROM ENTIDADE_001 ORDER BY CODCLI");
  ASSERT_EQ(ids.size(), 2u);
  // Rows go in CODCLI order, so the first created id goes to 00002's predecessor and 802 to 00002.
  EXPECT_EQ(ids[0][1], "801");
  EXPECT_EQ(ids[1][1], "802");
}

// A create request whose reply was lost may have created the record: it is marked for a
// person to check and not created again; a refused one is sent again.
TEST_F(MercosExporta, ARecordWhoseReplyIsLostIsNotCreatedAgain) {
  Grade("3");
  Configura("Produtos=S\r\nClientes=S\r\nCategorias=S\r\n");
  const struct {
    const char* caminho;
    const char* evento;
    bool (Conector::*passo)();
  } casos[] = {
      {"/v1/produtos/", "Envio de Produto sem ID|2|", &Conector::Produtos},
      {"/v1/clientes/", "Busca de Cliente sem ID|2|", &Conector::Clientes},
      {"/v1/categorias", "Envio de Categorias sem ID|2|", &Conector::Categorias},
  };
  for (const auto& caso : casos) {
    // The reply to each create is lost after the request is made.
    servidor_.On("POST", caso.caminho, fakes::CannedReply(201, "").Drop());
    for (int passagem = 0; passagem < 2; ++passagem) {
      Conector c;
      EXPECT_TRUE((c.*caso.passo)()) << caso.caminho;
      // From the second pass on the create answers normally, so any record not held would be
      // created.
      servidor_.On("POST", caso.caminho, Criado("900"));
    }
    // Only the first record of each kind goes; it is held after its lost reply.
    const auto posts = Requisicoes("POST", caso.caminho);
    std::map<std::string, int> vezes;
    for (const auto& r : posts) ++vezes[r.body];
    // No record was posted twice.
    for (const auto& [corpo, n] : vezes) EXPECT_EQ(n, 1) << caso.caminho << corpo;
    int marcas = 0;
    for (const auto& e : Eventos("Mercos")) marcas += e.starts_with(caso.evento);
    // Each record posted carries one mark of its kind.
    EXPECT_EQ(marcas, static_cast<int>(vezes.size())) << caso.caminho;
    EXPECT_FALSE(vezes.empty()) << caso.caminho;
  }
}

// The same for a price table: the one whose reply was lost is marked and not created
// again, and the products still go.
TEST_F(MercosExporta, APriceTableWhoseReplyIsLostIsNotCreatedAgain) {
  Grade("0");
  Configura("Produtos=S\r\nTabelasPrecos=S\r\n");
  servidor_.OnSequence("POST", "/v1/produtos/", {Criado("501"), Criado("502")});
  // Table creates lose their reply; products and prices answer normally.
  servidor_.On("POST", "/v1/tabelas_preco/", fakes::CannedReply(201, "").Drop());
  servidor_.On("POST", "/v1/produtos_tabela_preco/", Criado("9001"));
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    EXPECT_TRUE(c.Produtos());
    servidor_.On("POST", "/v1/tabelas_preco/", Criado("71"));
  }
  // The table whose reply was lost is not created again at the second pass.
  EXPECT_EQ(Corpos("POST", "/v1/tabelas_preco/").size(), 1u);
  EXPECT_EQ(Corpos("POST", "/v1/produtos/").size(), 2u);
  int marcas = 0;
  // The mark names region 01.
  for (const auto& e : Eventos("Mercos")) marcas += e.starts_with("Envio de Tabelas sem ID|2|01");
  EXPECT_EQ(marcas, 1);
}

// ---- A whole pass on each kind of database ----

class PassagemMercosExporta : public MercosExporta,
                              public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  // The database kind comes from the test parameter.
  PassagemMercosExporta() : MercosExporta(GetParam()) {}
};

TEST_P(PassagemMercosExporta, ExportsStoreTheirIdsAndAreNotRepeated) {
  Grade("0");
  Configura(
      "Produtos=S\r\nTabelasPrecos=S\r\nCategorias=S\r\nClientes=S\r\nFormaPag=S\r\n"
      "CondicaoPag=S\r\n");
  Executa("INSERT INTO TABSIT_001 (CODIGO, DESCRICAO) VALUES ('01', 'Boleto')");
  Executa("INSERT INTO CONDICAO_001 (CODIGO, DESCRICAO, CODCOND) VALUES ('A', '30 dias', 7)");
  // Empty seller, condition and order lists for the reading part of the pass.
  servidor_.On("GET", "/v1/usuarios/", {200, "[]"});
  servidor_.On("GET", "/v1/condicoes_pagamento/", {200, "[]"});
  servidor_.On("GET", "/v1/pedidos/", {200, "[]"});
  servidor_.On("POST", "/v1/categorias", Criado("11"));
  servidor_.OnSequence("POST", "/v1/produtos/", {Criado("501"), Criado("502")});
  servidor_.On("POST", "/v1/tabelas_preco/", Criado("71"));
  servidor_.OnSequence("POST", "/v1/produtos_tabela_preco/", {Criado("9001"), Criado("9002")});
  servidor_.On("POST", "/v1/clientes/", Criado("801"));
  servidor_.On("POST", "/v1/formas_pagamento", Criado("31"));
  servidor_.On("POST", "/v1/condicoes_pagamento", Criado("21"));
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    // A whole pass: connection, orders and every export switched on.
    EXPECT_TRUE(c.Executa());
  }
  // One category, two products, one price table, two prices, one customer, one form and one
  // condition make 9, all at the first pass.
  EXPECT_EQ(Requisicoes("POST").size(), 9u);  // everything once
  // The category was sent before the products, which carry its id.
  EXPECT_EQ(Corpos("POST", "/v1/produtos/")[0]["categoria_id"], 11);
  // The first product code's rows hold the id 501.
  EXPECT_EQ(Linhas("SELECT CODIGO, MIN(ID_ECOM), MAX(MD5) FROM PA_ITEN_001 GROUP BY CODIGO "
                   "ORDER BY CODIGO")[0][1],
            "501");
  EXPECT_EQ(Linhas("SELECT ID_ECOM, MD5 FROM TABPRECO_001 WHERE CODIGO = '2001'")[0][0], "9002");
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM REGIAO_001 WHERE REGIAO = '01'"), "71");
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM ENTIDADE_001 WHERE CODCLI = '00001'"), "801");
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM TABSIT_001 WHERE CODIGO = '01'"), "31");
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM CONDICAO_001 WHERE CODIGO = 'A'"), "21");
}

// Runs the pass on every kind of database.
CONECTOR_EM_TODAS_AS_BASES(PassagemMercosExporta);

}  // namespace
