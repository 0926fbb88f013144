// One pass at a time: the folder and ERP locks, a pass that meets a held lock, passes of
// separate processes started together, and one customer row per document when two
// platforms write the same customer at once.
#include "integracao/PassLock.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "integracao/GravaDadosTeste.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovDatabase.h"
#include "rtl/FileLock.h"

using namespace gravateste;
using integracao::LockResult;
using integracao::PassLock;

namespace {

using Clock = std::chrono::steady_clock;

Importacao UmPedido() {
  Importacao d;
  d.clientes = {{{"CODCLI", "c1"}, {"CNPJ", "123.456.789-09"}, {"NOME", "Maria"}}};
  d.pedidos = {{{"NUMERO", "p1"},
                {"CODCLI", "c1"},
                {"PED_CLI", "EC_1"},
                {"DT_EMISSAO", rtl::EncodeDate(2024, 5, 10)}}};
  d.itens = {{{"NUMERO", "p1"}, {"CODIGO", "1001"}, {"QTDE", 1.0}, {"PRECO", 10.0}}};
  return d;
}

// Every kind is instantiated, and skipped here when its server is absent: the list of
// kinds at hand is not known yet when the tests are listed at build time.
class Trava : public PorBase {
 protected:
  void SetUp() override {
    auto disponiveis = erpteste::Disponiveis();
    if (std::find(disponiveis.begin(), disponiveis.end(), GetParam()) == disponiveis.end())
      GTEST_SKIP() << erpteste::Nome(GetParam()) << ": no test server (JOV_TEST_* not set)";
  }

  // Inserts into ENTIDADE and PEDIDO take a while, so that passes started together overlap.
  static void TornaGravacaoLenta(Cenario& c) {
    if (c.Base().tipo == erpteste::Tipo::PostgreSQL) {
      c.Executa(
          "CREATE FUNCTION JOV_LENTO() RETURNS TRIGGER AS $$ BEGIN PERFORM pg_sleep(0.4); "
          "RETURN NEW; END $$ LANGUAGE plpgsql");
      for (const char* t : {"ENTIDADE_001", "PEDIDO_001"})
        c.Executa(std::string("CREATE TRIGGER LENTO_") + t + " BEFORE INSERT ON " + t +
                  " FOR EACH ROW EXECUTE FUNCTION JOV_LENTO()");
    } else {
      for (const char* t : {"ENTIDADE_001", "PEDIDO_001"})
        c.Executa(std::string("CREATE TRIGGER LENTO_") + t + " FOR " + t +
                  " BEFORE INSERT AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000000) DO "
                  "I = I + 1; END");
    }
  }
};

// Exit code of `passo_teste home prefix`, run in a process of its own.
int PassoEmOutroProcesso(const std::string& home, const std::string& prefixo) {
  std::vector<std::string> args = {PASSO_TESTE_BINARY, home, prefixo};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, PASSO_TESTE_BINARY, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(Trava, SecondLockOfOnePlatformOnOneErpIsRefusedAtOnce) {
  Cenario c(GetParam(), "travaerp");
  std::unique_ptr<db::TJovDatabase> modelo = c.Base().Conecta();
  {
    PassLock primeira;
    ASSERT_EQ(primeira.LockErp(*modelo, 13), LockResult::Held) << primeira.Error();
    PassLock segunda;
    const auto inicio = Clock::now();
    EXPECT_EQ(segunda.LockErp(*modelo, 13), LockResult::Busy) << segunda.Error();
    EXPECT_LT(Clock::now() - inicio, std::chrono::seconds(5));
    PassLock outraPlataforma;
    EXPECT_EQ(outraPlataforma.LockErp(*modelo, 7), LockResult::Held) << outraPlataforma.Error();
  }
  PassLock depois;
  EXPECT_EQ(depois.LockErp(*modelo, 13), LockResult::Held) << depois.Error();
}

// A key held by another connection (a lost client's, until the server drops it) ends the
// wait in time with a message naming the key; once the holder ends, the key is taken.
TEST_P(Trava, KeyHeldByAnotherConnectionEndsTheWaitWithAClearMessage) {
  Cenario c(GetParam(), "travachave");
  std::unique_ptr<db::TJovDatabase> dono = c.Base().Conecta();
  std::unique_ptr<db::TJovDatabase> outra = c.Base().Conecta();
  integracao::LockKeyInTransaction(*dono, "12345678909");
  const auto inicio = Clock::now();
  try {
    integracao::LockKeyInTransaction(*outra, "12345678909", std::chrono::milliseconds(700));
    FAIL() << "took a key another connection holds";
  } catch (const db::DatabaseError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Outra conexão mantém a trava de 12345678909 há mais de 700 ms; tenta de novo na "
              "próxima passagem");
    EXPECT_TRUE(e.TimedOut());
  }
  const auto espera = Clock::now() - inicio;
  EXPECT_GE(espera, std::chrono::milliseconds(700));
  EXPECT_LT(espera, std::chrono::seconds(5));
  dono->Commit();
  EXPECT_NO_THROW(integracao::LockKeyInTransaction(*outra, "12345678909",
                                                   std::chrono::milliseconds(700)));
  outra->Rollback();
}

TEST_P(Trava, PassMeetingAHeldLockEndsWithoutWorkAndTheNextOneRuns) {
  Cenario c(GetParam(), "passotrava");
  std::unique_ptr<db::TJovDatabase> modelo = c.Base().Conecta();
  const std::string erp = "Outra execução da plataforma 4 neste banco de dados está em andamento";
  const std::string pasta = "Outra execução na pasta " + c.Home().Programa() + " está em andamento";
  struct Caso {
    bool pelaPasta;
    const std::string& mensagem;
  };
  for (const Caso& caso : {Caso{false, erp}, Caso{true, pasta}}) {
    SCOPED_TRACE(caso.mensagem);
    PassLock erpOcupado;
    std::optional<rtl::FileLock> pastaOcupada;
    if (caso.pelaPasta)
      pastaOcupada.emplace(c.Home().Programa() + integracao::kArquivoTrava);
    else
      ASSERT_EQ(erpOcupado.LockErp(*modelo, 4), LockResult::Held);
    ConectorTeste conector(UmPedido());
    const auto inicio = Clock::now();
    EXPECT_FALSE(conector.Executa());
    EXPECT_LT(Clock::now() - inicio, std::chrono::seconds(5));
    EXPECT_TRUE(conector.OutraExecucaoEmAndamento());
    EXPECT_EQ(conector.retornos, 0);
    const std::string log = c.Home().LeLogDoDia();
    EXPECT_NE(log.find("|E|" + caso.mensagem + "; esta termina sem fazer nada|"), std::string::npos)
        << log;
    EXPECT_EQ(c.Conta("PEDIDO_001 WHERE PED_CLI = 'EC_1'"), 0);
  }
  ConectorTeste livre(UmPedido());
  EXPECT_TRUE(livre.Executa());
  EXPECT_FALSE(livre.OutraExecucaoEmAndamento());
  EXPECT_EQ(c.Conta("PEDIDO_001 WHERE PED_CLI = 'EC_1'"), 1);
}

// Two program folders pointed at one ERP, as two machines would be. Server databases
// only: two processes cannot share a database opened embedded.
class TravaEntreProcessos : public Trava {
 protected:
  void SetUp() override {
    if (GetParam() == erpteste::Tipo::FirebirdEmbarcado)
      GTEST_SKIP() << "embedded Firebird serves one process";
    Trava::SetUp();
  }
};

TEST_P(TravaEntreProcessos, TwoPassesStartedTogetherWriteEachCustomerAndOrderOnce) {
  Cenario c(GetParam(), "doispassos");
  erpteste::Home outra("doispassos2");
  c.Base().GravaJovIni(outra.Pasta());
  outra.GravaConfiguracao(Configuracao({}));
  TornaGravacaoLenta(c);
  auto a = std::async(std::launch::async, PassoEmOutroProcesso, c.Home().Programa(), "EC_");
  auto b = std::async(std::launch::async, PassoEmOutroProcesso, outra.Programa(), "EC_");
  const int ra = a.get(), rb = b.get();
  // One ran, the other found the lock held and did nothing.
  EXPECT_EQ(std::min(ra, rb), 0);
  EXPECT_EQ(std::max(ra, rb), 3);
  EXPECT_EQ(c.Conta("ENTIDADE_001 WHERE CNPJ = '123.456.789-09'"), 1);
  EXPECT_EQ(c.Conta("ENTIDADE_001 WHERE CNPJ = '11.444.777/0001-61'"), 1);
  for (const char* chave : {"EC_1", "EC_2", "EC_3"})
    EXPECT_EQ(c.Conta(std::string("PEDIDO_001 WHERE PED_CLI = '") + chave + "'"), 1) << chave;
  EXPECT_EQ(c.Conta("PED_ITEN_001"), 3);
}

TEST_P(TravaEntreProcessos, CustomerWrittenByTwoPlatformsAtOnceIsOneRow) {
  Opcoes loja;
  loja.opcao = 4;
  Cenario c(GetParam(), "doisclientes", loja);
  erpteste::Home outra("doisclientes2");
  c.Base().GravaJovIni(outra.Pasta());
  Opcoes outraLoja;
  outraLoja.opcao = 7;
  outra.GravaConfiguracao(Configuracao(outraLoja));
  TornaGravacaoLenta(c);
  auto a = std::async(std::launch::async, PassoEmOutroProcesso, c.Home().Programa(), "A_");
  auto b = std::async(std::launch::async, PassoEmOutroProcesso, outra.Programa(), "B_");
  EXPECT_EQ(a.get(), 0);
  EXPECT_EQ(b.get(), 0);
  EXPECT_EQ(c.Conta("ENTIDADE_001 WHERE CNPJ = '123.456.789-09'"), 1);
  EXPECT_EQ(c.Conta("ENTIDADE_001 WHERE CNPJ = '11.444.777/0001-61'"), 1);
  EXPECT_EQ(c.Conta("PEDIDO_001 WHERE PED_CLI IN ('A_1', 'A_2', 'A_3', 'B_1', 'B_2', 'B_3')"), 6);
  // Every order of the CPF customer hangs on its one row.
  EXPECT_EQ(c.Conta("PEDIDO_001 P JOIN ENTIDADE_001 E ON E.CODCLI = P.CODCLI "
                    "WHERE E.CNPJ = '123.456.789-09'"),
            4);
}

const auto kTodas = ::testing::Values(erpteste::Tipo::PostgreSQL, erpteste::Tipo::FirebirdServidor,
                                      erpteste::Tipo::FirebirdEmbarcado);
INSTANTIATE_TEST_SUITE_P(Erp, Trava, kTodas, NomeBase);
INSTANTIATE_TEST_SUITE_P(Erp, TravaEntreProcessos, kTodas, NomeBase);

}  // namespace
