#include "rtl/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "rtl/Files.h"

using namespace rtl;

namespace {
std::string TempFile(const std::string& name, const std::string& content) {
  auto dir = std::filesystem::temp_directory_path() / ("jovini_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / name).string();
  WriteFileAtomic(path, content, 0644);
  return path;
}
}  // namespace

TEST(IniFile, ReadsWindowsFileWithoutRegardToCase) {
  std::string path = TempFile("win.ini",
                              "[OPCAO]\r\nOpcao=13\r\n[SITE]\r\nEndereco = https://x.test \r\n"
                              "Usuario=Jo\xE3o\r\nUsuario=second\r\n[Exporta]\r\nProdutos=s\r\n"
                              "; comment\r\nTabela=\"1,2\"\r\n[PADRAO_PEDIDO]\r\nVEN_COD = 7");
  IniFile ini(path);
  ASSERT_TRUE(ini.Exists());
  EXPECT_EQ(ini.ReadInteger("opcao", "OPCAO", 22), 13);
  EXPECT_EQ(ini.ReadString("Site", "endereco", ""), "https://x.test");
  EXPECT_EQ(ini.ReadString("Site", "Usuario", ""), "João");  // Windows-1252, first wins
  EXPECT_FALSE(ini.ReadSN("Exporta", "Produtos", "N"));      // only capital S means yes
  EXPECT_EQ(ini.ReadString("Exporta", "Tabela", ""), "1,2");
  EXPECT_EQ(ini.ReadString("PADRAO_PEDIDO", "VEN_COD", ""), "7");  // last line, no line end
  EXPECT_EQ(ini.ReadInteger("Site", "Endereco", 5), 5);
  EXPECT_EQ(ini.ReadString("Nada", "x", "def"), "def");
  EXPECT_EQ(ini.Lines().back(), "VEN_COD = 7");
}

TEST(IniFile, SingleKeyWriteKeepsTheRestByteForByte) {
  std::string original =
      "[OPCAO]\r\nOpcao=13\r\n\r\n[Site]\r\nData=01/01/2020\r\nToken=abc\r\n[Exporta]\r\nX=1";
  std::string path = TempFile("write.ini", original);
  IniFile ini(path);
  ASSERT_TRUE(ini.WriteString("SITE", "data", "13/12/2026"));
  std::string text;
  ReadFileText(path, text);
  EXPECT_EQ(text,
            "[OPCAO]\r\nOpcao=13\r\n\r\n[Site]\r\nData=13/12/2026\r\nToken=abc\r\n"
            "[Exporta]\r\nX=1");
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_TRUE(ini.WriteString("Site", "TokenSeg", "r1"));
  ASSERT_TRUE(ini.WriteString("Novo", "K", "v"));
  ReadFileText(path, text);
  EXPECT_EQ(text,
            "[OPCAO]\r\nOpcao=13\r\n\r\n[Site]\r\nData=13/12/2026\r\nToken=abc\r\n"
            "TokenSeg=r1\r\n[Exporta]\r\nX=1\r\n[Novo]\r\nK=v\r\n");
  EXPECT_EQ(IniFile(path).ReadString("site", "tokenseg", ""), "r1");
}

TEST(IniFile, WriteKeepsWindows1252) {
  std::string path = TempFile("cp.ini", "[Site]\r\nNome=Jo\xE3o\r\n");
  IniFile ini(path);
  ini.WriteString("Site", "Outro", "Ação");
  std::string text;
  ReadFileText(path, text);
  EXPECT_EQ(text, "[Site]\r\nNome=Jo\xE3o\r\nOutro=A\xE7\xE3o\r\n");
}

TEST(IniFile, MissingFile) {
  IniFile ini("/nonexistent/dir/x.ini");
  EXPECT_FALSE(ini.Exists());
  EXPECT_EQ(ini.ReadString("a", "b", "d"), "d");
  EXPECT_FALSE(ini.WriteString("a", "b", "c"));
}

TEST(IniFile, BatchWriteKeepsUntouchedBytesAndRemovesKeys) {
  std::string original =
      "; feito no Windows\r\n[OPCAO]\r\nOpcao = 13\r\n\r\n[Site]\r\nEndereco=\"https://a\"\r\n"
      "Cor=1\r\nCode=Jo\xE3o\r\nCor=2\r\n[Outros]\r\nEmail=x@y\r\n";
  std::string path = TempFile("batch.ini", original);
  IniFile ini(path);
  ASSERT_TRUE(ini.WriteValues({{"OPCAO", "Opcao", "13"},           // unchanged: line kept
                               {"SITE", "Endereco", "https://a"},  // unchanged, quotes kept
                               {"Site", "Cor", std::nullopt},      // every copy removed
                               {"Site", "Usuario", "Ação"},
                               {"EXPORTA", "Produtos", "S"},
                               {"EXPORTA", "Tabela", ""}}));
  std::string text;
  ReadFileText(path, text);
  EXPECT_EQ(
      text,
      "; feito no Windows\r\n[OPCAO]\r\nOpcao = 13\r\n\r\n[Site]\r\nEndereco=\"https://a\"\r\n"
      "Code=Jo\xE3o\r\nUsuario=A\xE7\xE3o\r\n[Outros]\r\nEmail=x@y\r\n\r\n[EXPORTA]\r\n"
      "Produtos=S\r\nTabela=\r\n");
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniFile, BatchWriteCreatesWindowsStyleFile) {
  std::string path = TempFile("novo.ini", "");
  std::filesystem::remove(path);
  IniFile ini(path);
  ASSERT_TRUE(ini.WriteValues({{"OPCAO", "Opcao", "0"}, {"SITE", "Endereco", "Ação"}}));
  std::string text;
  ReadFileText(path, text);
  EXPECT_EQ(text, "[OPCAO]\r\nOpcao=0\r\n\r\n[SITE]\r\nEndereco=Ação\r\n");
}

TEST(IniFile, BatchWriteToASectionMatchedWithItsCase) {
  std::string path = TempFile("caso.ini", "[padrao_pedido]\r\nA=1\r\n[PADRAO_PEDIDO]\r\nB=2\r\n");
  IniFile ini(path);
  ASSERT_TRUE(ini.WriteValues({{"PADRAO_PEDIDO", "A", "3", true},
                               {"PADRAO_PEDIDO", "B", std::nullopt, true},
                               {"PADRAO_ENTIDADE", "C", "4", true}}));
  std::string text;
  ReadFileText(path, text);
  EXPECT_EQ(text,
            "[padrao_pedido]\r\nA=1\r\n[PADRAO_PEDIDO]\r\nA=3\r\n\r\n[PADRAO_ENTIDADE]\r\nC=4\r\n");
}
