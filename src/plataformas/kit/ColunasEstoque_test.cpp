// The stock columns against a real ERP database: on hand only in the selected deposits,
// pending and dispatch only of positive quantities, restricted to a collection's orders
// when asked, and dispatch of orders without a customer row left out unless asked.
#include "plataformas/kit/ColunasEstoque.h"

#include <gtest/gtest.h>

#include "integracao/ProcTeste_test.h"
#include "jovlib/db/JovQuery.h"

namespace {

class ColunasEstoqueTeste : public BaseErpTeste {
 protected:
  void SetUp() override {
    BaseErpTeste::SetUp();
    if (IsSkipped()) return;
    // 1001-001-M: 5 in deposit 01 (seed), 100 in deposit 02.
    Executa(
        "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) "
        "VALUES ('1001', '001', 'M', '02', 'S', 100)");
    // Order A (collection C1, a known customer), B (C2, known), C (C2, no customer row).
    Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI, COLECAO) VALUES ('A', '00001', 'C1')");
    Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI, COLECAO) VALUES ('B', '00001', 'C2')");
    Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI, COLECAO) VALUES ('C', '99999', 'C2')");
    const auto item = [this](const std::string& tabela, const std::string& valores) {
      Executa("INSERT INTO " + tabela + " VALUES ('1001', '001', 'M', " + valores + ")");
    };
    const std::string pendente = "PED_ITEN_001 (CODIGO, COR, TAM, NUMERO, ORDEM, QTDE)";
    item(pendente, "'A', 1, 2");
    item(pendente, "'B', 1, 3");
    item(pendente, "'B', 2, 0");
    item(pendente, "'C', 1, -8");
    const std::string expedicao = "PEDIDO3_001 (CODIGO, COR, TAM, NUMERO, QTDE)";
    item(expedicao, "'A', 4");
    item(expedicao, "'B', 0");
    item(expedicao, "'C', 6");
  }

  // "QUANTIDADE/QTDE_PEND/QTDE_EXPEDICAO" of 1001-001-M and of 1001-002-M.
  std::vector<std::string> Estoques(plataformas::ColunasEstoque c) {
    auto proc = NovoProc();
    c.tabela = [&proc](const std::string& t) { return proc->DBLocal(t); };
    c.depositos = ":DEPOSITO1";
    db::TJovQuery q;
    q.SetDatabase(proc->FConexaoJov.get());
    auto& s = q.SQL();
    s.Add("SELECT PAITEN.COR, ");
    c.Adiciona(s);
    s.Add("FROM " + proc->DBLocal("TABPRECO") + " TABPRECO ");
    s.Add("INNER JOIN " + proc->DBLocal("PA_ITEN") +
          " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
    s.Add("WHERE TABPRECO.CODIGO = '1001' AND PAITEN.TAM = 'M' AND PAITEN.DEPOSITO = '01'");
    s.Add("ORDER BY PAITEN.COR");
    q.ParamByName("DEPOSITO1").SetAsString("01");
    c.Liga(q);
    q.Open();
    std::vector<std::string> r;
    for (; !q.Eof(); q.Next())
      r.push_back(std::to_string(q.FieldByName("QUANTIDADE").AsInteger()) + "/" +
                  std::to_string(q.FieldByName("QTDE_PEND").AsInteger()) + "/" +
                  std::to_string(q.FieldByName("QTDE_EXPEDICAO").AsInteger()));
    return r;
  }
};

}  // namespace

TEST_P(ColunasEstoqueTeste, CountsWhatTheOptionsSelect) {
  struct Caso {
    plataformas::ColunasEstoque colunas;
    std::string esperado;  // 1001-001-M; 1001-002-M is always 7/0/0
  };
  const std::vector<Caso> casos = {
      {{}, "5/5/4"},
      {{.expedicaoComCliente = false}, "5/5/10"},
      {{.porColecao = true, .colecao = "C1"}, "5/2/4"},
      {{.porColecao = true, .colecao = "C2"}, "5/3/0"},
      {{.porColecao = true, .colecao = "C2", .expedicaoComCliente = false}, "5/3/6"},
      {{.porColecao = true, .colecao = "C9"}, "5/0/0"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.esperado);
    EXPECT_EQ(Estoques(caso.colunas), (std::vector<std::string>{caso.esperado, "7/0/0"}));
  }
  // Whole codes: every colour and size of 1001 on each row.
  EXPECT_EQ(Estoques({.porCorTamanho = false}), (std::vector<std::string>{"22/5/4", "22/5/4"}));
}

INSTANCIA_BASES(ColunasEstoqueTeste);
