// Orders written whole or not at all, exactly once, with their texts unchanged and their
// prices and line numbers by the settings.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "integracao/GravaDadosTeste.h"
#include "rtl/DateTime.h"
#include "rtl/IniFile.h"

using namespace gravateste;

namespace {

using Tabela = std::vector<std::vector<std::string>>;

Linha Cliente(const std::string& codCli, const std::string& cpf) {
  return {{"CODCLI", codCli}, {"CNPJ", cpf}, {"NOME", "Cliente " + codCli}};
}

Linha Pedido(const std::string& numero, const std::string& pedCli) {
  return {{"NUMERO", numero}, {"CODCLI", "c1"}, {"PED_CLI", pedCli}};
}

Linha Item(const std::string& numero, const std::string& codigo, double preco = 10,
           double original = 10) {
  return {{"NUMERO", numero},
          {"CODIGO", codigo},
          {"QTDE", 1.0},
          {"PRECO", preco},
          {"PRECO_ORIG", original}};
}

Importacao UmCliente(std::vector<Linha> pedidos, std::vector<Linha> itens) {
  return {{Cliente("c1", "11144477735")}, std::move(pedidos), std::move(itens), {}};
}

class Pedidos : public PorBase {};

TEST_P(Pedidos, FailingItemLeavesNoTraceAndTheNextPassImportsTheOrder) {
  Cenario c(GetParam(), "itemfalha");
  c.Executa("ALTER TABLE PED_ITEN_001 ADD CONSTRAINT CK_GRAVA_TESTE CHECK (CODIGO <> 'FALHA')");
  const Importacao dados =
      UmCliente({Pedido("a", "EC_A"), Pedido("b", "EC_B"), Pedido("z", "EC_Z")},
                {Item("a", "1001"), Item("b", "1001"), Item("b", "FALHA"), Item("b", "2001"),
                 Item("z", "2001")});
  int retornos = 0;
  EXPECT_FALSE(c.Passo(dados, &retornos));
  EXPECT_EQ(retornos, 1);  // the back-channel still runs
  EXPECT_EQ(c.Linhas("SELECT PED_CLI FROM PEDIDO_001 ORDER BY PED_CLI"),
            (Tabela{{"EC_A"}, {"EC_Z"}}));
  EXPECT_EQ(c.Conta("PED_ITEN_001"), 2);
  EXPECT_EQ(c.Conta("LOG_INTEGRACAO WHERE DESCRICAO LIKE 'Gravado o Pedido%EC_B'"), 0);
  EXPECT_EQ(c.Conta("LOG_INTEGRACAO WHERE STATUS = '2' AND DESCRICAO LIKE '%Item FALHA%'"), 1);
  rtl::IniFile ini(c.Home().Programa() + "JovECommerce.INI");
  EXPECT_EQ(ini.ReadString("Site", "Data", ""), "01/01/2020");

  c.Executa("ALTER TABLE PED_ITEN_001 DROP CONSTRAINT CK_GRAVA_TESTE");
  EXPECT_TRUE(c.Passo(dados, &retornos));
  EXPECT_EQ(retornos, 1);
  EXPECT_EQ(c.Linhas("SELECT P.PED_CLI, I.ORDEM, I.CODIGO FROM PEDIDO_001 P "
                     "JOIN PED_ITEN_001 I ON I.NUMERO = P.NUMERO ORDER BY P.PED_CLI, I.ORDEM"),
            (Tabela{{"EC_A", "1", "1001"},
                    {"EC_B", "1", "1001"},
                    {"EC_B", "2", "FALHA"},
                    {"EC_B", "3", "2001"},
                    {"EC_Z", "1", "2001"}}));
}

// The rows after an order's header go to the database together; whichever of them fails
// (an item amid the others, the order's own LOG_INTEGRACAO row), the order leaves
// nothing, that row alone is reported, and the group's other orders are written whole.
TEST_P(Pedidos, FailingRowOfAnOrderSentTogetherUndoesThatOrderAlone) {
  const struct {
    const char* nome;
    const char* restricao;
    const char* relato;  // the daily log line naming the failing row
    int falhasRegistradas;
  } casos[] = {
      {"item", "ALTER TABLE PED_ITEN_001 ADD CONSTRAINT CK_GRAVA_TESTE CHECK (CODIGO <> 'FALHA')",
       "Erro na Gravação do Item do Pedido: ", 1},
      {"log",
       "ALTER TABLE LOG_INTEGRACAO ADD CONSTRAINT CK_GRAVA_TESTE "
       "CHECK (DESCRICAO <> 'Gravado o Pedido. Pedido API: EC_B')",
       "Não foi possível gravar o Log do E-Commerce", 0},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c(GetParam(), std::string("lote") + caso.nome);
    c.Executa(caso.restricao);
    std::vector<Linha> itens;
    for (const char* pedido : {"a", "b", "z"})
      for (const char* codigo : {"1001", "2001", "FALHA", "3001", "4001"})
        itens.push_back(Item(pedido, std::string(pedido) == "b" || std::string(codigo) != "FALHA"
                                         ? codigo
                                         : "5001"));
    EXPECT_FALSE(
        c.Passo(UmCliente({Pedido("a", "EC_A"), Pedido("b", "EC_B"), Pedido("z", "EC_Z")}, itens)));
    EXPECT_EQ(c.Linhas("SELECT P.PED_CLI, COUNT(*) FROM PEDIDO_001 P JOIN PED_ITEN_001 I "
                       "ON I.NUMERO = P.NUMERO GROUP BY P.PED_CLI ORDER BY P.PED_CLI"),
              (Tabela{{"EC_A", "5"}, {"EC_Z", "5"}}));
    EXPECT_EQ(c.Conta("PED_ITEN_001"), 10);
    EXPECT_EQ(
        c.Linhas("SELECT DESCRICAO FROM LOG_INTEGRACAO WHERE EVENTO = 'Importando Pedido' AND "
                 "STATUS = '1' ORDER BY 1"),
        (Tabela{{"Gravado o Pedido. Pedido API: EC_A"}, {"Gravado o Pedido. Pedido API: EC_Z"}}));
    // Only the failing row is reported; the rows after it never ran.
    EXPECT_EQ(c.Conta("LOG_INTEGRACAO WHERE STATUS = '2'"), caso.falhasRegistradas);
    EXPECT_EQ(c.Conta("LOG_INTEGRACAO WHERE STATUS = '2' AND DESCRICAO LIKE '%Item FALHA%'"),
              caso.falhasRegistradas);
    const std::string log = c.Home().LeLogDoDia();
    const size_t relato = log.find(caso.relato);
    ASSERT_NE(relato, std::string::npos) << log;
    EXPECT_EQ(log.find(caso.relato, relato + 1), std::string::npos) << log;
    if (caso.falhasRegistradas) {
      const std::string linha = log.substr(relato, log.find('\n', relato) - relato);
      EXPECT_NE(linha.find("Pedido site: EC_B Item: FALHA "), std::string::npos) << linha;
    }
  }
}

// Codes are taken in one block for the pass's orders; what the block did not hand out goes
// back to the counter.
TEST_P(Pedidos, OrderNumbersComeFromOneBlockAndTheUnusedAreGivenBack) {
  Cenario c(GetParam(), "bloco");
  const int inicio = std::stoi(c.Linhas(
      "SELECT PROXIMO FROM CODIGOS_001 WHERE TABELA = 'PEDIDO' AND CAMPO = 'NUMERO'")[0][0]);
  Linha zerado = Item("b", "1001");
  zerado[2].second = 0.0;
  // The zero-quantity order is not written, so the pass ends with problems.
  ASSERT_FALSE(c.Passo(UmCliente({Pedido("a", "EC_A"), Pedido("b", "EC_B"), Pedido("z", "EC_Z")},
                                 {Item("a", "1001"), zerado, Item("z", "2001")})));
  auto numero = [](int n) {
    return rtl::StringOfChar('0', 6 - rtl::Length(std::to_string(n))) + std::to_string(n);
  };
  EXPECT_EQ(c.Linhas("SELECT PED_CLI, NUMERO FROM PEDIDO_001 ORDER BY PED_CLI"),
            (Tabela{{"EC_A", numero(inicio)}, {"EC_Z", numero(inicio + 1)}}));
  EXPECT_EQ(std::stoi(c.Linhas("SELECT PROXIMO FROM CODIGOS_001 WHERE TABELA = 'PEDIDO'")[0][0]),
            inicio + 2);
  EXPECT_EQ(c.Conta("LOG_INTEGRACAO WHERE DESCRICAO LIKE 'Gravado o Pedido%'"), 2);
}

// Quotes, semicolons, SQL words, accents and line breaks, cut to the column's size.
std::string Hostil(int tamanho) {
  static const std::string texto =
      "O'Brien \"; DROP TABLE PEDIDO_001; --\r\nação ' OR '1'='1 /* é */ \nSELECT ; ''";
  return rtl::Copy(texto, 1, tamanho);
}

TEST_P(Pedidos, HostileTextsAreStoredExactlyAsGiven) {
  Cenario c(GetParam(), "hostil");
  const std::vector<std::pair<std::string, int>> camposCliente = {
      {"NOME", 60},     {"FANTASIA", 60},    {"INSCRICAO", 20},  {"ENDERECO", 60},
      {"NUM_END", 10},  {"COMPLEMENTO", 40}, {"BAIRRO", 40},     {"CEP", 9},
      {"EMAIL", 100},   {"TELEFONE", 20},    {"FAX", 20},        {"HISTORICO", 60},
      {"END_ENT", 60},  {"BAIRRO_ENT", 40},  {"CEP_ENT", 9},     {"COMP_ENT", 40},
      {"INSC_ENT", 20}, {"END_COB", 60},     {"BAIRRO_COB", 40}, {"CEP_COB", 9},
      {"INSC_COB", 20}};
  const std::vector<std::pair<std::string, int>> camposPedido = {
      {"PED_CLI", 40},  {"ART_CLI", 40}, {"RIS", 40},    {"ID_TRANSACAO", 60}, {"OBS", 500},
      {"TAB_TRANS", 5}, {"MOEDA", 5},    {"SIT_DUP", 5}, {"CODREP", 5},        {"TAB_PRE", 5}};
  const std::vector<std::pair<std::string, int>> camposItem = {
      {"CODIGO", 20}, {"COR", 5}, {"TAM", 5}, {"OBSERVACAO", 100}, {"DESCONTO", 30}};
  Linha cliente = Cliente("c1", "11144477735");
  for (const auto& [campo, tamanho] : camposCliente) cliente.emplace_back(campo, Hostil(tamanho));
  Linha pedido = Pedido("h", "");
  pedido.erase(pedido.begin() + 2);
  for (const auto& [campo, tamanho] : camposPedido) pedido.emplace_back(campo, Hostil(tamanho));
  Linha item = Item("h", "");
  item.erase(item.begin() + 1);
  for (const auto& [campo, tamanho] : camposItem) item.emplace_back(campo, Hostil(tamanho));
  ASSERT_TRUE(c.Passo({{cliente}, {pedido}, {item}, {}}));

  // Default values replace what the platform gave (CODREP, CONDICAO, PGTO, QUALIDADE).
  auto confere = [&c](const std::string& tabela,
                      const std::vector<std::pair<std::string, int>>& campos) {
    for (const auto& [campo, tamanho] : campos)
      EXPECT_EQ(c.Linhas("SELECT " + campo + " FROM " + tabela), (Tabela{{Hostil(tamanho)}}))
          << tabela << "." << campo;
  };
  confere("ENTIDADE_001 WHERE CODCLI = '00002'", camposCliente);
  confere("PEDIDO_001", camposPedido);
  confere("PED_ITEN_001", camposItem);
  EXPECT_EQ(c.Linhas("SELECT DESCRICAO FROM LOG_INTEGRACAO WHERE EVENTO = 'Importando Pedido'"),
            (Tabela{{"Gravado o Pedido. Pedido API: " + Hostil(40)}}));
}

struct CasoPreco {
  const char* precosSite;
  const char* descontoSite;
  const char* codigo;
  double preco, original;
  std::string precoGravado, originalGravado;
};

TEST_P(Pedidos, ItemPricesFollowTheSettings) {
  const CasoPreco casos[] = {
      // ERP price 49.9 with the platform's 10% discount.
      {"N", "S", "1001", 90, 100, "44,91", "49,9"},
      // No original price: no ratio, the ERP price as it stands.
      {"N", "S", "2001", 50, 0, "159,9", "159,9"},
      // No ERP price.
      {"N", "S", "9999", 50, 60, "0", "0"},
      // The platform's prices, the discount dropped.
      {"S", "N", "1001", 90, 100, "100", "100"},
  };
  int n = 0;
  for (const CasoPreco& caso : casos) {
    Opcoes o;
    o.precosSite = caso.precosSite;
    o.descontoSite = caso.descontoSite;
    Cenario c(GetParam(), "preco" + std::to_string(n++), o);
    ASSERT_TRUE(c.Passo(
        UmCliente({Pedido("a", "EC_A")}, {Item("a", caso.codigo, caso.preco, caso.original)})));
    EXPECT_EQ(c.Linhas("SELECT PRECO, PRECO_ORIG FROM PED_ITEN_001"),
              (Tabela{{caso.precoGravado, caso.originalGravado}}))
        << caso.codigo << " " << caso.preco << "/" << caso.original;
  }
}

TEST_P(Pedidos, LineNumbersByProductOnSomePlatforms) {
  const struct {
    int opcao;
    Tabela ordens;
  } casos[] = {{7, {{"1"}, {"1"}, {"2"}}}, {4, {{"1"}, {"2"}, {"3"}}}};
  for (const auto& caso : casos) {
    Opcoes o;
    o.opcao = caso.opcao;
    Cenario c(GetParam(), "ordem" + std::to_string(caso.opcao), o);
    ASSERT_TRUE(c.Passo(UmCliente({Pedido("a", "EC_A")},
                                  {Item("a", "1001"), Item("a", "1001"), Item("a", "2001")})));
    EXPECT_EQ(c.Linhas("SELECT ORDEM FROM PED_ITEN_001 ORDER BY ORDEM"), caso.ordens) << caso.opcao;
  }
}

// Another writer holds the customer and inserts the same order; whichever way the pass
// meets it, the order ends up in the ERP once.
TEST_P(Pedidos, OrderWrittenMeanwhileByAnotherPassIsNotWrittenAgain) {
  Opcoes o;
  o.alteraClientes = "N";  // the pass meets the held customer only when writing the order
  Cenario c(GetParam(), "concorrente", o);
  const Importacao dados = UmCliente({Pedido("a", "EC_A")}, {Item("a", "1001")});
  ASSERT_TRUE(c.Passo(UmCliente({}, {})));  // the customer exists: 00002
  auto outro = c.Base().Conecta();
  db::TJovQuery q;
  q.SetDatabase(outro.get());
  const bool firebird = c.Base().banco != "POSTGRES";
  q.SQL().SetText(std::string("SELECT CODCLI FROM ENTIDADE_001 WHERE CODCLI = '00002' ") +
                  (firebird ? "WITH LOCK" : "FOR UPDATE"));
  q.Open();
  q.SQL().SetText(
      "INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI) VALUES ('X1', '00002', 'EC_A')");
  q.ExecSQL();
  auto passo = std::async(std::launch::async, [&c, &dados] { return c.Passo(dados); });
  // The pass waits for the customer's lock before it looks for the order, and then finds
  // the order the other writer committed.
  EXPECT_EQ(passo.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout);
  outro->Commit();
  passo.get();
  EXPECT_EQ(c.Home().LeLogDoDia().find("Inicia a Gravação do Pedido"), std::string::npos);
  EXPECT_EQ(c.Conta("PEDIDO_001 WHERE PED_CLI = 'EC_A'"), 1);
  EXPECT_EQ(c.Conta("PED_ITEN_001"), 0);
}

// An order that cannot be written whole for want of items is never written and is said
// at every pass, the one without items as the one whose quantities are all zero.
TEST_P(Pedidos, OrderWithoutItemsOrQuantitiesIsNamedAndNotWritten) {
  Cenario c(GetParam(), "semitens");
  const Linha zerado = {{"NUMERO", "z"}, {"CODIGO", "1001"}, {"QTDE", 0.0}, {"PRECO", 10.0}};
  const Importacao dados =
      UmCliente({Pedido("a", "EC_A"), Pedido("v", "EC_V"), Pedido("z", "EC_Z")},
                {Item("a", "1001"), zerado});
  c.Passo(dados);
  EXPECT_EQ(c.Linhas("SELECT PED_CLI FROM PEDIDO_001"), (Tabela{{"EC_A"}}));
  const std::string log = c.Home().LeLogDoDia();
  EXPECT_NE(log.find("Pedido sem itens, Pedido site: EC_V Não será gravado no ERP"),
            std::string::npos);
  EXPECT_NE(log.find("quantidades zeradas, Pedido site: EC_Z"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Erp, Pedidos, ::testing::ValuesIn(erpteste::Todas()), NomeBase);

}  // namespace
