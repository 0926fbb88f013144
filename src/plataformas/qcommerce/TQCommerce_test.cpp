// The QCommerce connector against a fake store: the token in the query (masked everywhere),
// orders of stage 1 with their customers and items, a bad order among good ones, a refused
// list, customers waiting for approval, the approval status and price table sent back,
// invoiced orders reported once, the product export with a failed update, and whole passes
// into each kind of ERP database.
#include "plataformas/qcommerce/TQCommerce.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ConectorTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/Json.h"
#include "rtl/Strings.h"

namespace {

// The token is configured as Senha, required as the access_token query parameter, and searched for
// in logs, events and dumps.
const char* const kToken = "qc-t0ken";

// Exposes protected steps of TQCommerce. Each wrapper chains with &&, so a later step does not run
// once an earlier one fails.
class Conector : public TQCommerce {
 public:
  // Prepara fails when the store refuses the first order list or the price tables, as the
  // refused-list test shows.
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Clientes() { return BuscaClientes(); }
  bool Retorno() { return VerificaCampos() && GravaRetorno(); }
  bool Produtos() { return VerificaCampos() && EnviaProdutos(); }
  // The tests read these datasets only after Prepara.
  data::ClientDataSet& CDSClientes() { return *FCDSClientes; }
  data::ClientDataSet& CDSPedidos() { return *FCDSPedidos; }
  data::ClientDataSet& CDSItens() { return *FCDSPedItens; }
  data::ClientDataSet& CDSCEPs() { return *FCDSCEPs; }
};

// Order 123456789012 (a customer with CNPJ, delivered elsewhere, two items) and order 88
// (a customer with only a CPF, delivered at its main address); order 89 is the CNPJ
// customer's second order.
const char* const kPedidos = R"({"_embedded": {"items": [
 {"id": 123456789012, "cliente_id": 55, "data_criacao": "2024-03-08 10:00:00",
  "data_atualizacao": "2024-03-09 11:00:00", "faturamento_direto_opcao": "boleto 30",
  "endereco_entrega": {"id": 2, "logradouro": "Rua Entrega", "bairro": "Porto",
                       "numero": "9", "cep": "88000-100", "municipio": "Florianópolis",
                       "estado": "SC"},
  "pedido_items": [
    {"produto_sku": "1001-001-P", "quantidade": 2, "valor_unitario": 49.9},
    {"produto_sku": "2001", "quantidade": 1, "valor_unitario": "159,90"}]},
 {"id": 88, "cliente_id": 77, "data_criacao": "2024-03-09", "data_atualizacao": "2024-03-09",
  "faturamento_direto_opcao": "",
  "endereco_entrega": {"id": 7, "logradouro": "Rua Sete"},
  "pedido_items": [{"produto_sku": "1001-002-M", "quantidade": 1, "valor_unitario": 45}]},
 {"id": 89, "cliente_id": 55, "data_criacao": "2024-03-09", "data_atualizacao": "2024-03-09",
  "pedido_items": [{"produto_sku": "2001", "quantidade": 3, "valor_unitario": 150}]}
]}})";

// The customer's table name "atacado" differs in case from "Atacado" in kTabelas; its order still
// gets TAB_PRE "02".
const char* const kCliente55 = R"({"id": 55, "cnpj": "11.444.777/0001-61",
  "razao_social": "Loja Azul Ltda", "nome_fantasia": "Loja Azul", "nome": "Ana",
  "email": "compras@lojaazul.example", "telefone": "41 3333-4444",
  "inscricao_estadual": "123456", "data_nascimento": "",
  "tabela_preco": {"id": 12, "nome": "atacado"},
  "enderecos": [{"id": 1, "logradouro": "Av. Brasil", "bairro": "Água Verde",
                 "complemento": "sala 2", "numero": "100", "cep": "80240-000",
                 "municipio": "Curitiba", "estado": "PR"}]})";

// Address id 7 matches order 88's delivery address id, so that order has no separate delivery
// columns.
const char* const kCliente77 = R"({"id": 77, "cpf": "390.533.447-05", "nome": "João Lima",
  "email": "joao@example.com", "data_nascimento": "1990-05-17",
  "enderecos": [{"id": 7, "logradouro": "Rua Sete", "bairro": "Centro", "numero": "7",
                 "cep": "01001-000", "municipio": "São Paulo", "estado": "SP"}]})";

// Waiting for approval: one already in the ERP, one new.
const char* const kClientesNovos = R"({"_embedded": {"items": [
 {"id": 90, "cpf": "529.982.247-25", "nome": "Cliente Balcão", "enderecos": []},
 {"id": 91, "cnpj": "45.997.418/0001-53", "razao_social": "Mercado Sul", "nome_fantasia": "Sul",
  "email": "sul@example.com",
  "enderecos": [{"id": 3, "logradouro": "Rua Sul", "cep": "90000-000", "municipio": "Porto Alegre",
                 "estado": "RS"}]}]}})";

// Ids 11 and 12 are the store tables that the product tests send price entries to.
const char* const kTabelas = R"({"_embedded": {"items": [
 {"id": 11, "nome": "Varejo"}, {"id": 12, "nome": "Atacado"}]}})";

class QCommerce : public conectorteste::Cenario {
 protected:
  // Defaults to the embedded Firebird base; PassagemQCommerce chooses the base per parameter.
  explicit QCommerce(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("qcommerce", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    // A skipped scenario returns before any fake route is registered.
    if (IsSkipped()) return;
    servidor_.ExpectQueryToken("access_token", kToken);
    servidor_.On("GET", "/api/pedidos", {200, kPedidos});
    servidor_.On("GET", "/api/clientes/55", {200, kCliente55});
    servidor_.On("GET", "/api/clientes/77", {200, kCliente77});
    // The waiting-approval list, kept apart from the /api/clientes/55 and /api/clientes/77 routes.
    servidor_.On("GET", "/api/clientes", {200, kClientesNovos});
    servidor_.On("GET", "/api/marcas", {200, R"({"_embedded": {"items": [
                                                 {"id": 3, "nome": "Jovem"}]}})"});
    servidor_.On("GET", "/api/categorias", {200, R"({"_embedded": {"items": []}})"});
    servidor_.On("GET", "/api/tabelaprecos", {200, kTabelas});
    Configura("");
    // Columns and tables of the ERP that the approval and the prices per colour read.
    for (const char* sql : {"ALTER TABLE ENTIDADE_001 ADD DT_ANALISE DATE",
                            "ALTER TABLE ENTIDADE_001 ADD COD_MOT VARCHAR(5)",
                            "CREATE TABLE MENSAGEM_001 (CODMEN VARCHAR(5) NOT NULL PRIMARY KEY, "
                            "DESCRICAO VARCHAR(60))",
                            "ALTER TABLE TABPRECO_001 ADD COR VARCHAR(5)"})
      Executa(sql);
    // Gives every existing price row colour '0', so those prices apply to every colour of a
    // product.
    Executa("UPDATE TABPRECO_001 SET COR = '0'");
  }

  // Data=10/03/2024 is the start date that every test counts from. The exporta text is appended to
  // the [Exporta] section, which is last; ProdutosQCommerce passes "Produtos=S".
  void Configura(const std::string& exporta) {
    GravaConfiguracao("[OPCAO]\r\nOpcao=4\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                      "/api\r\nSenha=" + kToken +
                      "\r\nData=10/03/2024\r\n"
                      "[Exporta]\r\nSalvarExcecao=S\r\nCores/Tamanhos=S\r\nTabela=01,02\r\n"
                      "Deposito=01\r\n" +
                      exporta);
  }

  // Locate moves the cursor. A missing row yields "<sem linha>", so the comparison fails with a
  // readable value instead of reading whatever row is current.
  static std::string Campo(data::ClientDataSet& ds, const std::string& chave,
                           const std::string& valor, const std::string& campo) {
    if (!ds.Locate(chave, data::Value(valor))) return "<sem linha>";
    return ds.FieldByName(campo).AsString();
  }

  // Prefix match on events shaped "event|level|key|description". Success events carry level 1 in
  // these tests and failures carry 2.
  bool TemEvento(const std::string& inicio) {
    const auto eventos = Eventos("QCommerce");
    return std::any_of(eventos.begin(), eventos.end(),
                       [&](const std::string& e) { return e.rfind(inicio, 0) == 0; });
  }

  // Neither the log, the events nor the dumps hold the token.
  void SemToken() {
    // Every log line, event and exception dump is searched for the token's value.
    for (const auto& l : Log()) EXPECT_EQ(l.find(kToken), std::string::npos) << l;
    for (const auto& e : Eventos("QCommerce")) EXPECT_EQ(e.find(kToken), std::string::npos) << e;
    for (const auto& nome : Dumps()) {
      std::ifstream f(home_->Programa() + "Log/Excecao/" + nome);
      std::stringstream texto;
      texto << f.rdbuf();
      EXPECT_EQ(texto.str().find(kToken), std::string::npos) << nome;
      // Each dump must still name access_token, so the URL is present and only its value is
      // hidden.
      EXPECT_NE(texto.str().find("access_token"), std::string::npos) << nome;
    }
  }
};

TEST_F(QCommerce, OrdersOfStage1AreAskedFromFiveDaysBeforeTheStartWithTheTokenInTheQuery) {
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  // Requisicoes matches by path prefix: here one order-list request is expected.
  const auto lista = Requisicoes("GET", "/api/pedidos");
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].Query("etapa_id"), "1");
  EXPECT_EQ(lista[0].Query("etapa_finalizada"), "1");
  // Five days before 10/03/2024 gives 2024-03-05 00:00:00.
  EXPECT_EQ(lista[0].Query("data_cadastro_de"), "2024-03-05 00:00:00");
  // Every request of the pass, not just the order list, carries the token.
  for (const auto& r : servidor_.Requests()) EXPECT_EQ(r.Query("access_token"), kToken) << r.path;
  SemToken();
}

TEST_F(QCommerce, OrdersAreMappedWithTheirCustomersAddressesRegionAndItems) {
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());

  auto& cli = c.CDSClientes();
  // Three orders but two customers, because order 89 shares customer 55.
  ASSERT_EQ(cli.RecordCount(), 2);  // the second order of customer 55 edits its row
  const std::string cnpj = "11.444.777/0001-61", cpf = "390.533.447-05";
  EXPECT_EQ(Campo(cli, "CNPJ", cnpj, "NOME"), "LOJA AZUL LTDA");
  EXPECT_EQ(Campo(cli, "CNPJ", cnpj, "FANTASIA"), "LOJA AZUL");
  // CEP values are stored as digits only: "80240-000" becomes "80240000".
  EXPECT_EQ(Campo(cli, "CNPJ", cnpj, "CEP"), "80240000");
  EXPECT_EQ(Campo(cli, "CNPJ", cnpj, "COMPLEMENTO"), "SALA 2");
  EXPECT_EQ(Campo(cli, "CNPJ", cnpj, "END_ENT"), "RUA ENTREGA");
  EXPECT_EQ(Campo(cli, "CNPJ", cnpj, "CEP_ENT"), "88000100");
  EXPECT_EQ(Campo(cli, "CNPJ", cnpj, "INSCRICAO"), "123456");
  // The CPF customer is found through the CNPJ column, which holds either document.
  EXPECT_EQ(Campo(cli, "CNPJ", cpf, "NOME"), "JOÃO LIMA");
  EXPECT_EQ(Campo(cli, "CNPJ", cpf, "FANTASIA"), "");
  // Delivered at its main address: no delivery columns.
  EXPECT_EQ(Campo(cli, "CNPJ", cpf, "END_ENT"), "");
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", cli.FieldByName("DT_NASC").AsDateTime()),
            "1990-05-17");
  // The delivery CEP is added to the CEP table with its city upper-cased.
  EXPECT_TRUE(c.CDSCEPs().Locate("CEP", data::Value(std::string("88000100"))));
  EXPECT_EQ(c.CDSCEPs().FieldByName("CIDADE").AsString(), "FLORIANÓPOLIS");

  auto& ped = c.CDSPedidos();
  ASSERT_EQ(ped.RecordCount(), 3);
  // The whole id, however long.
  ASSERT_TRUE(ped.Locate("PED_CLI", data::Value(std::string("EC_123456789012"))));
  // TAB_PRE comes from the customer's store table. Order 88's customer has none, so its TAB_PRE is
  // empty.
  EXPECT_EQ(ped.FieldByName("TAB_PRE").AsString(), "02");
  // faturamento_direto_opcao is upper-cased into OBS; order 88's empty option leaves OBS empty.
  EXPECT_EQ(ped.FieldByName("OBS").AsString(), "Condição de Pagamento : BOLETO 30");
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "1");
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("DT_EMISSAO").AsDateTime()),
            "2024-03-08");
  const std::string numero = ped.FieldByName("NUMERO").AsString();
  const std::string codCli = ped.FieldByName("CODCLI").AsString();
  ASSERT_TRUE(ped.Locate("PED_CLI", data::Value(std::string("EC_89"))));
  EXPECT_EQ(ped.FieldByName("CODCLI").AsString(), codCli);
  ASSERT_TRUE(ped.Locate("PED_CLI", data::Value(std::string("EC_88"))));
  EXPECT_EQ(ped.FieldByName("TAB_PRE").AsString(), "");
  EXPECT_EQ(ped.FieldByName("OBS").AsString(), "");

  auto& it = c.CDSItens();
  // Four items: two from the first order and one each from orders 88 and 89.
  ASSERT_EQ(it.RecordCount(), 4);
  // SKU "1001-001-P" splits into CODIGO 1001, COR 001 and TAM P.
  ASSERT_TRUE(it.Locate("TAM", data::Value(std::string("P"))));
  EXPECT_EQ(it.FieldByName("NUMERO").AsString(), numero);
  EXPECT_EQ(it.FieldByName("CODIGO").AsString(), "1001");
  EXPECT_EQ(it.FieldByName("COR").AsString(), "001");
  EXPECT_DOUBLE_EQ(it.FieldByName("PRECO").AsFloat(), 49.9);
  EXPECT_DOUBLE_EQ(it.FieldByName("QTDE").AsFloat(), 2);
  ASSERT_TRUE(it.Locate("CODIGO;NUMERO", {data::Value(std::string("2001")), data::Value(numero)}));
  // A SKU with no colour part, such as "2001", gets COR "0".
  EXPECT_EQ(it.FieldByName("COR").AsString(), "0");
  // The string "159,90" with a decimal comma is read as 159.9.
  EXPECT_DOUBLE_EQ(it.FieldByName("PRECO_ORIG").AsFloat(), 159.9);
}

TEST_F(QCommerce, ABadOrderIsReportedAndLeftForTheNextPassWhileTheOthersGoOn) {
  std::string pedidos = kPedidos;
  // Order 88's customer cannot be read; order 89 has no item list.
  servidor_.On("GET", "/api/clientes/77", {500, R"({"erro": "falha interna"})"});
  const auto pos = pedidos.find(R"("pedido_items": [{"produto_sku": "2001", "quantidade": 3)");
  // Replaces the 17 characters of `"pedido_items": [` with a number and a new key. Order 89's item
  // list becomes 5 while the JSON stays parseable.
  pedidos.replace(pos, 17, R"("pedido_items": 5, "x": [)");
  servidor_.On("GET", "/api/pedidos", {200, pedidos});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  // Only the first order survives: 88 loses its customer and 89 its items.
  ASSERT_EQ(c.CDSPedidos().RecordCount(), 1);
  EXPECT_EQ(c.CDSPedidos().FieldByName("PED_CLI").AsString(), "EC_123456789012");
  EXPECT_EQ(c.CDSClientes().RecordCount(), 1);
  EXPECT_EQ(c.CDSItens().RecordCount(), 2);
  // The failed lookup is reported under key 77, the store customer id.
  EXPECT_TRUE(TemEvento("Busca Cliente|2|77|Nao foi possivel buscar o cliente na API. Retorno: "));
  // The customer's event is the held order's one report.
  EXPECT_FALSE(TemEvento("Importacao de Pedidos|2|EC_88|"));
  EXPECT_TRUE(TemEvento("Importacao de Pedidos|2|EC_89|"));
}

// Each case uses a fresh Conector. The route is restored to a good reply afterwards, so the next
// case starts clean.
TEST_F(QCommerce, ARefusedOrGarbledListIsReportedAndEndsThePass) {
  struct Caso {
    const char* rota;
    fakes::CannedReply resposta;
    bool prepara, importa;
  };
  const Caso casos[] = {
      {"/api/pedidos", {503, R"({"_embedded": {"items": []}})"}, false, false},
      {"/api/tabelaprecos", {401, R"({"erro": "token"})"}, false, false},
      {"/api/pedidos", {200, R"({"itens": []})"}, true, false},
      {"/api/pedidos", {200, "<html>manutenção</html>", "text/html"}, true, false},
      {"/api/pedidos", {200, R"({"_embedded": {"items": [{"id": 7, "cliente)"}, true, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.rota + std::string(" ") + std::to_string(caso.resposta.status));
    servidor_.On("GET", caso.rota, caso.resposta);
    Conector c;
    ASSERT_EQ(c.Prepara(), caso.prepara);
    if (caso.prepara) {
      EXPECT_EQ(c.Importa(), caso.importa);
    }
    servidor_.On("GET", caso.rota,
                 {200, caso.rota == std::string("/api/pedidos") ? kPedidos : kTabelas});
  }
  EXPECT_TRUE(TemEvento("Conecta Endereco|2||Nao foi possivel conectar na API. Retorno: "));
  EXPECT_EQ(ComecaCom("E Não foi possível ler a estrutura Pedidos da API. Exceção "), 3);
  SemToken();
}

// A list of customers waiting for approval cut short is an error of the pass, not an empty
// list.
TEST_F(QCommerce, AWaitingCustomerListThatCannotBeReadIsAnError) {
  // Truncated JSON, cut inside the first customer.
  servidor_.On("GET", "/api/clientes", {200, R"({"_embedded": {"items": [{"cnpj": "45.99)"});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  // The return value is not checked; only the logged error is.
  c.Clientes();
  EXPECT_EQ(ComecaCom("E Não foi possível ler a estrutura Clientes da API. Exceção "), 1);
}

TEST_F(QCommerce, CustomersWaitingForApprovalThatTheErpLacksAreQueued) {
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Clientes());
  const auto busca = Requisicoes("GET", "/api/clientes");
  ASSERT_EQ(busca.size(), 1u);
  // The waiting list is requested with status=0.
  EXPECT_EQ(busca[0].Query("status"), "0");
  auto& cli = c.CDSClientes();
  // Of customers 90 and 91 only 91 is queued, because the base already holds customer 90.
  ASSERT_EQ(cli.RecordCount(), 1);  // the one the ERP holds is not queued
  EXPECT_EQ(Campo(cli, "CNPJ", "45.997.418/0001-53", "NOME"), "MERCADO SUL");
  EXPECT_EQ(Campo(cli, "CNPJ", "45.997.418/0001-53", "CEP"), "90000000");
  EXPECT_TRUE(NoLog("I Lendo cliente novo 45.997.418/0001-53 da API"));
}

TEST_F(QCommerce, AnalysedCustomersGetTheirStatusAndPriceTableOnlyWhenTheStoreDiffers) {
  // The spaces around the message check that the refusal reason is trimmed.
  Executa("INSERT INTO MENSAGEM_001 (CODMEN, DESCRICAO) VALUES ('01', ' Documentos pendentes ')");
  Executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, TIPO, BLOQUEIO, COD_MOT, TABELA, DT_ANALISE) "
      "VALUES ('00002', 'Mercado Sul', '45.997.418/0001-53', '2', 'S', '01', '02', '2024-03-10')");
  Executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, TIPO, BLOQUEIO, TABELA, DT_ANALISE) "
      "VALUES ('00003', 'Ana', '390.533.447-05', '1', 'N', '02', '2024-03-10')");
  // Analysed a day before the start date, so it is never looked up.
  Executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, TIPO, BLOQUEIO, DT_ANALISE) "
      "VALUES ('00004', 'Outro dia', '111.444.777-35', '1', 'N', '2024-03-09')");
  // In the order of CODCLI: 00002 waits in the store, 00003 is approved there already.
  servidor_.OnSequence("GET", "/api/clientes/",
                       {{200, R"({"_embedded": {"items": [{"id": 91, "status": 0}]}})"},
                        {200, R"({"_embedded": {"items": [{"id": 92, "status": "1"}]}})"}});
  servidor_.On("PUT", "/api/clientes/{id}/status", {200, "{}"});
  servidor_.On("PUT", "/api/clientes/{id}/tabelapreco", {200, "{}"});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Retorno());

  const auto buscas = Requisicoes("GET", "/api/clientes/");
  ASSERT_EQ(buscas.size(), 2u);
  // TIPO '2' is queried by cnpj and TIPO '1' by cpf, both as digits only.
  EXPECT_EQ(buscas[0].Query("cnpj"), "45997418000153");
  EXPECT_EQ(buscas[1].Query("cpf"), "39053344705");
  const auto status = Requisicoes("PUT", "/api/clientes/91/status");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(net::Json::parse(status[0].body),
            net::Json::parse(R"({"status": 2, "motivo_reprovacao": "Documentos pendentes"})"));
  const auto tabela = Requisicoes("PUT", "/api/clientes/91/tabelapreco");
  ASSERT_EQ(tabela.size(), 1u);
  EXPECT_EQ(net::Json::parse(tabela[0].body), net::Json::parse(R"({"tabela_preco": 12})"));
  // Customer 92 already has status "1", so neither its status nor its price table is sent.
  EXPECT_TRUE(Requisicoes("PUT", "/api/clientes/92").empty());
  EXPECT_TRUE(TemEvento("Atualiza Status|1|00002|Atualizando status cliente na API."));
}

TEST_F(QCommerce, InvoicedOrdersAreReportedOnceWithTheWholeIdAndARefusalIsTriedAgain) {
  // F2 was issued the day before the start and is still picked. F3 has IMPRESSO 'C' and is never
  // sent.
  for (const char* sql : {
           "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000101', 'EC_123456789012', "
           "'F1')",
           "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000102', 'EC_987', 'F2')",
           "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000103', 'EC_555', 'F3')",
           "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES ('F1', "
           "'35240311222333000181550010000000011000000011', 'N', '2024-03-10')",
           "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES ('F2', "
           "'35240311222333000181550010000000021000000021', 'N', '2024-03-09')",
           "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES ('F3', "
           "'35240311222333000181550010000000031000000031', 'C', '2024-03-10')",
       })
    Executa(sql);
  servidor_.On("PUT", "/api/pedidos/123456789012/status/", {200, R"({"id": 1})"});
  // A refusal with a JSON body is still a refusal.
  servidor_.OnSequence("PUT", "/api/pedidos/987/status/",
                       {{500, R"({"erro": "indisponível"})"}, {200, R"({"id": 2})"}});
  // Pass 1 reports F1 and is refused for 987, pass 2 reports 987, and pass 3 finds nothing to
  // send.
  for (int passagem = 0; passagem < 3; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Prepara());
    // Each pass returns true even with a refusal, because refusals are not exceptions.
    EXPECT_TRUE(c.Retorno());
  }
  EXPECT_EQ(Requisicoes("PUT", "/api/pedidos/123456789012/status/").size(), 1u);
  EXPECT_EQ(Requisicoes("PUT", "/api/pedidos/987/status/").size(), 2u);
  EXPECT_TRUE(Requisicoes("PUT", "/api/pedidos/555").empty());  // cancelled invoice
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000101'"), "FAT");
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000102'"), "FAT");
  EXPECT_TRUE(TemEvento("Atualiza Status|2|000102|Problema ao atualizar status do pedido na API."));
  EXPECT_TRUE(TemEvento("Envio de Nota|1|F1|Processando nota"));
}

// The catalogue: product 1001 is new (colours 001 in sizes M and P, 002 in M), product 2001
// is known to the store as 777 and its variation update fails.
class ProdutosQCommerce : public QCommerce {
 protected:
  void SetUp() override {
    QCommerce::SetUp();
    if (IsSkipped()) return;
    // Turns on the product export on top of the base configuration.
    Configura("Produtos=S\r\n");
    // Price 45 in table 02 for product 1001 and colour '0'; it ends up as valor_base in store
    // table 12.
    Executa(
        "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, PRECO_00, COR) "
        "VALUES ('02', '1001', 'P', 45, '0')");
    // Product ids are handed out in creation order: 501 and then 502.
    servidor_.OnSequence("POST", "/api/produtos",
                         {{201, R"({"id": 501})"}, {201, R"({"id": 502})"}});
    servidor_.On("PUT", "/api/produtos/777", {200, R"({"id": 777})"});
    // Each read of product 501 shows one more variation, as if the earlier variation sends had
    // created them.
    servidor_.OnSequence("GET", "/api/produtos/501",
                         {{200, R"({"id": 501, "variacoes": []})"},
                          {200, R"({"variacoes": [{"sku": "1001-001", "id": 9001}]})"},
                          {200, R"({"variacoes": [{"sku": "1001-001", "id": 9001},
                                 {"sku": "1001-002", "id": 9002}]})"}});
    servidor_.On("GET", "/api/produtos/777",
                 {200, R"({"variacoes": [{"sku": "2001-001", "id": 7001}]})"});
    servidor_.On("GET", "/api/produtos/502",
                 {200, R"({"variacoes": [{"sku": "2001-001", "id": 7002}]})"});
    // The general variation route answers 200, while product 777's own route answers 500.
    servidor_.On("PUT", "/api/produtos/{id}/variacoes", {200, R"([{"sku": "x"}])"});
    servidor_.On("PUT", "/api/produtos/777/variacoes", {500, R"({"erro": "estoque"})"});
    servidor_.On("PUT", "/api/tabelaprecos/11/variacao", {200, R"({"id": 1})"});
    // Table 12 answers 404 on update, so its entries are created through POST
    // /api/tabelaprecos/variacaos.
    servidor_.On("PUT", "/api/tabelaprecos/12/variacao", {404, R"({"erro": "nao existe"})"});
    servidor_.On("POST", "/api/tabelaprecos/variacaos", {201, R"({"id": 5})"});
  }

  // The first pass creates the integration columns; then 2001 is known to the store.
  void Conhecido() {
    Conector c;
    ASSERT_TRUE(c.Prepara());
    // This pass only runs Prepara; nothing is exported before 2001 gets store id 777.
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = '777' WHERE CODIGO = '2001'");
  }

  // Parses a recorded request's body for comparison as JSON.
  static net::Json Corpo(const fakes::RecordedRequest& r) { return net::Json::parse(r.body); }
};

TEST_F(ProdutosQCommerce, AProductPerCodeAVariationPerColourAndItsPricesPerStoreTable) {
  Conhecido();
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Produtos());

  const auto novos = Requisicoes("POST", "/api/produtos");
  // One POST for product 1001, although it has three rows: two sizes of colour 001 and one of 002.
  ASSERT_EQ(novos.size(), 1u);  // once for its three rows
  const net::Json produto = Corpo(novos[0]);
  EXPECT_EQ(produto["sku"], "1001");
  EXPECT_EQ(produto["nome"], "Camiseta Básica");
  EXPECT_EQ(produto["peso"], 200);
  EXPECT_EQ(produto["marca"], 3);
  EXPECT_EQ(produto["categorias"], net::Json::array({0}));
  EXPECT_EQ(produto["publicado"], 1);
  // The prefix also matches /api/produtos/777/variacoes, so this counts the product update and two
  // variation updates.
  EXPECT_EQ(Requisicoes("PUT", "/api/produtos/777").size(), 3u);  // product, two variations

  const auto variacoes = Requisicoes("PUT", "/api/produtos/501/variacoes");
  ASSERT_EQ(variacoes.size(), 3u);
  const net::Json primeira = Corpo(variacoes[0]);  // 1001-001 size M: new
  ASSERT_TRUE(primeira.is_array());
  EXPECT_FALSE(primeira[0].contains("id"));
  EXPECT_EQ(primeira[0]["sku"], "1001-001");
  // 49.9 comes from table 01, the first one in Tabela=01,02.
  EXPECT_EQ(primeira[0]["preco"], 49.9);  // the first selected table's price, of colour '0'
  EXPECT_EQ(primeira[0]["estoque"], 5);
  EXPECT_EQ(primeira[0]["atributos"], net::Json::parse(R"([{"nome": "Cor", "valor": "Preto"}])"));
  // The second size reuses id 9001, which the second read of product 501 returned.
  EXPECT_EQ(Corpo(variacoes[1])[0]["id"], 9001);        // size P: the same variation
  EXPECT_FALSE(Corpo(variacoes[2])[0].contains("id"));  // colour 002: new

  // Table 12 does not hold the variation yet: it is added.
  const auto inseridas = Requisicoes("POST", "/api/tabelaprecos/variacaos");
  // Three rows of 1001 give three entries in table 12.
  ASSERT_EQ(inseridas.size(), 3u);
  EXPECT_EQ(Corpo(inseridas[0]), net::Json::parse(R"({"produto_variacao_id": 9001,
      "tabela_preco_id": 12, "valor_base": 45, "valor_promocional": 0})"));
  EXPECT_EQ(Corpo(Requisicoes("PUT", "/api/tabelaprecos/11/variacao")[0]),
            net::Json::parse(
                R"({"produto_variacao_id": 9001, "valor_base": 49.9, "valor_promocional": 0})"));

  // Stamped only where all of it went through.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '1001' AND ID_ECOM = '501' "
                  "AND MD5 <> ''"),
            "3");
  // 2001's rows keep their store id but have no MD5 because their variation update failed.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '2001' AND ID_ECOM = '777' "
                  "AND COALESCE(MD5, '') = ''"),
            "2");
  EXPECT_TRUE(
      TemEvento("Envio de Produto|2|2001-001|Nao foi possivel atualizar o produto na API. "
                "Retorno: "));
  EXPECT_FALSE(Dumps().empty());
  SemToken();

  // The next pass sends only what failed.
  servidor_.ClearRequests();
  Conector outro;
  ASSERT_TRUE(outro.Prepara());
  ASSERT_TRUE(outro.Produtos());
  // The next pass neither creates nor updates 1001 again; only 2001's two rows are sent again.
  EXPECT_TRUE(Requisicoes("POST", "/api/produtos").empty());
  EXPECT_TRUE(Requisicoes("PUT", "/api/produtos/501").empty());
  EXPECT_EQ(Requisicoes("PUT", "/api/produtos/777/variacoes").size(), 2u);
}

TEST_F(ProdutosQCommerce, ANewProductKeepsItsIdWhenItsVariationFails) {
  // Product 2001 is inactive, so only 1001 is exported.
  Executa("UPDATE PRODUTO_001 SET ATIVO = 'N' WHERE CODIGO = '2001'");
  servidor_.On("PUT", "/api/produtos/{id}/variacoes", {422, R"({"erro": "sku"})"});
  servidor_.On("PUT", "/api/produtos/501", {200, R"({"id": 501})"});
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Produtos());
  }
  // Created once; the second pass updates it and sends its variations again.
  EXPECT_EQ(Requisicoes("POST", "/api/produtos").size(), 1u);
  const auto atualizacoes = Requisicoes("PUT", "/api/produtos/501");
  EXPECT_EQ(std::count_if(atualizacoes.begin(), atualizacoes.end(),
                          [](const auto& r) { return r.path == "/api/produtos/501"; }),
            1);
  // One product update in pass 2, plus three variation PUTs in each of the two passes; the prefix
  // counts both kinds.
  EXPECT_EQ(atualizacoes.size(), 1u + 6u);
  // The store id 501 is kept, but the MD5 stays empty because every variation failed.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '1001' AND ID_ECOM = '501' "
                  "AND COALESCE(MD5, '') = ''"),
            "3");
}

// A variation's price entry whose create reply is lost is marked once and not created
// again, not even by the variation's other size in the same pass; the orders and the other
// products go on.
TEST_F(ProdutosQCommerce, APriceEntryWhoseReplyIsLostIsNotCreatedAgain) {
  // The store creates the entry but the reply never arrives.
  servidor_.On("POST", "/api/tabelaprecos/variacaos",
               fakes::CannedReply(201, R"({"id": 5})").Drop());
  servidor_.On("PUT", "/api/produtos/501", {200, R"({"id": 501})"});
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    // Executa runs the whole pass, including orders and customers.
    EXPECT_FALSE(c.Executa()) << "the pass ends with problems";
  }
  // 1001-001 (sizes M and P) and 1001-002 in table 12, once each.
  EXPECT_EQ(Requisicoes("POST", "/api/tabelaprecos/variacaos").size(), 2u);
  // Failure keys join the SKU with the ERP table code.
  EXPECT_EQ(ChavesFalhas("QCommerce", "Envio de Produto sem ID"),
            (std::multiset<std::string>{"1001-001_02", "1001-002_02"}));
  // Orders are imported despite the product failures.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "3");
  // Product 2001 (id 502) goes through and both its rows are stamped.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM = '502' AND MD5 <> ''"), "2");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '1001' AND "
                  "COALESCE(MD5, '') = ''"),
            "3")
      << "held rows are sent again, their price entries not";
}

// Runs the full pass on each kind of ERP base.
class PassagemQCommerce : public ProdutosQCommerce,
                          public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  void SetUp() override {
    // The parameter is stored before the base SetUp chain runs, so that chain uses the chosen
    // base.
    tipo_ = GetParam();
    ProdutosQCommerce::SetUp();
  }
};

TEST_P(PassagemQCommerce, OrdersCustomersAndProductsReachTheirPlaceOnceAcrossPasses) {
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    // Both passes must succeed; the second must add nothing.
    EXPECT_TRUE(c.Executa());
  }
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.CNPJ, P.TAB_PRE, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  // Three orders after two passes: none is imported twice.
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(pedidos[0][0], "EC_123456789012");
  EXPECT_EQ(pedidos[0][1], "11.444.777/0001-61");
  EXPECT_EQ(pedidos[0][2], "02");
  // Order 123456789012 has two item rows.
  EXPECT_EQ(pedidos[0][3], "2");
  EXPECT_EQ(pedidos[1][0], "EC_88");
  EXPECT_EQ(pedidos[2][0], "EC_89");
  // The customer waiting for approval is in the ERP.
  EXPECT_EQ(Valor("SELECT NOME FROM ENTIDADE_001 WHERE CNPJ = '45.997.418/0001-53'"),
            "MERCADO SUL");
  // Two POSTs across both passes: the second pass creates no product.
  EXPECT_EQ(Requisicoes("POST", "/api/produtos").size(), 2u);  // 1001 and 2001, once each
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM = '501' AND MD5 <> ''"), "3");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM = '502' AND MD5 <> ''"), "2");
  SemToken();
}

// Instantiates the parameterised test for every kind of base.
CONECTOR_EM_TODAS_AS_BASES(PassagemQCommerce);

}  // namespace
