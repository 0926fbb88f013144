// The README's tables of settings keys against the keys the service reads: the worker, a
// pass of each built connector and the ERP connection file, their reads recorded.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <tuple>

#include "ErpTeste.h"
#include "integracao/PadroesINI.h"
#include "integracao/TDadosConexao.h"
#include "plataformas/flexy/TFlexy.h"
#include "plataformas/shopify/TShopify.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"
#include "rtl/Strings.h"
#include "servico/TTECommerce.h"

namespace {

// file name, section, key; section and key in lower case (the files ignore letter case).
using Chave = std::tuple<std::string, std::string, std::string>;

struct LeituraShopify : TShopify {
  using TShopify::BuscaDadosINI;
};
struct LeituraFlexy : TFlexy {
  using TFlexy::BuscaDadosINI;
};

std::set<Chave> ChavesLidas(const erpteste::Home& home) {
  std::set<Chave> lidas;
  rtl::IniFile::SetReadObserver(
      [&](const std::string& arquivo, const std::string& secao, const std::string& chave) {
        lidas.insert({rtl::ExtractFileName(arquivo), rtl::LowerCase(secao), rtl::LowerCase(chave)});
      });
  home.GravaConfiguracao("[OPCAO]\r\nOpcao=22\r\n");
  rtl::WriteFileAtomic(home.Pasta() + "/Jov.INI", "[Banco]\r\nbanco=FIREBIRD\r\n");
  TTECommerce worker;
  worker.LeConfiguracao();
  worker.RunCycle();
  LeituraShopify().BuscaDadosINI();
  LeituraFlexy().BuscaDadosINI();
  TDadosConexao dados;
  LeDadosConexao(ArquivoConexao(), dados);
  rtl::IniFile::SetReadObserver(nullptr);
  return lidas;
}

std::string Celula(std::string texto) {
  texto = rtl::Trim(texto);
  if (texto.size() >= 2 && texto.front() == '`' && texto.back() == '`')
    texto = texto.substr(1, texto.size() - 2);
  return rtl::LowerCase(texto);
}

// The rows "| `section` | `key` | ..." under each "### <file>" of the README's section
// "Configuring a real store and ERP".
std::set<Chave> ChavesDocumentadas() {
  std::string readme;
  rtl::ReadFileText(std::string(JOV_SOURCE_DIR) + "/README.md", readme);
  std::set<Chave> chaves;
  bool secao = false;
  std::string arquivo;
  std::istringstream linhas(readme);
  for (std::string linha; std::getline(linhas, linha);) {
    if (linha.starts_with("## ")) secao = linha == "## Configuring a real store and ERP";
    if (!secao) continue;
    if (linha.starts_with("### ")) arquivo = rtl::Trim(linha.substr(4));
    if (!linha.starts_with("| `")) continue;
    std::vector<std::string> celulas = rtl::Split(linha, '|');
    if (celulas.size() > 3) chaves.insert({arquivo, Celula(celulas[1]), Celula(celulas[2])});
  }
  return chaves;
}

}  // namespace

TEST(ChavesConfiguracao, TheReadmeListsExactlyTheKeysTheServiceReads) {
  erpteste::Home home("chaves");
  const std::set<Chave> lidas = ChavesLidas(home);
  const std::set<Chave> documentadas = ChavesDocumentadas();
  ASSERT_GT(lidas.size(), 40u);
  for (const Chave& c : lidas)
    EXPECT_TRUE(documentadas.count(c)) << "not in the README: " << std::get<0>(c) << " ["
                                       << std::get<1>(c) << "] " << std::get<2>(c);
  for (const Chave& c : documentadas)
    EXPECT_TRUE(lidas.count(c)) << "in the README, never read: " << std::get<0>(c) << " ["
                                << std::get<1>(c) << "] " << std::get<2>(c);
}

// The table of defaults both programs read holds exactly the settings file's keys.
TEST(ChavesConfiguracao, TheTableOfDefaultsHoldsEveryKeyOfTheSettingsFile) {
  std::set<Chave> documentadas;
  for (const Chave& c : ChavesDocumentadas())
    if (std::get<0>(c) == "JovECommerce.INI") documentadas.insert(c);
  std::set<Chave> tabela;
  for (const integracao::PadraoINI& p : integracao::PadroesINI())
    tabela.insert({"JovECommerce.INI", rtl::LowerCase(p.secao), rtl::LowerCase(p.chave)});
  EXPECT_EQ(tabela, documentadas);
}
