/*
 * Drives the deletion tab of the configuration window against a local SOAP store run by a PHP
 * process, once for every ERP base of the suite. Prepara seeds deposit 03 with products, writes
 * the store's JSON file of answers, starts the store and fills the address and credentials in the
 * window. Tests then list a deposit with Lista and click the buttons. Grade reads back the grid's
 * STATUS, Pedidos the requests the store recorded, and Ids the store ids left in the ERP. Without
 * a store the tests are skipped.
 */
#include "configurador/MagentoDel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <set>

#include "configurador/FerramentasTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "magento/PhpSoapStore.h"
#include "net/Json.h"

using configurador::teste::JanelaErp;
using configurador::teste::Mensagens;
using net::Json;

namespace {

// Deposit 01 is selected for the export; deposit 03 holds the products to delete.
const char* const kMagento =
    "[OPCAO]\r\nOpcao=1\r\n[Site]\r\nUsuario=jovsync\r\n"
    "[Exporta]\r\nTabela=01\r\nDeposito=01\r\n";

// A product entity as catalogProductList returns it; the name repeats the SKU.
Json Produto(const std::string& id, const std::string& sku) {
  return {{"product_id", id},
          {"sku", sku},
          {"name", sku},
          {"set", "4"},
          {"type", "simple"},
          {"category_ids", Json::array()},
          {"website_ids", Json::array({"1"})}};
}

class ExclusaoMagento : public JanelaErp {
 protected:
  void Prepara(const std::string& nome) {
    // Skips the whole test when no store can run here.
    if (std::string why = magento::test::PhpSoapStore::Unavailable(); !why.empty())
      GTEST_SKIP() << "No SOAP store: " << why;
    Abre(nome, kMagento);
    // GTEST_SKIP inside a helper only returns from that helper, so a skip in Abre is checked here
    // and each test checks again after Prepara.
    if (IsSkipped()) return;
    // Deposit 03: product 1001 (three items), 2001 (two), an item without store id, and
    // product 3001 whose only price row is not of type "P".
    Executa("INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, ATIVO) VALUES ('3001', 'Meia', 'S')");
    Executa(
        "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, PRECO_00) VALUES ('01', '3001', 'V', 1)");
    const char* const itens[] = {
        "'1001', '001', 'P', '03', '11'",  "'1001', '001', 'M', '03', '12'",
        "'1001', '002', 'M', '03', '13'",  "'2001', '001', '40', '03', '21'",
        "'2001', '001', '42', '03', '22'", "'2001', '002', '44', '03', ''",
        "'3001', '001', 'U', '03', '31'"};
    for (const char* i : itens)
      Executa(
          std::string("INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ID_ECOM) VALUES (") +
          i + ")");
    // Every row of deposit 01 gets store id 91, so those rows must come through the tests
    // untouched.
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = '91' WHERE DEPOSITO = '01'");
    dados = home->Programa() + "loja.json";
    // The answers file is written before the store starts, with the key the window will send.
    Loja("good-key");
    // The store reads its answers from the file named in STORE_DATA.
    loja = std::make_unique<magento::test::PhpSoapStore>(
        magento::test::ReferenceWsdl(), JOV_CONNECTOR_STORE,
        std::vector<std::string>{"STORE_DATA=" + dados});
    janela->EdtEndereco->setText(QString::fromStdString(loja->WsdlUrl()));
    janela->EdtUsuario->setText("jovsync");
    janela->EdtSenha->setText("good-key");
  }

  // The store: each known SKU with its id; product 22 is refused.
  void Loja(const std::string& chave) {
    Json casos;
    // Simple SKUs CODIGO-COR-TAM map to ids 11 to 22, and the bare codes 1001 and 2001 are the
    // configurable products 10 and 20. The items of 3001 and 2001-002-44 are unknown to the store.
    for (auto [id, sku] : {std::pair{"10", "1001"},
                           {"11", "1001-001-P"},
                           {"12", "1001-001-M"},
                           {"13", "1001-002-M"},
                           {"20", "2001"},
                           {"21", "2001-001-40"},
                           {"22", "2001-001-42"}})
      casos[sku] = Json::array({Produto(id, sku)});
    Json ops;
    // __by names the request member that picks a case: a listing is answered by the filter value,
    // that is the SKU, and an unknown SKU gets an empty list.
    ops["catalogProductList"] = {{"__by", "filters.filter.complexObjectArray.value"},
                                 {"cases", casos},
                                 {"default", Json::array()}};
    // Deleting id 22 answers 0, which the client reads as refused; every other id answers 1.
    ops["catalogProductDelete"] = {{"__by", "productId"}, {"cases", {{"22", 0}}}, {"default", 1}};
    std::ofstream(dados) << Json{{"apiKey", chave}, {"ops", ops}}.dump();
  }

  std::vector<std::string> Pedidos(const std::string& op, const char* membro) const {
    std::vector<std::string> r;
    // Values of member `membro` from each recorded request of `op`, in the order they reached the
    // store.
    for (Json& j : loja->Requests())
      if (j["op"] == op) r.push_back(j["params"][membro].get<std::string>());
    return r;
  }

  // CODIGO-COR-TAM: STATUS of every listed row.
  std::vector<std::string> Grade() const {
    std::vector<std::string> r;
    // Reads the window's dataset from its first row; the current row ends past the last one.
    data::ClientDataSet& c = *janela->CDSProdutosDel;
    for (c.First(); !c.Eof(); c.Next())
      r.push_back(c.FieldByName("CODIGO").AsString() + "-" + c.FieldByName("COR").AsString() + "-" +
                  c.FieldByName("TAM").AsString() + ": " + c.FieldByName("STATUS").AsString());
    return r;
  }

  std::vector<std::vector<std::string>> Ids() {
    // Rows with a store id in every deposit, empty ids left out, in a fixed order for comparison.
    return Linhas(
        "SELECT CODIGO, COR, TAM, DEPOSITO, ID_ECOM FROM PA_ITEN_001 WHERE ID_ECOM IS NOT NULL "
        "AND ID_ECOM <> '' ORDER BY DEPOSITO, CODIGO, COR, TAM");
  }

  void Lista(const char* deposito, bool conferencia) {
    // Mode and deposit are set before the listing button, since changing either after a listing
    // disables the action buttons.
    janela->cbConferencia->setChecked(conferencia);
    janela->edtDeposito->setText(deposito);
    janela->btnConsultaDelecao->click();
  }

  std::string dados;
  std::unique_ptr<magento::test::PhpSoapStore> loja;
};

}  // namespace

TEST_P(ExclusaoMagento, ListingRefusesExportedDepositsAndBindsTheDeposit) {
  Prepara("del_lista");
  if (IsSkipped()) return;
  auto& j = *janela;
  Lista("", false);
  // An empty deposit is refused outright.
  EXPECT_EQ(mensagens.Ultima(), "Depósito inválido.");
  // The blank-padded " 01 " is still recognized as the export deposit.
  Lista(" 01 ", false);
  EXPECT_EQ(mensagens.Ultima(), "Depósito inválido. Depósito está selecionado para exportação.");
  EXPECT_FALSE(j.btnExcluiProd->isEnabled());
  // A quote in the deposit is a value, never SQL: nothing is listed.
  for (const char* d : {"03' OR '1'='1", "x'--"}) {
    Lista(d, false);
    EXPECT_FALSE(j.btnExcluiProd->isEnabled()) << d;
    EXPECT_TRUE(j.CDSProdutosDel->IsEmpty()) << d;
  }

  // Deposit 03 lists five rows, because 2001-002-44 has no store id and 3001 has no type P price.
  // Rows come ordered by code, colour and size, so M precedes P.
  Lista("03", false);
  EXPECT_EQ(Grade(), (std::vector<std::string>{"1001-001-M:  ", "1001-001-P:  ", "1001-002-M:  ",
                                               "2001-001-40:  ", "2001-001-42:  "}));
  EXPECT_TRUE(j.btnExcluiProd->isEnabled());
  EXPECT_FALSE(j.BtnConfere->isEnabled());
  // A changed mode or deposit needs a new listing.
  j.cbConferencia->setChecked(true);
  EXPECT_FALSE(j.btnExcluiProd->isEnabled());
  EXPECT_FALSE(j.BtnConfere->isEnabled());

  // Checking may list a deposit selected for the export.
  Lista("01", true);
  // Deposit 01 lists the same five items, each with id 91.
  EXPECT_EQ(j.CDSProdutosDel->RecordCount(), 5);
  EXPECT_FALSE(j.btnExcluiProd->isEnabled());
  EXPECT_TRUE(j.BtnConfere->isEnabled());
  // Listing never talks to the store.
  EXPECT_TRUE(loja->Requests().empty());
}

TEST_P(ExclusaoMagento, DeletionClearsIdsAndKeepsTheConfigurableOfARefusedItem) {
  Prepara("del_exclui");
  if (IsSkipped()) return;
  auto& j = *janela;
  Lista("03", false);
  ASSERT_TRUE(j.btnExcluiProd->isEnabled());
  mensagens.Lista.clear();
  j.btnExcluiProd->click();
  // The confirmation question and the final message, nothing else.
  ASSERT_EQ(mensagens.Lista.size(), 2u);
  EXPECT_EQ(mensagens.Lista[0].Texto, "Deseja realmente excluir os produtos do site?");
  EXPECT_EQ(mensagens.Ultima(), "Exclusão realizada com sucesso.");

  const std::vector<std::string> excluidos = Pedidos("catalogProductDelete", "productId");
  // 1001's three items go first and then its configurable product 10. 2001's items 21 and 22
  // follow, and 20 is never asked for.
  EXPECT_EQ(std::set<std::string>(excluidos.begin(), excluidos.end()),
            (std::set<std::string>{"11", "12", "13", "10", "21", "22"}));
  ASSERT_FALSE(excluidos.empty());
  EXPECT_EQ(excluidos.back(), "22");  // product 20 stays: one of its items was refused
  EXPECT_EQ(Grade(), (std::vector<std::string>{"1001-001-M: Excluído", "1001-001-P: Excluído",
                                               "1001-002-M: Excluído", "2001-001-40: Excluído",
                                               "2001-001-42: Não Excluído"}));
  // Deposit 03 keeps only the refused 22 and the unlisted 3001; deposit 01 is untouched.
  EXPECT_EQ(Ids(), (std::vector<std::vector<std::string>>{{"1001", "001", "M", "01", "91"},
                                                          {"1001", "001", "P", "01", "91"},
                                                          {"1001", "002", "M", "01", "91"},
                                                          {"2001", "001", "40", "01", "91"},
                                                          {"2001", "001", "42", "01", "91"},
                                                          {"2001", "001", "42", "03", "22"},
                                                          {"3001", "001", "U", "03", "31"}}));
  EXPECT_FALSE(j.btnExcluiProd->isEnabled());
  // The destructor ends the one session the login opened.
  EXPECT_EQ(Pedidos("endSession", "sessionId").size(), 1u);
}

TEST_P(ExclusaoMagento, CheckModeOnlyAsksTheStore) {
  Prepara("del_confere");
  if (IsSkipped()) return;
  auto& j = *janela;
  const auto antes = Ids();
  Lista("03", true);
  mensagens.Lista.clear();
  j.BtnConfere->click();
  // Checking asks no confirmation.
  ASSERT_EQ(mensagens.Lista.size(), 1u);  // no question
  EXPECT_EQ(mensagens.Ultima(), "Conferência realizada com sucesso.");
  EXPECT_TRUE(Pedidos("catalogProductDelete", "productId").empty());
  // Nothing in the ERP changes.
  EXPECT_EQ(Ids(), antes);
  EXPECT_EQ(Grade(), (std::vector<std::string>{
                         "1001-001-M: Encontrado no site", "1001-001-P: Encontrado no site",
                         "1001-002-M: Encontrado no site", "2001-001-40: Encontrado no site",
                         "2001-001-42: Encontrado no site"}));
}

TEST_P(ExclusaoMagento, FailedLoginDeletesNothing) {
  Prepara("del_login");
  if (IsSkipped()) return;
  auto& j = *janela;
  Lista("03", false);
  j.EdtSenha->setText("bad-key");
  mensagens.Lista.clear();
  j.btnExcluiProdClick();
  // Confirmation, connection error and final message.
  ASSERT_EQ(mensagens.Lista.size(), 3u);
  // The login's reply is never quoted: its kind and size alone.
  EXPECT_TRUE(mensagens.Lista[1].Texto.startsWith("Erro na Conexão do Site: login: SOAP Fault, "))
      << mensagens.Lista[1].Texto.toStdString();
  EXPECT_EQ(mensagens.Ultima(), "Problemas no processo.");
  // No product is looked up after the failed login.
  EXPECT_EQ(Pedidos("catalogProductList", "sessionId").size(), 0u);
  // All 11 ids stay: five in deposit 01 and six in deposit 03 (three of 1001, two of 2001 and the
  // one of 3001).
  EXPECT_EQ(Ids().size(), 11u);
}

// Each test runs once per ERP base, named after it.
INSTANTIATE_TEST_SUITE_P(Bases, ExclusaoMagento, ::testing::ValuesIn(erpteste::Todas()),
                         [](const auto& i) { return erpteste::NomeTeste(i.param); });

namespace {
class ExclusaoSemEnvio : public JanelaErp {};
}  // namespace

// An ERP whose products the service never sent has no PA_ITEN.ID_ECOM: the tab says so,
// and its grid shows its columns before any listing.
TEST_P(ExclusaoSemEnvio, ListingSaysTheProductsWereNeverSent) {
  Abre("del_sem_envio", kMagento, false);
  if (IsSkipped()) return;
  auto& j = *janela;
  QStringList titulos;
  // Titles of the visible columns only, in model order.
  for (int c = 0; c < j.DBGrid3->model()->columnCount(); ++c)
    if (!j.DBGrid3->isColumnHidden(c)) titulos << j.DBGrid3->Titulo(c);
  EXPECT_EQ(titulos, (QStringList{"Produto", "Descrição", "Cor", "Tam", "ID Banco", "Status"}));
  j.edtDeposito->setText("03");
  const size_t antes = mensagens.Lista.size();
  j.btnConsultaDelecao->click();
  // The listing produces exactly one new message.
  ASSERT_EQ(mensagens.Lista.size(), antes + 1);
  EXPECT_TRUE(mensagens.Ultima().startsWith("Os produtos nunca foram enviados à loja"))
      << mensagens.Ultima().toStdString();
  EXPECT_TRUE(mensagens.Ultima().contains("ID_ECOM"));
  // Both actions stay disabled.
  EXPECT_FALSE(j.btnExcluiProd->isEnabled());
  EXPECT_FALSE(j.BtnConfere->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Bases, ExclusaoSemEnvio, ::testing::ValuesIn(erpteste::Todas()),
                         [](const auto& i) { return erpteste::NomeTeste(i.param); });
