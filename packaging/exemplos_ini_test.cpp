// The sample settings files the package carries.
#include <gtest/gtest.h>

#include <sstream>

#include "integracao/PadroesINI.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"

namespace {

std::string Le(const std::string& nome) {
  std::string texto;
  EXPECT_TRUE(rtl::ReadFileText(std::string(JOV_PACKAGING_DIR) + "/" + nome, texto)) << nome;
  return texto;
}

// "[section] key=value" of every commented key line (";Key=value") in file order.
std::vector<std::string> ChavesComentadas(const std::string& texto) {
  std::vector<std::string> chaves;
  std::istringstream linhas(texto);
  std::string secao;
  for (std::string linha; std::getline(linhas, linha);) {
    if (linha.starts_with("[")) secao = linha;
    if (linha.starts_with(";") && !linha.starts_with("; ") && linha.find('=') != std::string::npos)
      chaves.push_back(secao + " " + linha.substr(1));
  }
  return chaves;
}

}  // namespace

// Every key the service reads, at the default both programs take from the one table, and
// nothing set: the sample read as it is gives the defaults.
TEST(ExemplosINI, JovECommerceListsEveryKeyAtItsDefaultCommented) {
  const std::string texto = Le("JovECommerce.INI");
  std::vector<std::string> esperadas;
  for (const integracao::PadraoINI& p : integracao::PadroesINI())
    esperadas.push_back(std::string("[") + p.secao + "] " + p.chave + "=" + p.valor);
  EXPECT_EQ(ChavesComentadas(texto), esperadas);
  const std::string copia = ::testing::TempDir() + "JovECommerce.INI";
  ASSERT_TRUE(rtl::WriteFileAtomic(copia, texto));
  rtl::IniFile ini(copia);
  for (const integracao::PadraoINI& p : integracao::PadroesINI())
    EXPECT_FALSE(ini.ValueExists(p.secao, p.chave)) << p.chave;
}

TEST(ExemplosINI, JovListsTheConnectionKeysCommented) {
  EXPECT_EQ(ChavesComentadas(Le("Jov.INI")),
            (std::vector<std::string>{"[Banco] banco=", "[Banco] servidor=", "[Banco] base=",
                                      "[Banco] usuario=", "[Banco] senha=", "[Banco] versao="}));
}
