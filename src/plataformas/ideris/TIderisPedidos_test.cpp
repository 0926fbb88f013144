// The order list page by page, each new order's detail, and what an order becomes in the
// client datasets.
#include "IderisTeste_test.h"

namespace {

using ideristeste::Pedido;

class IderisPedidos : public ideristeste::Cenario {
 protected:
  // Reads a field of the dataset's current record as text.
  std::string Coluna(data::ClientDataSet& ds, const char* nome) {
    return ds.FieldByName(nome).AsString();
  }
};

TEST_F(IderisPedidos, AnOrderBecomesCustomerPostalCodeOrderAndItems) {
  ideristeste::Opcoes o;
  o.status = "Aprovado";
  o.data = "15/03/2024";
  Configura(o);
  Pedido p{.id = "5001"};
  // The second SKU has four dash parts. The expected item keeps everything after the colour as the
  // size: code 2001, colour 001, size "40-A".
  p.skus = {"1001-001-P", "2001-001-40-A"};
  Lista({p});
  // Gives the ERP an item 2001, 001, 40-A, so the second SKU finds a match.
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) "
      "VALUES ('2001', '001', '40-A', '01', 'S', 1)");
  ideristeste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());

  // One page with one order is short of the 50 limit, so no second list request follows.
  const auto lista = Requisicoes("GET", "/ListaPedido");
  ASSERT_EQ(lista.size(), 1u);
  // The list starts at 2024-03-05, ten days before the configured 15/03/2024, and ends today at
  // 23:59. The configured status goes through as the status query value.
  EXPECT_EQ(lista[0].Query("dataInicial"), "2024-03-05T00:00:00-00:00");
  EXPECT_EQ(lista[0].Query("dataFinal"),
            rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()) + "T23:59:00-00:00");
  EXPECT_EQ(lista[0].Query("offset"), "0");
  EXPECT_EQ(lista[0].Query("limit"), "50");
  EXPECT_EQ(lista[0].Query("status"), "Aprovado");

  auto& cli = c.Clientes();
  ASSERT_EQ(cli.RecordCount(), 1);
  cli.First();
  // The buyer's formatted CPF goes into CNPJ. Name and fantasy name are the same upper-case text,
  // the e-mail keeps its case, and the phone also fills FAX.
  EXPECT_EQ(Coluna(cli, "CNPJ"), "390.533.447-05");
  EXPECT_EQ(Coluna(cli, "NOME"), "JOAO DA SILVA");
  EXPECT_EQ(Coluna(cli, "FANTASIA"), "JOAO DA SILVA");
  EXPECT_EQ(Coluna(cli, "EMAIL"), "Joao@Example.com");
  EXPECT_EQ(Coluna(cli, "TELEFONE"), "11 99999-0000");
  EXPECT_EQ(Coluna(cli, "FAX"), "11 99999-0000");
  EXPECT_EQ(Coluna(cli, "ENDERECO"), "RUA DAS FLORES");
  EXPECT_EQ(Coluna(cli, "END_COB"), "RUA DAS FLORES");
  EXPECT_EQ(Coluna(cli, "COMPLEMENTO"), "APTO 3");
  EXPECT_EQ(Coluna(cli, "NUM_ENT"), "120");
  // The postal code, as digits only, fills both CEP and CEP_ENT. City and state go into the
  // separate CEPs dataset.
  EXPECT_EQ(Coluna(cli, "CEP"), "01310100");
  EXPECT_EQ(Coluna(cli, "CEP_ENT"), "01310100");
  auto& ceps = c.CEPs();
  ASSERT_EQ(ceps.RecordCount(), 1);
  ceps.First();
  EXPECT_EQ(Coluna(ceps, "CIDADE"), "SÃO PAULO");
  EXPECT_EQ(Coluna(ceps, "UF"), "SP");

  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 1);
  ped.First();
  EXPECT_EQ(Coluna(ped, "PED_CLI"), "5001");
  EXPECT_EQ(Coluna(ped, "CODCLI"), Coluna(cli, "CODCLI"));
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("DT_EMISSAO").AsDateTime()),
            "2024-03-05");
  EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", ped.FieldByName("ENTREGA").AsDateTime()),
            "2024-03-05");
  EXPECT_DOUBLE_EQ(ped.FieldByName("VLR_DESC").AsFloat(), 5.5);
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 12.3);
  // Payment form and number of instalments become two OBS lines joined by CRLF.
  EXPECT_EQ(Coluna(ped, "OBS"), "Forma de pagamento: CARTÃO\r\nNr. de parcelas: 3");
  EXPECT_EQ(Coluna(ped, "CODREP"), "001");  // REPRESEN by the formatted CNPJ

  auto& itens = c.Itens();
  ASSERT_EQ(itens.RecordCount(), 2);
  itens.First();
  EXPECT_EQ(Coluna(itens, "CODIGO") + "|" + Coluna(itens, "COR") + "|" + Coluna(itens, "TAM"),
            "1001|001|P");
  EXPECT_DOUBLE_EQ(itens.FieldByName("QTDE").AsFloat(), 2);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO").AsFloat(), 44.9);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO_ORIG").AsFloat(), 44.9);
  itens.Next();
  EXPECT_EQ(Coluna(itens, "CODIGO") + "|" + Coluna(itens, "COR") + "|" + Coluna(itens, "TAM"),
            "2001|001|40-A");
  // A fully mapped order writes no integration event.
  EXPECT_TRUE(Eventos("Ideris").empty());
}

// The representative is the intermediary's, found by its digits too; without one the order
// still comes in, and a failed event names the marketplace.
TEST_F(IderisPedidos, TheIntermediaryGivesTheRepresentative) {
  Pedido digitos{.id = "6001", .intermediador = "22.333.444/0001-55"};
  Pedido desconhecido{.id = "6002",
                      .documento = "11.444.777/0001-61",
                      .intermediador = "99.888.777/0001-66",
                      .marketplace = "Shopee"};
  Pedido sem{
      .id = "6003", .documento = "529.982.247-25", .intermediador = "", .marketplace = "Loja"};
  Lista({digitos, desconhecido, sem});
  ideristeste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 3);
  ped.First();
  EXPECT_EQ(Coluna(ped, "CODREP"), "007");
  ped.Next();
  EXPECT_EQ(Coluna(ped, "CODREP"), "");
  ped.Next();
  EXPECT_EQ(Coluna(ped, "CODREP"), "");
  // The unknown intermediary becomes the event's key, and the marketplace is named in upper case.
  // An empty intermediary gives an empty key. The order whose intermediary is found causes no
  // event.
  EXPECT_EQ(Eventos("Ideris"),
            (std::vector<std::string>{
                "Importacao de Pedidos|2|99.888.777/0001-66|Intermediador nao encontrado no ERP "
                "SHOPEE",
                "Importacao de Pedidos|2||Intermediador nao encontrado no ERP LOJA"}));
}

// The same buyer in two orders is one customer row; both orders carry it.
TEST_F(IderisPedidos, OneBuyerInTwoOrdersIsOneCustomer) {
  // Orders 7001 and 7002 share the default document, so they are one buyer even though the first
  // names differ. Order 7003 has another document.
  Lista({Pedido{.id = "7001"}, Pedido{.id = "7002", .primeiro = "Joana"},
         Pedido{.id = "7003", .documento = "11.444.777/0001-61"}});
  ideristeste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  EXPECT_EQ(c.Clientes().RecordCount(), 2);
  auto& ped = c.Pedidos();
  ped.First();
  const std::string primeiro = Coluna(ped, "CODCLI");
  ped.Next();
  EXPECT_EQ(Coluna(ped, "CODCLI"), primeiro);
  ped.Next();
  EXPECT_NE(Coluna(ped, "CODCLI"), primeiro);
  ASSERT_TRUE(c.Clientes().Locate("CNPJ", data::Value(std::string("390.533.447-05"))));
  // The single customer row ends up with the later order's data, so each order read overwrites a
  // repeated buyer's fields.
  EXPECT_EQ(Coluna(c.Clientes(), "NOME"), "JOANA DA SILVA");  // the later order's
}

// A full page asks for the next one at offset 50; orders the ERP holds cost no detail
// request; a page short of 50 is the last.
TEST_F(IderisPedidos, FullPagesAreFollowedAndKnownOrdersSkipped) {
  std::vector<std::string> primeira;
  for (int i = 1; i <= 50; ++i) {
    const std::string id = std::to_string(8000 + i);
    primeira.push_back(id);
    // The ERP already holds 8001 to 8049, so only 8050 on the first page needs a detail. The
    // second page holds two orders, which is short of 50, so the listing ends there.
    if (i != 50)
      Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('" + std::to_string(i) + "', '" +
              id + "')");
  }
  // One canned detail answers every id, so the three new orders all map from the same body and
  // still count as three.
  servidor_.On("GET", Api("/Pedido/{id}"), {200, ideristeste::Detalhe(Pedido{.id = "1"}).dump()});
  servidor_.OnSequence(
      "GET", Api("/ListaPedido"),
      {{200, ideristeste::Pagina(primeira)}, {200, ideristeste::Pagina({"8051", "8052"})}});
  ideristeste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  const auto paginas = Requisicoes("GET", "/ListaPedido");
  ASSERT_EQ(paginas.size(), 2u);
  // The second page starts at offset 50, one page size after the first.
  EXPECT_EQ(paginas[1].Query("offset"), "50");
  std::vector<std::string> detalhes;
  for (const auto& r : Requisicoes("GET", "/Pedido/")) detalhes.push_back(r.path);
  EXPECT_EQ(detalhes, (std::vector<std::string>{Api("/Pedido/8050"), Api("/Pedido/8051"),
                                                Api("/Pedido/8052")}));
  EXPECT_EQ(c.Pedidos().RecordCount(), 3);
  EXPECT_FALSE(c.Problemas());  // nothing failed
}

// Failures of one order, one detail or a later page are reported and the others go on;
// the pass then ends with problems, every step having answered true.
TEST_F(IderisPedidos, AFailureOfOnePartIsReportedAndFailsThePassAtItsEnd) {
  // Orders 9001 to 9050 are listed and 9004 to 9050 are already known. That leaves 9001, 9002 and
  // 9003 to fetch: one good, one answered with 500, and one whose date cannot be mapped.
  std::vector<std::string> primeira;
  for (int i = 1; i <= 50; ++i) primeira.push_back(std::to_string(9000 + i));
  for (int i = 4; i <= 50; ++i)
    Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('" + std::to_string(i) + "', '" +
            std::to_string(9000 + i) + "')");
  servidor_.On("GET", Api("/Pedido/9001"),
               {200, ideristeste::Detalhe(Pedido{.id = "9001"}).dump()});
  servidor_.On("GET", Api("/Pedido/9002"), {500, R"({"message":"erro interno"})"});
  // An impossible date: the mapping raises and nothing of this order is kept.
  servidor_.On(
      "GET", Api("/Pedido/9003"),
      {200, ideristeste::Detalhe(
                Pedido{.id = "9003", .documento = "11.444.777/0001-61", .data = "2024-13-45"})
                .dump()});
  // The full first page makes the connector ask for page 2, which answers 503.
  servidor_.OnSequence("GET", Api("/ListaPedido"),
                       {{200, ideristeste::Pagina(primeira)}, {503, "indisponivel"}});
  ideristeste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  // Only 9001 remains. The customer of 9003 is dropped along with its order, so there is one
  // customer.
  EXPECT_EQ(c.Pedidos().RecordCount(), 1);
  EXPECT_EQ(c.Clientes().RecordCount(), 1);
  const auto eventos = Eventos("Ideris");
  ASSERT_EQ(eventos.size(), 3u);
  // The page failure's key is the page number, 2. The detail failure's key is the hub id, and the
  // event carries the raw reply body.
  EXPECT_EQ(eventos[0],
            "Busca de Pedido|2|2|Nao foi possivel buscar os pedidos da pagina na API. Retorno: "
            "indisponivel");
  EXPECT_EQ(eventos[1],
            "Busca de Pedido|2|9002|Nao foi possivel buscar o pedido na API. Retorno: "
            "{\"message\":\"erro interno\"}");
  // The mapping failure is logged under Importacao de Pedidos and names the page the order came
  // from, 1, followed by the exception text.
  EXPECT_TRUE(eventos[2].starts_with(
      "Importacao de Pedidos|2|9003|Nao foi possivel carregar o pedido da pagina 1. Excecao: "))
      << eventos[2];
  // Failures of a single order or page leave Importa and Retorna true; only Problemas reports
  // them.
  EXPECT_TRUE(c.Retorna());
  EXPECT_TRUE(c.Problemas());
}

// A first page refused or not a list is reported, nothing is imported and the pass ends
// with problems.
TEST_F(IderisPedidos, TheFirstPage) {
  // The first page can fail in two ways. An HTTP error reports the reply body. A 200 reply without
  // a list reports the exception with the body quoted. Both events have an empty key.
  struct Caso {
    fakes::CannedReply resposta;
    std::string evento;
  } casos[] = {
      {{500, "falhou"},
       "Busca de Pedidos|2||Nao foi possivel buscar os pedidos na API. Retorno: falhou"},
      {{200, R"({"mensagem":"sem result"})"},
       "Busca de Pedidos|2||Nao foi possivel buscar os pedidos na API. Excecao: A resposta não "
       "é uma lista: {\"mensagem\":\"sem result\"}"},
  };
  for (const Caso& caso : casos) {
    // The log is cleared so that each case is checked against its own single event.
    Executa("DELETE FROM LOG_INTEGRACAO");
    servidor_.On("GET", Api("/ListaPedido"), caso.resposta);
    ideristeste::Conector c;
    ASSERT_TRUE(c.Prepara());
    // Even a failed first page leaves Importa true, with no order in the dataset.
    EXPECT_TRUE(c.Importa());
    EXPECT_EQ(c.Pedidos().RecordCount(), 0);
    EXPECT_EQ(Eventos("Ideris"), std::vector<std::string>{caso.evento});
    EXPECT_TRUE(c.Retorna());
    EXPECT_TRUE(c.Problemas());
  }
}

// An empty first page leaves the client datasets untouched; a detail whose "result" is
// empty is passed over without a word.
TEST_F(IderisPedidos, EmptyRepliesImportNothingQuietly) {
  {
    // This block relies on the scenario's own list reply being an empty page. The client datasets
    // then stay inactive instead of being opened empty.
    ideristeste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Importa());
    EXPECT_FALSE(c.Clientes().Active());
  }
  servidor_.On("GET", Api("/ListaPedido"), {200, ideristeste::Pagina({"4242"})});
  // An empty "result" gives BuscaPedidoAPI no detail and reports nothing, so Problemas stays
  // false.
  servidor_.On("GET", Api("/Pedido/4242"), {200, R"({"result":[]})"});
  ideristeste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  EXPECT_EQ(c.Pedidos().RecordCount(), 0);
  EXPECT_TRUE(Eventos("Ideris").empty());
  EXPECT_FALSE(c.Problemas());
}

}  // namespace
