/*
 * Tests the hidden tools at two levels: the pure helpers from FerramentasOcultas.h directly, and
 * the window handlers driven through a TfmConfiguraEC against fake HTTP servers and ERP test
 * bases. The ProdutosTray and ClientesBis2Bis suites use the JanelaErp fixture and run once per
 * base in erpteste::Todas(). Abre loads a base and configuration text, Executa and Linhas run SQL
 * on it, and mensagens and log record what the window said and logged. Each handler is called
 * directly, in the order a user would click, because later steps read the datasets the earlier
 * ones filled.
 */
#include "configurador/FerramentasOcultas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "configurador/FerramentasTeste.h"
#include "fakes/FakePlatformServer.h"
#include "fakes/RawServer.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/desktop/JovDateEdit.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"

using configurador::teste::JanelaErp;
using configurador::teste::Mensagens;
using fakes::CannedReply;
using fakes::FakePlatformServer;

namespace {

// Splits text at each CR LF. A tail with no CR LF after it gets "<sem CR LF>" appended, so a file
// missing its final line end fails the comparison: "a\r\nb" gives {"a", "b<sem CR LF>"}.
std::vector<std::string> LinhasCRLF(const std::string& texto) {
  std::vector<std::string> linhas;
  for (size_t i = 0; i < texto.size();) {
    size_t fim = texto.find("\r\n", i);
    if (fim == std::string::npos) {
      linhas.push_back(texto.substr(i) + "<sem CR LF>");
      break;
    }
    linhas.push_back(texto.substr(i, fim - i));
    i = fim + 2;
  }
  return linhas;
}

}  // namespace

// Parameter lines are appended unchanged after "?" and "&". A busca with no parameters is kept as
// typed, including its own "?q=1".
TEST(FerramentasOcultas, RequestAddressAndHeaderLines) {
  EXPECT_EQ(ferramentas::EnderecoRequisicao("https://api.test", "", {"a=1", "b=2"}),
            "https://api.test?a=1&b=2");
  EXPECT_EQ(ferramentas::EnderecoRequisicao("https://api.test", "/v1/x?q=1", {}),
            "https://api.test/v1/x?q=1");
  struct Caso {
    std::string linha;
    std::optional<std::pair<std::string, std::string>> esperado;
  };
  // Only the first "=" splits a line and the outer blanks are trimmed. The value keeps the blank
  // after "=", so "Accept = json" yields " json".
  const Caso casos[] = {
      {"Authorization=Bearer abc", std::pair{"Authorization", "Bearer abc"}},
      {"  X-Token=a=b=c  ", std::pair{"X-Token", "a=b=c"}},  // split at the first "="
      {"Accept = json", std::pair{"Accept", " json"}},
      {"X-Vazio=", std::pair{"X-Vazio", ""}},
      {"semigual", std::nullopt},  // no name: not sent as a nameless header
      {"=valor", std::nullopt},
      {"   ", std::nullopt},
  };
  // "semigual", "=valor" and a blank line all have an empty name before any "=", so no header is
  // produced.
  for (const Caso& c : casos)
    EXPECT_EQ(ferramentas::CabecalhoRequisicao(c.linha), c.esperado) << c.linha;
}

TEST(FerramentasOcultas, CustomerLinesAndPasswords) {
  struct Caso {
    const char *nome, *tipo, *esperado;
  };
  // The first case shows that a person's name splits at its first blank only, so the double blank
  // in "Maria  Souza" survives. Email and CNPJ are trimmed in every case. TIPO "3" is neither
  // person nor "2", so it stays whole with "fj".
  const Caso casos[] = {
      {" Ana Maria  Souza ", "1", "base;ana@x.test;Geral;Ana;Maria  Souza;H;123;fj;Geral"},
      {"Madonna", "1", "base;ana@x.test;Geral;Madonna;-;H;123;fj;Geral"},
      {"Loja Exemplo Ltda", "2", "base;ana@x.test;Geral;Loja Exemplo Ltda;-;H;123;pj;Geral"},
      {"Outro Tipo", "3", "base;ana@x.test;Geral;Outro Tipo;-;H;123;fj;Geral"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ferramentas::LinhaCliente(c.nome, " ana@x.test ", " 123 ", c.tipo, "H"), c.esperado)
        << c.nome;
  EXPECT_EQ(ferramentas::SkuTray("1001", "02", "M"), "100102-M");

  // Twenty calls must all match the hash:salt pattern and must all differ.
  std::set<std::string> senhas;
  for (int i = 0; i < 20; ++i) {
    const std::string s = ferramentas::SenhaAleatoria();
    EXPECT_TRUE(std::regex_match(s, std::regex("[0-9a-f]{32}:[0-9]{2}"))) << s;
    senhas.insert(s);
  }
  EXPECT_EQ(senhas.size(), 20u);
}

TEST(FerramentasOcultas, RequestTesterSendsWhatWasTyped) {
  Mensagens mensagens;
  FakePlatformServer api;
  // The fake answers a JSON body for the PUT and plain text with status 404 for "/texto".
  api.On("PUT", "/v1/pedidos/7", CannedReply(200, R"({"ok":true,"id":7})"));
  api.On("GET", "/texto", CannedReply(404, "nada aqui", "text/plain"));
  TfmConfiguraEC j;
  j.EdtEndereco->setText(QString::fromStdString(api.BaseUrl()));
  // Making the request tab current is expected to copy the platform address into the disabled
  // address field.
  j.PCConfigura->setCurrentIndex(j.PCConfigura->indexOf(j.edtReqEndereco->parentWidget()));
  EXPECT_EQ(j.edtReqEndereco->text().toStdString(), api.BaseUrl());

  // Combo index 2 maps to PUT through the method table.
  j.cbReqMetodo->setCurrentIndex(2);
  j.edtReqBusca->setText("/v1/pedidos/7");
  j.mReqParametros->setPlainText("a=1\nb=x y");
  // "semnome" and the empty middle line produce no header. The test expects "X-Token" to arrive as
  // "s3cr=t", with everything after the first "=" kept.
  j.mReqCabecalho->setPlainText("X-Token = s3cr=t\nsemnome\n\nAccept=application/json");
  j.mReqBody->setPlainText(R"({"status":"pago"})");
  j.btnReqEnviarClick();
  ASSERT_EQ(api.RequestCount(), 1u);
  const fakes::RecordedRequest r = api.LastRequest();
  EXPECT_EQ(r.method, "PUT");
  EXPECT_EQ(r.Query("a"), "1");
  EXPECT_EQ(r.Query("b"), "x y");
  EXPECT_EQ(r.Header("X-Token"), "s3cr=t");
  EXPECT_EQ(r.Header("Accept"), "application/json");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_EQ(r.body, R"({"status":"pago"})");
  // The reply is compared as parsed JSON, so the two-space indentation of the memo does not
  // matter.
  EXPECT_EQ(nlohmann::json::parse(j.mReqResponse->toPlainText().toStdString()),
            nlohmann::json::parse(R"({"ok":true,"id":7})"));
  EXPECT_TRUE(mensagens.Lista.empty());

  // A reply that is not JSON is shown raw, whatever its status.
  j.cbReqMetodo->setCurrentIndex(0);
  j.edtReqBusca->setText("/texto");
  j.mReqParametros->clear();
  j.btnReqEnviarClick();
  EXPECT_EQ(j.mReqResponse->toPlainText(), "nada aqui");
  // A GET carries the typed body, and none when nothing is typed (a raw fake: the usual one
  // never reads a GET's body).
  {
    // The raw server records the request text as received. The first GET carries the typed body;
    // the second is sent after the body memo is cleared.
    fakes::RawServer raw;
    j.edtReqEndereco->setText(QString::fromStdString(raw.BaseUrl()));
    j.btnReqEnviarClick();
    j.mReqBody->clear();
    j.btnReqEnviarClick();
    const std::vector<std::string> r = raw.Requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].rfind("GET /texto ", 0), 0u) << r[0];
    // 19 characters: the blank line's "\r\n" plus the 17 of {"status":"pago"}, so the body ends
    // the request.
    EXPECT_EQ(r[0].substr(r[0].size() - 19), "\r\n{\"status\":\"pago\"}") << r[0];
    EXPECT_NE(r[0].find("Content-Type: application/json"), std::string::npos) << r[0];
    EXPECT_EQ(r[1].rfind("GET /texto ", 0), 0u) << r[1];
    EXPECT_EQ(r[1].find("Content-Length"), std::string::npos) << r[1];
    EXPECT_EQ(j.mReqResponse->toPlainText().toStdString(), "{}");
    // The memo is reset to a known text so the failure check below can see that it was left
    // untouched.
    j.mReqResponse->setPlainText("nada aqui");
  }

  // A failed exchange is told; the reply memo keeps what it had.
  j.edtReqEndereco->setText("http://127.0.0.1:1");
  j.btnReqEnviarClick();
  ASSERT_EQ(mensagens.Lista.size(), 1u);
  EXPECT_TRUE(mensagens.Ultima().startsWith("Não foi possível fazer a requisição. "));
  EXPECT_EQ(mensagens.Lista[0].Icone, QMessageBox::Information);
  EXPECT_EQ(j.mReqResponse->toPlainText(), "nada aqui");
}

namespace {

// The configuration given to Abre: the site address points at port 1 until each test sets a fake's
// address, and table and deposit "01" are the only ones selected.
const char* const kTray =
    "[OPCAO]\r\nOpcao=9\r\n[Site]\r\nEndereco=http://127.0.0.1:1\r\n"
    "[Exporta]\r\nTabela=01\r\nDeposito=01\r\n";

class ProdutosTray : public JanelaErp {};

}  // namespace

TEST_P(ProdutosTray, StoreVariantIdsWrittenToTheMatchingErpRows) {
  Abre("tray", kTray);
  if (IsSkipped()) return;
  // The same item in a deposit that is not selected keeps its id.
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) VALUES "
      "('1001', '001', 'M', '02', 'S', 1)");
  FakePlatformServer loja;
  auto& j = *janela;
  j.EdtEndereco->setText(QString::fromStdString(loja.BaseUrl()));
  j.edtToken->setText("tok-tray");

  j.edtProdERP->setText("1001");
  j.btnConsProdERPClick();
  std::vector<std::string> skus;
  for (j.CDSProdutosTray->First(); !j.CDSProdutosTray->Eof(); j.CDSProdutosTray->Next())
    skus.push_back(j.CDSProdutosTray->FieldByName("SKU").AsString());
  // Rows come back ordered by CODIGO, COR, TAM, with the SKU built as code + colour + "-" + size.
  EXPECT_EQ(skus, (std::vector<std::string>{"1001001-M", "1001001-P", "1001002-M"}));

  // Not 200: nothing listed, nothing said.
  loja.On("GET", "/products/variants", CannedReply(401, R"({"message":"Unauthorized"})"));
  j.btnConsProdAPIClick();
  EXPECT_TRUE(j.CDSProdutosAPI->IsEmpty());
  EXPECT_TRUE(mensagens.Lista.empty());

  // The first variant's reference is lower case, the second's id is a number, and the third
  // matches no ERP row.
  loja.On("GET", "/products/variants", CannedReply(200, R"({"Variants":[
            {"Variant":{"id":"501","reference":"1001001-m"}},
            {"Variant":{"id":502,"reference":"1001002-M"}},
            {"Variant":{"id":"599","reference":"outra-coisa"}}]})"));
  j.Edit1->setText("2");
  j.btnConsProdAPIClick();
  const fakes::RecordedRequest r = loja.LastRequest();
  EXPECT_EQ(r.Query("access_token"), "tok-tray");
  EXPECT_EQ(r.Query("page"), "2");
  EXPECT_EQ(r.Query("limit"), "50");
  // Each SKU is percent-encoded, but the commas joining them are sent as they are.
  EXPECT_EQ(r.Query("reference"), "1001001-M,1001001-P,1001002-M");
  // All three variants are listed. The lower-case reference is expected to match "1001001-M" and
  // take its ERP columns, while "599" keeps an empty CODIGO.
  ASSERT_EQ(j.CDSProdutosAPI->RecordCount(), 3);
  ASSERT_TRUE(j.CDSProdutosAPI->Locate("ID_ECOM", data::Value(std::string("501"))));
  EXPECT_EQ(j.CDSProdutosAPI->FieldByName("SKU").AsString(), "1001001-M");
  EXPECT_EQ(j.CDSProdutosAPI->FieldByName("TAM").AsString(), "M");
  ASSERT_TRUE(j.CDSProdutosAPI->Locate("ID_ECOM", data::Value(std::string("599"))));
  EXPECT_EQ(j.CDSProdutosAPI->FieldByName("CODIGO").AsString(), "");

  // The "599" row is skipped for its empty CODIGO. The numeric id 502 is written as "502", and
  // only deposit "01" rows change.
  j.BitBtn1Click();
  EXPECT_EQ(Linhas("SELECT CODIGO, COR, TAM, DEPOSITO, ID_ECOM FROM PA_ITEN_001 "
                   "WHERE ID_ECOM IS NOT NULL ORDER BY CODIGO, COR, TAM, DEPOSITO"),
            (std::vector<std::vector<std::string>>{{"1001", "001", "M", "01", "501"},
                                                   {"1001", "002", "M", "01", "502"}}));
  // The log holds an "I" entry for each written SKU and none for the unmatched "outra-coisa".
  EXPECT_NE(std::find(log.begin(), log.end(), "I Gravado o ID_ECOM do produto 1001001-M"),
            log.end());
  for (const std::string& l : log)
    EXPECT_EQ(l.find("Gravado o ID_ECOM do produto OUTRA"), std::string::npos) << l;
}

TEST_P(ProdutosTray, NoQuestionAnsweredYesWritesNothing) {
  Abre("tray_nao", kTray);
  if (IsSkipped()) return;
  auto& j = *janela;
  j.CDSProdutosAPI->Append();
  for (auto [c, v] : {std::pair{"ID_ECOM", "9"},
                      {"SKU", "1001001-P"},
                      {"CODIGO", "1001"},
                      {"COR", "001"},
                      {"TAM", "P"}})
    j.CDSProdutosAPI->FieldByName(c).SetAsString(v);
  j.CDSProdutosAPI->Post();
  // A Mensagens built with false answers the confirmation with no, so BitBtn1Click returns before
  // touching the base and only the question is recorded.
  Mensagens nao(false);
  j.BitBtn1Click();
  ASSERT_EQ(nao.Lista.size(), 1u);
  EXPECT_EQ(nao.Ultima(), "Deseja atualizar o ID_ECOM dos produtos no ERP?");
  EXPECT_TRUE(Linhas("SELECT ID_ECOM FROM PA_ITEN_001 WHERE ID_ECOM IS NOT NULL").empty());
}

INSTANTIATE_TEST_SUITE_P(Bases, ProdutosTray, ::testing::ValuesIn(erpteste::Todas()),
                         [](const auto& i) { return erpteste::NomeTeste(i.param); });

namespace {

class ClientesBis2Bis : public JanelaErp {};

}  // namespace

TEST_P(ClientesBis2Bis, ActiveCustomersWithRecentInvoicesOwnPasswords) {
  Abre("bis2bis", kTray);
  if (IsSkipped()) return;
  // The export's subquery joins NOTA_001 to ENTIDADE_001 on CODCLI, so the column is added here
  // first.
  Executa("ALTER TABLE NOTA_001 ADD CODCLI VARCHAR(5)");
  // Customers 00004 (inactive), 00005 (invoice before the start date), 00006 (only 'C' and 'D'
  // invoices) and 00007 (no invoice) must be left out.
  const char* const clientes[] = {
      "('00002', 'Loja Exemplo Ltda', '11.222.333/0001-81', '2', 'compras@loja.test', 'S')",
      "('00003', ' Madonna ', '111.444.777-35', '1', ' m@pop.test ', 'S')",
      "('00004', 'Inativo Silva', '1', '1', 'i@x.test', 'N')",
      "('00005', 'Antiga Souza', '2', '1', 'a@x.test', 'S')",
      "('00006', 'Cancelada Lima', '3', '1', 'c@x.test', 'S')",
      "('00007', 'Sem Nota', '4', '1', 's@x.test', 'S')"};
  for (const char* c : clientes)
    Executa(
        std::string("INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, TIPO, EMAIL, ATIVO) VALUES ") +
        c);
  // Invoice 1 belongs to code 00001, which is not inserted here. The expected file therefore
  // includes the "Cliente Balcão" customer the base already holds. Customer 00003 has two
  // qualifying invoices but appears once, through EXISTS.
  const char* const notas[] = {
      "('1', '2026-03-01', 'S', '00001')", "('2', '2026-02-01', 'N', '00002')",
      "('3', '2026-02-01', 'S', '00003')", "('4', '2026-02-01', 'S', '00004')",
      "('5', '2025-12-31', 'S', '00005')", "('6', '2026-05-01', 'C', '00006')",
      "('7', '2026-05-01', 'D', '00006')", "('8', '2026-02-01', 'S', '00003')"};
  for (const char* n : notas)
    Executa(std::string("INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CODCLI) VALUES ") + n);

  auto& j = *janela;
  const std::string arquivo = home->Programa() + "clientes.csv";
  j.DtInicial->SetDate(rtl::EncodeDate(2026, 1, 1));
  j.edtArqClientes->setText(QString::fromStdString(arquivo));
  // With the start date set to 2026-01-01, three customers qualify. The progress bar should end at
  // 3, the connection should be closed, and "Fim do Processo" should be said.
  j.btnExportaClick();
  EXPECT_EQ(mensagens.Ultima(), "Fim do Processo");
  EXPECT_FALSE(j.Conexao().Connected());
  EXPECT_EQ(j.PBExportaClientes->value(), 3);

  std::string texto;
  ASSERT_TRUE(rtl::ReadFileText(arquivo, texto));
  std::vector<std::string> linhas = LinhasCRLF(texto);
  // The header plus three customer lines, each ending in CR LF.
  ASSERT_EQ(linhas.size(), 4u) << texto;
  EXPECT_EQ(linhas[0], ferramentas::kCabecalhoClientes);
  std::set<std::string> senhas;
  std::vector<std::string> semSenha;
  for (size_t i = 1; i < linhas.size(); ++i) {
    std::vector<std::string> campos = rtl::Split(linhas[i], ';');
    ASSERT_EQ(campos.size(), 9u) << linhas[i];
    // Field 5 is the salted hash. It must match the pattern, differ between customers, and is
    // masked so the remaining fields can be compared exactly after sorting.
    EXPECT_TRUE(std::regex_match(campos[5], std::regex("[0-9a-f]{32}:[0-9]{2}"))) << linhas[i];
    senhas.insert(campos[5]);
    campos[5] = "*";
    std::string l;
    for (const std::string& c : campos) l += (l.empty() ? "" : ";") + c;
    semSenha.push_back(l);
  }
  EXPECT_EQ(senhas.size(), 3u);
  std::sort(semSenha.begin(), semSenha.end());
  // The expected lines show TIPO "2" as "pj" with the whole name, the trimmed " Madonna " with
  // "-", and "Cliente Balcão" split at its blank.
  EXPECT_EQ(semSenha,
            (std::vector<std::string>{
                "base;balcao@example.com;Geral;Cliente;Balcão;*;529.982.247-25;fj;Geral",
                "base;compras@loja.test;Geral;Loja Exemplo Ltda;-;*;11.222.333/0001-81;pj;Geral",
                "base;m@pop.test;Geral;Madonna;-;*;111.444.777-35;fj;Geral"}));
  struct stat st {};
  ASSERT_EQ(stat(arquivo.c_str(), &st), 0);
  // WriteFileAtomic was asked for mode 0600, so only the owner's read and write bits may be set.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Bases, ClientesBis2Bis, ::testing::ValuesIn(erpteste::Todas()),
                         [](const auto& i) { return erpteste::NomeTeste(i.param); });

TEST(FerramentasOcultas, ToolTabsHiddenDeletionTabOnlyForMagento) {
  TfmConfiguraEC j;
  auto visivel = [&j](QWidget* controle) {
    for (int i = 0; i < j.PCConfigura->count(); ++i)
      if (j.PCConfigura->widget(i)->isAncestorOf(controle)) return j.PCConfigura->isTabVisible(i);
    return false;
  };
  // For platforms 0, 1 and 9, AjustaCamposPlataforma shows the deposit field only on platform 1.
  // The three tool tabs, found by the tab that contains each field, stay hidden on all three
  // platforms.
  for (int plataforma : {0, 1, 9}) {
    j.cbComunicacoes->setCurrentIndex(plataforma);
    j.AjustaCamposPlataforma();
    EXPECT_EQ(visivel(j.edtDeposito), plataforma == 1) << plataforma;
    EXPECT_FALSE(visivel(j.edtReqBusca)) << plataforma;
    EXPECT_FALSE(visivel(j.edtProdERP)) << plataforma;
    EXPECT_FALSE(visivel(j.edtArqClientes)) << plataforma;
  }
}
