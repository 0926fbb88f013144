// The category list and the order pages, and the orders mapped into the client datasets.
#include <cmath>

#include "NuvemShopTeste_test.h"

using nuvemteste::Cliente;
using nuvemteste::Pagina;
using nuvemteste::Pedido;
using nuvemteste::Pedidos;

namespace {

class ImportaPedidos : public nuvemteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    VinculaItens();
  }
  bool Le(nuvemteste::Conector& c) { return c.Prepara() && c.Importa(); }
  // The first order page answers `pedidos`; the next one is past the last.
  void Paginas(const std::vector<Pedido>& pedidos) {
    servidor_.OnSequence("GET", Api("/orders"),
                         {fakes::CannedReply(200, Pagina(pedidos)),
                          fakes::CannedReply(404, nuvemteste::kUltimaPagina)});
  }
};

}  // namespace

// Two new orders of one customer, items in two sizes of one colour; an order the ERP holds
// costs no customer request.
TEST_F(ImportaPedidos, NewOrdersAreMappedWithTheirCustomerAndSizes) {
  Pedido a;
  a.id = "9001";
  Pedido b;
  b.id = "9002";
  b.frete = "15.90";
  b.produtos = R"([{"variant_id":" 40002 ","quantity":"1","price":"39.90"},)"
               R"({"variant_id":"40001","quantity":"3","price":"49.90"}])";
  Pedido antigo;
  antigo.id = "9000";
  antigo.cliente = R"({"id":777})";
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000050', 'EC_9000')");
  Paginas({antigo, a, b});
  nuvemteste::Conector c;
  ASSERT_TRUE(Le(c));

  const auto paginas = Requisicoes("GET", "/orders");
  ASSERT_EQ(paginas.size(), 1u);  // a short page is the last
  EXPECT_EQ(paginas[0].Query("page"), "1");
  EXPECT_EQ(paginas[0].Query("per_page"), "200");
  // No settings date: from yesterday less 10 days.
  EXPECT_EQ(paginas[0].Query("created_at_min"),
            rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(rtl::Date(), -11)) + "T00:00:00Z");
  EXPECT_EQ(paginas[0].target.find("status"), std::string::npos);
  EXPECT_EQ(Requisicoes("GET", "/customers/777").size(), 0u);
  EXPECT_EQ(Requisicoes("GET", "/customers/501").size(), 2u);
  for (const auto& r : servidor_.Requests()) {
    EXPECT_EQ(r.Header("Authentication"), std::string("bearer ") + nuvemteste::kToken);
    EXPECT_EQ(r.Header("Authorization"), "");
  }

  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 2);
  ASSERT_TRUE(ped.Locate("PED_CLI", data::Value("EC_9001")));
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("DT_EMISSAO").AsDateTime()),
            "2026-03-18");
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "1");
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 0);
  EXPECT_DOUBLE_EQ(ped.FieldByName("VLR_DESC").AsFloat(), 5);
  EXPECT_EQ(ped.FieldByName("PGTO").AsString(), "0");
  const std::string codCli = ped.FieldByName("CODCLI").AsString();
  ASSERT_TRUE(ped.Locate("PED_CLI", data::Value("EC_9002")));
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "2");
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 15.9);
  EXPECT_EQ(ped.FieldByName("CODCLI").AsString(), codCli);
  const std::string numero = ped.FieldByName("NUMERO").AsString();

  auto& cli = c.Clientes();
  ASSERT_EQ(cli.RecordCount(), 1);
  EXPECT_EQ(cli.FieldByName("CNPJ").AsString(), "39053344705");
  EXPECT_EQ(cli.FieldByName("NOME").AsString(), "MARIA SOUZA");
  EXPECT_EQ(cli.FieldByName("EMAIL").AsString(), "MARIA@EXAMPLE.COM");
  EXPECT_EQ(cli.FieldByName("ENDERECO").AsString(), "RUA DAS FLORES");
  EXPECT_EQ(cli.FieldByName("NUM_END").AsString(), "120");
  EXPECT_EQ(cli.FieldByName("COMPLEMENTO").AsString(), "AP 3");
  EXPECT_EQ(cli.FieldByName("BAIRRO").AsString(), "CENTRO");
  EXPECT_EQ(cli.FieldByName("CEP").AsString(), "01001000");
  EXPECT_EQ(cli.FieldByName("TELEFONE").AsString(), "1133334444");
  ASSERT_EQ(c.CEPs().RecordCount(), 1);
  EXPECT_EQ(c.CEPs().FieldByName("CIDADE").AsString(), "SÃO PAULO");

  // The sizes of the ERP item rows, not one size for all.
  auto& itens = c.Itens();
  ASSERT_EQ(itens.RecordCount(), 3);
  std::vector<std::string> doSegundo;
  for (itens.First(); !itens.Eof(); itens.Next())
    if (itens.FieldByName("NUMERO").AsString() == numero)
      doSegundo.push_back(itens.FieldByName("CODIGO").AsString() + "/" +
                          itens.FieldByName("COR").AsString() + "/" +
                          itens.FieldByName("TAM").AsString() + " x" +
                          std::to_string(itens.FieldByName("QTDE").AsInteger()) + " " +
                          std::to_string(std::lround(itens.FieldByName("PRECO").AsFloat() * 100)));
  EXPECT_EQ(doSegundo, (std::vector<std::string>{"1001/001/M x1 3990", "1001/001/P x3 4990"}));
  EXPECT_TRUE(Eventos("NuvemShop").empty());
}

// The pages: a full page asks for the next; the store's last-page answer ends the list
// quietly, also on the first page; a failing later page keeps what was read; a failing first
// page fails the step.
TEST_F(ImportaPedidos, PagesAreReadUntilTheLastOne) {
  struct Caso {
    const char* nome;
    std::vector<fakes::CannedReply> paginas;
    bool resposta;
    int pedidos, pedidosPedidos, eventos;
  };
  const std::string cheia = Pagina(Pedidos(1000, 200));
  const fakes::CannedReply ultima(404, nuvemteste::kUltimaPagina);
  const fakes::CannedReply erro(500, R"({"error":"boom"})");
  const Caso casos[] = {
      {"empty store", {ultima}, true, 0, 1, 0},
      {"full page then last", {{200, cheia}, ultima}, true, 200, 2, 0},
      {"full page then short", {{200, cheia}, {200, Pagina(Pedidos(1200, 3))}}, true, 203, 2, 0},
      {"later page fails", {{200, cheia}, erro}, true, 200, 2, 1},
      {"first page fails", {erro}, false, 0, 1, 1},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    servidor_.OnSequence("GET", Api("/orders"), k.paginas);
    servidor_.ClearRequests();
    Executa("DELETE FROM LOG_INTEGRACAO");
    nuvemteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    const bool lidos = c.Importa();
    EXPECT_EQ(lidos, k.resposta);
    const auto paginas = Requisicoes("GET", "/orders");
    ASSERT_EQ(static_cast<int>(paginas.size()), k.pedidosPedidos);
    if (paginas.size() > 1) {
      EXPECT_EQ(paginas[1].Query("page"), "2");
      EXPECT_EQ(paginas[1].Query("created_at_min"), paginas[0].Query("created_at_min"));
    }
    if (lidos) {
      EXPECT_EQ(c.Pedidos().RecordCount(), k.pedidos);
    }
    const auto eventos = Eventos("NuvemShop");
    ASSERT_EQ(static_cast<int>(eventos.size()), k.eventos);
    if (k.eventos) {
      EXPECT_EQ(eventos[0],
                "Busca de Pedidos|2||Nao foi possivel buscar os pedidos na API. Retorno: "
                "{\"error\":\"boom\"}");
    }
  }
}

// An order held back keeps the settings date, so every later pass lists it again: each
// asks from that date less 10 days.
TEST_F(ImportaPedidos, AHeldOrderStaysInTheListedWindow) {
  const std::string inicio = rtl::DateToStr(rtl::IncDay(rtl::Date(), -3));
  nuvemteste::Opcoes o;
  o.data = inicio;
  Configura(o);
  Pedido semCliente;
  semCliente.cliente = "";
  servidor_.On("GET", Api("/orders"), {200, Pagina({semCliente})});
  for (int passo = 0; passo < 2; ++passo) {
    TNuvemShop c;
    EXPECT_FALSE(c.Executa()) << passo;
    EXPECT_EQ(DataSite(), inicio) << passo;
  }
  const auto listas = Requisicoes("GET", "/orders");
  ASSERT_EQ(listas.size(), 2u);
  for (const auto& r : listas)
    EXPECT_EQ(r.Query("created_at_min"),
              rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(rtl::Date(), -13)) + "T00:00:00Z");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "0");
}

// An order is taken whole or left for a later pass: without its customer, with a customer
// that cannot be read or has no document or address, with an unknown item or no item list.
// None of them goes to another order's customer.
TEST_F(ImportaPedidos, AnOrderThatCannotBeMappedWhollyIsLeftOut) {
  struct Caso {
    const char* id;
    std::string cliente, produtos;
  };
  const std::string item = R"([{"variant_id":"40001","quantity":"1","price":"10"}])";
  const Caso ruins[] = {
      {"8001", "", item},               // no customer
      {"8002", R"({"id":502})", item},  // refused by the store
      {"8003", R"({"id":503})", item},  // no CPF/CNPJ
      {"8004", R"({"id":504})", item},  // no address
      {"8005", R"({"id":501})",         // an item the ERP does not know
       R"([{"variant_id":"40001","quantity":"1","price":"10"},)"
       R"({"variant_id":"99999","quantity":"1","price":"10"}])"},
      {"8006", R"({"id":501})", ""},  // no item list
  };
  servidor_.On("GET", Api("/customers/502"),
               {404, std::string(R"({"description":"no token )") + nuvemteste::kToken + "\"}"});
  servidor_.On("GET", Api("/customers/503"), {200, Cliente("null")});
  servidor_.On("GET", Api("/customers/504"), {200, Cliente(R"("52998224725")", "[]")});
  Pedido bom;
  bom.id = "8000";
  std::vector<Pedido> pedidos{bom};
  for (const Caso& k : ruins) {
    Pedido p;
    p.id = k.id;
    p.cliente = k.cliente;
    p.produtos = k.produtos;
    pedidos.push_back(p);
  }
  Paginas(pedidos);
  nuvemteste::Conector c;
  ASSERT_TRUE(Le(c));
  ASSERT_EQ(c.Pedidos().RecordCount(), 1);
  EXPECT_EQ(c.Pedidos().FieldByName("PED_CLI").AsString(), "EC_8000");
  EXPECT_EQ(c.Itens().RecordCount(), 1);
  EXPECT_EQ(c.Clientes().RecordCount(), 1);
  EXPECT_EQ(EventosComecando("Busca de Cliente|2|502|Nao foi possivel buscar os dados do "
                             "cliente na API. Retorno: "),
            1);
  for (const char* id : {"8001", "8003", "8005"})
    EXPECT_EQ(EventosComecando(std::string("Importacao de Pedidos|2|EC_") + id + "|"), 1) << id;
  for (const char* id : {"8004", "8006"})
    EXPECT_EQ(EventosComecando(std::string("Importacao de Pedidos|2|") + id + "|"), 1) << id;
  // The customer's event is the held order's one report.
  EXPECT_EQ(EventosComecando("Importacao de Pedidos|2|8002|"), 0);
  EXPECT_TRUE(NoLog("E Não foi possível encontrar o produto 99999 da API no ERP "));
  SemToken();
}

// The categories of every page, by folded upper-case name; a failing page keeps the pages
// before it and the pass goes on.
TEST_F(ImportaPedidos, CategoriesAreListedByFoldedName) {
  std::string cheia;
  for (int i = 1; i <= 50; ++i)
    cheia += (cheia.empty() ? "" : ",") + std::string(R"({"id":)") + std::to_string(i) +
             R"(,"name":{"pt":"Categoria )" + std::to_string(i) + "\"}}";
  servidor_.OnSequence(
      "GET", Api("/categories"),
      {fakes::CannedReply(200, "[" + cheia + "]"),
       fakes::CannedReply(200, R"([{"id":77,"name":{"pt":"Calçados","es":"Calzados"}},)"
                               R"({"id":78,"name":{"pt":""}}])")});
  nuvemteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  const auto paginas = Requisicoes("GET", "/categories");
  ASSERT_EQ(paginas.size(), 2u);
  EXPECT_EQ(paginas[1].Query("page"), "2");
  EXPECT_EQ(paginas[1].Query("per_page"), "50");
  EXPECT_EQ(c.Categorias().Count(), 51);
  ASSERT_NE(c.Categorias().Find("CALCADOS"), nullptr);
  EXPECT_EQ(c.Categorias().Find("CALCADOS")->Value, "77");
  EXPECT_EQ(c.Categorias().Names(0), "CATEGORIA 1");

  servidor_.OnSequence(
      "GET", Api("/categories"),
      {fakes::CannedReply(200, "[" + cheia + "]"), fakes::CannedReply(503, "fora do ar")});
  nuvemteste::Conector d;
  EXPECT_TRUE(d.Prepara());
  EXPECT_EQ(d.Categorias().Count(), 50);
  EXPECT_EQ(EventosComecando("Busca de Categorias|2||Nao foi possivel buscar as Categorias. "
                             "Retorno: fora do ar"),
            1);
  EXPECT_TRUE(
      NoLog("E Não foi possível buscar as categorias da página 2 na API. Retorno fora do ar"));
}

// The status filter goes as the settings give it; the token never reaches a text.
TEST_F(ImportaPedidos, StatusFilterAndTokenMasking) {
  nuvemteste::Opcoes o;
  o.status = "open";
  Configura(o);
  servidor_.On(
      "GET", Api("/orders"),
      {401, std::string(R"({"description":"invalid token )") + nuvemteste::kToken + "\"}"});
  nuvemteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_FALSE(c.Importa());
  EXPECT_EQ(Requisicoes("GET", "/orders")[0].Query("status"), "open");
  EXPECT_EQ(Eventos("NuvemShop").size(), 1u);
  SemToken();
}
