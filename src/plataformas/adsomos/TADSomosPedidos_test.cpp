// The order list and the orders mapped with their reservations.
#include "AdsomosTeste_test.h"

using adsomosteste::Lista;
using adsomosteste::Pedido;

namespace {

class ImportaPedidos : public adsomosteste::Cenario {
 protected:
  // Importa runs only when Prepara succeeded.
  bool Le(adsomosteste::Conector& c) { return c.Prepara() && c.Importa(); }
  // "CODIGO-COR-TAM DEPOSITO LOTE QTDE" of every reservation row.
  static std::vector<std::string> Reservas(adsomosteste::Conector& c) {
    // Each string is prefixed with the reservation's NUMERO, so the test can tie reservations to
    // the order that was created.
    std::vector<std::string> r;
    auto& ds = c.Reservas();
    for (ds.First(); !ds.Eof(); ds.Next())
      r.push_back(
          ds.FieldByName("NUMERO").AsString() + ":" + ds.FieldByName("CODIGO").AsString() + "-" +
          ds.FieldByName("COR").AsString() + "-" + ds.FieldByName("TAM").AsString() + " " +
          ds.FieldByName("DEPOSITO").AsString() + " " + ds.FieldByName("LOTE").AsString() + " " +
          rtl::FloatToStr(ds.FieldByName("QTDE").AsFloat(), rtl::FormatSettings::Invariant()));
    return r;
  }
};

}  // namespace

TEST_F(ImportaPedidos, AnOrderComesWithItsCustomerAndReservations) {
  Pedido p;
  p.opcoes = {"701", "705"};
  Pedido conhecido;
  conhecido.id = "5000";
  servidor_.On("GET", "/orders", {200, Lista({conhecido, p})});
  // Order 5000 already exists as EC_5000, so only 5001 is new.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000050', 'EC_5000')");
  adsomosteste::Conector c;
  ASSERT_TRUE(Le(c));

  const auto lista = Requisicoes("GET", "/orders");
  ASSERT_EQ(lista.size(), 1u);
  // date_from is ten days before the last pass date: 2026-03-20 minus 10 gives 2026-03-10.
  EXPECT_EQ(lista[0].Query("date_from"), "2026-03-10");
  EXPECT_EQ(lista[0].Query("limit"), "50");
  EXPECT_EQ(lista[0].Query("offset"), "0");
  // With no status configured the parameter is absent and reads as "".
  EXPECT_EQ(lista[0].Query("order_status_id"), "");
  for (const auto& r : servidor_.Requests()) {
    // Every request, both the list and the customer request, carries both credential headers.
    EXPECT_EQ(r.Header("X-Api-Auth-User"), adsomosteste::kUsuario) << r.path;
    EXPECT_EQ(r.Header("X-Api-Auth-Secret"), adsomosteste::kSegredo) << r.path;
  }
  // There is a single customer request because the order that is already known is skipped before
  // mapping.
  EXPECT_EQ(Requisicoes("GET", "/customers/").size(), 1u) << "only for the new order";

  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 1);
  EXPECT_EQ(ped.FieldByName("PED_CLI").AsString(), "EC_5001");
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("DT_EMISSAO").AsDateTime()),
            "2026-03-18");
  // The SHIPPING total of 12.5 gives CIF "2".
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "2");
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 12.5);
  EXPECT_EQ(ped.FieldByName("PGTO").AsString(), "0");

  auto& cli = c.Clientes();
  ASSERT_EQ(cli.RecordCount(), 1);
  EXPECT_EQ(cli.FieldByName("CNPJ").AsString(), "39053344705");
  EXPECT_EQ(cli.FieldByName("NOME").AsString(), "MARIA SOUZA");
  EXPECT_EQ(cli.FieldByName("CEP_ENT").AsString(), "01001000");
  EXPECT_EQ(cli.FieldByName("END_COB").AsString(), "RUA A");

  EXPECT_EQ(c.Itens().RecordCount(), 2);
  const std::string numero = ped.FieldByName("NUMERO").AsString();
  // Option 701 maps to 1001/001/P, deposit 01, batch L701; option 705 maps to 2001/001/42, batch
  // L705; each has quantity 2.
  EXPECT_EQ(Reservas(c), (std::vector<std::string>{numero + ":1001-001-P 01 L701 2",
                                                   numero + ":2001-001-42 01 L705 2"}));
}

TEST_F(ImportaPedidos, FreightAndStatusFilter) {
  // Configura("3") sets the status filter that is sent as order_status_id.
  Configura("3");
  const struct {
    std::string totais, cif;
    double frete;
  } casos[] = {{R"([{"code":"SHIPPING","value":"0"}])", "1", 0},
               {R"([{"code":"SUB_TOTAL","value":"10"}])", "1", 0},
               {R"([{"code":"SHIPPING","value":"7.5"}])", "2", 7.5},
               {"null", "", 0}};
  std::vector<Pedido> pedidos;
  for (const auto& caso : casos) {
    Pedido p;
    // The ids 6000 to 6003 come from the vector size at each push.
    p.id = std::to_string(6000 + pedidos.size());
    p.totais = caso.totais;
    pedidos.push_back(p);
  }
  servidor_.On("GET", "/orders", {200, Lista(pedidos)});
  adsomosteste::Conector c;
  ASSERT_TRUE(Le(c));
  EXPECT_EQ(Requisicoes("GET", "/orders").at(0).Query("order_status_id"), "3");
  for (std::size_t i = 0; i < pedidos.size(); ++i) {
    ASSERT_TRUE(c.Pedidos().Locate("PED_CLI", data::Value("EC_" + pedidos[i].id)));
    EXPECT_EQ(c.Pedidos().FieldByName("CIF").AsString(), casos[i].cif) << casos[i].totais;
    EXPECT_DOUBLE_EQ(c.Pedidos().FieldByName("FRETE").AsFloat(), casos[i].frete) << casos[i].totais;
  }
}

TEST_F(ImportaPedidos, PagesOfFiftyAreReadWhileFull) {
  // A full first page of 50 triggers a second request at offset 50; the short page of 3 ends the
  // paging, giving 53 orders and 53 reservations.
  servidor_.OnSequence("GET", "/orders",
                       {{200, Lista(adsomosteste::Pedidos(1000, 50))},
                        {200, Lista(adsomosteste::Pedidos(2000, 3))}});
  adsomosteste::Conector c;
  ASSERT_TRUE(Le(c));
  const auto lista = Requisicoes("GET", "/orders");
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[1].Query("offset"), "50");
  EXPECT_EQ(lista[1].Query("date_from"), "2026-03-10") << "every page keeps the filters";
  EXPECT_EQ(c.Pedidos().RecordCount(), 53);
  EXPECT_EQ(c.Reservas().RecordCount(), 53);
}

// An order whose customer or items cannot all be placed leaves nothing behind: no
// reservation, no item, and never another order's customer. The other orders go on.
TEST_F(ImportaPedidos, AnOrderIsWholeOrLeftForTheNextPass) {
  // `retida`: the order's own failed event; a refused customer request is the one report.
  const struct {
    std::string nome;
    Pedido pedido;
    // The number of "Pedido nao importado" events expected for order 5003 over the two passes.
    int retida;
  } casos[] = {
      {"unknown option",
       [] {
         Pedido p;
         p.opcoes = {"701", "799"};
         return p;
       }(),
       1},
      {"no customer",
       [] {
         Pedido p;
         p.cliente = "null";
         return p;
       }(),
       1},
      {"customer refused",
       [] {
         Pedido p;
         p.cliente = R"({"customer_id":"404"})";
         return p;
       }(),
       0},
  };
  // MensagemRetorno strips the braces and quotes and turns the colon into a blank, so
  // {"error":"not found"} becomes "error not found", the text checked at the end.
  servidor_.On("GET", "/customers/404", {404, R"({"message":{"error":"not found"}})"});
  for (const auto& caso : casos) {
    // The log is cleared for each case, so the event counts below cover that case alone.
    Executa("DELETE FROM LOG_INTEGRACAO");
    Pedido bom;
    bom.id = "5002";
    bom.opcoes = {"703"};
    Pedido falho = caso.pedido;
    falho.id = "5003";
    servidor_.On("GET", "/orders", {200, Lista({bom, falho})});
    adsomosteste::Conector c;
    ASSERT_TRUE(Le(c)) << caso.nome;
    // Only the good order 5002 comes in, with its single item, reservation and customer.
    ASSERT_EQ(c.Pedidos().RecordCount(), 1) << caso.nome;
    EXPECT_EQ(c.Pedidos().FieldByName("PED_CLI").AsString(), "EC_5002") << caso.nome;
    EXPECT_EQ(c.Itens().RecordCount(), 1) << caso.nome;
    EXPECT_EQ(c.Reservas().RecordCount(), 1) << caso.nome;
    EXPECT_EQ(c.Clientes().RecordCount(), 1) << caso.nome;
    // Held, not failed: one report per cause, not one more at each pass.
    adsomosteste::Conector outra;
    ASSERT_TRUE(Le(outra)) << caso.nome;
    int retido = 0;
    for (const auto& e : Eventos())
      retido += e.starts_with("Importacao de Pedidos|2|EC_5003|Pedido nao importado: ");
    EXPECT_EQ(retido, caso.retida) << caso.nome;
    int falhas = 0;
    // Exactly one level-2 event per case, over both passes.
    for (const auto& e : Eventos()) falhas += e.find("|2|") != std::string::npos;
    EXPECT_EQ(falhas, 1) << caso.nome;
  }
  // After the loop the log holds only the last case's events, that of the refused customer.
  bool cliente = false;
  for (const auto& e : Eventos())
    cliente |= e ==
               "Busca de Cliente|2|404|Nao foi possivel buscar o cliente na API. Retorno: "
               "error not found";
  EXPECT_TRUE(cliente);
  SemSegredo();
}

// A list that cannot be read fails the step and so the pass.
TEST_F(ImportaPedidos, AFailedListFailsTheStep) {
  // Both a server error and a 200 reply whose body is an empty object make Importa return false.
  for (const auto& resposta : {fakes::CannedReply(500, "erro"), fakes::CannedReply(200, "{}")}) {
    servidor_.On("GET", "/orders", resposta);
    adsomosteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    EXPECT_FALSE(c.Importa()) << resposta.body;
  }
}
