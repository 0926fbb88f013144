/*
 * Checks the log writer and the exception dumps against real files in a test home folder. A fixed
 * clock makes file names and timestamps predictable, and standard error is captured so it can be
 * compared with the daily log. Registrador opens RegistraLog to the tests, and each test reads
 * back what was written.
 */
#include "integracao/LogServico.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ErpTeste.h"
#include "integracao/TProcJovECommerce.h"
#include "rtl/Files.h"

namespace {

// Makes FArqStream and RegistraLog reachable from the tests; the three overrides only return true,
// so the object can be built without any connection.
class Registrador : public TProcJovECommerce {
 public:
  using TProcJovECommerce::FArqStream;
  using TProcJovECommerce::RegistraLog;

 protected:
  bool ConectaEndereco() override { return true; }
  bool BuscaDados() override { return true; }
  bool CarregaCDS() override { return true; }
};

// The error_code overload leaves the list empty instead of throwing when the folder does not
// exist, which the check that an information line writes no file relies on.
std::vector<std::string> Arquivos(const std::string& pasta) {
  std::vector<std::string> nomes;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(pasta, ec))
    nomes.push_back(e.path().filename().string());
  return nomes;
}

}  // namespace

TEST(SalvaExcecao, DumpHasTheLayoutMasksSecretsAndStaysInItsFolder) {
  erpteste::Home home("dump");
  rtl::SetClock([] { return rtl::EncodeDate(2026, 12, 13) + rtl::EncodeTime(10, 20, 30, 0); });
  // PATCH is outside the four shown methods, so the dump's Método line stays empty; the name's
  // slashes and its leading dot become underscores, giving "_._.._cliente_Zé" plus the fixed
  // clock's 261213_102030.
  integracao::SalvaExcecao("../../cliente/Zé", "{\"senha\":\"s3cr3t\",\"nome\":\"x\"}",
                           "https://api.example/v1/pedidos?token=abc123&page=2", "PATCH",
                           "401 Unauthorized");
  // Restored before the assertions so that a failing ASSERT, which returns early, does not leave
  // later tests on the fixed clock.
  rtl::SetClock(nullptr);
  auto nomes = Arquivos(home.Programa() + "Log/Excecao");
  ASSERT_EQ(nomes.size(), 1u);
  EXPECT_EQ(nomes[0], "_._.._cliente_Zé_261213_102030.log");
  std::string texto;
  rtl::ReadFileText(home.Programa() + "Log/Excecao/" + nomes[0], texto);
  EXPECT_EQ(texto.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(texto.find("abc123"), std::string::npos);
  // A starts-with check: the token's key stays in the URL while its value abc123 is masked.
  EXPECT_EQ(texto.rfind("URL: https://api.example/v1/pedidos?token=", 0), 0u);
  EXPECT_NE(texto.find("\r\nMétodo: \r\n\r\n-------------------- BODY --------------------\r\n"),
            std::string::npos);
  EXPECT_NE(texto.find("-------------------- EXCECAO --------------------\r\n401 Unauthorized\r\n"
                       "----------------------------------------\r\n"),
            std::string::npos);
}

TEST(RegistraLog, ErrorSavesTheRequestMaskedAndEmptiesIt) {
  erpteste::Home home("err");
  Registrador r;
  r.FArqStream = "Authorization: Bearer tok999\r\n{\"sessionId\":\"sess42\"}";
  r.RegistraLog("aviso", "I");
  EXPECT_TRUE(Arquivos(home.Programa() + "Arquivos").empty());
  // Only an error line dumps the pending request to Arquivos, as one .err file, and then empties
  // FArqStream.
  r.RegistraLog("falhou", "E");
  auto nomes = Arquivos(home.Programa() + "Arquivos");
  ASSERT_EQ(nomes.size(), 1u);
  EXPECT_EQ(nomes[0].substr(nomes[0].size() - 4), ".err");
  std::string texto;
  rtl::ReadFileText(home.Programa() + "Arquivos/" + nomes[0], texto);
  EXPECT_EQ(texto.find("tok999"), std::string::npos);
  EXPECT_EQ(texto.find("sess42"), std::string::npos);
  EXPECT_TRUE(r.FArqStream.empty());
  r.RegistraLog("de novo", "E");  // empty stream: no second file
  EXPECT_EQ(Arquivos(home.Programa() + "Arquivos").size(), 1u);
  std::string log = home.LeLogDoDia();
  EXPECT_NE(log.find("|I|aviso|"), std::string::npos);
  EXPECT_NE(log.find("|E|falhou|"), std::string::npos);
}

// Every line goes to the day's file and, the same line, to standard error; a log that
// cannot be written is reported on standard error with its path, once.
TEST(LogServico, LineGoesToTheDailyFileAndToStandardError) {
  erpteste::Home home("logservico");
  rtl::SetClock([] { return rtl::EncodeDate(2026, 3, 7) + rtl::EncodeTime(9, 5, 3, 0); });
  testing::internal::CaptureStderr();
  // At 2026-03-07 09:05:03 the line goes to JovECommerce_260307.log; the CR LF inside the message
  // becomes two spaces and the Latin-1 byte \xE3 comes out as UTF-8 "ã". The file ends the line
  // with CR LF, standard error with LF only.
  integracao::LogServico("falha ao ler\r\npedido 12 de Jo\xE3o", "E");
  std::string erro = testing::internal::GetCapturedStderr();
  rtl::SetClock(nullptr);
  std::string texto;
  ASSERT_TRUE(rtl::ReadFileText(home.Programa() + "Log/JovECommerce_260307.log", texto));
  EXPECT_EQ(texto, "09:05:03|E|falha ao ler  pedido 12 de João|\r\n");
  EXPECT_EQ(erro, "09:05:03|E|falha ao ler  pedido 12 de João|\n");
}

// A reply quoted in a log line: whole when short, else an excerpt cut on a character and
// the reply's size.
TEST(LogServico, RepliesAreQuotedWholeOrAsAnExcerptWithTheirSize) {
  const int n = integracao::kTrechoResposta;
  // n - 1 x's and a two-byte ç make 2048 characters in 2052 bytes: the excerpt keeps the ç whole
  // and drops "fim".
  const std::string longa = std::string(n - 1, 'x') + "çfim";
  const std::pair<std::string, std::string> casos[] = {
      {"{\"erro\":\"Jo\xE3o\"}", "{\"erro\":\"João\"}"},
      {std::string(n, 'x'), std::string(n, 'x')},
      {longa,
       std::string(n - 1, 'x') + "ç [... resposta de " + std::to_string(longa.size()) + " bytes]"},
  };
  for (const auto& [resposta, trecho] : casos)
    EXPECT_EQ(integracao::TrechoResposta(resposta), trecho) << resposta.substr(0, 40);
}

TEST(LogServico, UnwritableLogIsReportedOnStandardErrorWithItsPath) {
  erpteste::Home home("logservico");
  // A plain file named Log blocks the folder's creation, so both calls lose their lines from the
  // file.
  rtl::WriteFileAtomic(home.Programa() + "Log", "a file where the folder should be");
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(integracao::LogServico("perdida", "I"));
  EXPECT_NO_THROW(integracao::CalculosMemoria("Inicio"));
  std::string erro = testing::internal::GetCapturedStderr();
  EXPECT_NE(erro.find("|I|perdida|\n"), std::string::npos) << erro;
  const std::string aviso = "jovsync: cannot create the log folder " + home.Programa() + "Log/";
  ASSERT_NE(erro.find(aviso), std::string::npos) << erro;
  // Two calls fail to write, yet the warning appears once: its first and last positions coincide.
  EXPECT_EQ(erro.find(aviso), erro.rfind(aviso)) << "said once";
}

TEST(LogServico, JournalLinesCarryTheirPriority) {
  // On the journal an error line gets <3> and an information line <6>, the syslog priorities; CR
  // LF becomes LF either way.
  EXPECT_EQ(integracao::LinhaErroPadrao("10:00:00|E|x|\r\n", "E", true), "<3>10:00:00|E|x|\n");
  EXPECT_EQ(integracao::LinhaErroPadrao("10:00:00|I|x|\r\n", "I", true), "<6>10:00:00|I|x|\n");
  EXPECT_EQ(integracao::LinhaErroPadrao("10:00:00|I|x|\r\n", "I", false), "10:00:00|I|x|\n");
}

TEST(LogServico, MemoryLineAndReport) {
  EXPECT_EQ(integracao::MemoryLine("Inicio", 1532, 20480),
            "Inicio Disponível : 1532 MB,  Programa : 20480");
  erpteste::Home home("memoria");
  integracao::TrimAppMemorySize();
  integracao::CalculosMemoria("Fim");
  std::string log = home.LeLogDoDia();
  EXPECT_NE(log.find("|I|Executado Redutor de Memória|"), std::string::npos) << log;
  EXPECT_NE(log.find("|I|Fim Disponível : "), std::string::npos) << log;
  EXPECT_NE(log.find(" MB,  Programa : "), std::string::npos);
}
