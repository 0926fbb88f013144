// The helper's real system against temp folders and a stand-in systemctl: arguments reach
// the program one by one, untouched, and its exit status comes back.
#include "servctl/SistemaSystemd.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "rtl/Files.h"

namespace servctl {
namespace {

namespace fs = std::filesystem;

class SistemaSystemdTeste : public ::testing::Test {
 protected:
  void SetUp() override {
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
  EXPECT_EQ(s.Systemctl({"enable", "a b.service", "$(touch x)", "; id", "*"}), 0);
  EXPECT_EQ(s.Systemctl({"falha"}), 3);
  EXPECT_EQ(Argumentos(), "enable\na b.service\n$(touch x)\n; id\n*\nfalha\n");
  EXPECT_FALSE(fs::exists("x"));
  EXPECT_EQ(SistemaSystemd("/nenhuma", {}, "/nenhum/systemctl").Systemctl({"start"}), 127);
}

TEST_F(SistemaSystemdTeste, ReadsTheAdministratorsUnitFirstAndWritesOnlyThere) {
  SistemaSystemd s = Sistema();
  rtl::WriteFileAtomic((pasta_ / "lib" / "a.service").string(), "pacote", 0644);
  EXPECT_EQ(s.LeUnidade("a.service"), "pacote");
  EXPECT_FALSE(s.LeUnidadeLocal("a.service"));
  EXPECT_FALSE(s.LeUnidade("b.service"));
  ASSERT_TRUE(s.GravaUnidade("a.service", "local"));
  EXPECT_EQ(s.LeUnidade("a.service"), "local");
  EXPECT_EQ(fs::status(pasta_ / "etc" / "a.service").permissions() & fs::perms::all,
            fs::perms(0644));
  EXPECT_TRUE(s.RemoveUnidade("a.service"));
  EXPECT_TRUE(s.RemoveUnidade("a.service"));  // already gone
  EXPECT_EQ(s.LeUnidade("a.service"), "pacote");
}

}  // namespace
}  // namespace servctl
