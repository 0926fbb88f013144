/*
 * Tests the row digests against texts and digests worked out beforehand, the fields each platform
 * leaves out, and the writing back of ids and digests to PA_ITEN and ETQ_PROD. Preenche builds
 * in-memory datasets for each case. The GravaIDMD5 fixture adds the ID_ECOM and MD5 columns and
 * rows that must stay untouched, fills the connector's sent products, and reads items back as
 * "id/md5".
 */
#include "integracao/RegistroMD5.h"

#include <gtest/gtest.h>

#include "ProcTeste_test.h"
#include "rtl/DateTime.h"

namespace {

using data::FieldType;
using data::Value;

// Date plus time of day, combined into one TDateTime.
rtl::TDateTime Data(int a, int m, int d, int h = 0, int n = 0, int s = 0) {
  return rtl::EncodeDate(a, m, d) + rtl::EncodeTime(h, n, s, 0);
}

// A dataset of these fields holding these rows (values as stored; monostate is null).
void Preenche(data::ClientDataSet& cds, const data::FieldDefs& defs,
              const std::vector<data::Row>& linhas) {
  // Closing first lets the field definitions be replaced. Each row's values are then set in field
  // order and posted.
  cds.Close();
  cds.FieldDefs() = defs;
  cds.CreateDataSet();
  for (const data::Row& linha : linhas) {
    cds.Append();
    for (size_t i = 0; i < linha.size(); ++i) cds.Fields(static_cast<int>(i)).SetValue(linha[i]);
    cds.Post();
  }
}

// Row digests as the texts of the stored rows give them. The digests were computed apart
// from this code (printf '%s' TEXT | md5sum), from the texts shown.
TEST(MD5Registro, TabelaDeDigestosConhecidos) {
  // The fields cover each type's text form. PRODUCT_ID and MD5 come last and are left out for tipo
  // "P".
  const data::FieldDefs defs = {{"CODIGO", FieldType::String, 20},
                                {"DESCRICAO", FieldType::String, 60},
                                {"PRECO_00", FieldType::Float},
                                {"QUANTIDADE", FieldType::Float},
                                {"ESTOQUE", FieldType::Integer},
                                {"VALOR", FieldType::Currency},
                                {"DATA", FieldType::Date},
                                {"ALTERADO", FieldType::DateTime},
                                {"HORA", FieldType::Time},
                                {"UNIDADE", FieldType::FixedChar, 4},
                                {"OBS", FieldType::Memo},
                                {"ATIVO", FieldType::Boolean},
                                {"PRODUCT_ID", FieldType::String, 15},
                                {"MD5", FieldType::String, 50}};
  // Null fields add nothing to the text, as DESCRICAO, DATA and HORA of the second row show.
  const Value n;  // null
  // The expected texts show the formats. Decimals use a comma, dates are dd/mm/yyyy, and a
  // midnight DateTime is written as the date alone. Times are hh:mm:ss, FixedChar keeps its
  // trailing spaces, the memo keeps its CR LF, booleans read True or False, and "á" becomes "?".
  struct Caso {
    data::Row linha;
    // Floats switch to exponent form with 15 significant digits: 1.5e20 gives "1,5E20", 0.00001
    // gives "1E-5", and 123456789012345678 gives "1,23456789012346E17". 1234567.1234567891 is cut
    // to "1234567,12345679".
    const char* texto;  // what the fields give, joined
    const char* md5;
  } casos[] = {
      {{std::string("1001"), std::string("Camiseta Básica"), 49.9, 14.0, int64_t{3}, 159.9,
        Data(2024, 3, 5), Data(2024, 3, 5), rtl::EncodeTime(14, 7, 9, 0), std::string("UN  "),
        std::string("Linha 1\r\nLinha 2"), true, std::string("987"), std::string("OLD")},
       "1001Camiseta B?sica49,9143159,905/03/202405/03/202414:07:09UN  Linha 1\r\nLinha 2True",
       "AA669277D3FB61C2DE251F32500F16C6"},
      {{std::string("2001"), n, 1.5e20, 0.00001, int64_t{-7}, 1234567.1234, n,
        Data(2024, 12, 31, 23, 59, 58), n, std::string("CX  "), std::string(""), false, n, n},
       "20011,5E201E-5-71234567,123431/12/2024 23:59:58CX  False",
       "1657CB3909180B56904D10CEA12A6F9F"},
      {{std::string("3001"), n, 123456789012345678.0, 0.0001, int64_t{0}, 0.5, n, n, n, n, n, n,
        std::string("1"), n},
       "30011,23456789012346E170,000100,5",
       "616FAC65E4BBD21958C0AAAF03F2EDE4"},
      {{std::string("4001"), n, 1e15, 1234567.1234567891, n, -2.25, n, n, n, n, n, n, n, n},
       "40011E151234567,12345679-2,25",
       "D81C598390DDEBC9EF42654D5B1E5D1E"},
      // Accented letters count as "?": both rows give the same digest.
      {{std::string("5001"), std::string("AÇÃO"), n, n, n, n, n, n, n, n, n, n, n, n},
       "5001A??O",
       "9A648C5FBCD0480CE61E5E917476595C"},
      {{std::string("5001"), std::string("AÉÕO"), n, n, n, n, n, n, n, n, n, n, n, n},
       "5001A??O",
       "9A648C5FBCD0480CE61E5E917476595C"},
      // Blank: no digest; the identifier and digest fields do not count.
      {{std::string("   "), n, n, n, n, n, n, n, n, n, n, n, std::string("77"), std::string("X")},
       "",
       ""},
  };
  data::ClientDataSet cds;
  std::vector<data::Row> linhas;
  for (const Caso& c : casos) linhas.push_back(c.linha);
  Preenche(cds, defs, linhas);
  cds.First();
  for (const Caso& c : casos) {
    // The blank case has no stated digest, so for it only MD5Registro's empty result is checked.
    // Every other text is also hashed directly, which ties the table to GeraMD5 alone.
    if (*c.md5) {
      EXPECT_EQ(GeraMD5(c.texto), c.md5) << c.texto;
    }
    // cNenhum is not QCommerce, so only PRODUCT_ID and MD5 are left out.
    EXPECT_EQ(MD5Registro(cds, "P", TComunicacao::cNenhum), c.md5) << c.texto;
    cds.Next();
  }
}

// Mixed-case field names check that exclusion ignores case.
TEST(MD5Registro, CamposDeixadosDeFora) {
  data::ClientDataSet cds;
  Preenche(cds,
           {{"Codigo", FieldType::String, 20},
            {"product_id", FieldType::String, 15},
            {"Md5", FieldType::String, 50},
            {"REGIAO", FieldType::String, 5},
            {"PRECO_00", FieldType::Float},
            {"DESTABELA", FieldType::String, 30}},
           {{std::string("1001"), std::string("77"), std::string("ABCDEF"), std::string("01"), 49.9,
             std::string("Varejo")}});
  // "100177ABCDEF0149,9Varejo", "10010149,9Varejo", "1001"
  EXPECT_EQ(MD5Registro(cds, "X", TComunicacao::cNenhum), "194C96E613065F26662AD8F39227A19B");
  EXPECT_EQ(MD5Registro(cds, "P", TComunicacao::cNenhum), "3D0F38B692D8386FF662378F3E2BD614");
  // QCommerce also drops REGIAO, PRECO_00 and DESTABELA, so only the code is left.
  EXPECT_EQ(MD5Registro(cds, "P", TComunicacao::cQCommerce), "B8C37E33DEFDE51CF91E1E03E51657DA");
  // A new platform identifier does not change the digest.
  cds.Edit();
  cds.FieldByName("product_id").SetAsString("78");
  cds.Post();
  EXPECT_EQ(MD5Registro(cds, "P", TComunicacao::cNenhum), "3D0F38B692D8386FF662378F3E2BD614");
}

// --- Writing identifiers and digests back to the ERP ---

class GravaIDMD5 : public BaseErpTeste {
 protected:
  // Adds the ID_ECOM and MD5 columns to PA_ITEN. It then adds a second copy of 1001-001-P in
  // deposit 02 and makes 2001 size 42 inactive, both rows the updates must leave alone.
  void SetUp() override {
    BaseErpTeste::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(NovoProc()->CriaCampo("PA_ITEN", "ID_ECOM", 15));
    ASSERT_TRUE(NovoProc()->CriaCampo("PA_ITEN", "MD5", 50));
    Executa(
        "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) "
        "VALUES ('1001', '001', 'P', '02', 'S', 1)");
    Executa("UPDATE PA_ITEN_001 SET ATIVO = 'N' WHERE CODIGO = '2001' AND TAM = '42'");
  }

  // A connector holding the product rows it sent.
  std::unique_ptr<ProcTeste> Prepara() {
    // 1001-001-M is sent but never listed as changed, so its 999/ZZZ must never reach the items.
    auto proc = NovoProc();
    Preenche(*proc->FCDSProdutos,
             {{"Codigo", FieldType::String, 20},
              {"Cor", FieldType::String, 5},
              {"Tam", FieldType::String, 5},
              {"PRODUCT_ID", FieldType::String, 15},
              {"MD5", FieldType::String, 50}},
             {{std::string("1001"), std::string("001"), std::string("P"), std::string("111"),
               std::string("AAA")},
              {std::string("1001"), std::string("002"), std::string("M"), std::string("222"),
               std::string("BBB")},
              {std::string("2001"), std::string("001"), std::string("42"), std::string("444"),
               std::string("DDD")},
              {std::string("1001"), std::string("001"), std::string("M"), std::string("999"),
               std::string("ZZZ")}});
    return proc;
  }

  static void Alterados(ProcTeste& proc, const data::FieldDefs& defs,
                        const std::vector<data::Row>& linhas) {
    Preenche(*proc.FCDSProdAlter, defs, linhas);
  }

  // The item's ID_ECOM and MD5 as "id/md5"; the tests expect "<null>" for an unset column.
  std::string Item(const char* codigo, const char* cor, const char* tam, const char* deposito) {
    std::string onde = std::string(" FROM PA_ITEN_001 WHERE CODIGO = '") + codigo +
                       "' AND COR = '" + cor + "' AND TAM = '" + tam + "' AND DEPOSITO = '" +
                       deposito + "'";
    return Valor("SELECT ID_ECOM" + onde) + "/" + Valor("SELECT MD5" + onde);
  }
};

TEST_P(GravaIDMD5, GravaSoAsLinhasEnviadas) {
  auto proc = Prepara();
  // The blank-code row is filtered out. 2001-40 has no product row. 2001-42 matches a product, but
  // its item is inactive.
  Alterados(*proc,
            {{"CODIGO", FieldType::String, 20},
             {"COR", FieldType::String, 5},
             {"TAM", FieldType::String, 5},
             {"ID_ECOM", FieldType::String, 15}},
            {{std::string("1001"), std::string("001"), std::string("P"), Value()},
             {std::string(""), std::string("001"), std::string("M"), Value()},
             // No product row: the row the cursor stands on must not be stamped here.
             {std::string("2001"), std::string("001"), std::string("40"), Value()},
             {std::string("1001"), std::string("002"), std::string("M"), Value()},
             {std::string("2001"), std::string("001"), std::string("42"), Value()}});
  LogCapturado log;
  proc->GravaIDMD5();
  // Only the deposit 01 copy is stamped; the one in deposit 02 stays null.
  EXPECT_EQ(Item("1001", "001", "P", "01"), "111/AAA");
  EXPECT_EQ(Item("1001", "002", "M", "01"), "222/BBB");
  EXPECT_EQ(Item("1001", "001", "P", "02"), "<null>/<null>");  // deposit not configured
  EXPECT_EQ(Item("2001", "001", "40", "01"), "<null>/<null>");
  EXPECT_EQ(Item("2001", "001", "42", "01"), "<null>/<null>");  // inactive
  EXPECT_EQ(Item("1001", "001", "M", "01"), "<null>/<null>");
  EXPECT_TRUE(log.Tem("I: Gravado o ID / MD5 do PA_ITEN : 1001-001-P")) << log.Todas();
  EXPECT_TRUE(log.Tem("I: Gravado o ID / MD5 do PA_ITEN : 1001-002-M")) << log.Todas();
  EXPECT_TRUE(log.Tem("E: Produto não encontrado para gravar o ID / MD5 do PA_ITEN : 2001-001-40"))
      << log.Todas();
  // Only the product that was not found logs an error. The 2001-42 update, which matches no active
  // item, is not an error.
  EXPECT_EQ(log.Conta("E:"), 1) << log.Todas();
  // The changed products are consumed.
  EXPECT_FALSE(proc->FCDSProdAlter->Active());
  EXPECT_FALSE(proc->FCDSProdutos->Active());
  // Reopened to show the rows were emptied and not just closed.
  proc->FCDSProdAlter->Open();
  EXPECT_EQ(proc->FCDSProdAlter->RecordCount(), 0);
  EXPECT_FALSE(proc->FCDSProdAlter->Filtered());
}

TEST_P(GravaIDMD5, SemCampoIdGravaSoODigesto) {
  auto proc = Prepara();
  // A stored id, to show that it survives when the changed rows have no ID_ECOM field.
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = 'antigo' WHERE CODIGO = '1001' AND COR = '002'");
  Alterados(*proc,
            {{"CODIGO", FieldType::String, 20},
             {"COR", FieldType::String, 5},
             {"TAM", FieldType::String, 5}},
            {{std::string("1001"), std::string("002"), std::string("M")}});
  proc->GravaIDMD5();
  EXPECT_EQ(Item("1001", "002", "M", "01"), "antigo/BBB");
}

TEST_P(GravaIDMD5, FalhasSaoRegistradas) {
  auto proc = Prepara();
  // Without TAM nothing is written and the process error is logged once.
  Alterados(*proc, {{"CODIGO", FieldType::String, 20}, {"COR", FieldType::String, 5}},
            {{std::string("1001"), std::string("001")}, {std::string("1001"), std::string("002")}});
  LogCapturado log;
  proc->GravaIDMD5();
  EXPECT_EQ(log.Conta("E: Erro no Processo do ID / MD5 do PA_ITEN : "), 1) << log.Todas();
  EXPECT_EQ(Item("1001", "001", "P", "01"), "<null>/<null>");
  EXPECT_FALSE(proc->FCDSProdAlter->Active());

  // An empty deposit list: every row fails on its own and is logged.
  auto semDeposito = Prepara();
  // With no deposits, each row's update fails on its own and is logged under the row's name; the
  // loop carries on.
  semDeposito->FDeposito.clear();
  Alterados(*semDeposito,
            {{"CODIGO", FieldType::String, 20},
             {"COR", FieldType::String, 5},
             {"TAM", FieldType::String, 5}},
            {{std::string("1001"), std::string("001"), std::string("P")},
             {std::string("1001"), std::string("002"), std::string("M")}});
  semDeposito->GravaIDMD5();
  EXPECT_EQ(log.Conta("E: Erro na Gravação do ID / MD5 do PA_ITEN (1001-001-P): "), 1)
      << log.Todas();
  EXPECT_EQ(log.Conta("E: Erro na Gravação do ID / MD5 do PA_ITEN (1001-002-M): "), 1)
      << log.Todas();
  EXPECT_EQ(Item("1001", "002", "M", "01"), "<null>/<null>");
}

TEST_P(GravaIDMD5, IdDaCategoria) {
  auto proc = NovoProc();
  ASSERT_TRUE(proc->CriaCampo("ETQ_PROD", "ID_ECOM", 15));
  LogCapturado log;
  // The quote in "55'5" is stored as given, because the value is bound as a parameter.
  proc->GravaIDCategoria("01", "Camisetas", "55'5");
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM ETQ_PROD_001 WHERE CODIGO = '01'"), "55'5");
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM ETQ_PROD_001 WHERE CODIGO = '02'"), "<null>");
  EXPECT_TRUE(log.Tem("I: Gravado o ID da categoria Camisetas na tabela ETQ_PROD"));
  // With company _009 the update fails, and the error is logged instead of thrown.
  proc->FEmpresa = "_009";
  proc->GravaIDCategoria("01", "Camisetas", "56");
  EXPECT_TRUE(log.Tem("E: Não foi possível gravar o ID da Categoria Camisetas. Exceção "))
      << log.Todas();
}

INSTANCIA_BASES(GravaIDMD5);

}  // namespace
