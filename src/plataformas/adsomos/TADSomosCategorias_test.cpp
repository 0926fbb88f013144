// Categories created once from the labels of the exported items.
#include "AdsomosTeste_test.h"
#include "net/Json.h"

namespace {

class Categorias : public adsomosteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    Configura("", "N", "S");
  }
  // Categorias runs only when Prepara succeeded, because of the short circuit.
  bool Envia() {
    adsomosteste::Conector c;
    return c.Prepara() && c.Categorias();
  }
};

}  // namespace

TEST_F(Categorias, EachLabelIsCreatedOnce) {
  // The first POST gets 201 with id 31 and the second gets 500, so of the two labels one is stored
  // and the other refused.
  servidor_.OnSequence("POST", "/categories",
                       {{201, R"({"category_id":31})"}, {500, R"({"message":"duplicada"})"}});
  EXPECT_TRUE(Envia()) << "the refused category is reported; the step ran";
  int recusas = 0;
  // Refusals are counted by the event prefix "Envio de Categorias|2|", one per refused label.
  for (const auto& e : Eventos()) recusas += e.starts_with("Envio de Categorias|2|");
  EXPECT_EQ(recusas, 1);
  const auto enviadas = Requisicoes("POST", "/categories");
  ASSERT_EQ(enviadas.size(), 2u);
  const net::Json corpo = net::Json::parse(enviadas[0].body);
  const std::string nome = corpo["name"];
  for (const char* membro : {"meta_title", "meta_description", "description"})
    EXPECT_EQ(corpo[membro], nome) << membro;
  // The id 31 is on exactly one label, the one whose description went in the first request.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM ETQ_PROD_001 WHERE ID_ECOM = '31'"), "1");
  EXPECT_EQ(Valor("SELECT DESCRICAO FROM ETQ_PROD_001 WHERE ID_ECOM = '31'"), nome);

  servidor_.ClearRequests();
  // On the second pass every POST answers id 32; only the label refused before still lacks an id,
  // so exactly one request is sent and the count event says 1.
  servidor_.On("POST", "/categories", {201, R"({"category_id":32})"});
  EXPECT_TRUE(Envia());
  ASSERT_EQ(Requisicoes("POST", "/categories").size(), 1u) << "only the one refused before";
  bool feito = false;
  for (const auto& e : Eventos())
    feito |= e == "Envio de Categorias|1||1 categorias novas enviadas com sucesso para API.";
  EXPECT_TRUE(feito);
}
