// The catalogue export in both modes, the change test and the PA_ITEN stamps.
#include "ShopifyTeste_test.h"

using shopifyteste::Arquivo;

namespace {

// Each test starts from Cenario's setup plus the canned replies below. A test that registers the
// same route again gets the new reply from then on, which the stock and location tests rely on
// when they switch a reply between passes.
class Produtos : public shopifyteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    servidor_.On("GET", Api("/orders.json"), {200, R"({"orders":[]})"});  // stock stays as it is
    // The second UPDATE overrides the first, so colour 002 ends with base colour 009. The creation
    // test expects 009's description, "Branco Gelo", as option2 of the third variant sent.
    Executa("UPDATE CADCOR_001 SET CORBASE = '001' WHERE COR = '002'");
    Executa("INSERT INTO CADCOR_001 (COR, DESCRICAO, GRUPO) VALUES ('009', 'Branco Gelo', '1')");
    Executa("UPDATE CADCOR_001 SET CORBASE = '009' WHERE COR = '002'");
    // The created product comes back with a placeholder variant, 39001. The export deletes it once
    // the first real variant is created and stocked, which is why a DELETE follows the first stock
    // request in the expected order.
    servidor_.On(
        "POST", Api("/products.json"),
        {201, R"({"product":{"id":30001,"variants":[{"id":39001,"option1":"Default Title"}]}})"});
    // Five replies, one per PA_ITEN row, handed out in order. The n-th variant sent gets id 4000n
    // and inventory item 5000n. For example, the first gets 40001 and 50001, which is the id the
    // stock request must carry.
    std::vector<fakes::CannedReply> variantes;
    for (int i = 1; i <= 5; ++i)
      variantes.emplace_back(201, "{\"variant\":{\"id\":4000" + std::to_string(i) +
                                      ",\"inventory_item_id\":5000" + std::to_string(i) + "}}");
    servidor_.OnSequence("POST", Api("/products/{id}/variants.json"), variantes);
    servidor_.On("POST", Api("/inventory_levels/set.json"), {200, R"({"inventory_level":{}})"});
    servidor_.On("DELETE", Api("/products/{id}/variants/{v}.json"), {200, "{}"});
    servidor_.On("PUT", Api("/products/{id}.json"), {200, R"({"product":{"id":30001}})"});
    servidor_.On("PUT", Api("/variants/{id}.json"),
                 {200, R"({"variant":{"id":40001,"inventory_item_id":50009}})"});
    // The export reads product_id from this reply to find the main product from a stamped variant
    // id. The price-change step of the creation test depends on it.
    servidor_.On("GET", Api("/variants/{id}.json"),
                 {200, R"({"variant":{"id":40001,"product_id":30001}})"});
  }
  // Going by the test names, grade "S" exports one product per code with a variant per colour and
  // size, and "N" exports a single product per code.
  void Modo(const std::string& grade, const std::string& descricao = "N") {
    shopifyteste::Opcoes o;
    o.produtos = "S";
    o.grade = grade;
    o.descricao = descricao;
    Configura(o);
  }
  // A whole pass, ending with problems when `problemas`; the export's requests (orders,
  // location and payments left out).
  std::vector<std::string> Passo(bool problemas = false) {
    // Clearing first makes the returned list hold this pass's requests only.
    servidor_.ClearRequests();
    shopifyteste::Conector c;
    // EXPECT rather than ASSERT: a wrong result is reported but the requests are still returned,
    // so the caller's checks also run.
    EXPECT_EQ(c.Executa(), !problemas);
    std::vector<std::string> r;
    for (const auto& req : servidor_.Requests()) {
      // These are substring tests, so any orders or locations path is dropped, not just the list
      // endpoints.
      if (req.path.find("/orders") != std::string::npos ||
          req.path.find("/locations") != std::string::npos)
        continue;
      // Strips the API prefix so expectations read as "POST /products.json". This assumes every
      // recorded path starts with that prefix.
      r.push_back(req.method + " " + req.path.substr(std::string(shopifyteste::kApi).size()));
    }
    return r;
  }
  // Column 3 is the store id and column 4 the digest, with NULL read as "". An empty string
  // therefore means "not stamped". Rows sort as strings, so size M comes before P.
  std::vector<std::vector<std::string>> Carimbos() {
    return Linhas(
        "SELECT CODIGO, COR, TAM, COALESCE(ID_ECOM, ''), COALESCE(MD5, '') FROM PA_ITEN_001 ORDER "
        "BY CODIGO, COR, TAM");
  }
  std::string Corpo(const std::string& metodo, const std::string& caminho, size_t n = 0) {
    size_t i = 0;
    for (const auto& req : servidor_.Requests())
      if (req.method == metodo && req.path == Api(caminho) && i++ == n) return req.body;
    return "<none>";
  }
};

}  // namespace

// Both products get id 30001 because the product reply is fixed. The first code has three variants
// and the second has two: each product's placeholder is deleted after its first variant, and the
// product PUT comes last.
TEST_F(Produtos, ColourAndSizeModeCreatesProductsAndVariants) {
  Modo("S");
  const auto pedidos = Passo();
  const std::vector<std::string> esperado = {"POST /products.json",
                                             "POST /products/30001/variants.json",
                                             "POST /inventory_levels/set.json",
                                             "DELETE /products/30001/variants/39001.json",
                                             "POST /products/30001/variants.json",
                                             "POST /inventory_levels/set.json",
                                             "POST /products/30001/variants.json",
                                             "POST /inventory_levels/set.json",
                                             "PUT /products/30001.json",
                                             "POST /products.json",
                                             "POST /products/30001/variants.json",
                                             "POST /inventory_levels/set.json",
                                             "DELETE /products/30001/variants/39001.json",
                                             "POST /products/30001/variants.json",
                                             "POST /inventory_levels/set.json",
                                             "PUT /products/30001.json"};
  EXPECT_EQ(pedidos, esperado);
  // The product is created with only the placeholder variant and option names with empty values.
  // The real variants follow one by one.
  EXPECT_EQ(
      Corpo("POST", "/products.json"),
      R"({"product":{"vendor":"Jovem","product_type":"Vestuário","status":"active",)"
      R"("body_html":"Camiseta 100% algodão, gola redonda.","variants":[{"title":"Default Title","option2":"teste"}],)"
      R"("options":[{"name":"Tamanho","values":[]},{"name":"Cor","values":[]}],"title":"Camiseta Básica"}})");
  EXPECT_EQ(
      Corpo("POST", "/products/30001/variants.json"),
      R"({"variant":{"option1":"P","option2":"Preto","price":49.9,"sku":"1001-001-P","weight":0.2,"title":"Camiseta Básica"}})");
  // The base colour's description names colour 002.
  EXPECT_NE(Corpo("POST", "/products/30001/variants.json", 2).find(R"("option2":"Branco Gelo")"),
            std::string::npos);
  // The stock request uses the inventory item from the first variant reply, 50001, not the variant
  // id 40001.
  EXPECT_EQ(Corpo("POST", "/inventory_levels/set.json"),
            R"({"location_id":"655441491","inventory_item_id":"50001","available":10})");
  // The closing PUT repeats the product fields but carries no variants, options or title.
  EXPECT_EQ(
      Corpo("PUT", "/products/30001.json"),
      R"({"product":{"vendor":"Jovem","product_type":"Vestuário","status":"active","body_html":"Camiseta 100% algodão, gola redonda."}})");
  const auto carimbos = Carimbos();
  ASSERT_EQ(carimbos.size(), 5u);
  EXPECT_EQ(carimbos[0][3], "40002");  // 1001/001/M was the second variant sent
  EXPECT_EQ(carimbos[1][3], "40001");
  // A 32-character digest is the stamp that later passes compare against, to leave unchanged rows
  // out.
  for (const auto& c : carimbos) EXPECT_EQ(c[4].size(), 32u) << c[0] << c[1] << c[2];

  // Nothing changed: nothing is sent, not even the main products.
  EXPECT_TRUE(Passo().empty());

  // A new price changes the rows of 1001 only: the main product is found through a variant.
  Executa("UPDATE TABPRECO_001 SET PRECO_00 = 59.9 WHERE CODIGO = '1001'");
  // Only the three rows of 1001 are stamped with a stale digest, so only their variants, their
  // three stock levels and product 30001 are sent again.
  const auto alterados = Passo();
  EXPECT_EQ(alterados.front(), "GET /variants/40003.json");
  EXPECT_EQ(std::count(alterados.begin(), alterados.end(), "PUT /variants/40001.json"), 1);
  EXPECT_EQ(std::count(alterados.begin(), alterados.end(), "POST /inventory_levels/set.json"), 3);
  EXPECT_EQ(alterados.back(), "PUT /products/30001.json");
  // Unlike the variant POST, the update body carries no title.
  EXPECT_EQ(
      Corpo("PUT", "/variants/40001.json"),
      R"({"variant":{"option1":"P","option2":"Preto","price":59.9,"sku":"1001-001-P","weight":0.2}})");
  EXPECT_TRUE(Passo().empty());
}

// The 422 makes every stock request fail. The variant ids are still kept, and the empty digest is
// what makes the next pass retry the stock without creating the products again.
TEST_F(Produtos, AFailedStockUpdateIsSentAgainAtTheNextPass) {
  Modo("S");
  Executa("UPDATE PA_ITEN_001 SET QUANTIDADE = -3 WHERE CODIGO = '2001' AND TAM = '40'");
  servidor_.On("POST", Api("/inventory_levels/set.json"),
               {422, R"({"errors":["Inventory item does not have inventory tracking enabled"]})"});
  Passo(true);
  for (const auto& c : Carimbos()) {
    EXPECT_FALSE(c[3].empty());  // the variant exists: its id is kept
    EXPECT_EQ(c[4], "");         // but the row still counts as changed
  }
  // Only one log line names 50001, the first variant's inventory item. The event table still holds
  // one failed "Atualiza Estoque" row per variant, five in all.
  EXPECT_EQ(ComecaCom("E Não foi possível atualizar o estoque do produto ID 50001 Estoque 10 SKU "
                      "1001-001-P na API. Retorno "),
            1);
  EXPECT_EQ(
      Linhas(
          "SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE EVENTO = 'Atualiza Estoque' AND STATUS = '2'")
          [0][0],
      "5");

  servidor_.On("POST", Api("/inventory_levels/set.json"), {200, "{}"});
  const auto segunda = Passo();
  EXPECT_EQ(std::count(segunda.begin(), segunda.end(), "POST /inventory_levels/set.json"), 5);
  // No product is created a second time because the stored variant ids are reused.
  EXPECT_EQ(std::count(segunda.begin(), segunda.end(), "POST /products.json"), 0);
  bool zero = false;
  for (const auto& r : servidor_.Requests())
    if (r.path == Api("/inventory_levels/set.json") &&
        r.body.find("\"available\":0") != std::string::npos)
      zero = true;
  EXPECT_TRUE(zero);  // -3 is sent as 0 in this mode
  for (const auto& c : Carimbos()) EXPECT_EQ(c[4].size(), 32u);
  EXPECT_TRUE(Passo().empty());
}

// Without the store's location no stock is sent: the variants keep their ids but not
// their digests, and the next pass that finds the location sends the stock.
TEST_F(Produtos, WithoutALocationTheStockWaitsForTheNextPass) {
  Modo("S");
  // An empty location list makes the pass report problems and skip every stock request.
  servidor_.On("GET", Api("/locations.json"), {200, R"({"locations":[]})"});
  const auto primeira = Passo(true);
  EXPECT_EQ(std::count(primeira.begin(), primeira.end(), "POST /inventory_levels/set.json"), 0);
  for (const auto& c : Carimbos()) {
    EXPECT_FALSE(c[3].empty());
    EXPECT_EQ(c[4], "");
  }
  EXPECT_EQ(ComecaCom("E Estoque não enviado: sem o ID do depósito da API"), 1);

  // The location comes back from a file, and the five stock requests follow on the next pass.
  servidor_.On("GET", Api("/locations.json"), {200, Arquivo("locations.json")});
  const auto segunda = Passo();
  EXPECT_EQ(std::count(segunda.begin(), segunda.end(), "POST /inventory_levels/set.json"), 5);
  for (const auto& c : Carimbos()) EXPECT_EQ(c[4].size(), 32u);
}

TEST_F(Produtos, FailedVariantLeavesTheRowUnstampedAndDumped) {
  Modo("S");
  // This sequence replaces the five-reply one. The first variant POST (1001-001-P) is refused and
  // the next one gets 40007.
  servidor_.OnSequence(
      "POST", Api("/products/{id}/variants.json"),
      {fakes::CannedReply(422, R"({"errors":{"sku":["has already been taken"]}})"),
       fakes::CannedReply(201, R"({"variant":{"id":40007,"inventory_item_id":50007}})")});
  Passo(true);
  const auto carimbos = Carimbos();
  // The refused row gets neither id nor digest, so the next pass sends it again.
  EXPECT_EQ(carimbos[1][3] + carimbos[1][4], "");  // 1001/001/P failed
  EXPECT_TRUE(
      NoLog("E Não foi possível enviar o produto SKU 1001-001-P para API. Retorno "
            "{\"errors\":{\"sku\":[\"has already been taken\"]}}"));
  bool dump = false;
  // rfind with position 0 is a prefix test on each dump's name.
  for (const auto& d : Dumps()) dump = dump || d.rfind("EnvioProduto_1001-001-P_", 0) == 0;
  EXPECT_TRUE(dump);
  // The placeholder goes with the first variant created, the second one.
  const auto r = servidor_.Requests();
  // One DELETE per product. The refused variant only moves the placeholder's removal to the next
  // variant created.
  EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const auto& q) { return q.method == "DELETE"; }),
            2);
}

TEST_F(Produtos, SingleModeSendsOneProductPerCodeWithItsStock) {
  Modo("N", "S");
  // An open order for 5 units of 2001/001/40 is added before the pass. The second product then
  // carries a negative quantity, which this mode sends as is, unlike the 0 sent in colour-and-size
  // mode.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI) VALUES ('000900', '00001')");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES ('000900', 1, "
      "'2001', '001', '40', 5)");
  // Distinct ids let the stamps show which product each code's rows point to.
  servidor_.OnSequence("POST", Api("/products.json"),
                       {fakes::CannedReply(201, R"({"product":{"id":30001}})"),
                        fakes::CannedReply(201, R"({"product":{"id":30002}})")});
  EXPECT_EQ(Passo(), (std::vector<std::string>{"POST /products.json", "POST /products.json"}));
  // A single variant carries the code as sku, the price, the whole stock (22 for 1001) and
  // inventory_management, with no options.
  EXPECT_EQ(
      Corpo("POST", "/products.json"),
      R"({"product":{"vendor":"Jovem","product_type":"Vestuário","body_html":"Camiseta 100% algodão, gola redonda.",)"
      R"("variants":[{"option1":"Default Title","price":49.9,"sku":"1001","inventory_quantity":22,"weight":0.2,"inventory_management":"shopify"}],)"
      R"("title":"Camiseta Básica"}})");
  EXPECT_NE(Corpo("POST", "/products.json", 1).find(R"("inventory_quantity":-2)"),
            std::string::npos);
  // Every row of one code is stamped with that code's product id, not a variant id.
  for (const auto& c : Carimbos()) EXPECT_EQ(c[3], c[0] == "1001" ? "30001" : "30002");
  EXPECT_TRUE(NoLog("I Produto inserido 1001 ID 30001 -  Preço R$49,9 -  Estoque 22"));
  EXPECT_TRUE(Passo().empty());

  // A weight change reaches only 1001's rows, so one product PUT is sent, carrying its variant
  // again.
  Executa("UPDATE PRODUTO_001 SET PESO = 0.25 WHERE CODIGO = '1001'");
  EXPECT_EQ(Passo(), (std::vector<std::string>{"PUT /products/30001.json"}));
  EXPECT_NE(
      Corpo("PUT", "/products/30001.json")
          .find(R"("weight":0.25,"inventory_management":"shopify"}],"title":"Camiseta Básica"}})"),
      std::string::npos);
  EXPECT_TRUE(Passo().empty());
}
