/*
 * Tests the Mercos connector end to end against a scripted HTTP server and a scratch ERP database.
 * Conector exposes the connector's protected steps, and the Mercos fixture registers default
 * replies and writes the INI before each test. Each test builds a fresh Conector, runs Prepara and
 * then Importa, or runs Notas, and checks the recorded requests, the client datasets, log lines,
 * integration events or ERP rows. PassagemMercos repeats a full Executa pass for each database
 * type.
 */
#include <algorithm>
// The Mercos connector against a fake platform: token headers, the announced 429 wait,
// sellers and payment conditions, orders with known and fetched customers and grade items,
// and whole passes into each kind of ERP database.
#include "ConectorTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/Json.h"
#include "plataformas/mercos/TMercos.h"
#include "rtl/Strings.h"

namespace {

class Conector : public TMercos {
 public:
  // The && chain stops at the first step that returns false, so a failed INI read leaves the
  // datasets unbuilt and the connection unopened.
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
  rtl::TDateTime DiaUtil(int n, rtl::TDateTime d) { return ProximoDiaUtil(n, d); }
  // VerificaCampos runs before GravaRetorno, as it would in a real pass.
  bool Notas() {
    return BuscaDadosINI() && MontaClientDataSets() && VerificaCampos() && GravaRetorno();
  }
};

// Seller 7 is active and seller 8 is deleted. Order 1001 names seller 7, and order 1002 names 99,
// which is in neither entry.
const char* const kUsuarios = R"([
  {"id": 7, "nome": "Carla Souza", "excluido": false},
  {"id": 8, "nome": "Antigo", "excluido": true}])";

const char* const kCondicoes = R"([
  {"id": 31, "nome": "30 dd", "excluido": false}])";

// Order 1001: known customer (in the ERP), seller 7, known condition, one plain item, one
// grade item with two grades, one deleted item. Order 1002: customer fetched by id.
const char* const kPedidos = R"([
 {"id": 9000000123, "numero": 1001, "cliente_id": 55, "cliente_cnpj": "529.982.247-25",
  "cliente_razao_social": "Cliente Balcão", "cliente_rua": "Rua Um", "cliente_bairro": "Centro",
  "cliente_cep": "01001-000", "cliente_cidade": "São Paulo", "cliente_estado": "SP",
  "data_emissao": "2024-03-04", "ultima_alteracao": "2024-03-06 10:00:00",
  "condicao_pagamento": "30 dd", "criador_id": 7, "observacoes": " entregar cedo ",
  "extras": [{"nome": "Ordem de compra", "valor": "oc-77"}],
  "items": [
   {"produto_codigo": "2001", "quantidade": 2, "preco_bruto": 159.9, "preco_liquido": 159.9,
    "observacoes": "sem barra", "ipi": 5, "excluido": false, "quantidade_grades": []},
   {"produto_codigo": "1001", "quantidade": 3, "preco_bruto": 100, "preco_liquido": 90,
    "excluido": false, "quantidade_grades": [
      {"cor": "001-BRANCA", "tamanho": "P", "quantidade": 1},
      {"cor": "002-AZUL", "tamanho": "M", "quantidade": 2}]},
   {"produto_codigo": "9999", "quantidade": 1, "preco_bruto": 1, "preco_liquido": 1,
    "excluido": true, "quantidade_grades": []}]},
 {"id": 9000000124, "numero": 1002, "cliente_id": 77, "cliente_cnpj": "",
  "data_emissao": "2024-03-08", "ultima_alteracao": "2024-03-08 09:00:00",
  "condicao_pagamento": "À vista", "criador_id": 99, "observacoes": "",
  "extras": [{"nome": "Data de entrega", "valor": "2024-03-20"}],
  "items": [{"produto_codigo": "1001", "quantidade": 1, "preco_bruto": 49.9,
             "preco_liquido": 49.9, "excluido": false,
             "quantidade_grades": [{"cor": "001-BRANCA", "tamanho": "M", "quantidade": 1}]}]}
])";

const char* const kCliente77 = R"({"id": 77, "cnpj": "11444777000161",
  "razao_social": "Loja Azul Ltda", "nome_fantasia": "Loja Azul", "rua": "Av. Brasil",
  "bairro": "Água Verde", "complemento": "", "cep": "80240-000", "cidade": "Curitiba",
  "estado": "PR", "emails": [{"email": "compras@lojaazul.example"}],
  "telefones": [{"numero": "41 3333-4444"}]})";

// The default database is FirebirdEmbarcado. PassagemMercos passes every other type through this
// constructor.
class Mercos : public conectorteste::Cenario {
 protected:
  explicit Mercos(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("mercos", tipo) {}

  // ExpectHeader makes the server demand ApplicationToken on every request. In the INI, Usuario is
  // sent as CompanyToken and Senha as ApplicationToken, and Data=06/03/2024 becomes the order
  // list's alterado_apos.
  void SetUp() override {
    conectorteste::Cenario::SetUp();
    // A skipped scenario gets neither routes nor configuration.
    if (IsSkipped()) return;
    servidor_.ExpectHeader("ApplicationToken", "app-t0ken");
    servidor_.On("GET", "/v1/usuarios/", {200, kUsuarios});
    servidor_.On("GET", "/v1/condicoes_pagamento/", {200, kCondicoes});
    servidor_.On("GET", "/v1/pedidos/", {200, kPedidos});
    servidor_.On("GET", "/v1/clientes/{id}", {200, kCliente77});
    GravaConfiguracao("[OPCAO]\r\nOpcao=3\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                      "/v1\r\nUsuario=emp-t0ken\r\nSenha=app-t0ken\r\nData=06/03/2024\r\n"
                      "[Exporta]\r\nSalvarExcecao=N\r\n");
  }

  // Returns "<sem linha>" when no row matches, so a missing row never passes as an empty field.
  static std::string Campo(data::ClientDataSet& ds, const std::string& chave,
                           const std::string& valor, const std::string& campo) {
    if (!ds.Locate(chave, data::Value(valor))) return "<sem linha>";
    return ds.FieldByName(campo).AsString();
  }
};

TEST_F(Mercos, EveryRequestCarriesBothTokensAndTheOrderListIsAskedFromTheStartDate) {
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  for (const auto& r : servidor_.Requests()) {
    EXPECT_EQ(r.Header("ApplicationToken"), "app-t0ken") << r.path;
    EXPECT_EQ(r.Header("CompanyToken"), "emp-t0ken") << r.path;
  }
  const auto lista = Requisicoes("GET", "/v1/pedidos/");
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].Query("alterado_apos"), "2024-03-06 00:00:00");
  EXPECT_EQ(lista[0].Query("status"), "2");
  EXPECT_EQ(lista[0].Query("status_faturamento"), "0");
  // The application token must never reach the log.
  for (const auto& l : Log()) EXPECT_EQ(l.find("app-t0ken"), std::string::npos) << l;
}

TEST_F(Mercos, OrdersWithKnownAndFetchedCustomersAndGradeItemsAreMapped) {
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  // The known customer is not fetched; the other one is.
  const auto buscas = Requisicoes("GET", "/v1/clientes/");
  ASSERT_EQ(buscas.size(), 1u);
  EXPECT_EQ(buscas[0].path, "/v1/clientes/77");

  auto& cli = c.Clientes();
  ASSERT_EQ(cli.RecordCount(), 2);
  // The customer's document is stored with digits only, and names are upper-cased.
  EXPECT_EQ(Campo(cli, "CNPJ", "52998224725", "NOME"), "CLIENTE BALCÃO");
  EXPECT_EQ(Campo(cli, "CNPJ", "52998224725", "CEP"), "01001000");
  EXPECT_EQ(Campo(cli, "CNPJ", "52998224725", "FANTASIA"), "");
  EXPECT_EQ(Campo(cli, "CNPJ", "11444777000161", "FANTASIA"), "LOJA AZUL");
  EXPECT_EQ(Campo(cli, "CNPJ", "11444777000161", "EMAIL"), "compras@lojaazul.example");
  EXPECT_EQ(Campo(cli, "CNPJ", "11444777000161", "TELEFONE"), "41 3333-4444");

  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 2);
  ASSERT_TRUE(ped.Locate("ART_CLI", data::Value(std::string("EC_9000000123"))));
  EXPECT_EQ(ped.FieldByName("RIS").AsString(), "1001");
  EXPECT_EQ(ped.FieldByName("PED_CLI").AsString(), "OC-77");
  EXPECT_EQ(ped.FieldByName("PGTO").AsString(), "30 DD");
  // OBS is built from the seller name and the condition, then a blank line, then the order notes
  // trimmed and upper-cased, with CRLF after each line.
  EXPECT_EQ(ped.FieldByName("OBS").AsString(),
            "Vendedor : CARLA SOUZA\r\nCond. Pagto : 30 DD\r\n\r\nENTREGAR CEDO\r\n");
  // Issued on Monday 4 March: five working days later.
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("ENTREGA").AsDateTime()),
            "2024-03-11");
  ASSERT_TRUE(ped.Locate("ART_CLI", data::Value(std::string("EC_9000000124"))));
  // Order 1002's seller 99 is unknown and "À vista" is not in the conditions list, so OBS holds
  // only the upper-cased condition and PGTO stays empty.
  EXPECT_EQ(ped.FieldByName("OBS").AsString(), "À VISTA");
  EXPECT_TRUE(ped.FieldByName("PGTO").IsNull() || ped.FieldByName("PGTO").AsString().empty());
  // The delivery date comes from the "Data de entrega" extra instead of the working-day rule.
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("ENTREGA").AsDateTime()),
            "2024-03-20");

  auto& it = c.Itens();
  // The four items are 2001 and the two grade rows of 1001 for order 1001, plus the single grade
  // row of order 1002.
  ASSERT_EQ(it.RecordCount(), 4);  // the deleted item gives none
  ASSERT_TRUE(it.Locate("CODIGO", data::Value(std::string("2001"))));
  // An item without grades gets "0" as both color and size.
  EXPECT_EQ(it.FieldByName("COR").AsString(), "0");
  EXPECT_EQ(it.FieldByName("TAM").AsString(), "0");
  EXPECT_EQ(it.FieldByName("OBSERVACAO").AsString(), "SEM BARRA");
  ASSERT_TRUE(it.Locate("TAM", data::Value(std::string("P"))));
  // The color keeps only the part of "001-BRANCA" before the dash. The drop from a gross price of
  // 100 to a net price of 90 shows in DESCONTO as "01000".
  EXPECT_EQ(it.FieldByName("COR").AsString(), "001");
  EXPECT_EQ(it.FieldByName("DESCONTO").AsString(), "01000");
  EXPECT_DOUBLE_EQ(it.FieldByName("PRECO_ORIG").AsFloat(), 100);
  EXPECT_DOUBLE_EQ(it.FieldByName("PRECO").AsFloat(), 90);
}

TEST_F(Mercos, AnOrderWithABadMemberIsLeftOutWholeAndTheOthersGoOn) {
  std::string pedidos = kPedidos;
  // Order 1001 loses its item list after its customer and header were mapped.
  const auto pos = pedidos.find("\"items\": [");
  // The ten characters `"items": [` become `"items": 5, "x": [`, so the JSON stays valid but items
  // is no longer a list. Order 1001 then fails after its customer and header were mapped, and the
  // single row left in each dataset belongs to order 1002.
  pedidos.replace(pos, 10, "\"items\": 5, \"x\": [");
  servidor_.On("GET", "/v1/pedidos/", {200, pedidos});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  EXPECT_EQ(c.Pedidos().RecordCount(), 1);
  EXPECT_EQ(c.Clientes().RecordCount(), 1);
  EXPECT_EQ(c.Itens().RecordCount(), 1);
  EXPECT_EQ(ComecaCom("E Não foi possível importar o pedido 1001 da API. Exceção "), 1);
}

// The sellers and the payment conditions decide what goes to OBS and PGTO: while either
// list cannot be read, every order that names a seller or a condition is held whole (never
// written with OBS empty or PGTO "0"), an "E" line naming it; the lists read, both go in.
TEST_F(Mercos, OrdersWaitWholeWhileTheSellersOrConditionsCannotBeRead) {
  // Six runs: each list in turn answers with a 500 and an error body, a 200 carrying an error
  // object, or truncated JSON.
  for (const char* lista : {"/v1/usuarios/", "/v1/condicoes_pagamento/"})
    for (const fakes::CannedReply& falha :
         {fakes::CannedReply(500, R"({"erros": [{"mensagem": "Fora do ar"}]})"),
          fakes::CannedReply(200, R"({"erros": [{"mensagem": "Limite"}]})"),
          fakes::CannedReply(200, R"([{"id": 7, "nome": "Carla)")}) {
      // Both good routes are registered again, undoing the list broken in the previous run.
      servidor_.On("GET", "/v1/usuarios/", {200, kUsuarios});
      servidor_.On("GET", "/v1/condicoes_pagamento/", {200, kCondicoes});
      servidor_.On("GET", lista, falha);
      // The count is taken before the run, so each run must add exactly one retention line.
      const int antes = ComecaCom("E Pedido EC_9000000123 retido: a lista ");
      Conector c;
      ASSERT_TRUE(c.Prepara());
      ASSERT_TRUE(c.Importa());
      EXPECT_EQ(c.Pedidos().RecordCount(), 0) << lista << " " << falha.body;
      EXPECT_EQ(ComecaCom("E Pedido EC_9000000123 retido: a lista "), antes + 1) << falha.body;
    }
  // The last run broke only the conditions list, so restoring that route is enough.
  servidor_.On("GET", "/v1/condicoes_pagamento/", {200, kCondicoes});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  ASSERT_EQ(c.Pedidos().RecordCount(), 2);
  ASSERT_TRUE(c.Pedidos().Locate("ART_CLI", data::Value(std::string("EC_9000000123"))));
  EXPECT_EQ(c.Pedidos().FieldByName("PGTO").AsString(), "30 DD");
  EXPECT_NE(c.Pedidos().FieldByName("OBS").AsString().find("Vendedor : CARLA SOUZA"),
            std::string::npos);
}

TEST_F(Mercos, A429IsWaitedOutAsAnnouncedThenTheRequestRepeated) {
  servidor_.OnSequence("GET", "/v1/usuarios/",
                       {{429, R"({"tempo_ate_permitir_novamente": 3})"}, {200, kUsuarios}});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_EQ(Requisicoes("GET", "/v1/usuarios/").size(), 2u);
  EXPECT_TRUE(NoLog("I Controle do tempo limite de requisições."));
  EXPECT_TRUE(NoLog("I Aguarde 3 segundos."));
  // A 429 that is waited out records no event.
  EXPECT_TRUE(Eventos("Mercos").empty());
}

TEST_F(Mercos, A429ThatNeverEndsIsBoundedAndReportedWithItsErrorText) {
  // Every reply is a 429, so the retries must stop on their own. The bound checked below is more
  // than one request and at most eleven.
  servidor_.On("GET", "/v1/pedidos/",
               {429, R"({"tempo_ate_permitir_novamente": 1, "erros": [{"mensagem": "Limite"}]})"});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_FALSE(c.Importa());
  const auto pedidos = Requisicoes("GET", "/v1/pedidos/");
  EXPECT_GT(pedidos.size(), 1u);
  EXPECT_LE(pedidos.size(), 11u);
  const auto eventos = Eventos("Mercos");
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0],
            "Busca de Pedidos|2||Nao foi possivel buscar os pedidos na API. Retorno: Limite");
}

TEST_F(Mercos, ACustomerThatCannotBeFetchedIsReportedWithThePlatformsMessage) {
  servidor_.On("GET", "/v1/clientes/{id}",
               {404, R"({"erros": [{"campo": "id", "mensagem": "Cliente: inexistente"}]})"});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  // Order 1002 has no document of its own: it waits for its customer.
  EXPECT_EQ(c.Pedidos().RecordCount(), 1);
  const auto eventos = Eventos("Mercos");
  EXPECT_NE(std::find(eventos.begin(), eventos.end(),
                      "Busca de Cliente|2|77|Nao foi possivel buscar o cliente. Retorno: Cliente  "
                      "inexistente"),
            eventos.end());
}

// An order left out for its customer (1002) does not hide the failure of the next one.
TEST_F(Mercos, TheOrderAfterOneWithoutCustomerIsStillReportedWhenItFails) {
  std::string pedidos = kPedidos;
  // Appends order 1003 in place of the array's closing bracket. It has the known customer's
  // document, but its items is not a list.
  pedidos.replace(pedidos.rfind(']'), 1,
                  R"(, {"id": 9000000125, "numero": 1003, "cliente_cnpj": "529.982.247-25",
                  "data_emissao": "2024-03-08", "items": 5}])");
  servidor_.On("GET", "/v1/pedidos/", {200, pedidos});
  // Order 1002's customer, fetched, has no document either.
  servidor_.On("GET", "/v1/clientes/{id}", {200, R"({"id": 77, "cnpj": ""})"});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  EXPECT_EQ(c.Pedidos().RecordCount(), 1);
  EXPECT_EQ(ComecaCom("E Não foi possível importar o pedido 1003 da API. Exceção "), 1);
  const auto eventos = Eventos("Mercos");
  // Order 1003 must yield exactly one import event.
  EXPECT_EQ(std::count_if(eventos.begin(), eventos.end(),
                          [](const std::string& e) {
                            return e.starts_with("Importacao de Pedidos|2|EC_9000000125|");
                          }),
            1)
      << ::testing::PrintToString(eventos);
}

// An order whose document the ERP lacks waits whole for its customer: a fetch refused or
// answered with something that is not the customer never writes it with a customer of a
// document only; the fetch is reported once while it fails, and the order goes in once the
// fetch answers.
TEST_F(Mercos, AnOrderWhoseCustomerCannotBeFetchedWaitsWholeForIt) {
  std::string pedidos = kPedidos;
  // 18 is the length of `"cliente_cnpj": ""`. The new document is not in the ERP, so the customer
  // must be fetched.
  pedidos.replace(pedidos.find(R"("cliente_cnpj": "")"), 18,
                  R"("cliente_cnpj": "11.444.777/0001-61")");
  servidor_.On("GET", "/v1/pedidos/", {200, pedidos});
  // Three failed fetches: a 404, a list instead of an object, and truncated JSON.
  for (const fakes::CannedReply& falha :
       {fakes::CannedReply(404, R"({"erros": [{"mensagem": "Cliente: inexistente"}]})"),
        fakes::CannedReply(200, "[]"), fakes::CannedReply(200, R"({"id": 77, "cnpj")")}) {
    // The log is cleared so each kind of failure is counted on its own.
    Executa("DELETE FROM LOG_INTEGRACAO");
    servidor_.On("GET", "/v1/clientes/{id}", falha);
    // In both passes only order 1001 is written, and the fetched customer never enters the
    // dataset.
    for (int passagem = 0; passagem < 2; ++passagem) {
      Conector c;
      ASSERT_TRUE(c.Prepara());
      ASSERT_TRUE(c.Importa());
      EXPECT_EQ(c.Pedidos().RecordCount(), 1) << falha.body;
      EXPECT_FALSE(c.Clientes().Locate("CNPJ", data::Value(std::string("11444777000161"))))
          << falha.body;
    }
    int falhas = 0;
    // Over both passes only one event contains "|2|", so the failure is reported once.
    for (const auto& e : Eventos("Mercos")) falhas += e.find("|2|") != std::string::npos;
    EXPECT_EQ(falhas, 1) << falha.body;
  }
  servidor_.On("GET", "/v1/clientes/{id}", {200, kCliente77});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  EXPECT_EQ(c.Pedidos().RecordCount(), 2);
  EXPECT_EQ(Campo(c.Clientes(), "CNPJ", "11444777000161", "NOME"), "LOJA AZUL LTDA");
}

TEST_F(Mercos, TheOrderListIsReadOnWhileThePlatformCutsItShort) {
  const std::string primeira =
      R"([{"id": 1, "numero": 1, "ultima_alteracao": "2024-03-06 11:00:00"}])";
  servidor_.OnSequence(
      "GET", "/v1/pedidos/",
      {fakes::CannedReply(200, primeira).WithHeader("MEUSPEDIDOS_LIMITOU_REGISTROS", "1"),
       fakes::CannedReply(200, "[]")});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  const auto lista = Requisicoes("GET", "/v1/pedidos/");
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[1].Query("alterado_apos"), "2024-03-06 11:00:00");
}

TEST_F(Mercos, TheDefaultDeliveryDateSkipsWeekendsAndDaysOffInTheCalendar) {
  Conector c;
  ASSERT_TRUE(c.Prepara());
  auto dia = [&](int a, int m, int d) {
    return rtl::FormatDateTime("yyyy-mm-dd", c.DiaUtil(5, rtl::EncodeDate(a, m, d)));
  };
  // Counting five working days: Monday the 4th gives the 11th, Friday the 8th gives the 15th, and
  // Saturday the 9th also gives the 15th because the weekend adds nothing.
  EXPECT_EQ(dia(2024, 3, 4), "2024-03-11");  // Monday
  EXPECT_EQ(dia(2024, 3, 8), "2024-03-15");  // Friday
  EXPECT_EQ(dia(2024, 3, 9), "2024-03-15");  // Saturday
  // A DIA_UTIL of 'N' in ANO_001 marks a day off, which pushes Friday the 8th on to Monday the
  // 18th.
  Executa("INSERT INTO ANO_001 (DATA, DIA_UTIL) VALUES ('2024-03-15', 'N')");
  EXPECT_EQ(dia(2024, 3, 8), "2024-03-18");
}

TEST_F(Mercos, InvoicesArePostedOnceWithTheWholeOrderId) {
  // Rastreamento=S turns posting on. A start date of 20/03 gives a lower bound of 19/03, which
  // picks up both invoices issued on 20/03.
  GravaConfiguracao("[OPCAO]\r\nOpcao=3\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                    "/v1\r\nUsuario=emp-t0ken\r\nSenha=app-t0ken\r\nData=20/03/2024\r\n"
                    "[Exporta]\r\nSalvarExcecao=N\r\nRastreamento=S\r\n");
  // The invoice query reads NOTA.VALOR.
  Executa("ALTER TABLE NOTA_001 ADD VALOR NUMERIC(15,2)");
  for (const char* sql : {
           "INSERT INTO PEDIDO_001 (NUMERO, ART_CLI, NOTA) VALUES ('000101', 'EC_9000000123', "
           "'F1')",
           "INSERT INTO PEDIDO_001 (NUMERO, ART_CLI, NOTA) VALUES ('000102', 'EC_12345678', 'F2')",
           "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO, VALOR) VALUES ('F1', "
           "'35240311222333000181550010000000011000000011', 'N', '2024-03-20', 321.5)",
           "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO, VALOR) VALUES ('F2', "
           "'35240311222333000181550010000000021000000021', 'N', '2024-03-20', 10)",
       })
    Executa(sql);
  // The first post gets a 201 and the second a 400. The query does not fix the row order, so the
  // test finds F1 by its number.
  servidor_.OnSequence("POST", "/v1/faturamento/",
                       {{201, "{}"}, {400, R"({"erros": [{"mensagem": "Pedido faturado"}]})"}});
  // The first pass posts both invoices and the second reposts only the refused one, for three
  // posts in all.
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    EXPECT_TRUE(c.Notas());
  }
  const auto notas = Requisicoes("POST", "/v1/faturamento/");
  ASSERT_EQ(notas.size(), 3u);
  const net::Json primeira = net::Json::parse(notas[0].body);
  const bool f1Primeiro = primeira["numero_nf"] == "F1";
  const net::Json f1 = f1Primeiro ? primeira : net::Json::parse(notas[1].body);
  // The whole id, sent as a number.
  EXPECT_EQ(f1["pedido_id"].dump(), "9000000123");
  EXPECT_EQ(f1["valor_faturado"].get<double>(), 321.5);
  EXPECT_EQ(f1["data_faturamento"], "2024-03-20");
  // The one accepted is marked; the one refused is posted again.
  const std::string aceita = primeira["numero_nf"], recusada = aceita == "F1" ? "F2" : "F1";
  EXPECT_EQ(net::Json::parse(notas[2].body)["numero_nf"], recusada);
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NOTA = '" + aceita + "'"), "FAT");
  EXPECT_EQ(
      Valor("SELECT COALESCE(RASTREIO_ECOM, '') FROM PEDIDO_001 WHERE NOTA = '" + recusada + "'"),
      "");
}

// An invoice the store may hold is never posted again but held for a person to check,
// reported once: its reply lost (F1), or taken while the ERP refused its "FAT" (F2).
TEST_F(Mercos, AnInvoiceTheStoreMayHoldIsNotPostedAgain) {
  // F1's reply is dropped after it is sent, and F2 is accepted, but a check constraint refuses
  // "FAT" on order 000102. Over two passes each invoice must be posted once and reported once as
  // held.
  GravaConfiguracao("[OPCAO]\r\nOpcao=3\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                    "/v1\r\nUsuario=emp-t0ken\r\nSenha=app-t0ken\r\nData=20/03/2024\r\n"
                    "[Exporta]\r\nSalvarExcecao=N\r\nRastreamento=S\r\n");
  Executa("ALTER TABLE NOTA_001 ADD VALOR NUMERIC(15,2)");
  for (const char* n : {"1", "2"}) {
    // Orders 000101 and 000102 get ART_CLI EC_91 and EC_92 and invoices F1 and F2.
    Executa(std::string("INSERT INTO PEDIDO_001 (NUMERO, ART_CLI, NOTA) VALUES ('00010") + n +
            "', 'EC_9" + n + "', 'F" + n + "')");
    Executa(std::string("INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO, VALOR) "
                        "VALUES ('F") +
            n + "', '3524031122233300018155001000000001100000001" + n +
            "', 'N', '2024-03-20', 10)");
  }
  Executa("ALTER TABLE PEDIDO_001 ADD RASTREIO_ECOM VARCHAR(3)");
  // The constraint only lets order 000102 have a null RASTREIO_ECOM, so writing "FAT" to it fails.
  Executa(
      "ALTER TABLE PEDIDO_001 ADD CONSTRAINT CK_SEM_FAT CHECK (NUMERO <> '000102' OR "
      "RASTREIO_ECOM IS NULL)");
  servidor_.OnRequest("POST", "/v1/faturamento/", [](const fakes::RecordedRequest& r) {
    // Drop makes the server take the request but never answer it.
    if (net::Json::parse(r.body)["numero_nf"] == "F1") return fakes::CannedReply(201, "{}").Drop();
    return fakes::CannedReply(201, R"({"id":5})");
  });
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    EXPECT_TRUE(c.Notas());
  }
  int f1 = 0, f2 = 0;
  for (const auto& r : Requisicoes("POST", "/v1/faturamento/"))
    (net::Json::parse(r.body)["numero_nf"] == "F1" ? f1 : f2)++;
  EXPECT_EQ(f1, 1);
  EXPECT_EQ(f2, 1);
  std::vector<std::string> marcas;
  for (const auto& e : Eventos("Mercos"))
    if (e.starts_with("Envio de Nota sem ID")) marcas.push_back(e.substr(0, e.find(". Excecao")));
  std::sort(marcas.begin(), marcas.end());
  EXPECT_EQ(marcas, (std::vector<std::string>{
                        "Envio de Nota sem ID|2|F1|Enviado a API sem resposta: A nota F1 do "
                        "pedido EC_91",
                        "Envio de Nota sem ID|2|F2|Criado na API sem gravacao no ERP: A nota F2 "
                        "do pedido EC_92"}));
  // Neither held invoice is marked, so the check at the start of EnviaNota is what stops the
  // second post.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001 WHERE RASTREIO_ECOM IS NOT NULL"), "0");
}

// Runs the same fixture once for each ERP database type given as the parameter.
class PassagemMercos : public Mercos, public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  PassagemMercos() : Mercos(GetParam()) {}
};

// Two full passes must leave each order in the ERP exactly once.
TEST_P(PassagemMercos, OrdersReachTheErpOnceAcrossPasses) {
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    EXPECT_TRUE(c.Executa());
  }
  const auto pedidos = Linhas(
      "SELECT P.ART_CLI, P.RIS, P.PED_CLI, E.CNPJ, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.ART_CLI");
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0][0], "EC_9000000123");
  EXPECT_EQ(pedidos[0][1], "1001");
  EXPECT_EQ(pedidos[0][2], "OC-77");
  EXPECT_EQ(pedidos[0][3], "529.982.247-25");
  // Three items, because the deleted item of order 1001 is dropped.
  EXPECT_EQ(pedidos[0][4], "3");
  EXPECT_EQ(pedidos[1][0], "EC_9000000124");
  // In the ERP the document keeps its punctuation, unlike the digits-only dataset field.
  EXPECT_EQ(pedidos[1][3], "11.444.777/0001-61");
}

// Instantiates PassagemMercos for the database types the macro lists.
CONECTOR_EM_TODAS_AS_BASES(PassagemMercos);

}  // namespace
