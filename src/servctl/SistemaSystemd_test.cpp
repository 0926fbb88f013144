// The helper's real system against temp folders and a stand-in systemctl: arguments reach
// the program one by one, untouched, and its exit status comes back.
#include "servctl/SistemaSystemd.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "rtl/Files.h"

namespace servctl {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder holding etc and lib unit folders. It also holds a shell
// script in systemctl's place that appends each argument, one per line, to its own name plus
// .args, and exits 3 when the first argument is falha.
class SistemaSystemdTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs and tests apart; leftovers from an earlier
    // run are removed first.
    pasta_ = fs::temp_directory_path() /
             ("servctl_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(pasta_);
    fs::create_directories(pasta_ / "etc");
    fs::create_directories(pasta_ / "lib");
    systemctl_ = (pasta_ / "systemctl").string();
    rtl::WriteFileAtomic(systemctl_,
                         "#!/bin/sh\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.args\"\n"
                         "[ \"$1\" = falha ] && exit 3\n"
                         "exit 0\n",
                         0755);
  }
  void TearDown() override { fs::remove_all(pasta_); }
  SistemaSystemd Sistema() {
    // etc serves as the local folder and lib as the only further folder.
    return SistemaSystemd((pasta_ / "etc").string(), {(pasta_ / "lib").string()}, systemctl_);
  }
  std::string Argumentos() {
    std::string texto;
    rtl::ReadFileText(systemctl_ + ".args", texto);
    return texto;
  }
  fs::path pasta_;
  std::string systemctl_;
};

TEST_F(SistemaSystemdTeste, PassesEachArgumentAsItIsAndReturnsTheStatus) {
  SistemaSystemd s = Sistema();
  // A shell would split the space, run the substitution, obey the separator and expand the glob;
  // the recorded lines show each argument reached the program unchanged.
  EXPECT_EQ(s.Systemctl({"enable", "a b.service", "$(touch x)", "; id", "*"}), 0);
  EXPECT_EQ(s.Systemctl({"falha"}), 3);
  EXPECT_EQ(Argumentos(), "enable\na b.service\n$(touch x)\n; id\n*\nfalha\n");
  // No file x in the current folder means $(touch x) never ran.
  EXPECT_FALSE(fs::exists("x"));
  // A program path that does not exist gives 127.
  EXPECT_EQ(SistemaSystemd("/nenhuma", {}, "/nenhum/systemctl").Systemctl({"start"}), 127);
}

TEST_F(SistemaSystemdTeste, ReadsTheAdministratorsUnitFirstAndWritesOnlyThere) {
  SistemaSystemd s = Sistema();
  rtl::WriteFileAtomic((pasta_ / "lib" / "a.service").string(), "pacote", 0644);
  // With nothing in etc the lib copy is found, while the local read alone finds nothing.
  EXPECT_EQ(s.LeUnidade("a.service"), "pacote");
  EXPECT_FALSE(s.LeUnidadeLocal("a.service"));
  EXPECT_FALSE(s.LeUnidade("b.service"));
  ASSERT_TRUE(s.GravaUnidade("a.service", "local"));
  // The written local copy now shadows the lib one and has mode 0644.
  EXPECT_EQ(s.LeUnidade("a.service"), "local");
  EXPECT_EQ(fs::status(pasta_ / "etc" / "a.service").permissions() & fs::perms::all,
            fs::perms(0644));
  EXPECT_TRUE(s.RemoveUnidade("a.service"));
  EXPECT_TRUE(s.RemoveUnidade("a.service"));  // already gone
  // Once the local copy is removed, the lib copy shows through again.
  EXPECT_EQ(s.LeUnidade("a.service"), "pacote");
}

// A program under /tmp (world-writable) is refused before anything is written or run.
TEST_F(SistemaSystemdTeste, InstallRefusesAProgramOthersCanReplace) {
  SistemaSystemd s = Sistema();
  const fs::path programa = pasta_ / "bin" / "jovsync";
  fs::create_directories(programa.parent_path());
  ASSERT_TRUE(rtl::WriteFileAtomic(programa.string(), "#!/bin/sh\n", 0755));
  Resultado r = Executa({"instalar", "evil", "Loja", programa.string(), "/var/lib/j"}, s);
  EXPECT_EQ(r.status, kRecusado);
  EXPECT_NE(r.mensagem.find("/tmp pode ser alterado por outros usuários"), std::string::npos)
      << r.mensagem;
  // Neither the unit file nor the script's argument file exists, so the refusal came before any
  // write or systemctl call.
  EXPECT_FALSE(fs::exists(pasta_ / "etc" / "evil.service"));
  EXPECT_FALSE(fs::exists(systemctl_ + ".args"));
}

// Owners and modes along the path, as given and through symbolic links, in a folder of
// root's own (the tests run as root).
TEST(ProgramaInseguro, EveryFolderUpToTheRootAndTheFileBelongToRootAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  // mkdtemp replaces the X's in place, so modelo then names the created folder.
  std::string modelo = "/run/servctl_XXXXXX";
  ASSERT_NE(mkdtemp(modelo.data()), nullptr);
  const fs::path base = modelo;
  ASSERT_EQ(chmod(base.c_str(), 0755), 0);
  // Removes the whole tree when the test ends, also after a failed ASSERT.
  struct Remove {
    fs::path p;
    ~Remove() { fs::remove_all(p); }
  } remove{base};
  // ProgramaInseguro checks every folder up to /, so the test cannot pass where / or /run belongs
  // to another user or is writable by group or others (mode bits 022).
  for (const char* pasta : {"/", "/run"}) {
    struct stat st;
    if (stat(pasta, &st) != 0 || st.st_uid != 0 || (st.st_mode & 022))
      GTEST_SKIP() << pasta << " is not root's alone here";
  }

  // Helpers that create a file or folder with the given mode, the given owner and group root;
  // 65534 serves as an owner other than root.
  auto arquivo = [](const fs::path& p, unsigned modo, uid_t dono) {
    fs::create_directories(p.parent_path());
    rtl::WriteFileAtomic(p.string(), "#!/bin/sh\n", modo);
    EXPECT_EQ(chown(p.c_str(), dono, 0), 0);
  };
  auto pasta = [](const fs::path& p, unsigned modo, uid_t dono) {
    fs::create_directories(p);
    EXPECT_EQ(chmod(p.c_str(), modo), 0);
    EXPECT_EQ(chown(p.c_str(), dono, 0), 0);
  };
  // boa passes, and each other case breaks one rule: a file of another owner, a group-writable
  // file, a folder anyone can write, a folder of another owner, and a folder where a file is
  // expected.
  pasta(base / "boa", 0755, 0);
  arquivo(base / "boa" / "jovsync", 0755, 0);
  arquivo(base / "boa" / "alheio" / "jovsync", 0755, 65534);
  arquivo(base / "boa" / "grupo" / "jovsync", 0775, 0);
  pasta(base / "aberta", 0777, 0);
  arquivo(base / "aberta" / "jovsync", 0755, 0);
  pasta(base / "dono", 0755, 65534);
  arquivo(base / "dono" / "jovsync", 0755, 0);
  fs::create_directories(base / "boa" / "pasta" / "jovsync");
  fs::create_directories(base / "links");
  // A link to the good file passes; a link to the open folder fails under the link's own name.
  fs::create_symlink(base / "boa" / "jovsync", base / "links" / "jovsync");
  fs::create_symlink(base / "aberta", base / "links" / "aberta");
  // atalho sits in the open folder and points to boa.
  fs::create_directory_symlink(base / "boa", base / "aberta" / "atalho");

  const std::string b = base.string();
  // An empty string means the program is accepted.
  EXPECT_EQ(ProgramaInseguro(b + "/boa/jovsync"), "");
  EXPECT_EQ(ProgramaInseguro(b + "/links/jovsync"), "");
  const std::pair<std::string, std::string> recusados[] = {
      {b + "/boa/alheio/jovsync", b + "/boa/alheio/jovsync pertence ao usuário 65534"},
      {b + "/boa/grupo/jovsync", b + "/boa/grupo/jovsync pode ser alterado por outros usuários"},
      {b + "/aberta/jovsync", b + "/aberta pode ser alterado por outros usuários"},
      {b + "/dono/jovsync", b + "/dono pertence ao usuário 65534"},
      {b + "/links/aberta/jovsync", b + "/links/aberta pode ser alterado por outros usuários"},
      // A link in a folder others can write may be turned elsewhere.
      {b + "/aberta/atalho/jovsync", b + "/aberta pode ser alterado por outros usuários"},
      {b + "/boa/pasta/jovsync", b + "/boa/pasta/jovsync não é um arquivo comum"},
      {b + "/boa/nenhum/jovsync", b + "/boa/nenhum/jovsync: No such file or directory"},
  };
  // Each refused path gives one reason naming the offending path; a missing file gives the
  // system's error text.
  for (const auto& [caminho, motivo] : recusados) EXPECT_EQ(ProgramaInseguro(caminho), motivo);
}

}  // namespace
}  // namespace servctl
