// Orders: pages of 50, known orders released or cancelled, each new order mapped whole, and
// a pass that writes them into each kind of ERP database.
#include <algorithm>

#include "TrayTeste_test.h"

namespace {

using trayteste::Completo;
using trayteste::Item;
using trayteste::Pagina;
using trayteste::Pedido;

bool Tem(const std::vector<std::string>& lista, const std::string& item) {
  return std::find(lista.begin(), lista.end(), item) != lista.end();
}

class TrayPedidos : public trayteste::Cenario {};

class TrayPassagem : public trayteste::Cenario,
                     public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  TrayPassagem() : Cenario(GetParam()) {}
};

}  // namespace

TEST_P(TrayPassagem, ImportsNewOrdersWholeAndLeavesTheOthers) {
  // The ERP must hold carrier 7 for ExisteTransportadora to let TAB_TRANS be written.
  Executa("INSERT INTO TABTRAN_001 (CODIGO, NOME) VALUES ('7', 'SEDEX')");
  // 1001 (awaiting payment) and 1002 are new and imported; 1003 is cancelled and unknown, so it is
  // skipped; 1004 has item 9999, which the ERP lacks, so it is held.
  servidor_.On("GET", Api("/orders"),
               {200, Pagina({Pedido("1001", "AGUARDANDO PAGAMENTO"), Pedido("1002", "A ENVIAR"),
                             Pedido("1003", "CANCELADO"), Pedido("1004", "A ENVIAR")})});
  servidor_.On("GET", Api("/orders/1001/complete"), {200, Completo("1001", Item("1001"))});
  servidor_.On("GET", Api("/orders/1002/complete"),
               {200, Completo("1002", Item("2001") + "," + Item("1001"))});
  servidor_.On("GET", Api("/orders/1004/complete"),
               {200, Completo("1004", Item("1001") + "," + Item("9999"))});
  {
    trayteste::Conector c;
    EXPECT_FALSE(c.Executa());  // a held order: the pass ends with problems
  }
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, P.FRETE, P.VLR_DESC, P.TAB_TRANS, P.ID_TRANSACAO, P.PGTO, "
      "E.NOME, E.EMAIL, E.CEP, (SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = "
      "P.NUMERO) FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) "
      "WHERE P.PED_CLI LIKE 'EC%' ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 2u);  // the cancelled one and the one with an unknown item wait
  EXPECT_EQ(pedidos[0][0], "EC1001");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[0][1]), 15.5);
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[0][2]), 8.5);  // 1 + 5.5 + 2
  EXPECT_EQ(pedidos[0][3], "7");
  EXPECT_EQ(pedidos[0][4], "T-1001");
  // Payment terms are written padded, as "14 ", so the test trims before comparing.
  EXPECT_EQ(rtl::Trim(pedidos[0][5]), "14");
  EXPECT_EQ(pedidos[0][6], "MARIA DA SILVA");
  EXPECT_EQ(pedidos[0][7], "Maria@Ex.com");
  EXPECT_EQ(pedidos[0][9], "1");
  EXPECT_EQ(pedidos[1][0], "EC1002");
  EXPECT_EQ(pedidos[1][9], "2");
  // Both orders share one customer, and a single entity is created for them.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM ENTIDADE_001 WHERE NOME = 'MARIA DA SILVA'"), "1");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001 WHERE PED_CLI IN ('EC1003', 'EC1004')"), "0");
  // A cancelled order that is not in the ERP is never fetched in full.
  EXPECT_EQ(Requisicoes("GET", "/orders/1003").size(), 0u);
  const auto eventos = Eventos("Tray");
  // Events read "event|level|key|message"; the held order is logged under its PED_CLI.
  EXPECT_TRUE(Tem(eventos,
                  "Importacao de Pedidos|2|EC1004|Pedido nao importado: produto 9999 da API não "
                  "encontrado no ERP"));

  // The next pass imports nothing again.
  {
    trayteste::Conector c;
    // The imported orders now go through TrataConhecido, and 1004 is held again without being
    // imported.
    EXPECT_FALSE(c.Executa());  // the order still held
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001 WHERE PED_CLI LIKE 'EC%'"), "2");
}

CONECTOR_EM_TODAS_AS_BASES(TrayPassagem);

TEST_F(TrayPedidos, OrdersAreReadFiftyAPageAndAFailingPageEndsTheList) {
  trayteste::Opcoes o;
  o.status = "A ENVIAR";
  Configura(o);
  std::vector<std::string> cheia, quase;
  for (int i = 1; i <= 50; ++i) cheia.push_back(Pedido(std::to_string(i), "CANCELADO"));
  for (int i = 51; i <= 99; ++i) quase.push_back(Pedido(std::to_string(i), "CANCELADO"));
  // The first pass gets 50 and then 49 orders, and the short page ends the list. The second pass
  // gets 50 orders and then a 500.
  servidor_.OnSequence(
      "GET", Api("/orders"),
      {{200, Pagina(cheia)}, {200, Pagina(quase)}, {200, Pagina(cheia)}, {500, "erro"}});
  for (int passagem = 0; passagem < 2; ++passagem) {
    trayteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    // A failing page still leaves Importa returning true.
    EXPECT_TRUE(c.Importa());
  }
  const auto paginas = Requisicoes("GET", "/orders");
  ASSERT_EQ(paginas.size(), 4u);  // 50 then 49; 50 then a failure
  EXPECT_EQ(paginas[0].Query("page"), "1");
  EXPECT_EQ(paginas[1].Query("page"), "2");
  EXPECT_EQ(paginas[3].Query("page"), "2");
  EXPECT_EQ(paginas[0].Query("limit"), "50");
  EXPECT_EQ(paginas[0].Query("status"), "A ENVIAR");
  EXPECT_EQ(paginas[0].Query("modified"), rtl::FormatDateTime("yyyy-mm-dd", rtl::Date() - 10));
  EXPECT_EQ(paginas[0].Query("access_token"), trayteste::kToken);
  // Every order here is cancelled and unknown, so no customer is ever asked for.
  EXPECT_TRUE(Requisicoes("GET", "/customers").empty());
}

TEST_F(TrayPedidos, KnownOrdersAreReleasedOrCancelledByTheirStoreStatus) {
  // EC500 is released; EC501 ("CANCELADO AUT") is cancelled; EC502 is cancelled in the store but
  // already released in the ERP; EC503 is already released.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, FINANCEIRO) VALUES ('000500', 'EC500', '0')");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, FINANCEIRO) VALUES ('000501', 'EC501', '0')");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, FINANCEIRO) VALUES ('000502', 'EC502', '1')");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, FINANCEIRO) VALUES ('000503', 'EC503', '1')");
  // Items let the test see a cancellation: the quantity of a cancelled order drops to 0.
  for (const char* n : {"000501", "000502"})
    Executa(std::string("INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, QTDE) VALUES ('") + n +
            "', 1, '1001', 3)");
  servidor_.On("GET", Api("/orders"),
               {200, Pagina({Pedido("500", "A ENVIAR"), Pedido("501", "CANCELADO AUT"),
                             Pedido("502", "CANCELADO"), Pedido("503", "A ENVIAR")})});
  trayteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  EXPECT_EQ(c.Pedidos().RecordCount(), 0);
  EXPECT_TRUE(Requisicoes("GET", "/customers").empty());
  EXPECT_EQ(Valor("SELECT FINANCEIRO FROM PEDIDO_001 WHERE NUMERO = '000500'"), "1");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(Valor("SELECT QTDE FROM PED_ITEN_001 WHERE NUMERO = '000501'")),
                   0);
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(Valor("SELECT QTDE FROM PED_ITEN_001 WHERE NUMERO = '000502'")),
                   3);
  // The only event is the one for EC502, which cannot be cancelled, and it is keyed by the ERP
  // number.
  EXPECT_EQ(Eventos("Tray"),
            (std::vector<std::string>{
                "Importacao de Pedidos|2|000502|O pedido do ERP (PED_CLI 502) não pode ser "
                "cancelado no ERP porque o mesmo já está liberado no financeiro."}));
}

TEST_F(TrayPedidos, PaymentTermsDiscountsAndNotesComeFromTheCompleteOrder) {
  struct Caso {
    std::string id, metodo, parcelas, pgto;
  };
  const Caso casos[] = {
      {"1", "Cartão de Crédito", "12", "30 60 90 120150180210240270300330360"},
      {"2", "Cartão", "0", "0"},
      {"3", "Boleto", "", "14 "},
      {"4", "Auxílio Emergencial", "", "30 "},
      {"5", "Pix", "", "0"},
  };
  // Room for twelve instalments.
  Executa("ALTER TABLE PEDIDO_001 ALTER COLUMN PGTO TYPE VARCHAR(40)");
  std::vector<std::string> lista;
  for (const Caso& caso : casos) {
    lista.push_back(Pedido(caso.id, "A ENVIAR"));
    servidor_.On(
        "GET", Api("/orders/" + caso.id + "/complete"),
        {200, R"({"Order":{"id":")" + caso.id + R"(","payment_method":")" + caso.metodo +
                  R"(","installment":")" + caso.parcelas +
                  R"(","customer_note":"sem cebola","ProductsSold":[)" + Item("1001") +
                  R"(]},"Extensions":{"GiftWrap":[{"name":"Caixa Presente","price":"4.50"}]}})"});
  }
  servidor_.On("GET", Api("/orders"), {200, Pagina(lista)});
  trayteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  data::ClientDataSet& p = c.Pedidos();
  ASSERT_EQ(p.RecordCount(), 5);
  // All five orders share one customer, so one customer row is written.
  EXPECT_EQ(c.Clientes().RecordCount(), 1);
  for (const Caso& caso : casos) {
    ASSERT_TRUE(p.Locate("PED_CLI", data::Value("EC" + caso.id))) << caso.id;
    EXPECT_EQ(p.FieldByName("PGTO").AsString(), caso.pgto) << caso.metodo;
    // The note is upper-cased and the gift wrap comes after it, joined by CRLF.
    EXPECT_EQ(p.FieldByName("OBS").AsString(),
              "Observações do Cliente: SEM CEBOLA\r\nDescrição da Embalagem: CAIXA PRESENTE\r\n"
              "Preço da Embalagem: R$4,5");
  }
}

// An order waits whole, reported once while it waits, when its customer has no document,
// its complete order or one of its customer's addresses cannot be read.
TEST_F(TrayPedidos, AnOrderWithoutCustomerDocumentOrCompleteOrderWaits) {
  // Order 1's customer has no document; order 2's complete order gives 404; order 3's customer has
  // an address that answers 500.
  servidor_.On("GET", Api("/customers/66"),
               {200, R"({"Customer":{"id":"66","name":"Sem Documento","cpf":"","cnpj":""}})"});
  servidor_.On("GET", Api("/customers/77"),
               {200, R"({"Customer":{"id":"77","name":"Sem Endereco","cpf":"52998224725",)"
                     R"("CustomerAddress":[{"id":"902"}]}})"});
  servidor_.On("GET", Api("/customers/addresses/902"), {500, R"({"name":"Erro"})"});
  servidor_.On("GET", Api("/orders"),
               {200, Pagina({Pedido("1", "A ENVIAR", "66"), Pedido("2", "A ENVIAR"),
                             Pedido("3", "A ENVIAR", "77")})});
  servidor_.On("GET", Api("/orders/2/complete"), {404, R"({"name":"Not Found"})"});
  servidor_.On("GET", Api("/orders/3/complete"), {200, Completo("3", Item("1001"))});
  // Two passes: each failure is logged only once while its order waits.
  for (int passagem = 0; passagem < 2; ++passagem) {
    trayteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Importa());
    EXPECT_EQ(c.Pedidos().RecordCount(), 0);
    EXPECT_EQ(c.Clientes().RecordCount(), 0);
  }
  const std::vector<std::string> eventos = Eventos("Tray");
  EXPECT_EQ(std::count(eventos.begin(), eventos.end(),
                       "Busca de Pedido|2|2|Nao foi possivel buscar o Pedido. Retorno: Not Found"),
            1);
  // The address failure is keyed by the customer's document, not by the order.
  EXPECT_EQ(std::count_if(eventos.begin(), eventos.end(),
                          [](const std::string& e) {
                            return e.starts_with("Busca de Endereco do Cliente|2|52998224725|");
                          }),
            1);
  // The order whose customer has no document adds no event.
  EXPECT_EQ(eventos.size(), 2u);
}
