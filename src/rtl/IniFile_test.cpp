/*
 * Tests IniFile on real files in a temporary directory of the process. They cover case-insensitive
 * reading of Windows-style files, byte-for-byte preservation on single and batch writes, and the
 * file's encoding kept on write. They also cover missing and unreadable files, the refusal of
 * input with line breaks, and the owner, group and mode of rewritten and new files. Tests that
 * need root skip themselves without it.
 */
#include "rtl/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "rtl/Files.h"

using namespace rtl;

namespace {
std::string TempFile(const std::string& name, const std::string& content) {
  // The directory name carries the pid, so runs of different processes do not share files.
  auto dir = std::filesystem::temp_directory_path() / ("jovini_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / name).string();
  // Mode 0644 differs from the 0600 given to new files, so the tests can tell a kept mode from a
  // fresh one.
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
  // Section and key match whatever their case: "opcao" finds [OPCAO].
  EXPECT_EQ(ini.ReadInteger("opcao", "OPCAO", 22), 13);
  // Spaces around '=' and the trailing space of the value are trimmed.
  EXPECT_EQ(ini.ReadString("Site", "endereco", ""), "https://x.test");
  EXPECT_EQ(ini.ReadString("Site", "Usuario", ""), "João");  // Windows-1252, first wins
  EXPECT_FALSE(ini.ReadSN("Exporta", "Produtos", "N"));      // only capital S means yes
  EXPECT_EQ(ini.ReadString("Exporta", "Tabela", ""), "1,2");
  EXPECT_EQ(ini.ReadString("PADRAO_PEDIDO", "VEN_COD", ""), "7");  // last line, no line end
  EXPECT_EQ(ini.ReadInteger("Site", "Endereco", 5), 5);
  EXPECT_EQ(ini.ReadString("Nada", "x", "def"), "def");
  // Lines() keeps the line as written, spaces included, without its line end.
  EXPECT_EQ(ini.Lines().back(), "VEN_COD = 7");
}

TEST(IniFile, SingleKeyWriteKeepsTheRestByteForByte) {
  std::string original =
      "[OPCAO]\r\nOpcao=13\r\n\r\n[Site]\r\nData=01/01/2020\r\nToken=abc\r\n[Exporta]\r\nX=1";
  std::string path = TempFile("write.ini", original);
  IniFile ini(path);
  // Both the section and the key are matched without case, and the line keeps the file's spelling
  // "Data".
  ASSERT_TRUE(ini.WriteString("SITE", "data", "13/12/2026"));
  std::string text;
  ReadFileText(path, text);
  EXPECT_EQ(text,
            "[OPCAO]\r\nOpcao=13\r\n\r\n[Site]\r\nData=13/12/2026\r\nToken=abc\r\n"
            "[Exporta]\r\nX=1");
  struct stat st {};
  stat(path.c_str(), &st);
  // The rewrite keeps the mode TempFile gave, not 0600.
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // the replaced file's mode

  // Goes after Token, the last key of [Site], ahead of [Exporta].
  ASSERT_TRUE(ini.WriteString("Site", "TokenSeg", "r1"));
  // WriteString appends a new section without a blank line, after giving "X=1" its line end.
  ASSERT_TRUE(ini.WriteString("Novo", "K", "v"));
  ReadFileText(path, text);
  EXPECT_EQ(text,
            "[OPCAO]\r\nOpcao=13\r\n\r\n[Site]\r\nData=13/12/2026\r\nToken=abc\r\n"
            "TokenSeg=r1\r\n[Exporta]\r\nX=1\r\n[Novo]\r\nK=v\r\n");
  // A fresh object reads the key back without regard to case.
  EXPECT_EQ(IniFile(path).ReadString("site", "tokenseg", ""), "r1");
}

TEST(IniFile, WriteKeepsWindows1252) {
  std::string path = TempFile("cp.ini", "[Site]\r\nNome=Jo\xE3o\r\n");
  IniFile ini(path);
  // The file is not valid UTF-8, so the new line is converted to the file's encoding before it is
  // written.
  ini.WriteString("Site", "Outro", "Ação");
  std::string text;
  ReadFileText(path, text);
  EXPECT_EQ(text, "[Site]\r\nNome=Jo\xE3o\r\nOutro=A\xE7\xE3o\r\n");
}

TEST(IniFile, MissingFile) {
  IniFile ini("/nonexistent/dir/x.ini");
  EXPECT_FALSE(ini.Exists());
  EXPECT_EQ(ini.ReadString("a", "b", "d"), "d");
  // The directory does not exist, so the atomic write fails.
  EXPECT_FALSE(ini.WriteString("a", "b", "c"));
}

// A write as root keeps the file its user's: owner, group and mode stay; a new file is 0600.
TEST(IniFile, WriteKeepsTheReplacedFilesOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string path = TempFile("dono.ini", "[Site]\r\nData=01/01/2026\r\n");
  // Gives the file to another user and group, so a kept owner can be told from root's.
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  IniFile ini(path);
  ASSERT_TRUE(ini.WriteString("Site", "Data", "13/12/2026"));
  ASSERT_TRUE(ini.WriteValues({{"Site", "Outra", std::string("1")}}));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(IniFile(path).ReadString("Site", "Data", ""), "13/12/2026");

  const std::string novo = std::filesystem::path(path).parent_path() / "novo.ini";
  std::filesystem::remove(novo);
  // A file root creates is root's, with mode 0600.
  ASSERT_TRUE(IniFile(novo).WriteString("Site", "Data", "x"));
  ASSERT_EQ(stat(novo.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A file that is there but cannot be read is told apart from a missing one, with the cause.
TEST(IniFile, UnreadableFileGivesTheCauseMissingFileNone) {
  const std::string path = TempFile("fechado.ini", "[Site]\r\nData=1\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  const std::string pasta = std::filesystem::path(path).parent_path() / "pasta.ini";
  std::filesystem::create_directories(pasta);
  // A directory is not a file that reads: Exists is false, but ReadError gives the cause.
  EXPECT_EQ(IniFile(pasta).ReadError(), "Is a directory");
  EXPECT_FALSE(IniFile(pasta).Exists());
  EXPECT_EQ(IniFile("/nonexistent/dir/x.ini").ReadError(), "");
  EXPECT_EQ(IniFile(path).ReadError(), "");
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read as another user";
  // The child drops to another user before reading. Its exit code carries the result, because
  // assertions in a forked child do not reach the parent's report.
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    IniFile ini(path);
    _exit(!ini.Exists() && ini.ReadError() == "Permission denied" ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(IniFile, BatchWriteKeepsUntouchedBytesAndRemovesKeys) {
  std::string original =
      "; feito no Windows\r\n[OPCAO]\r\nOpcao = 13\r\n\r\n[Site]\r\nEndereco=\"https://a\"\r\n"
      "Cor=1\r\nCode=Jo\xE3o\r\nCor=2\r\n[Outros]\r\nEmail=x@y\r\n";
  std::string path = TempFile("batch.ini", original);
  IniFile ini(path);
  // In order: an equal value ("Opcao = 13") and an equal unquoted value keep their lines, both Cor
  // lines are removed, Usuario goes after Code, and [EXPORTA] is appended with two keys.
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
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // the replaced file's mode
}

TEST(IniFile, BatchWriteCreatesWindowsStyleFile) {
  std::string path = TempFile("novo.ini", "");
  // Creating and then removing the file leaves the directory in place with no file, so the write
  // creates it.
  std::filesystem::remove(path);
  IniFile ini(path);
  ASSERT_TRUE(ini.WriteValues({{"OPCAO", "Opcao", "0"}, {"SITE", "Endereco", "Ação"}}));
  std::string text;
  ReadFileText(path, text);
  // With no file, the line end defaults to CR LF and the text stays UTF-8.
  EXPECT_EQ(text, "[OPCAO]\r\nOpcao=0\r\n\r\n[SITE]\r\nEndereco=Ação\r\n");
}

TEST(IniFile, BatchWriteToASectionMatchedWithItsCase) {
  std::string path = TempFile("caso.ini", "[padrao_pedido]\r\nA=1\r\n[PADRAO_PEDIDO]\r\nB=2\r\n");
  IniFile ini(path);
  // With exactSection, [padrao_pedido] is left alone: A=3 is added under [PADRAO_PEDIDO], B is
  // removed from it, and the new section keeps its spelling.
  ASSERT_TRUE(ini.WriteValues({{"PADRAO_PEDIDO", "A", "3", true},
                               {"PADRAO_PEDIDO", "B", std::nullopt, true},
                               {"PADRAO_ENTIDADE", "C", "4", true}}));
  std::string text;
  ReadFileText(path, text);
  EXPECT_EQ(text,
            "[padrao_pedido]\r\nA=1\r\n[PADRAO_PEDIDO]\r\nA=3\r\n\r\n[PADRAO_ENTIDADE]\r\nC=4\r\n");
}

// A section, key or value holding CR, LF or NUL would add lines of its own (a "[Proxy]"
// section, say): the write is refused with an error naming the file and the key, on one
// line, and the file keeps every byte. A good value is still written.
TEST(IniFile, RefusesLineBreaksAndNul) {
  const std::string original = "[Site]\r\nToken=velho\r\n";
  const std::string path = TempFile("recusa.ini", original);
  const struct {
    std::string section, key, value, named;
  } cases[] = {
      {"Site", "Token", "novo\r\n[Proxy]\r\nEndereco=10.0.0.1", "[Site], chave Token"},
      {"Site", "Token", "novo\n[Proxy]", "[Site], chave Token"},
      {"Site", "Token", "novo\r[Proxy]", "[Site], chave Token"},
      {"Site", "Token", std::string("novo\0[Proxy]", 12), "[Site], chave Token"},
      {"Site", "Tok\r\nen", "novo", "[Site], chave Tok\\r\\nen"},
      {"Site", std::string("Tok\0en", 6), "novo", "[Site], chave Tok\\x00en"},
      {"Site]\n[Proxy", "Endereco", "10.0.0.1", "[Site]\\n[Proxy], chave Endereco"},
  };
  // A fresh object for each case, so every write starts from the untouched file.
  for (const auto& c : cases) {
    IniFile ini(path);
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.named;
    EXPECT_NE(ini.WriteError().find(path), std::string::npos) << ini.WriteError();
    EXPECT_NE(ini.WriteError().find(c.named), std::string::npos) << ini.WriteError();
    // Control characters in the names appear escaped, so the message stays on one line.
    EXPECT_EQ(ini.WriteError().find_first_of(std::string("\r\n\0", 3)), std::string::npos);
    // One refused change of a batch refuses the batch.
    EXPECT_FALSE(ini.WriteValues(
        {{"Site", "Data", std::string("01/01/2025")}, {c.section, c.key, c.value}}));
    // Nor is a key of that kind removed.
    if ((c.section + c.key).find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
      EXPECT_FALSE(ini.WriteValues({{c.section, c.key, std::nullopt}}));
    }
    std::string text;
    ReadFileText(path, text);
    EXPECT_EQ(text, original) << c.named;
    // No injected section reached the file.
    EXPECT_FALSE(IniFile(path).SectionExists("Proxy"));
  }
  IniFile ini(path);
  // Characters such as '=', '+' and '/' are not refused, and they read back whole because the key
  // splits at the first '='.
  ASSERT_TRUE(ini.WriteString("Site", "Token", "novo-TOKEN_1.x/+=~"));
  EXPECT_EQ(ini.WriteError(), "");
  EXPECT_EQ(IniFile(path).ReadString("Site", "Token", ""), "novo-TOKEN_1.x/+=~");
  IniFile ausente("/nonexistent/dir/x.ini");
  EXPECT_FALSE(ausente.WriteString("Site", "Data", "x"));
  EXPECT_EQ(
      ausente.WriteError().rfind("Não foi possível gravar o arquivo /nonexistent/dir/x.ini", 0), 0u)
      << ausente.WriteError();
}
