/*
 * Tests TFlexy's product export through the parameterised FlexyTeste fixture, with a fake HTTP
 * server scripted per route and method. Each test seeds the ERP tables through DadosProdutos,
 * configures the pass and runs EnviaProdutos on a fresh instance inside a block that ends its
 * lifetime. It then checks the recorded requests, the event log, the digests left in PA_ITEN_001
 * and the ini file. The three tests cover the simple shape with an unchanged second pass, a
 * refused product, and the colour/size shape with its write-back.
 */
#include <gtest/gtest.h>

#include "plataformas/flexy/FlexyTeste_test.h"
#include "rtl/IniFile.h"

namespace {

// Parses a recorded request body so assertions compare JSON values rather than text.
net::Json Corpo(const fakes::RecordedRequest& r) {
  return net::ParseJson(r.body);
}

}  // namespace

class FlexyProdutos : public FlexyTeste {
 protected:
  // Product 1001 in two price tables (one with an accented name), 2001 in one; margins of
  // 1001 in two states.
  void DadosProdutos() {
    // The SP rule has TRIBUTACAO 'S', so it never becomes a per-state row but supplies the 0.3
    // behind mvaOriginal 30; RJ and MG give the two rows sent as margins.
    for (const char* sql : {
             "UPDATE TABPRECO_001 SET DESCRICAO = 'Varejo' WHERE REGIAO = '01'",
             "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, PRECO_00, DESCRICAO) VALUES "
             "('02', '1001', 'P', 59.9, 'Atacado Ção')",
             "UPDATE PA_ITEN_001 SET BARRA = '7891234567895' WHERE CODIGO = '1001' AND COR = "
             "'001' AND TAM = 'P'",
             "INSERT INTO TABFIS_001 (CODIGO, DESCRICAO) VALUES ('F1', '61091000')",
             "INSERT INTO TABLIN_001 (CODIGO, DESCRICAO, GENERO) VALUES ('L1', 'Linha', 'f')",
             "UPDATE PRODUTO_001 SET CODFIS = 'F1', IPI = 5, LINHA = 'L1', OBS = 'Algodao' "
             "WHERE CODIGO = '1001'",
             "INSERT INTO REDUCAO_001 VALUES ('F1', 'RJ', 'V', '2', 'N', '4', 'S', 0.4)",
             "INSERT INTO REDUCAO_001 VALUES ('F1', 'MG', 'V', '2', 'N', '4', 'S', 0.35)",
             "INSERT INTO REDUCAO_001 VALUES ('F1', 'SP', 'V', '2', 'S', '4', 'S', 0.3)",
         })
      Executa(sql);
  }
};
INSTANCIA_BASES(FlexyProdutos);

TEST_P(FlexyProdutos, SimpleShapeWithPriceListsAndStateMargins) {
  DadosProdutos();
  Configura("Produtos=S\r\nMVA=S\r\nSalvarExcecao=S");
  // The first table posted gets 201 and the second a 400 saying it already exists, which
  // EnviaTabelaPreco treats as success without logging it.
  servidor_.OnSequence("POST", "/price-list/",
                       {{201, "{}"}, {400, R"({"message":"price list already exists"})"}});
  servidor_.On("PUT", "/products/", {200, "{}"});
  servidor_.On("PUT", "/products/state-taxes/", {200, "{}"});
  {
    auto flexy = NovoFlexy();
    ASSERT_TRUE(flexy->VerificaCampos());
    ASSERT_TRUE(flexy->EnviaProdutos());
  }
  // Each price table is offered once in the pass, whatever the number of products.
  const auto listas = Requisicoes("POST", "/price-list/");
  ASSERT_EQ(listas.size(), 2u);
  // Varejo comes first because region 01 sorts before 02 within each size.
  EXPECT_EQ(Corpo(listas[0]), (net::Json{{"name", "Varejo"}, {"referenceCode", "01"}}));
  const auto produtos = Requisicoes("PUT", "/products/");
  ASSERT_EQ(produtos.size(), 2u);
  const net::Json p = Corpo(produtos[0])["product"];
  EXPECT_EQ(p["referenceCode"], "1001");
  EXPECT_EQ(p["ncm"], "61091000");
  EXPECT_EQ(p["ipi"], 5);
  EXPECT_EQ(p["productType"], "product.type.simple");
  EXPECT_EQ(p["categories"], net::Json::array({"feminino", "01"}));
  EXPECT_EQ(p["name"], "1001-Camiseta Básica");
  // 30 is the SP rule's 0.3 times 100; the same value fills the national simple regime entry.
  EXPECT_EQ(p["mvaOriginal"], 30);
  EXPECT_EQ(p["taxationRegimeMva"][0]["mvaOriginal"], 30);
  const net::Json v = p["variants"][0];
  EXPECT_EQ(v["priceList"].size(), 6u);  // three colour-sizes in two price tables
  EXPECT_EQ(v["price"], 49.9);
  EXPECT_EQ(v["eanCode"], "7891234567895");  // the first row's (colour 001, size P)
  EXPECT_EQ(v["stock"]["quantity"], 10);
  EXPECT_EQ(v["presentation"], "1001-Camiseta Básica");
  // Product 2001 has no barcode set, so its variant carries a null eanCode.
  EXPECT_TRUE(Corpo(produtos[1])["product"]["variants"][0]["eanCode"].is_null());
  const auto margens = Requisicoes("PUT", "/products/state-taxes/");
  ASSERT_EQ(margens.size(), 1u);
  // Only the TRIBUTACAO 'N' rules are sent, ordered by state, and only for 1001, the code given a
  // fiscal class.
  EXPECT_EQ(Corpo(margens[0]),
            net::ParseJson(R"([{"productReferenceCode":"1001","mva":35,"state":"MG"},)"
                           R"({"productReferenceCode":"1001","mva":40,"state":"RJ"}])"));
  // Log entries read event, status, key and text; status 1 is success here and 2 is failure in the
  // next test.
  EXPECT_EQ(ContaEventos("MVA do Produto|1|1001|MVA atualizado no produto nos seguintes estados "
                         "(MG - RJ) na API"),
            1);
  EXPECT_EQ(ContaEventos("Envio de Tabela de Preco|1|Varejo|"), 1);
  EXPECT_EQ(ContaEventos("Envio de Tabela de Preco"), 1);  // "already exists" is no failure
  // One digest write per product code, logged through avisoCarimbo.
  EXPECT_EQ(ContaEventos("Grava MD5|1|"), 2);
  const std::string md5 = Valor("SELECT MAX(MD5) FROM PA_ITEN_001 WHERE CODIGO = '1001'");
  EXPECT_EQ(md5.size(), 32u);
  // All three colour-size rows of 1001 carry the single digest returned by Aceito.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '1001' AND MD5 = '" + md5 + "'"),
            "3");
  EXPECT_EQ(rtl::IniFile(home_->Programa() + "JovECommerce.INI").ReadString("Exporta", "MVA", ""),
            "N");

  // The next pass sends no unchanged product; a changed one goes without its name.
  Executa("UPDATE PA_ITEN_001 SET QUANTIDADE = 9 WHERE CODIGO = '2001' AND TAM = '40'");
  Configura("Produtos=S");
  servidor_.ClearRequests();
  {
    auto flexy = NovoFlexy();
    ASSERT_TRUE(flexy->EnviaProdutos());
  }
  const auto segunda = Requisicoes("PUT", "/products/");
  ASSERT_EQ(segunda.size(), 1u);
  const net::Json alterado = Corpo(segunda[0])["product"];
  EXPECT_EQ(alterado["referenceCode"], "2001");
  EXPECT_FALSE(alterado.contains("name"));
  EXPECT_FALSE(alterado["variants"][0].contains("presentation"));
  EXPECT_EQ(alterado["variants"][0]["stock"]["quantity"], 9);
}

TEST_P(FlexyProdutos, FailedProductKeepsTheMarginSwitchAndItsDigest) {
  DadosProdutos();
  Configura("Produtos=S\r\nMVA=S");
  servidor_.On("POST", "/price-list/", {201, "{}"});
  // The refusal text is logged with the token in it masked.
  servidor_.On("PUT", "/products/", {500, R"({"error":"token tok-S3CRET rejected"})"});
  servidor_.On("PUT", "/products/state-taxes/", {200, "{}"});
  {
    auto flexy = NovoFlexy();
    ASSERT_TRUE(flexy->VerificaCampos());
    ASSERT_TRUE(flexy->EnviaProdutos());
  }
  EXPECT_EQ(ContaEventos("Envio de Produto|2|1001|Nao foi possivel integrar o produto para API. "
                         "Retorno: {\"error\":\"token *** rejected\"}"),
            1);
  // A refused product stores no digest at all.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 IS NOT NULL AND MD5 <> ''"), "0");
  // A refusal is no exception: the margins are switched off all the same.
  EXPECT_EQ(rtl::IniFile(home_->Programa() + "JovECommerce.INI").ReadString("Exporta", "MVA", ""),
            "N");
}

TEST_P(FlexyProdutos, CustomShapeSendsEachColourTwiceAndMarksTheRows) {
  DadosProdutos();
  // Cores/Tamanhos=S selects the colour/size shape.
  Configura("Produtos=S\r\nCores/Tamanhos=S");
  servidor_.On("PUT", "/products/", {201, "{}"});
  {
    auto flexy = NovoFlexy();
    ASSERT_TRUE(flexy->VerificaCampos());
    ASSERT_TRUE(flexy->EnviaProdutos());
    EXPECT_TRUE(flexy->FbProdAlter);
    flexy->GravaIDMD5();
  }
  const auto produtos = Requisicoes("PUT", "/products/");
  std::vector<std::string> chaves;
  for (const auto& r : produtos) chaves.push_back(Corpo(r)["product"]["referenceCode"]);
  // Pass 1 sends every colour because none has a digest yet; pass 2 sends them again with
  // relations and marks them.
  EXPECT_EQ(chaves, (std::vector<std::string>{"1001-001", "1001-002", "2001-001", "1001-001",
                                              "1001-002", "2001-001"}));
  const net::Json primeiro = Corpo(produtos[0])["product"];
  EXPECT_EQ(primeiro["name"], "1001-Camiseta Básica|001-Preto");
  EXPECT_EQ(primeiro["productType"], "product.type.custom");
  EXPECT_FALSE(primeiro.contains("productsRelated"));
  // A size is repeated once per price table.
  ASSERT_EQ(primeiro["variants"].size(), 4u);
  // Only the first row of a colour is flagged master.
  EXPECT_EQ(primeiro["variants"][0]["master"], 1);
  EXPECT_EQ(primeiro["variants"][1]["master"], 0);
  EXPECT_EQ(primeiro["variants"][0]["referenceCode"], "1001-001-P");  // sizes by position
  // Pass 2 of 1001-001 relates to the other colour through its mask, code-colour-first size.
  const net::Json relacionado = Corpo(produtos[3])["product"]["productsRelated"];
  ASSERT_EQ(relacionado.size(), 1u);
  EXPECT_EQ(relacionado[0]["variantReferenceCode"], "1001-002-M");
  EXPECT_EQ(Corpo(produtos[4])["product"]["productsRelated"][0]["variantReferenceCode"],
            "1001-001-M");
  // 2001 has a single colour, so its relation list is empty.
  EXPECT_EQ(Corpo(produtos[5])["product"]["productsRelated"].size(), 0u);
  // After GravaIDMD5, each exported PA_ITEN_001 row (five here) holds a 32-character digest.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CHAR_LENGTH(MD5) = 32"), "5");

  // Nothing changed: the next pass sends nothing. (With two price tables a size has two
  // export rows but one stored digest, so such products are sent again every pass.)
  Configura("Produtos=S\r\nCores/Tamanhos=S", "", "01");
  servidor_.ClearRequests();
  {
    auto flexy = NovoFlexy();
    ASSERT_TRUE(flexy->EnviaProdutos());
  }
  EXPECT_TRUE(Requisicoes("PUT", "/products/").empty());
}
