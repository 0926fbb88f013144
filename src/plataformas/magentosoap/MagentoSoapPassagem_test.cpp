// What a pass of each Magento SOAP connector ends in, against a PHP SoapServer store on
// 127.0.0.1: a guest's order goes in without asking the store for a customer, an order the
// store lists but does not return is held whole, and an invoice whose order status could not
// be read waits for the next pass and makes this one end with problems.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "MagentoSoapTeste_test.h"
#include "plataformas/magentosoap/TMagento.h"
#include "plataformas/magentosoap/TMagentoDravi.h"
#include "plataformas/magentosoap/TMagentoFenwa.h"

namespace {

using magentosoapteste::Fault;
using net::Json;

struct Variante {
  const char* nome;
  int opcao;
  bool rpc;
  std::unique_ptr<TConector> (*conector)();
  const char* ajustes;  // the settings' lines after the store's own
  // The start of the line of an invoice whose order status could not be read, before why.
  const char* espera;
};

void PrintTo(const Variante& v, std::ostream* os) {
  *os << v.nome;
}

template <class C>
std::unique_ptr<TConector> Cria() {
  return std::make_unique<C>();
}

const Variante kBis2Bis = {
    "Bis2Bis", 1, false, &Cria<TMagento>,
    "StatusPedido=processing\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nRastreamento=S\r\n",
    "E Não foi possível ler o status do pedido 100000041; a NFe do Pedido 000200 aguarda a "
    "próxima passagem. Exceção "};
const Variante kFenwa = {"Fenwa", 2, false, &Cria<TMagentoFenwa>,
                         "[Exporta]\r\nTabela=01\r\nDeposito=01\r\n", ""};
const Variante kDravi = {
    "Dravi", 8, true, &Cria<TMagentoDravi>, "[Exporta]\r\nTabela=01\r\nDeposito=01\r\n",
    "E Nao foi possivel carregar as informacoes do pedido: 100000041 Retorno "};

// A guest's order as the store sends it: its customer id `id` (absent when null), and the
// billing address's name.
Json PedidoConvidado(const std::string& numero, const Json& id, bool convidado,
                     const std::string& nome, const std::string& sobrenome) {
  Json pedido = {
      {"increment_id", numero},
      {"created_at", "2026-03-05 10:00:00"},
      {"updated_at", "2026-03-05 10:00:00"},
      {"customer_email", nome + "@example.com"},
      {"shipping_amount", "0"},
      {"status", "processing"},
      {"billing_address",
       {{"firstname", nome},
        {"lastname", sobrenome},
        {"street", "Rua B|20||Vila Nova"},
        {"postcode", "02002-000"},
        {"city", "Santos"}}},
      {"items", Json::array({{{"product_type", "simple"},
                              {"product_id", "40001"},
                              {"sku", "1001-001-P"},
                              {"qty_ordered", "1.0000"},
                              {"price", "49.9000"},
                              {"original_price", "49.9000"},
                              {"discount_amount", "0"},
                              {"discount_percent", "0"}}})}};
  if (!id.is_null()) pedido["customer_id"] = id;
  if (convidado) pedido["customer_is_guest"] = "1";
  return pedido;
}

class Passagem : public magentosoapteste::Cenario, public ::testing::WithParamInterface<Variante> {
 protected:
  Passagem() : Cenario("mgsoap", erpteste::Tipo::FirebirdEmbarcado, GetParam().rpc) {}
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    VinculaItens();
    Configura(GetParam().opcao, GetParam().ajustes);
  }
  // One pass of the connector; true when it ended without problems.
  bool Passa() { return GetParam().conector()->Executa(); }
};

class Convidado : public Passagem {};
class SemPedido : public Passagem {};
class Retorno : public Passagem {};

// Why the store's order read fails: a fault, or a reply that holds no order.
struct Leitura {
  Json resposta;
  std::string motivo;  // what the "E" line says after its start
};

const std::vector<Leitura>& Leituras() {
  static const std::vector<Leitura> leituras = {
      {Fault("Internal error."), "Internal error."},
      {nullptr, "o site não devolveu o pedido 100000041 (salesOrderInfo sem resultado)"}};
  return leituras;
}

std::string Nome(const ::testing::TestParamInfo<Variante>& info) {
  return info.param.nome;
}

}  // namespace

// Guest orders, without a customer id or with an empty or zero one, go in with the customer
// their billing address names; the store is never asked for a customer and the pass ends
// without problems.
TEST_P(Convidado, AGuestOrderGoesInWithoutAskingForItsCustomer) {
  Json pedidos;
  pedidos["100000071"] = PedidoConvidado("100000071", nullptr, true, "Bia", "Lima");
  pedidos["100000072"] = PedidoConvidado("100000072", "", false, "Caio", "Reis");
  pedidos["100000073"] = PedidoConvidado("100000073", "0", false, "Duda", "Melo");
  Json ops = magentosoapteste::OperacoesPedidos(pedidos);
  ops["customerCustomerInfo"] = Fault("Customer not exists.");
  ops["customerCustomerList"] = Json::array();
  Loja(ops);

  EXPECT_TRUE(Passa());
  EXPECT_TRUE(Pedidos("customerCustomerInfo").empty());
  EXPECT_EQ(Linhas("SELECT P.PED_CLI, E.NOME, E.BAIRRO FROM PEDIDO_001 P INNER JOIN "
                   "ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI"),
            (std::vector<std::vector<std::string>>{{"100000071", "BIA LIMA", "VILA NOVA"},
                                                   {"100000072", "CAIO REIS", "VILA NOVA"},
                                                   {"100000073", "DUDA MELO", "VILA NOVA"}}));
}

INSTANTIATE_TEST_SUITE_P(MagentoSoap, Convidado, ::testing::Values(kBis2Bis, kFenwa, kDravi),
                         Nome);

// An order the store lists but whose read answers no order is held as one whose read
// fails: not written, named in an "E" line and in one failed event, every pass ending with
// problems while it stands; the orders after it still go in, and once the store returns it
// the next pass writes it whole.
TEST_P(SemPedido, AnOrderTheStoreDoesNotReturnIsHeldWhole) {
  Json pedidos;
  pedidos["100000081"] = PedidoConvidado("100000081", nullptr, true, "Eva", "Cruz");
  pedidos["100000082"] = PedidoConvidado("100000082", nullptr, true, "Ivo", "Lopes");
  Json ops = magentosoapteste::OperacoesPedidos(pedidos);
  ops["customerCustomerList"] = Json::array();
  Json semPedido = ops;
  semPedido["salesOrderInfo"]["cases"]["100000081"] = nullptr;
  Loja(semPedido);
  const std::string motivo =
      "o site não devolveu o pedido 100000081 (salesOrderInfo sem resultado)";
  for (int passagem = 1; passagem <= 2; ++passagem) {
    EXPECT_FALSE(Passa()) << passagem;
    EXPECT_EQ(Linhas("SELECT PED_CLI FROM PEDIDO_001"),
              (std::vector<std::vector<std::string>>{{"100000082"}}))
        << passagem;
    int linhas = 0;
    for (const std::string& l : LinhasCom(motivo)) linhas += l.rfind("E ", 0) == 0;
    EXPECT_EQ(linhas, passagem);
    EXPECT_EQ(ComecaCom("I Termino da Execução com Sucesso"), 0);
  }
  EXPECT_EQ(Linhas("SELECT EVENTO, CHAVE, DESCRICAO FROM LOG_INTEGRACAO WHERE STATUS = '2'"),
            (std::vector<std::vector<std::string>>{
                {"Importacao de Pedidos", "100000081", "Pedido nao importado: " + motivo}}));

  Loja(ops);
  EXPECT_TRUE(Passa());
  EXPECT_EQ(Linhas("SELECT E.NOME, E.BAIRRO, (SELECT COUNT(*) FROM PED_ITEN_001 I WHERE "
                   "I.NUMERO = P.NUMERO) FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON "
                   "(E.CODCLI = P.CODCLI) WHERE P.PED_CLI = '100000081'"),
            (std::vector<std::vector<std::string>>{{"EVA CRUZ", "VILA NOVA", "1"}}));
}

INSTANTIATE_TEST_SUITE_P(MagentoSoap, SemPedido, ::testing::Values(kBis2Bis, kFenwa, kDravi), Nome);

// An invoice whose order status the store does not answer (a fault, or a reply without the
// order) is not reported: the pass ends with problems and its line names the order that
// waits; the next pass, whose look-up answers, comments once.
TEST_P(Retorno, AFailedStatusLookUpWaitsForTheNextPass) {
  Executa(
      "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES "
      "('000200', CURRENT_DATE, 'N', '35260312345678000199550010000002001000002001')");
  Executa(
      "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000200', '100000041', "
      "'000200')");
  for (const Leitura& leitura : Leituras()) {
    SCOPED_TRACE(leitura.motivo);
    // A store of its own: what the last one was sent does not answer for this one.
    loja_.reset();
    loja_ = std::make_unique<magentosoapteste::LojaSoap>(rpc_, home_->Programa());
    Configura(GetParam().opcao, GetParam().ajustes);
    const std::string espera = GetParam().espera + leitura.motivo;
    Json ops;
    ops["salesOrderList"] = Json::array();
    ops["customerCustomerList"] = Json::array();
    ops["salesOrderAddComment"] = 1;
    ops["salesOrderInfo"] = leitura.resposta;
    Loja(ops);
    EXPECT_FALSE(Passa());
    EXPECT_EQ(ComecaCom(espera), 1);
    EXPECT_TRUE(Pedidos("salesOrderAddComment").empty());

    // Commented, the store holds the order as "complete".
    ops["salesOrderInfo"] = {{"__seen", "salesOrderAddComment"},
                             {"then", {{"increment_id", "100000041"}, {"status", "complete"}}},
                             {"else", {{"increment_id", "100000041"}, {"status", "processing"}}}};
    Loja(ops);
    for (int passagem = 0; passagem < 2; ++passagem) EXPECT_TRUE(Passa()) << passagem;
    EXPECT_EQ(Membro("salesOrderAddComment", "orderIncrementId"),
              std::vector<std::string>{"\"100000041\""});
    EXPECT_EQ(ComecaCom(espera), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(MagentoSoap, Retorno, ::testing::Values(kBis2Bis, kDravi), Nome);
