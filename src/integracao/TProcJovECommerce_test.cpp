/*
 * Tests how the pass orders its steps, how it fails on missing or bad files, the platform names,
 * the integration columns and the LOG_INTEGRACAO writes. ConectorTeste records each step it runs
 * and can fail one step by name. PassoTeste shares one embedded Firebird ERP across its suite and
 * gives each test a fresh home folder. BaseTeste repeats the database tests for every available
 * database type and skips a type that has no server.
 */
#include "integracao/TProcJovECommerce.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ErpTeste.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "rtl/Strings.h"

namespace {

// Records every step it runs; fails the step named in falhaEm.
class ConectorTeste : public TProcJovECommerce {
 public:
  // The steps in the order they were called.
  std::vector<std::string> passos;
  // Left empty, no step fails, because no step is named "".
  std::string falhaEm;

  using TProcJovECommerce::CamposNecessarios;
  using TProcJovECommerce::CriaCampo;
  using TProcJovECommerce::ExisteTabela;
  using TProcJovECommerce::GravaLogIntegracao;
  using TProcJovECommerce::RegistraEventoUmaVez;
  using TProcJovECommerce::NomePlataforma;
  using TProcJovECommerce::VerificaCampos;
  using TProcJovECommerce::ConectaBase;
  using TProcJovECommerce::BuscaDadosINI;
  using TProcJovECommerce::FComunicacao;
  using TProcJovECommerce::FConexaoJov;
  using TProcJovECommerce::FbExpProdutos;
  using TProcJovECommerce::FbExpRastreamento;

 protected:
  bool Passo(const char* nome) {
    // The step is recorded before it answers, so a failing step is the last one in the list.
    passos.emplace_back(nome);
    return falhaEm != nome;
  }
  bool ConectaEndereco() override { return Passo("ConectaEndereco"); }
  bool BuscaDados() override { return Passo("BuscaDados"); }
  bool CarregaCDS() override { return Passo("CarregaCDS"); }
  bool BuscaClientes() override { return Passo("BuscaClientes"); }
  bool GravaRetorno() override { return Passo("GravaRetorno"); }
  bool EnviaCores() override { return Passo("EnviaCores"); }
  bool EnviaTamanhos() override { return Passo("EnviaTamanhos"); }
  bool EnviaTabelasPrecos() override { return Passo("EnviaTabelasPrecos"); }
  bool EnviaCategorias() override { return Passo("EnviaCategorias"); }
  bool EnviaProdutos() override { return Passo("EnviaProdutos"); }
  bool EnviaMateriais() override { return Passo("EnviaMateriais"); }
  bool EnviaClientes() override { return Passo("EnviaClientes"); }
  bool EnviaMarcas() override { return Passo("EnviaMarcas"); }
  bool EnviaCondicoesPagamentos() override { return Passo("EnviaCondicoesPagamentos"); }
  bool EnviaFormasPagamentos() override { return Passo("EnviaFormasPagamentos"); }
  bool EnviaPedidos() override { return Passo("EnviaPedidos"); }
};

std::string Junta(const std::vector<std::string>& v) {
  std::string out;
  // {"A","B"} gives "A,B", and an empty vector gives "".
  for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
  return out;
}

// The first step this connector records in any pass that got past the locks, the settings and the
// datasets.
const char* kInicio = "ConectaEndereco";
// The steps seen after a successful EnviaPedidos, in this order.
const char* kImporta = "BuscaDados,CarregaCDS,BuscaClientes,GravaRetorno";

class PassoTeste : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One ERP for the whole suite, freed in TearDownTestSuite.
    base_ = new erpteste::BaseErp(erpteste::Cria(erpteste::Tipo::FirebirdEmbarcado, "passo"));
  }
  static void TearDownTestSuite() { delete base_; }
  // Each test rewrites Jov.INI into its own home folder, so a test that changes the connection
  // file cannot affect the next one.
  void SetUp() override { base_->GravaJovIni(home_.Pasta()); }

  erpteste::Home home_{"passo"};
  static erpteste::BaseErp* base_;
};
erpteste::BaseErp* PassoTeste::base_ = nullptr;

}  // namespace

// In these cases, no exports still sends orders. A failing export step stops every later step.
// Lower-case "s" does not enable an export. A failing last import step still runs every step but
// makes the pass fail.
TEST_F(PassoTeste, ExportStepsFollowTheSettings) {
  struct Caso {
    std::string exporta;  // lines of [Exporta]
    std::string falhaEm;
    std::string passos;  // after ConectaEndereco
    bool sucesso;
  } casos[] = {
      {"", "", std::string("EnviaPedidos,") + kImporta, true},
      {"Cores/Tamanhos=S", "",
       std::string("EnviaCores,EnviaTamanhos,EnviaPedidos,") + kImporta, true},
      {"Cores/Tamanhos=S", "EnviaCores", "EnviaCores", false},
      {"Produtos=S\r\nClientes=S\r\nMarcaProduto=S\r\nCondicaoPag=S\r\nFormaPag=S\r\n"
       "TabelasPrecos=S\r\nCategorias=S\r\nMateriais=S\r\nCores/Tamanhos=S",
       "",
       std::string("EnviaCores,EnviaTamanhos,EnviaTabelasPrecos,EnviaCategorias,EnviaProdutos,"
                   "EnviaMateriais,EnviaClientes,EnviaMarcas,EnviaCondicoesPagamentos,"
                   "EnviaFormasPagamentos,EnviaPedidos,") +
           kImporta,
       true},
      {"Produtos=s", "", std::string("EnviaPedidos,") + kImporta, true},  // only "S" means yes
      {"Produtos=S", "EnviaProdutos", "EnviaProdutos", false},
      {"", "EnviaPedidos", "EnviaPedidos", false},
      {"", "CarregaCDS", "EnviaPedidos,BuscaDados,CarregaCDS", false},
      {"", "GravaRetorno", std::string("EnviaPedidos,") + kImporta, false},
  };
  // Each case writes its own settings and uses a new connector, so neither flags nor recorded
  // steps carry over from the case before.
  for (const Caso& c : casos) {
    home_.GravaConfiguracao("[OPCAO]\r\nOpcao=13\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\n" +
                            c.exporta + "\r\n");
    ConectorTeste conector;
    conector.falhaEm = c.falhaEm;
    EXPECT_EQ(conector.Executa(), c.sucesso) << c.exporta << " / " << c.falhaEm;
    EXPECT_EQ(Junta(conector.passos), std::string(kInicio) + "," + c.passos)
        << c.exporta << " / " << c.falhaEm;
  }
}

// Three failures before any step: an INI path that is a directory, a missing INI, and an ERP file
// that cannot be opened.
TEST_F(PassoTeste, MissingSettingsOrDatabaseEndsThePassWithProblems) {
  {
    // There but unreadable: said as such, with the cause.
    std::filesystem::create_directories(home_.Programa() + "JovECommerce.INI");
    ConectorTeste conector;
    EXPECT_FALSE(conector.Executa());
    // Removed before the next block, which expects the file to be missing.
    std::filesystem::remove(home_.Programa() + "JovECommerce.INI");
    EXPECT_NE(home_.LeLogDoDia().find("|E|Não foi possível ler o arquivo INI " + home_.Programa() +
                                      "JovECommerce.INI: Is a directory|"),
              std::string::npos);
  }
  {
    ConectorTeste conector;
    EXPECT_FALSE(conector.Executa());
    // The pass stops before ConectaEndereco, so nothing is recorded.
    EXPECT_TRUE(conector.passos.empty());
    std::string log = home_.LeLogDoDia();
    EXPECT_NE(log.find("|E|Não encontrou o arquivo INI " + home_.Programa() + "JovECommerce.INI|"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("|I|Termino da Execução com Problemas|"), std::string::npos);
  }
  home_.GravaConfiguracao("[OPCAO]\r\nOpcao=13\r\n");
  // Copies the suite's ERP settings and changes only the database path.
  erpteste::BaseErp inexistente = *base_;
  inexistente.base = "/nonexistent/folder/erp.fdb";
  inexistente.GravaJovIni(home_.Pasta());
  ConectorTeste conector;
  EXPECT_FALSE(conector.Executa());
  EXPECT_TRUE(conector.passos.empty());
  EXPECT_NE(home_.LeLogDoDia().find("|E|Erro ao Conectar a Base: "), std::string::npos);
}

TEST(NomePlataforma, NamesOfEveryPlatform) {
  ConectorTeste c;
  // Enum values with no case in NomePlataforma (2, 8, 22) must give an empty name.
  const std::pair<int, const char*> nomes[] = {
      {0, "Flexy"}, {1, "Magento"}, {2, ""},           {3, "Mercos"},   {8, ""},
      {9, "Tray"},  {12, "Magento"}, {13, "Shopify"}, {20, "Magento"}, {21, "NuvemShop"},
      {22, ""}};
  for (auto [n, nome] : nomes) {
    c.FComunicacao = static_cast<TComunicacao>(n);
    EXPECT_EQ(c.NomePlataforma(), nome) << n;
  }
}

// Integration columns and the integration log on every database available.
class BaseTeste : public ::testing::TestWithParam<erpteste::Tipo> {
 protected:
  void SetUp() override {
    // Skipped, not failed, when no server of this type is configured.
    if (!erpteste::Disponivel(GetParam()))
      GTEST_SKIP() << erpteste::Nome(GetParam()) << ": no test server (JOV_TEST_* not set)";
  }
  // Each test gets its own database. The settings are read and the connection opened directly, so
  // protected members can be called without Executa.
  void Prepara(const std::string& nome) {
    base_ = erpteste::Cria(GetParam(), nome);
    base_.GravaJovIni(home_.Pasta());
    home_.GravaConfiguracao("[OPCAO]\r\nOpcao=13\r\n");
    ASSERT_TRUE(conector_.BuscaDadosINI());
    ASSERT_TRUE(conector_.ConectaBase());
  }
  std::vector<std::string> Colunas(const std::string& tabela) {
    db::TJovQuery q;
    auto conexao = base_.Conecta();
    q.SetDatabase(conexao.get());
    // The WHERE clause returns no rows but still gives the field list. The names are upper-cased
    // so the checks do not depend on how each database reports case.
    q.SQL().Add("SELECT * FROM " + tabela + " WHERE 1 = 2");
    q.Open();
    std::vector<std::string> nomes;
    for (int i = 0; i < q.FieldCount(); ++i) nomes.push_back(rtl::UpperCase(q.Fields(i).FieldName()));
    return nomes;
  }
  erpteste::Home home_{"base"};
  erpteste::BaseErp base_{};
  ConectorTeste conector_;
};

TEST_P(BaseTeste, VerificaCamposAddsMissingColumnsOnce) {
  Prepara("verifica_campos");
  conector_.FbExpProdutos = true;
  conector_.FbExpRastreamento = true;
  // The second call must find the columns already there and add nothing.
  ASSERT_TRUE(conector_.VerificaCampos());
  ASSERT_TRUE(conector_.VerificaCampos());
  // The physical table carries the "_001" suffix.
  auto pa = Colunas("PA_ITEN_001");
  EXPECT_EQ(std::count(pa.begin(), pa.end(), "ID_ECOM"), 1);
  EXPECT_EQ(std::count(pa.begin(), pa.end(), "MD5"), 1);
  auto ped = Colunas("PEDIDO_001");
  EXPECT_EQ(std::count(ped.begin(), ped.end(), "RASTREIO_ECOM"), 1);
  std::string log = home_.LeLogDoDia();
  EXPECT_NE(log.find("|I|Criado campo ID_ECOM na tabela PA_ITEN tamanho 15|"), std::string::npos);
  // The second check adds nothing and logs nothing for the columns.
  EXPECT_EQ(log.find("Criado campo MD5"), log.rfind("Criado campo MD5"));
  EXPECT_TRUE(conector_.ExisteTabela("PA_ITEN_001"));
  // The table look-up ignores case.
  EXPECT_TRUE(conector_.ExisteTabela("pa_iten_001"));
  EXPECT_FALSE(conector_.ExisteTabela("NAO_EXISTE_001"));
  // Fails on a table that does not exist, without throwing.
  EXPECT_FALSE(conector_.CriaCampo("NAO_EXISTE", "X", 5));
}

// The order import of some platforms finds items by the store's id: its column is needed
// without any export, and a column that cannot be added names the setting that needs it.
TEST_P(BaseTeste, ColumnsTheOrderImportNeedsAreAddedWithoutAnExport) {
  Prepara("campos_pedidos");
  // With only "[OPCAO]" set and no export, exactly one column is still needed.
  const auto necessarios = conector_.CamposNecessarios();
  ASSERT_EQ(necessarios.size(), 1u);
  EXPECT_EQ(std::string(necessarios[0].tabela) + "." + necessarios[0].campo, "PA_ITEN.ID_ECOM");
  ASSERT_TRUE(conector_.VerificaCampos());
  auto pa = Colunas("PA_ITEN_001");
  EXPECT_EQ(std::count(pa.begin(), pa.end(), "ID_ECOM"), 1);
  conector_.FComunicacao = TComunicacao::cInovasse;  // finds items by code, colour and size
  EXPECT_TRUE(conector_.CamposNecessarios().empty());

  // A column that cannot be added is logged with the setting that needs it.
  EXPECT_FALSE(conector_.CriaCampo("NAO_EXISTE", "X", 5, "[Exporta] Produtos=S"));
  EXPECT_NE(home_.LeLogDoDia().find(
                "|E|Nao foi possivel criar o campo X na tabela NAO_EXISTE, que [Exporta] "
                "Produtos=S usa. Excecao "),
            std::string::npos);
}

TEST_P(BaseTeste, GravaLogIntegracaoStoresTheEventExactly) {
  Prepara("log_integracao");
  // The quote and semicolon must come back as plain text. The 300 trailing characters push the
  // text past the 250 characters kept.
  std::string descricao = "d'Ávila; DROP TABLE X; ";
  for (int i = 0; i < 300; ++i) descricao += "ç";
  conector_.GravaLogIntegracao("00012", "Shopify", "Importando Pedido", descricao, 1);
  db::TJovQuery q;
  auto conexao = base_.Conecta();
  q.SetDatabase(conexao.get());
  q.SQL().Add("SELECT CHAVE, APLICACAO, INTEGRACAO, EVENTO, STATUS, DESCRICAO, EMPRESA, DATA");
  q.SQL().Add("FROM LOG_INTEGRACAO");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("CHAVE").AsString(), "00012");
  EXPECT_EQ(q.FieldByName("APLICACAO").AsString(), "E-Commerce");
  EXPECT_EQ(q.FieldByName("STATUS").AsString(), "2");
  // Cut by character, not byte, so each two-byte "ç" counts once.
  EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), rtl::Copy(descricao, 1, 250));
  EXPECT_EQ(rtl::Length(q.FieldByName("DESCRICAO").AsString()), 250);
  EXPECT_EQ(q.FieldByName("EMPRESA").AsString(), "_001");
  EXPECT_FALSE(q.FieldByName("DATA").IsNull());
}

// A text that is not UTF-8 (PostgreSQL refuses it) or longer than its column would lose
// the event: every text is stored valid and cut on a character, and the event written
// once is found again by its key.
TEST_P(BaseTeste, GravaLogIntegracaoStoresBadBytesCutOnACharacter) {
  Prepara("log_utf8");
  // 249 characters plus one more reach the 250-character limit. This way each case shows which
  // character lands at the limit.
  const std::string a249(249, 'a');
  const std::string longa = "PED-" + std::string(70, '9');
  const struct {
    std::string chave, descricao, chaveGravada, descricaoGravada;
  } casos[] = {
      {"K\xFF", a249 + "\xFFresto", "Kÿ", a249 + "ÿ"},
      {longa, a249 + "€resto", longa.substr(0, 60), a249 + "€"},
      {"K3", a249.substr(1) + "\xE2\x82zz", "K3", a249.substr(1) + "â‚"},
  };
  // Each event is reported twice to exercise the once-only path.
  for (const auto& c : casos)
    for (int vez = 0; vez < 2; ++vez)
      conector_.RegistraEventoUmaVez("linha", c.chave, "Shopify", "Importando Pedido", c.descricao);
  db::TJovQuery q;
  auto conexao = base_.Conecta();
  q.SetDatabase(conexao.get());
  q.SQL().Add("SELECT CHAVE, DESCRICAO FROM LOG_INTEGRACAO");
  q.Open();
  // Keyed by the stored key, so each case's row can be found by the key it was expected to get.
  std::map<std::string, std::string> gravados;
  for (; !q.Eof(); q.Next())
    gravados[q.FieldByName("CHAVE").AsString()] = q.FieldByName("DESCRICAO").AsString();
  EXPECT_EQ(gravados.size(), std::size(casos));
  for (const auto& c : casos) EXPECT_EQ(gravados[c.chaveGravada], c.descricaoGravada) << c.chave;
  // None of these texts may make the log write fail.
  EXPECT_EQ(home_.LeLogDoDia().find("Não foi possível gravar o Log"), std::string::npos);
}

TEST_P(BaseTeste, GravaLogIntegracaoWithoutTheTableDoesNothing) {
  Prepara("sem_log");
  {
    // The table is dropped on a separate connection and committed, so the connector's next write
    // sees it gone.
    auto conexao = base_.Conecta();
    db::TJovQuery q;
    q.SetDatabase(conexao.get());
    q.SQL().Add("DROP TABLE LOG_INTEGRACAO");
    q.ExecSQL();
    conexao->Commit();
  }
  conector_.GravaLogIntegracao("1", "Shopify", "Evento", "x", 0);
  // With the table gone, the write leaves no failure line.
  EXPECT_EQ(home_.LeLogDoDia().find("Não foi possível gravar o Log"), std::string::npos);
}

// One instance per database type, each named by NomeTeste.
INSTANTIATE_TEST_SUITE_P(Bases, BaseTeste, ::testing::ValuesIn(erpteste::Todas()),
                         [](const auto& info) { return erpteste::NomeTeste(info.param); });
