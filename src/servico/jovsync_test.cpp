// Runs the real jovsync program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <regex>

#include "integracao/PassLock.h"
#include "rtl/FileLock.h"
#include "servico/ServiceTestHome.h"

using namespace std::chrono_literals;

namespace {

// stderrFile: where the program's standard error goes (inherited when empty).
pid_t Spawn(std::vector<std::string> args, const std::string& stderrFile = "") {
  args.insert(args.begin(), JOVSYNC_BINARY);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderrFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  pid_t pid = -1;
  int r = posix_spawn(&pid, JOVSYNC_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

// Exit code, or -signal when killed, or -1000 when it did not end within `limit`.
int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1000;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool HasMessage(const ServiceTestHome& home, const std::string& message) {
  auto m = home.LogMessages();
  return std::find(m.begin(), m.end(), message) != m.end();
}

}  // namespace

TEST(Jovsync, OnceWritesOneCycleToTheDailyLogOfHome) {
  ServiceTestHome home;
  home.WriteSettings("[Opcao]\r\nOpcao=22\r\n[Site]\r\nTempo=1\r\n");
  EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Path()}), 10s), 0);
  std::vector<std::string> lines = home.LogLines();
  ASSERT_EQ(lines.size(), 5u);
  const std::string t = R"(\d\d:\d\d:\d\d\|I\|)";
  const std::string mem = R"( Disponível : \d+ MB,  Programa : \d+\|)";
  const std::vector<std::string> expected = {
      t + R"(Inicia Processo\|)", t + "Inicio" + mem, t + R"(Fim do Processo\|)",
      t + R"(Executado Redutor de Memória\|)", t + "Fim" + mem};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i];
}

TEST(Jovsync, ServiceAnswersPauseContinueAndStopsOnSigterm) {
  ServiceTestHome home;
  home.WriteSettings("[Opcao]\r\nOpcao=22\r\n[Site]\r\nTempo=1\r\n");
  pid_t pid = Spawn({"--home", home.Path()});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntil([&] { return HasMessage(home, "I|Criando Thread do E-Commerce"); }));
  kill(pid, SIGUSR1);
  ASSERT_TRUE(WaitUntil([&] { return HasMessage(home, "I|Pausando Thread do E-Commerce"); }));
  kill(pid, SIGUSR2);
  ASSERT_TRUE(WaitUntil([&] { return HasMessage(home, "I|Continuando Thread do E-Commerce"); }));
  kill(pid, SIGTERM);  // the worker is in its start delay
  EXPECT_EQ(WaitExit(pid, 3s), 0);
  EXPECT_TRUE(HasMessage(home, "I|Parando Thread da E-Commerce"));
}

TEST(Jovsync, OnceWhileAnotherPassHoldsTheFolderSaysSoAndFails) {
  ServiceTestHome home;
  home.WriteSettings("[Opcao]\r\nOpcao=13\r\n[Site]\r\nTempo=1\r\n");
  rtl::FileLock other(home.Path() + "/" + integracao::kArquivoTrava);
  ASSERT_TRUE(other.Held());
  const std::string err = home.Path() + "/stderr.txt";
  EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Path()}, err), 10s), 1);
  std::string text;
  rtl::ReadFileText(err, text);
  EXPECT_NE(text.find("another pass of this platform is running"), std::string::npos) << text;
  auto messages = home.LogMessages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
    return m.rfind("E|Outra execução na pasta ", 0) == 0;
  }));
  EXPECT_FALSE(HasMessage(home, "I|Inicio de Leitura do INI"));
}

TEST(Jovsync, WrongArgumentsAndHelp) {
  EXPECT_EQ(WaitExit(Spawn({"--bogus"}), 5s), 2);
  EXPECT_EQ(WaitExit(Spawn({"--help"}), 5s), 0);
}
