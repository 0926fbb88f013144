/*
 * Tests ProximoCodigo numbering on a connector: table and column names that are not plain
 * identifiers are refused, a missing counter row is created, codes already in use are skipped, the
 * stored counter width wins over the caller's, per-company CODIGOS tables follow the ARQLOCAL
 * mapping, and two connections drawing at once never get the same code. The Numeracao fixture
 * reads a counter back as "PROXIMO/TAMANHO", so "3/5" means the next number to try is 3, padded to
 * width 5.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "ProcTeste_test.h"
#include "jovlib/db/DatabaseError.h"

namespace {

// Each refusal surfaces as DatabaseError. The third call shows that a table name reached through
// an ARQLOCAL entry ("ENTIDADE_0;1") is checked as well, and the output code stays empty.
TEST(ProximoCodigo, NomesQueNaoSaoIdentificadoresSaoRecusados) {
  ProcTeste proc;
  std::string codigo;
  EXPECT_THROW(proc.ProximoCodigo("ENTIDADE_001 X", "CODCLI", codigo, 5), db::DatabaseError);
  EXPECT_THROW(proc.ProximoCodigo("ENTIDADE_001", "CODCLI = CODCLI OR 1", codigo, 5),
               db::DatabaseError);
  proc.FLstArqLocal.Add("ENTIDADE", TObjStr{"ENTIDADE_0;1"});
  EXPECT_THROW(proc.ProximoCodigo("ENTIDADE_001", "CODCLI", codigo, 5), db::DatabaseError);
  EXPECT_EQ(codigo, "");
}

class Numeracao : public BaseErpTeste {
 protected:
  std::string Proximo(ProcTeste& proc, const std::string& tabela, const std::string& campo,
                      int tamanho = 5) {
    std::string codigo;
    proc.ProximoCodigo(tabela, campo, codigo, tamanho);
    return codigo;
  }
  // Reads the counter row by TABELA alone and joins PROXIMO and TAMANHO as "next/width" for
  // compact comparisons.
  std::string Contador(const std::string& codigos, const std::string& tabela) {
    return Valor("SELECT PROXIMO FROM " + codigos + " WHERE TABELA = '" + tabela + "'") + "/" +
           Valor("SELECT TAMANHO FROM " + codigos + " WHERE TABELA = '" + tabela + "'");
  }
};

TEST_P(Numeracao, CriaOContadorEPulaCodigosEmUso) {
  auto proc = NovoProc();
  // No counter yet: created at 1 with the caller's width; 00001 is taken.
  Executa("DELETE FROM CODIGOS_001 WHERE TABELA = 'ENTIDADE'");
  // With the row gone, the counter starts at 1. Code 00001 is found in use, so 00002 is returned
  // and PROXIMO is left at 3, one past the code handed out.
  EXPECT_EQ(Proximo(*proc, "ENTIDADE_001", "CODCLI"), "00002");
  EXPECT_EQ(Contador("CODIGOS_001", "ENTIDADE"), "3/5");

  Executa("UPDATE CODIGOS_001 SET PROXIMO = 120 WHERE TABELA = 'ENTIDADE'");
  Executa("INSERT INTO ENTIDADE_001 (CODCLI, NOME) VALUES ('00120', 'A')");
  Executa("INSERT INTO ENTIDADE_001 (CODCLI, NOME) VALUES ('00121', 'B')");
  // The counter at 120 meets 00120 and 00121 already stored, so it moves on to 00122 and stores
  // 123. The following call takes 00123 directly.
  EXPECT_EQ(Proximo(*proc, "ENTIDADE_001", "CODCLI"), "00122");
  EXPECT_EQ(Contador("CODIGOS_001", "ENTIDADE"), "123/5");
  EXPECT_EQ(Proximo(*proc, "ENTIDADE_001", "CODCLI"), "00123");
  EXPECT_EQ(Contador("CODIGOS_001", "ENTIDADE"), "124/5");
}

TEST_P(Numeracao, LarguraDoContador) {
  auto proc = NovoProc();
  Executa("UPDATE CODIGOS_001 SET TAMANHO = 8 WHERE TABELA = 'PEDIDO'");
  Executa("INSERT INTO PEDIDO_001 (NUMERO) VALUES ('00000100')");
  // Padded to eight both for the used-code check and in the result.
  EXPECT_EQ(Proximo(*proc, "PEDIDO_001", "NUMERO", 5), "00000101");
  EXPECT_EQ(Contador("CODIGOS_001", "PEDIDO"), "102/8");
}

TEST_P(Numeracao, TabelasDeNumeracaoPorEmpresa) {
  Executa(
      "CREATE TABLE CODIGOS_002 (TABELA VARCHAR(31) NOT NULL, CAMPO VARCHAR(31) NOT NULL, "
      "PROXIMO NUMERIC(15,0), TAMANHO INTEGER, PRIMARY KEY (TABELA, CAMPO))");
  Executa("CREATE TABLE ENTIDADE_002 (CODCLI VARCHAR(5) NOT NULL PRIMARY KEY)");
  auto proc = NovoProc();
  proc->FEmpresa = "_002";
  // Without ARQLOCAL entries both forms are CODIGOS_002.
  EXPECT_EQ(Proximo(*proc, proc->DBLocal("ENTIDADE"), "CODCLI"), "00001");
  EXPECT_EQ(Contador("CODIGOS_002", "ENTIDADE"), "2/5");
  EXPECT_EQ(Contador("CODIGOS_001", "ENTIDADE"), "2/5");

  // Customers shared with company 001: counted in CODIGOS_001, checked in CODIGOS_002.
  proc->FLstArqLocal.Add("ENTIDADE", TObjStr{"ENTIDADE_001"});
  // With ENTIDADE mapped to ENTIDADE_001, the number is drawn from CODIGOS_001 (2 becomes 3), and
  // CODIGOS_002 stays at 2/5.
  EXPECT_EQ(Proximo(*proc, proc->DBLocal("ENTIDADE"), "CODCLI"), "00002");
  EXPECT_EQ(Contador("CODIGOS_001", "ENTIDADE"), "3/5");
  EXPECT_EQ(Contador("CODIGOS_002", "ENTIDADE"), "2/5");

  // A missing counter row raises; nothing is handed out.
  Executa("DELETE FROM CODIGOS_001 WHERE TABELA = 'ENTIDADE'");
  std::string codigo;
  // In this setup the missing row is not recreated, unlike the first test. The call throws and
  // leaves the code empty.
  EXPECT_THROW(proc->ProximoCodigo("ENTIDADE_001", "CODCLI", codigo, 5), db::DatabaseError);
  EXPECT_EQ(codigo, "");
}

// Two connectors each draw 25 width-6 codes in parallel threads. Errors are kept per thread and
// checked only after both joins.
TEST_P(Numeracao, DuasConexoesAoMesmoTempoNuncaRecebemOMesmoCodigo) {
  Executa("INSERT INTO PEDIDO_001 (NUMERO) VALUES ('000105')");
  Executa("INSERT INTO PEDIDO_001 (NUMERO) VALUES ('000110')");
  constexpr int kPorConexao = 25;
  std::vector<std::unique_ptr<ProcTeste>> procs;
  procs.push_back(NovoProc());
  procs.push_back(NovoProc());
  std::vector<std::vector<std::string>> codigos(procs.size());
  std::vector<std::string> erros(procs.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < procs.size(); ++t) {
    threads.emplace_back([&, t] {
      try {
        for (int i = 0; i < kPorConexao; ++i) {
          std::string codigo;
          procs[t]->ProximoCodigo("PEDIDO_001", "NUMERO", codigo, 6);
          codigos[t].push_back(codigo);
        }
      } catch (const std::exception& e) {
        erros[t] = e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::string> todos;
  for (size_t t = 0; t < procs.size(); ++t) {
    EXPECT_EQ(erros[t], "");
    todos.insert(codigos[t].begin(), codigos[t].end());
  }
  // Every code from 000100 on, but the two in use, exactly once.
  std::set<std::string> esperado;
  // The numbers 100 to 151 are 52 codes; minus the two in use, that leaves the 50 drawn. The
  // counter therefore ends one past them, at 152.
  for (int n = 100; n < 100 + 2 * kPorConexao + 2; ++n)
    if (n != 105 && n != 110) esperado.insert("000" + std::to_string(n));
  EXPECT_EQ(todos, esperado);
  EXPECT_EQ(Contador("CODIGOS_001", "PEDIDO"), "152/6");
}

INSTANCIA_BASES(Numeracao);

}  // namespace
