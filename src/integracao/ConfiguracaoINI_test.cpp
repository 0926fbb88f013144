/*
 * Tests write settings and connection files into a scratch home folder through erpteste::Home, fix
 * the clock with rtl::SetClock wherever a date depends on today, and check the parsed fields
 * through Leitor, which lifts protected members into public view. The cases cover Windows line
 * ends, the case of sections, keys and headers, bad numbers falling back to table defaults, the
 * rewrite of Data, which connectors mask Usuario, and how the connection file maps server and
 * database type to driver, host and port.
 */
#include <gtest/gtest.h>

#include "ErpTeste.h"
#include "integracao/Configuracao.h"
#include "integracao/TDadosConexao.h"
#include "integracao/TProcJovECommerce.h"
#include "net/SecretMask.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"
#include "rtl/Strings.h"

namespace {

// Exposes only what the tests read. The overrides return true so the object can be built without
// connecting or loading data.
class Leitor : public TProcJovECommerce {
 public:
  using TProcJovECommerce::BuscaDadosINI;
  using TProcJovECommerce::FbAlteraClientes;
  using TProcJovECommerce::FbExpCoresTamanhos;
  using TProcJovECommerce::FbExpProdutos;
  using TProcJovECommerce::FbPrecosSite;
  using TProcJovECommerce::FComunicacao;
  using TProcJovECommerce::FCorAtributo;
  using TProcJovECommerce::FDadosPadraoCli;
  using TProcJovECommerce::FDadosPadraoItem;
  using TProcJovECommerce::FDadosPadraoPed;
  using TProcJovECommerce::FDataInicial;
  using TProcJovECommerce::FDeposito;
  using TProcJovECommerce::FEnderECommerce;
  using TProcJovECommerce::FGrpCliente;
  using TProcJovECommerce::FPortaProxy;
  using TProcJovECommerce::FTabela;
  using TProcJovECommerce::FTamAtributo;
  using TProcJovECommerce::FUsuario;
  using TProcJovECommerce::GravaDataINI;

 protected:
  bool ConectaEndereco() override { return true; }
  bool BuscaDados() override { return true; }
  bool CarregaCDS() override { return true; }
};

}  // namespace

TEST(BuscaDadosINI, ReadsAWindowsWrittenFile) {
  erpteste::Home home("ini");
  // Noon, so the "yesterday" expected below is a whole day with no time part.
  rtl::SetClock([] { return rtl::EncodeDate(2026, 12, 13) + 0.5; });
  // Mixes section case ([SITE], [exporta]), puts bad numbers in Cor, GrupoCliente and Porta, uses
  // an unreadable Data, and writes the accented user name in a single-byte form that is expected
  // back as "João".
  home.GravaConfiguracao(
      "[OPCAO]\r\nOpcao=13\r\n[SITE]\r\nEndereco=https://loja.example\r\nUsuario=Jo\xE3o\r\n"
      "Data=lixo\r\n[exporta]\r\nprodutos=S\r\nCores/Tamanhos=s\r\nTabela=01,02\r\n"
      "Deposito=01\r\n[ATRIBUTO]\r\nCor=abc\r\nGrupoCliente=x\r\n[PROXY]\r\nPorta=z\r\n"
      "[PADRAO_PEDIDO]\r\nVEN_COD=7\r\n[padrao_entidade]\r\nX=1\r\n[PADRAO_PED_ITEN]\r\n"
      "  OBSERVACAO  =  brinde  \r\nsem igual\r\n[PADRAO_ENTIDADE]\r\nCODREP=001\r\nVAZIO=");
  Leitor leitor;
  // ASSERT stops the test here, so the checks below never run on settings that were not read.
  ASSERT_TRUE(leitor.BuscaDadosINI());
  rtl::SetClock(nullptr);
  // Opcao=13 maps to cShopify.
  EXPECT_EQ(leitor.FComunicacao, TComunicacao::cShopify);
  EXPECT_EQ(leitor.FEnderECommerce, "https://loja.example");
  EXPECT_EQ(leitor.FUsuario, "João");
  EXPECT_TRUE(leitor.FbExpProdutos);
  // A lower-case "s" is not a yes.
  EXPECT_FALSE(leitor.FbExpCoresTamanhos);
  // Neither key is in the file, so both values come from the table defaults.
  EXPECT_TRUE(leitor.FbPrecosSite);
  EXPECT_TRUE(leitor.FbAlteraClientes);
  EXPECT_EQ(leitor.FTabela, (std::vector<std::string>{"01", "02"}));
  EXPECT_EQ(leitor.FDeposito, (std::vector<std::string>{"01"}));
  // Cor=abc is not a number, so the default of 80 applies. Tamanho is absent and gives 133.
  EXPECT_EQ(leitor.FCorAtributo, 80);
  EXPECT_EQ(leitor.FTamAtributo, 133);
  // GrupoCliente=x and Porta=z fall back to defaults of 0.
  EXPECT_EQ(leitor.FGrpCliente, 0);
  EXPECT_EQ(leitor.FPortaProxy, 0);
  EXPECT_DOUBLE_EQ(leitor.FDataInicial, rtl::EncodeDate(2026, 12, 12));  // unreadable: yesterday
  ASSERT_EQ(leitor.FDadosPadraoPed.Count(), 1);
  // Lookup by name ignores case.
  EXPECT_EQ(leitor.FDadosPadraoPed.Find("ven_cod")->Value, "7");
  ASSERT_EQ(leitor.FDadosPadraoItem.Count(), 1);
  // Spaces around the name and the value are trimmed, and "sem igual" adds nothing.
  EXPECT_EQ(leitor.FDadosPadraoItem.Names(0), "OBSERVACAO");
  EXPECT_EQ(leitor.FDadosPadraoItem.Objects(0).Value, "brinde");
  // The lower-case header is not a default-value section; the last line has no line end.
  ASSERT_EQ(leitor.FDadosPadraoCli.Count(), 2);
  // X=1 from the lower-case header is absent, so CODREP comes first.
  EXPECT_EQ(leitor.FDadosPadraoCli.Names(0), "CODREP");
  // "VAZIO=" yields an entry with an empty value rather than no entry.
  EXPECT_EQ(leitor.FDadosPadraoCli.Objects(1).Value, "");
}

TEST(BuscaDadosINI, MissingOpcaoGivesNoPlatformAndGravaDataINIKeepsTheRest) {
  erpteste::Home home("ini2");
  std::string texto = "[Site]\r\nData=01/01/2020\r\nToken=abc\r\n";
  home.GravaConfiguracao(texto);
  Leitor leitor;
  ASSERT_TRUE(leitor.BuscaDadosINI());
  // With no [OPCAO] section there is no platform.
  EXPECT_EQ(leitor.FComunicacao, TComunicacao::cNenhum);
  EXPECT_DOUBLE_EQ(leitor.FDataInicial, rtl::EncodeDate(2020, 1, 1));
  rtl::SetClock([] { return rtl::EncodeDate(2026, 12, 13); });
  leitor.GravaDataINI();
  rtl::SetClock(nullptr);
  std::string gravado;
  rtl::ReadFileText(home.Programa() + "JovECommerce.INI", gravado);
  // Only Data changes. Section case, the other keys and CRLF line ends are kept.
  EXPECT_EQ(gravado, "[Site]\r\nData=13/12/2026\r\nToken=abc\r\n");
}

// [Site] Usuario is masked where it holds a key or token, and stays readable where it is a
// user's name; the password always is.
TEST(BuscaDadosINI, UsuarioIsASecretWhereItHoldsAKey) {
  erpteste::Home home("iniusuario");
  // Pairs of Opcao and whether Usuario must be masked. The eleven true cases match the connector
  // list of UsuarioEhSegredo.
  const std::pair<int, bool> casos[] = {
      {3, true},  {7, true},  {9, true},   {10, true},  {11, true},  {13, true},
      {14, true}, {15, true}, {16, true},  {20, true},  {21, true},  {0, false},
      {1, false}, {5, false}, {12, false}, {17, false}, {18, false}, {19, false}};
  for (const auto& [opcao, segredo] : casos) {
    // Registered secrets persist across reads, so each case starts with an empty set.
    net::ClearSecretValues();
    home.GravaConfiguracao("[OPCAO]\r\nOpcao=" + std::to_string(opcao) +
                           "\r\n[Site]\r\nUsuario=ck_usuario1\r\nSenha=cs_senha1\r\n");
    // Called only to register secrets; the returned settings are discarded.
    integracao::LeConfiguracao(rtl::IniFile(home.Programa() + "JovECommerce.INI"));
    // Senha is masked in every case, and Usuario only where the case expects it.
    EXPECT_EQ(net::MaskSecrets("401: ck_usuario1 / cs_senha1"),
              segredo ? "401: *** / ***" : "401: ck_usuario1 / ***")
        << opcao;
  }
  // Leaves no secrets behind for later tests.
  net::ClearSecretValues();
}

TEST(DadosConexao, DriversHostsAndPorts) {
  struct Caso {
    const char* banco;
    const char* servidor;
    const char* driver;
    const char* nomeBase;
    const char* host;
    int porta;
    TBancoDados tipo;
  } casos[] = {
      {"POSTGRES", "db.local:5433", "PG", "erp", "db.local", 5433, bdFirebird},
      {"postgres", "db.local", "PG", "erp", "db.local", 5432, bdFirebird},
      {"POSTGRES", "db.local:abc", "PG", "erp", "db.local", 5432, bdFirebird},
      {"oracle", "orasrv", "Ora", "erp", "orasrv", 1521, bdOracle},
      {"", "srv:", "FB", "srv:erp", "", 0, bdFirebird},
      {"Firebird", "", "FB", "erp", "", 0, bdFirebird},
  };
  erpteste::Home home("conexao");
  for (const Caso& c : casos) {
    // Overwritten on every row, so each read sees only that row's file.
    rtl::WriteFileAtomic(home.Pasta() + "Jov.INI",
                         std::string("[Banco]\r\nbase=erp\r\nservidor=") + c.servidor +
                             "\r\nusuario=u\r\nsenha=s\r\nbanco=" + c.banco + "\r\n");
    TDadosConexao d;
    ASSERT_TRUE(LeDadosConexao(ArquivoConexao(), d));
    EXPECT_EQ(d.sDriveName, c.driver) << c.banco;
    EXPECT_EQ(d.sDataBaseName, c.nomeBase) << c.banco;
    EXPECT_EQ(d.sHostName, c.host) << c.banco;
    EXPECT_EQ(d.iPorta, c.porta) << c.banco;
    EXPECT_EQ(d.oBancoDados, c.tipo) << c.banco;
  }
  rtl::DeleteFile(home.Pasta() + "Jov.INI");
  TDadosConexao d;
  // Once the file is deleted, reading fails.
  EXPECT_FALSE(LeDadosConexao(ArquivoConexao(), d));
}
