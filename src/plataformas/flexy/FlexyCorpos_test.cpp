/*
 * Checks the body builders on hand-made rows: bar-code choice, categories, related colours, and
 * the customer body as a person and as a company. Linha makes a one-record ClientDataSet whose
 * fields are all strings of width 60, in the order given. FieldByName then reads them back as the
 * builders would read an ERP row.
 */
#include "plataformas/flexy/FlexyCorpos.h"

#include <gtest/gtest.h>

#include "jovlib/data/ClientDataSet.h"
#include "plataformas/flexy/FlexyTextos.h"

namespace {

// One row of text fields named as in `valores`.
std::unique_ptr<data::ClientDataSet> Linha(
    const std::vector<std::pair<std::string, std::string>>& valores) {
  auto ds = std::make_unique<data::ClientDataSet>();
  for (const auto& [nome, valor] : valores)
    ds->FieldDefs().push_back({nome, data::FieldType::String, 60});
  // The definitions are all added before CreateDataSet, and the values are set between Append and
  // Post, leaving the new row as the current record.
  ds->CreateDataSet();
  ds->Append();
  for (const auto& [nome, valor] : valores) ds->FieldByName(nome).SetAsString(valor);
  ds->Post();
  return ds;
}

}  // namespace

// Each case traces one rule: a wrong check digit drops the code, punctuation is stripped, a valid
// 14-digit BARRACLI replaces a valid BARRA, and a valid 13-digit BARRACLI is used when BARRA is
// empty.
TEST(FlexyCorpos, BarCodeChoice) {
  struct Caso {
    const char* barra;
    const char* barraCli;
    const char* esperado;
  } casos[] = {
      {"7891234567895", "", "7891234567895"},
      {"7891234567890", "", ""},                             // wrong check digit
      {"789.123.456.789-5", "", "7891234567895"},            // digits only
      {"7891234567895", "17891234567892", "7891234567895"},  // 14 digits: packing dropped
      {"", "7891234567901", "7891234567901"},
  };
  // The streamed barra/barraCli pair names the failing case.
  for (const Caso& c : casos)
    EXPECT_EQ(flexy::CodigoBarras(c.barra, c.barraCli), c.esperado) << c.barra << "/" << c.barraCli;
}

// Blanks around the category are trimmed, an unknown gender letter is kept upper-cased, and a
// blank gender or category gives null. The related list skips the blank piece between commas and
// keeps the other two in order.
TEST(FlexyCorpos, CategoriesAndRelatedColours) {
  EXPECT_EQ(net::JsonText(flexy::Categorias("f", "  camisa ")), R"(["feminino","CAMISA"])");
  EXPECT_EQ(net::JsonText(flexy::Categorias("x", "calça")), R"(["X","CALÇA"])");
  EXPECT_TRUE(flexy::Categorias("", "camisa").is_null());
  EXPECT_TRUE(flexy::Categorias("M", " ").is_null());
  const net::Json r = flexy::Relacionamentos("100-02-P, ,100-03-M ");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1]["variantReferenceCode"], "100-03-M");
  EXPECT_EQ(r[0]["groupReferenceCode"], "other-colors");
}

// The row carries SEXO and DT_NASC, yet the expected person body has gender 1 and dateOfBirth
// equal to hoje, since CorpoCliente reads neither field.
TEST(FlexyCorpos, CustomerAsPersonOrCompany) {
  const rtl::FormatSettings fs = flexy::FormatoFlexy();
  const rtl::TDateTime hoje = rtl::EncodeDate(2024, 3, 21);
  std::vector<std::pair<std::string, std::string>> campos = {{"CNPJ", "529.982.247-25"},
                                                             {"NOME", "Ana"},
                                                             {"FANTASIA", "Silva"},
                                                             {"INSCRICAO", "12.345-6"},
                                                             {"TELEFONE", "11 5555"},
                                                             {"FAX", ""},
                                                             {"CEP_ENT", "01001-000"},
                                                             {"NOME_CID", "São Paulo"},
                                                             {"COD_EST", "SP"},
                                                             {"NOME_PAIS", "Brasil"},
                                                             {"END_ENT", "Rua A"},
                                                             {"BAIRRO_ENT", "Sé"},
                                                             {"NUM_ENT", "10"},
                                                             {"EMAIL", "a@x.com"},
                                                             {"TIPO", "1"},
                                                             {"SEXO", "F"},
                                                             {"DT_NASC", "01/01/1990"}};
  auto pessoa = Linha(campos);
  EXPECT_EQ(
      net::JsonText(flexy::CorpoCliente(*pessoa, hoje, fs)),
      R"({"identityNumber":"52998224725","firstName":"Ana","lastName":"Silva","gender":1,)"
      R"("dateOfBirth":"2024-03-21","primaryPhone":"11 5555","secondPhone":"",)"
      R"("address":{"postCode":"01001000","city":"São Paulo","state":"SP","country":"Brasil",)"
      R"("street":"Rua A","district":"Sé","number":"10"},"email":"a@x.com","enabled":"true"})");
  // Index 14 is TIPO; any value other than "1" switches to the company shape, which has no gender
  // member.
  campos[14].second = "2";
  auto empresa = Linha(campos);
  const net::Json corpo = flexy::CorpoCliente(*empresa, hoje, fs);
  EXPECT_EQ(corpo["companyName"], "Ana");
  EXPECT_EQ(corpo["responsible"], "Ana");
  EXPECT_EQ(corpo["freeStateRegistration"], "true");
  // INSCRICAO "12.345-6" keeps its digits only.
  EXPECT_EQ(corpo["stateRegistration"], "123456");
  EXPECT_FALSE(corpo.contains("gender"));
}
