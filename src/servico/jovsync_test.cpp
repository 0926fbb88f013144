// Runs the real jovsync program.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <regex>
#include <thread>

#include "ErpTeste.h"
#include "fakes/FakePlatformServer.h"
#include "integracao/PassLock.h"
#include "jovlib/db/JovDatabase.h"
#include "net/RequestAbort.h"
#include "rtl/DailyLog.h"
#include "rtl/FileLock.h"
#include "rtl/IniFile.h"
#include "rtl/UniqueFd.h"
#include "servico/ServiceTestHome.h"

using namespace std::chrono_literals;

namespace {

// stderrFile, stdoutFile: where the program's standard error and output go ("" keeps the
// test's).
pid_t Spawn(std::vector<std::string> args, const std::string& stderrFile = "",
            const std::string& stdoutFile = "") {
  // args is a local copy, so the strings that argv points into stay valid while posix_spawn reads
  // them; argv[0] is the program path.
  args.insert(args.begin(), JOVSYNC_BINARY);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // For each non-empty name, the child opens that file as fd 2 or fd 1, truncating earlier output;
  // mode 0600 applies only when the file is created.
  for (const auto& [fd, file] : {std::pair{2, &stderrFile}, std::pair{1, &stdoutFile}})
    if (!file->empty())
      posix_spawn_file_actions_addopen(&actions, fd, file->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, JOVSYNC_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // -1 when spawning fails; tests assert a positive pid before signalling it.
  return rc == 0 ? pid : -1;
}

// Exit code, or -signal when killed, or -1000 when it did not end within `limit`.
int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  // Polls with WNOHANG until the child is reaped or limit passes.
  bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
  if (!ended) {
    // A child still running is killed and reaped, so no process outlives the test. -1000 cannot be
    // confused with an exit code (0 to 255) or a negated signal: SIGTERM gives -15.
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

constexpr uid_t kNobody = 65534;

// Gives `path` and everything in it to `uid` (links themselves, not what they point to).
void GiveTo(const std::string& path, uid_t uid) {
  // lchown changes a planted link itself, and the recursive iterator does not descend through
  // directory links, so the files a link points to keep their owner.
  ASSERT_EQ(lchown(path.c_str(), uid, uid), 0) << path;
  for (const auto& f : std::filesystem::recursive_directory_iterator(path))
    ASSERT_EQ(lchown(f.path().c_str(), uid, uid), 0) << f.path();
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  // lstat makes a link report its own owner and mode, not its target's.
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

}  // namespace

// Run as root in a folder of the service user, jovsync is that user: it follows no link the
// user planted to a file or folder of root's, and leaves its log and lock to the user.
TEST(Jovsync, RootRunInTheServiceUsersFolderIsThatUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run jovsync as root in another's folder";
  enum Links { LockAndLogFile, LogFolder, None };
  for (Links links : {LockAndLogFile, LogFolder, None}) {
    SCOPED_TRACE(links);
    ServiceTestHome home, rootsFolder;
    // rootsFolder is created by the root test process and holds the passwd file the links point
    // to; the run must leave that file alone.
    const std::string root = rootsFolder.Path() + "/";
    rtl::WriteFileAtomic(root + "passwd", "root:x:0:0\n", 0644);
    home.WriteSettings("[Opcao]\r\nOpcao=13\r\n[Site]\r\nTempo=1\r\n");
    const std::string log = home.Path() + "/Log/";
    const std::string dayLog = rtl::DailyLog(log).FileNameFor(rtl::Now());
    const std::string lock = home.Path() + "/" + integracao::kArquivoTrava;
    // LockAndLogFile links the lock and the day's log to that file, LogFolder links the whole log
    // folder to root's folder, and None plants no link.
    if (links == LockAndLogFile) {
      std::filesystem::create_directory(log);
      std::filesystem::create_symlink(root + "passwd", lock);
      std::filesystem::create_symlink(root + "passwd", dayLog);
    } else if (links == LogFolder) {
      std::filesystem::create_directory_symlink(rootsFolder.Path(), home.Path() + "/Log");
    }
    GiveTo(home.Path(), kNobody);
    // Expects exit code 1 in every case; standard error is discarded.
    EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Path()}, "/dev/null"), 10s), 1);
    struct stat target = StatOf(root + "passwd");
    EXPECT_EQ(target.st_uid, 0u);
    EXPECT_EQ(target.st_mode & 07777, 0644u);
    std::string text;
    rtl::ReadFileText(root + "passwd", text);
    EXPECT_EQ(text, "root:x:0:0\n");
    // A count of 1 means passwd is still alone in root's folder, so nothing was created through
    // the Log link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1);
    // With no links, the run creates the log folder, the day's log and the lock, and each must
    // belong to the folder's owner, not root.
    if (links == None) {
      for (const std::string& made : {log, dayLog, lock}) EXPECT_EQ(StatOf(made).st_uid, kNobody);
    }
  }
}

// The folder's owner may keep its log elsewhere through a link (Log -> /var/log/jovsync): a
// root run, once it is the owner, writes there.
TEST(Jovsync, RootRunFollowsTheOwnersLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run jovsync as root in another's folder";
  ServiceTestHome home, elsewhere;
  home.WriteSettings("[Opcao]\r\nOpcao=22\r\n[Site]\r\nTempo=1\r\n");
  // Log is a link to another folder that the same owner holds.
  std::filesystem::create_directory_symlink(elsewhere.Path(), home.Path() + "/Log");
  GiveTo(home.Path(), kNobody);
  GiveTo(elsewhere.Path(), kNobody);
  EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Path()}, "/dev/null"), 10s), 0);
  // The day's log lands in the linked folder and belongs to the owner.
  const std::string dayLog = rtl::DailyLog(elsewhere.Path()).FileNameFor(rtl::Now());
  std::string text;
  EXPECT_TRUE(rtl::ReadFileText(dayLog, text));
  EXPECT_NE(text.find("|I|Inicia Processo|"), std::string::npos) << text;
  EXPECT_EQ(StatOf(dayLog).st_uid, kNobody);
}

// Taking the owner's identity is the condition of a root run in another's folder.
TEST(Jovsync, RootRunRefusesAFolderOfAnOwnerWithoutUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run jovsync as root in another's folder";
  constexpr uid_t kUnknown = 54321;
  // The test needs an owner with no user entry, so it skips when this uid has one.
  if (getpwuid(kUnknown) != nullptr) GTEST_SKIP() << "uid 54321 has a user here";
  ServiceTestHome home, other;
  home.WriteSettings("[Opcao]\r\nOpcao=22\r\n");
  GiveTo(home.Path(), kUnknown);
  const std::string errors = other.Path() + "/stderr.txt";
  EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Path()}, errors), 10s), 2);
  std::string text;
  rtl::ReadFileText(errors, text);
  EXPECT_EQ(text, "jovsync: run as root in " + home.Path() +
                      "/: its owner, uid 54321, has no user entry; nothing was done\n");
  // The run refuses before creating anything in the home.
  EXPECT_FALSE(std::filesystem::exists(home.Path() + "/Log"));
}

// The day's log and standard error carry the same lines.
TEST(Jovsync, OnceWritesOneCycleToTheDailyLogOfHomeAndToStandardError) {
  ServiceTestHome home;
  home.WriteSettings("[Opcao]\r\nOpcao=22\r\n[Site]\r\nTempo=1\r\n");
  const std::string errors = home.Path() + "/stderr.txt";
  EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Path()}, errors), 10s), 0);
  std::vector<std::string> lines = home.LogLines();
  ASSERT_EQ(lines.size(), 6u);
  // Each line starts with a time and level I; the memory lines carry whole-number MB counts.
  const std::string t = R"(\d\d:\d\d:\d\d\|I\|)";
  const std::string mem = R"( Disponível : \d+ MB,  Programa : \d+\|)";
  const std::vector<std::string> expected = {
      t + R"(Inicia Processo\|)",
      t + "Inicio" + mem,
      t + R"(Plataforma 22 \(nenhuma\) sem conector: nada é trocado; configurações .*\|)",
      t + R"(Fim do Processo\|)",
      t + R"(Executado Redutor de Memória\|)",
      t + "Fim" + mem};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i];
  std::string text;
  ASSERT_TRUE(rtl::ReadFileText(errors, text));
  std::string joined;
  for (const std::string& l : lines) joined += l + "\n";
  // Standard error repeats the log lines in the same order, each ending in a newline.
  EXPECT_EQ(text, joined);
}

TEST(Jovsync, UnwritableLogFolderIsReportedOnStandardError) {
  ServiceTestHome home;
  home.WriteSettings("[Opcao]\r\nOpcao=22\r\n");
  // A plain file named Log blocks creation of the log folder.
  rtl::WriteFileAtomic(home.Path() + "/Log", "a file where the folder should be");
  const std::string errors = home.Path() + "/stderr.txt";
  // The pass still succeeds: the failure goes to standard error, and the cycle's lines follow it
  // there.
  EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Path()}, errors), 10s), 0);
  std::string text;
  ASSERT_TRUE(rtl::ReadFileText(errors, text));
  EXPECT_NE(text.find("jovsync: cannot create the log folder " + home.Path() + "/Log/"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("|I|Inicia Processo|"), std::string::npos);
}

// A FIFO in place of the day's log, the lock or the settings is refused at once, naming
// it, and a stop ends the service whatever file is there.
TEST(Jovsync, AFifoInPlaceOfAFileNeverHoldsTheProgram) {
  ServiceTestHome home;
  const std::string settings = "[Opcao]\r\nOpcao=13\r\n[Site]\r\nTempo=1\r\n";
  // Each case puts a FIFO where a file is expected; opening a FIFO for writing blocks until a
  // reader appears.
  const std::string day = rtl::DailyLog(home.Path() + "/Log/").FileNameFor(rtl::Now());
  const std::string lock = home.Path() + "/" + integracao::kArquivoTrava;
  const std::string ini = home.Path() + "/JovECommerce.INI";
  const std::string errors = home.Path() + "/stderr.txt";
  // said is the text expected on standard error; the lock and settings cases show up as log lines,
  // which reach standard error too.
  const struct {
    std::string fifo, said;
  } cases[] = {
      {day, "jovsync: cannot open the log file " + day + ": Not a regular file\n"},
      {lock, "|E|Não foi possível travar a execução na pasta " + home.Path() + "/: " + lock +
                 ": Not a regular file|"},
      {ini, "|E|Não foi possível ler o arquivo INI " + ini + ": Not a regular file|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fifo);
    std::filesystem::remove_all(home.Path() + "/Log");
    std::filesystem::create_directory(home.Path() + "/Log");
    home.WriteSettings(settings);
    std::filesystem::remove(c.fifo);
    ASSERT_EQ(mkfifo(c.fifo.c_str(), 0600), 0);
    EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Path()}, errors), 10s), 1);
    std::string text;
    rtl::ReadFileText(errors, text);
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    // The FIFO is left in place, not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(c.fifo));
    std::filesystem::remove(c.fifo);
  }
  // In service mode with a FIFO as the day's log, the program must keep running and still end with
  // 0 on SIGTERM.
  home.WriteSettings("[Opcao]\r\nOpcao=22\r\n[Site]\r\nTempo=1\r\n");
  std::filesystem::remove(day);
  ASSERT_EQ(mkfifo(day.c_str(), 0600), 0);
  pid_t pid = Spawn({"--home", home.Path()}, errors);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntil([&] {
    std::string text;
    rtl::ReadFileText(errors, text);
    return text.find("|I|Criando Thread do E-Commerce|") != std::string::npos;
  }));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid, 3s), 0);
}

TEST(Jovsync, HangupIsLoggedAndIgnored) {
  ServiceTestHome home;
  home.WriteSettings("[Opcao]\r\nOpcao=22\r\n[Site]\r\nTempo=1\r\n");
  pid_t pid = Spawn({"--home", home.Path()}, home.Path() + "/stderr.txt");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntil([&] { return HasMessage(home, "I|Criando Thread do E-Commerce"); }));
  kill(pid, SIGHUP);
  ASSERT_TRUE(WaitUntil([&] {
    return HasMessage(home,
                      "I|Sinal SIGHUP recebido e ignorado: as configurações são lidas a cada "
                      "passagem");
  }));
  // waitpid with WNOHANG returns 0 while the child has not ended.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid, 3s), 0);
}

TEST(Jovsync, ServiceAnswersPauseContinueAndStopsOnSigterm) {
  ServiceTestHome home;
  home.WriteSettings("[Opcao]\r\nOpcao=22\r\n[Site]\r\nTempo=1\r\n");
  pid_t pid = Spawn({"--home", home.Path()});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntil([&] { return HasMessage(home, "I|Criando Thread do E-Commerce"); }));
  // SIGUSR1 pauses and SIGUSR2 continues the worker; each signal is confirmed by its log line
  // before the next is sent.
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
  // The test takes the pass lock itself, so the program finds the folder held.
  rtl::FileLock other(home.Path() + "/" + integracao::kArquivoTrava);
  ASSERT_TRUE(other.Held());
  const std::string err = home.Path() + "/stderr.txt";
  EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Path()}, err), 10s), 1);
  std::string text;
  rtl::ReadFileText(err, text);
  EXPECT_NE(text.find("another pass of this platform is running"), std::string::npos) << text;
  auto messages = home.LogMessages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
    // rfind with position 0 tests for a prefix.
    return m.rfind("E|Outra execução na pasta ", 0) == 0;
  }));
  // The pass stops before it reads its settings.
  EXPECT_FALSE(HasMessage(home, "I|Inicio de Leitura do INI"));
}

// With every kind of ERP (fbclient installs signal handlers of its own), SIGTERM ends a
// --once pass waiting on a store that never answers within seconds: the pass ends failed
// and writes nothing.
TEST(Jovsync, OnceEndsSoonOnSigtermWhileTheStoreHangs) {
  // Runs once for each ERP kind available on this machine.
  for (erpteste::Tipo tipo : erpteste::Disponiveis()) {
    SCOPED_TRACE(erpteste::Nome(tipo));
    fakes::FakePlatformServer loja;
    const std::string api = loja.BaseUrl() + "/admin/api/2024-01";
    // The orders request stalls, so the pass hangs waiting on the store.
    loja.OnSequence("GET", "/admin/api/2024-01/orders.json", {fakes::CannedReply().Stall()});
    erpteste::Home home("sigterm");
    erpteste::BaseErp base = erpteste::Cria(
        tipo, "sigterm" + std::to_string(static_cast<int>(tipo)) + "_" + std::to_string(getpid()));
    base.GravaJovIni(home.Pasta());
    home.GravaConfiguracao("[OPCAO]\r\nOpcao=13\r\n[Site]\r\nEndereco=" + api +
                           "\r\nStatusPedido=any\r\nData=01/01/2020\r\nTempo=1\r\n"
                           "[Exporta]\r\nTabela=01\r\nDeposito=01\r\n");
    pid_t pid = Spawn({"--once", "--home", home.Programa()}, home.Programa() + "stderr.txt");
    ASSERT_GT(pid, 0);
    // Allows up to 60 s, since the ERP connection may take long before the first request.
    ASSERT_TRUE(WaitUntil([&] { return loja.RequestCount() >= 1; }, 60s));
    // Gives the request time to settle into its wait before the stop arrives.
    std::this_thread::sleep_for(300ms);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 5s), 1);
    const std::string log = home.LeLogDoDia();
    EXPECT_NE(log.find(std::string(net::RequestAbortedMessage) + "|"), std::string::npos) << log;
    EXPECT_NE(log.find("|I|Termino da Execução com Problemas|"), std::string::npos) << log;
    auto erp = base.Conecta();
    // No order reached the ERP table.
    EXPECT_EQ(erpteste::Linhas(*erp, "SELECT COUNT(*) FROM PEDIDO_001")[0][0], "0");
    // The start date in the settings stays as it was written.
    EXPECT_EQ(rtl::IniFile(home.Programa() + "JovECommerce.INI").ReadString("Site", "Data", ""),
              "01/01/2020");
  }
}

// Credentials made of escape-like characters and a store refusing with a text of such
// characters (more ways of reading it than the masking follows at one place): the pass ends
// by itself with the refusal reported, and neither credential shows in the log, on standard
// output or error, or in an event.
TEST(Jovsync, ARefusalSpelledLikeTheCredentialsEndsThePassMasked) {
  // PostgreSQL when it is available, otherwise the embedded Firebird.
  const erpteste::Tipo tipo = erpteste::Disponivel(erpteste::Tipo::PostgreSQL)
                                  ? erpteste::Tipo::PostgreSQL
                                  : erpteste::Tipo::FirebirdEmbarcado;
  // Both credentials are made only of percent signs and digits, like the refusal text below.
  const std::string usuario = "25%25%25%%25%25%%", senha = "%%%%%%";
  fakes::FakePlatformServer loja;
  // Login succeeds with a token; the orders list is then refused with a 400 and a plain-text body.
  loja.On("POST", "/api/Login", {200, "\"tk-9f8e7d6c\""});
  loja.On("GET", "/api/ListaPedido", {400, "25%25%25%25%25%25%25%25%25", "text/plain"});
  erpteste::Home home("mascara");
  erpteste::BaseErp base = erpteste::Cria(tipo, "mascara_" + std::to_string(getpid()));
  base.GravaJovIni(home.Pasta());
  home.GravaConfiguracao("[OPCAO]\r\nOpcao=16\r\n[Site]\r\nEndereco=" + loja.BaseUrl() +
                         "/api\r\nUsuario=" + usuario + "\r\nSenha=" + senha +
                         "\r\nData=01/01/2020\r\nTempo=1\r\n");
  const std::string erro = home.Programa() + "stderr.txt";
  const std::string saida = home.Programa() + "stdout.txt";
  EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Programa()}, erro, saida), 90s), 1);
  // Two requests, one login and one refused list, so the refusal is not retried.
  EXPECT_EQ(loja.RequestCount(), 2u);
  auto erp = base.Conecta();
  std::string eventos;
  // Events are flattened into "EVENTO|DESCRICAO" lines so they can be searched as text.
  for (const auto& l : erpteste::Linhas(*erp, "SELECT EVENTO, DESCRICAO FROM LOG_INTEGRACAO"))
    eventos += l[0] + "|" + l[1] + "\n";
  const std::string log = home.LeLogDoDia();
  // Ideris reports to the events alone.
  EXPECT_NE(eventos.find("Busca de Pedidos|Nao foi possivel buscar os pedidos na API. Retorno: "),
            std::string::npos)
      << eventos;
  EXPECT_NE(log.find("|I|Termino da Execução com Problemas|"), std::string::npos) << log;
  std::string textoErro, textoSaida;
  rtl::ReadFileText(erro, textoErro);
  rtl::ReadFileText(saida, textoSaida);
  // Each credential is checked in each of the four outputs.
  for (const std::string& segredo : {usuario, senha})
    for (const std::string& texto : {log, textoErro, textoSaida, eventos})
      EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo << " in:\n" << texto;
}

// A database server that takes the connection and never answers: an attach to it hangs,
// as an embedded database's first attach may take many seconds.
class ServidorMudo {
 public:
  // SOCK_CLOEXEC keeps the listener out of the spawned jovsync processes.
  ServidorMudo() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // The port is left at zero, so bind takes a free one and getsockname reads it back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(fd_.Get(), 8) != 0 ||
        ::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&a), &n) != 0)
      throw std::runtime_error("loopback listener");
    porta_ = ntohs(a.sin_port);
  }
  std::string Porta() const { return std::to_string(porta_); }
  // Accepts the next connection within `limite` (kept open, never answered).
  bool Aceita(std::chrono::milliseconds limite) {
    pollfd p{fd_.Get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limite.count())) != 1) return false;
    // Accepted sockets stay open in aceitas_ until the object ends, so the client keeps waiting
    // instead of seeing the connection close.
    aceitas_.emplace_back(::accept4(fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    return true;
  }

 private:
  rtl::UniqueFd fd_;
  std::vector<rtl::UniqueFd> aceitas_;
  int porta_ = 0;
};

// A stop that comes while the ERP attach hangs ends the --once pass within seconds, with
// nothing written, on both kinds of server connection.
TEST(Jovsync, OnceEndsSoonOnSigtermDuringTheDatabaseAttach) {
  ServidorMudo mudo;
  const std::vector<std::pair<std::string, std::string>> bancos = {
      {"POSTGRES", "127.0.0.1:" + mudo.Porta()}, {"FIREBIRD", "127.0.0.1/" + mudo.Porta() + ":"}};
  for (const auto& [banco, servidor] : bancos) {
    SCOPED_TRACE(banco);
    erpteste::Home home("attach");
    // A hand-written Jov.INI points the ERP connection at the silent server.
    rtl::WriteFileAtomic(home.Pasta() + "/Jov.INI",
                         "[Banco]\r\nbase=/erp/mudo.fdb\r\nservidor=" + servidor +
                             "\r\nusuario=SYSDBA\r\nsenha=x\r\nversao=\r\nbanco=" + banco +
                             "\r\n",
                         0600);
    home.GravaConfiguracao(
        "[OPCAO]\r\nOpcao=13\r\n[Site]\r\nEndereco=http://127.0.0.1:9/admin/api/2024-01"
        "\r\nData=01/01/2020\r\nTempo=1\r\n");
    pid_t pid = Spawn({"--once", "--home", home.Programa()}, home.Programa() + "stderr.txt");
    ASSERT_GT(pid, 0);
    // Once the program has connected, its attach waits for an answer that never comes.
    ASSERT_TRUE(mudo.Aceita(60s));
    std::this_thread::sleep_for(300ms);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 5s), 1);
    const std::string log = home.LeLogDoDia();
    EXPECT_NE(log.find("|I|Parada durante a conexão à base de dados: nada foi gravado|"),
              std::string::npos)
        << log;
    EXPECT_EQ(rtl::IniFile(home.Programa() + "JovECommerce.INI").ReadString("Site", "Data", ""),
              "01/01/2020");
  }
}

TEST(Jovsync, WrongArgumentsAndHelp) {
  // An unknown option exits with 2; --help exits with 0.
  EXPECT_EQ(WaitExit(Spawn({"--bogus"}), 5s), 2);
  EXPECT_EQ(WaitExit(Spawn({"--help"}), 5s), 0);
  // A home folder that does not exist is not created as a new, empty installation.
  ServiceTestHome home;
  const std::string missing = home.Path() + "/typo";
  const std::string errors = home.Path() + "/stderr.txt";
  // A missing home exits with 2 and leaves no folder behind.
  EXPECT_EQ(WaitExit(Spawn({"--once", "--home", missing}, errors), 5s), 2);
  EXPECT_FALSE(std::filesystem::exists(missing));
  std::string text;
  rtl::ReadFileText(errors, text);
  EXPECT_EQ(text, "jovsync: --home: the folder " + missing + " does not exist\n");
}

// Settings that allow no pass: the first line names the file or key at fault, no platform,
// and the program fails (the service too, after its start delay, rather than idle).
TEST(Jovsync, SettingsThatAllowNoPassFailNamingTheFileOrKey) {
  ServiceTestHome home;
  const std::string ini = home.Path() + "/JovECommerce.INI";
  const std::string errors = home.Path() + "/stderr.txt";
  // With no settings file, --once fails with exactly one log message naming the file.
  EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Path()}, errors), 10s), 1);
  EXPECT_EQ(home.LogMessages(), std::vector<std::string>{"E|Não encontrou o arquivo INI " + ini});

  home.WriteSettings("[Opcao]\r\nOpcao=99\r\n");
  const std::string erro = "E|Nenhuma passagem: [Opcao] Opcao=\"99\" inválido no arquivo " + ini +
                           ": use de 0 a 21 (uma plataforma), 22 (nenhuma plataforma) ou -1 "
                           "(nenhuma passagem)";
  // The log is cleared so the next run's lines stand alone.
  std::filesystem::remove_all(home.Path() + "/Log");
  EXPECT_EQ(WaitExit(Spawn({"--once", "--home", home.Path()}, errors), 10s), 1);
  EXPECT_EQ(home.LogMessages(), std::vector<std::string>{erro});

  std::filesystem::remove_all(home.Path() + "/Log");
  // Without --once, the service ends by itself with code 1 after its start delay; the 45 s limit
  // leaves room for that delay.
  EXPECT_EQ(WaitExit(Spawn({"--home", home.Path()}, errors), 45s), 1);
  auto m = home.LogMessages();
  // The error is logged once, and no cycle begins.
  EXPECT_EQ(std::count(m.begin(), m.end(), erro), 1);
  EXPECT_FALSE(HasMessage(home, "I|Inicia Processo"));
}
