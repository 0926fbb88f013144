// The Qel catalogue export against a fake store: options by colour description, simple
// products with promotional price and stock over every company, one configurable product
// per code and colour, the sibling colours, and passes that send nothing for unchanged rows.
#include "CatalogoMagento_test.h"
#include "plataformas/magento2/TMagentoQel.h"

namespace {

using net::Json;

// Runs the steps of a pass in order and stops at the first that fails, so ExportaDados runs only
// after the INI, datasets, fields and address steps succeed.
class Conector : public TMagentoQel {
 public:
  bool Exporta() {
    return BuscaDadosINI() && MontaClientDataSets() && VerificaCampos() && ConectaEndereco() &&
           ExportaDados();
  }
};

class ProdutosMagentoQel : public magentoteste::Catalogo {
 protected:
  // Uses the embedded Firebird base unless the parameterised fixture below passes another type.
  explicit ProdutosMagentoQel(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : Catalogo("magqelprod", tipo) {}

  void SetUp() override {
    Catalogo::SetUp();
    // A skipped base stops here, before any catalogue data or store expectations are set up.
    if (IsSkipped()) return;
    PreparaCatalogo();
    Configura(20);
    Loja();
    servidor_.ExpectBearer("loja-us3r");
    // Every product PUT, whether references or updates, answers 200 with an id, so those calls
    // count as accepted.
    servidor_.On("PUT", "/rest/all/V1/products/{sku}", {200, R"({"id": 1})"});
  }

  // A second company "_002" whose open orders and dispatch count too.
  void SegundaEmpresa() {
    for (const char* sql : {
             "INSERT INTO EMPRESA (EMP_PAT, EMP_NOME, EMP_ESTADO) VALUES ('_002', 'Filial', 'SP')",
             "CREATE TABLE PEDIDO_002 (NUMERO VARCHAR(20) NOT NULL, COLECAO VARCHAR(5))",
             "CREATE TABLE PED_ITEN_002 (NUMERO VARCHAR(20) NOT NULL, CODIGO VARCHAR(20), "
             "COR VARCHAR(5), TAM VARCHAR(5), QTDE NUMERIC(15,3))",
             "CREATE TABLE PEDIDO3_002 (NUMERO VARCHAR(20) NOT NULL, CODIGO VARCHAR(20), "
             "COR VARCHAR(5), TAM VARCHAR(5), QTDE NUMERIC(15,3))",
         })
      Executa(sql);
    // Together with the rows below this gives 1001-001-P open orders of 3 in one company and 1 in
    // the other, plus 2 in dispatch in the second; these are the numbers behind the stock of 8
    // checked later.
    Executa("INSERT INTO PEDIDO_001 (NUMERO) VALUES ('500')");
    Executa(
        "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) "
        "VALUES ('500', 1, '1001', '001', 'P', 3)");
    Executa("INSERT INTO PEDIDO_002 (NUMERO) VALUES ('900')");
    Executa("INSERT INTO PED_ITEN_002 VALUES ('900', '1001', '001', 'P', 1)");
    Executa("INSERT INTO PEDIDO3_002 VALUES ('900', '1001', '001', 'P', 2)");
  }

  void OpcoesCriadas() {
    // Gives the store every colour and size option, so a later pass has no option left to create.
    Opcoes(80, {{"PRETO", "11"}, {"Branco", "12"}});
    Opcoes(133, {{"p", "21"}, {"M", "22"}, {"40", "23"}, {"42", "24"}});
  }
};

TEST_F(ProdutosMagentoQel, ProductsByColourWithStockOverCompaniesAndSiblingColours) {
  SegundaEmpresa();
  Executa(
      "UPDATE TABPRECO_001 SET PRECO_PROMO = 39.9, DT_PROMO = '2024-03-05' "
      "WHERE CODIGO = '1001'");
  {
    Conector c;
    ASSERT_TRUE(c.Exporta());
  }
  // Colours are keyed on their own description and sent with their pantone.
  const auto cores = Requisicoes("POST", "/rest/default/V1/products/attributes/80/options");
  // Only Branco is posted, with its pantone as the option value.
  ASSERT_EQ(cores.size(), 1u);
  EXPECT_EQ(Json::parse(cores[0].body)["option"]["label"], "Branco");
  EXPECT_EQ(Json::parse(cores[0].body)["option"]["value"], "11-0601");

  const auto simples = Produtos("POST", "/rest/all/V1/products");
  // Five simple products are expected, one per code, colour and size that passes the filters.
  ASSERT_EQ(simples.size(), 5u);
  const Json& p = simples.at("1001-001-P");
  EXPECT_EQ(p["name"], "Preto-Camiseta Basica");
  EXPECT_FALSE(p["extension_attributes"].contains("website_ids"));
  // 10 on hand + 2 in dispatch - (3 + 1) in open orders of both companies.
  EXPECT_EQ(p["extension_attributes"]["stock_item"],
            Json::parse(R"({"qty": 8, "is_in_stock": true})"));
  EXPECT_EQ(Atributo(p, "gtin"), "7891234567895");
  EXPECT_EQ(Atributo(p, "url_key"), "Camiseta Basica-Preto-P");
  EXPECT_DOUBLE_EQ(Atributo(p, "special_price").get<double>(), 39.9);
  EXPECT_EQ(Atributo(p, "special_to_date"), "2024-3-5");
  const Json& calca = simples.at("2001-001-42");
  // A row without a promotion sends special_price as null and no end date.
  EXPECT_TRUE(Atributo(calca, "special_price").is_null());
  EXPECT_EQ(Atributo(calca, "special_to_date"), "<none>");
  EXPECT_EQ(calca["extension_attributes"]["stock_item"],
            Json::parse(R"({"qty": 0, "is_in_stock": false})"));

  // One configurable product per code and colour.
  const auto configuraveis = Produtos("POST", "/rest/all/V1/products/");
  // Three configurable products are expected: 1001-001, 1001-002 and 2001-001.
  ASSERT_EQ(configuraveis.size(), 3u);
  const Json& branca = configuraveis.at("1001-002");
  EXPECT_EQ(branca["name"], "Camiseta Basica");
  EXPECT_EQ(Atributo(branca, "url_key"), "Camiseta Basica-Branco");
  EXPECT_EQ(Atributo(branca, "genero_anymarket"), "Unissex");
  EXPECT_EQ(branca["extension_attributes"],
            Json::parse(R"({"stock_item": {"is_in_stock": true}})"));
  const auto opcoes =
      Requisicoes("POST", "/rest/default/V1/configurable-products/1001-002/options");
  ASSERT_EQ(opcoes.size(), 2u);
  // The first option of 1001-002 carries only the colour id of Branco, 12.
  EXPECT_EQ(Json::parse(opcoes[0].body)["option"]["values"],
            Json::parse(R"([{"value_index": 12}])"));
  EXPECT_EQ(Requisicoes("POST", "/rest/default/V1/configurable-products/1001-001/child").size(),
            2u);

  // The colours of 1001 name each other; 2001 has one colour and gets none.
  const auto referencias = Produtos("PUT", "/rest/all/V1/products/");
  // Only the two colours of 1001 get references, each naming the other.
  ASSERT_EQ(referencias.size(), 2u);
  EXPECT_EQ(Atributo(referencias.at("/rest/all/V1/products/1001-001"), "referencia"), "1001-002");
  EXPECT_EQ(Atributo(referencias.at("/rest/all/V1/products/1001-002"), "referencia"), "1001-001");

  // Each stamp written to ID_ECOM must end in "|md5" after its separator.
  const auto carimbos = Carimbos("ID_ECOM");
  for (const auto& [sku, carimbo] : carimbos)
    EXPECT_EQ(carimbo.substr(carimbo.find('|')), "|md5") << sku;

  // Unchanged rows send nothing; an order in the other company changes the row's stock.
  servidor_.ClearRequests();
  OpcoesCriadas();
  {
    Conector c;
    ASSERT_TRUE(c.Exporta());
  }
  // With unchanged rows and the options already in place, the second pass writes nothing.
  EXPECT_TRUE(Escritas().empty()) << Escritas()[0];
  // A new order of 7 in the second company raises QTDE_PEND for 1001-002-M, which changes that
  // row's hash, so only that row is sent again, now with 0 and out of stock.
  Executa("INSERT INTO PED_ITEN_002 VALUES ('900', '1001', '002', 'M', 7)");
  {
    Conector c;
    ASSERT_TRUE(c.Exporta());
  }
  const auto atualizado = Produtos("PUT", "/rest/all/V1/products/");
  ASSERT_TRUE(atualizado.count("1001-002-M"));
  EXPECT_EQ(atualizado.at("1001-002-M")["extension_attributes"]["stock_item"],
            Json::parse(R"({"qty": 0, "is_in_stock": false})"));
}

TEST_F(ProdutosMagentoQel, WithoutKnownCompaniesNoStockIsSentAsKnown) {
  struct Caso {
    const char* empresa;  // EMP_PAT of the only company; nullptr: none
    bool resultado;
    const char* log;
  };
  // With no company the export ends early, returns true and logs the error; a company whose suffix
  // fails the name check makes the products query fail to open and returns false; neither case
  // posts a simple product.
  const Caso casos[] = {
      {nullptr, true,
       "E Nao foi possivel executar o SQL para a consulta das Quantidades Pend. Pedido e "
       "Expedicao. Excecao: A tabela EMPRESA não tem empresas"},
      {"_0 X", false,
       "E Não foi possível fazer abertura da exportação dos produtos. Exceção Nome inválido no "
       "comando SQL: PEDIDO_0 X"},
  };
  for (const Caso& caso : casos) {
    Executa("DELETE FROM EMPRESA");
    if (caso.empresa)
      Executa(std::string("INSERT INTO EMPRESA (EMP_PAT) VALUES ('") + caso.empresa + "')");
    servidor_.ClearRequests();
    Conector c;
    EXPECT_EQ(c.Exporta(), caso.resultado) << caso.log;
    EXPECT_TRUE(NoLog(caso.log)) << caso.log;
    EXPECT_TRUE(Produtos("POST", "/rest/all/V1/products").empty()) << caso.log;
  }
}

TEST_F(ProdutosMagentoQel, AnOptionIdThatIsNoNumberKeepsItsOptionRequestBack) {
  OpcoesCriadas();
  // A colour id that is not a number makes the colour option request of 2001-001 fail; only the
  // size option is posted, and a single error is logged.
  Opcoes(80, {{"PRETO", "11 OR 1"}, {"Branco", "12"}});
  Conector c;
  ASSERT_TRUE(c.Exporta());
  const auto opcoes =
      Requisicoes("POST", "/rest/default/V1/configurable-products/2001-001/options");
  ASSERT_EQ(opcoes.size(), 1u);
  EXPECT_EQ(Json::parse(opcoes[0].body)["option"]["label"], "tamanho");
  EXPECT_EQ(ComecaCom("E Não foi possível integrar o atributo cor no produto configurável SKU "
                      "2001-001. Exceção "),
            1);
}

// Runs the whole-pass test on each base type given as parameter.
class PassagemProdutosMagentoQel : public ProdutosMagentoQel,
                                   public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  PassagemProdutosMagentoQel() : ProdutosMagentoQel(GetParam()) {}
};

TEST_P(PassagemProdutosMagentoQel, AWholePassExportsTheCatalogueAndTheNextSendsNothing) {
  SegundaEmpresa();
  {
    Conector c;
    // Executa runs the full pass; the numbers below are the same as those in the first test.
    EXPECT_TRUE(c.Executa());
  }
  EXPECT_EQ(Produtos("POST", "/rest/all/V1/products").size(), 5u);
  EXPECT_EQ(Produtos("POST", "/rest/all/V1/products/").size(), 3u);
  EXPECT_EQ(Produtos("POST", "/rest/all/V1/products")
                .at("1001-001-P")["extension_attributes"]["stock_item"]["qty"],
            8);
  for (const auto& [sku, carimbo] : Carimbos("ID_ECOM"))
    EXPECT_EQ(carimbo.substr(carimbo.find('|')), "|md5") << sku;
  servidor_.ClearRequests();
  OpcoesCriadas();
  {
    Conector c;
    EXPECT_TRUE(c.Executa());
  }
  EXPECT_TRUE(Escritas().empty());
}

// Instantiates the whole-pass test for every base.
CONECTOR_EM_TODAS_AS_BASES(PassagemProdutosMagentoQel);

}  // namespace
