// The catalogue export: categories, brands, product variants with their stock, and the
// links of each product colour.
#include <algorithm>

#include "TrayCorpTeste_test.h"

namespace {

class ProdutosTrayCorp : public traycorpteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    PreparaCatalogo();
    RotasCatalogo();
  }

  bool Exporta(const traycorpteste::Opcoes& o) {
    Configura(o);
    traycorpteste::Conector c;
    return c.Prepara() && c.Produtos();
  }

  static traycorpteste::Opcoes ComProdutos(const std::string& categorias = "S") {
    traycorpteste::Opcoes o;
    o.produtos = "S";
    o.categorias = categorias;
    return o;
  }

  std::string IdItem(const std::string& cor, const std::string& tam) {
    return Valor(
        "SELECT COALESCE(ID_ECOM, '-') FROM PA_ITEN_001 WHERE CODIGO = '1001' AND COR = '" + cor +
        "' AND TAM = '" + tam + "'");
  }

  static int Ocorrencias(const std::string& texto, const std::string& parte) {
    int n = 0;
    for (auto p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
    return n;
  }
};

}  // namespace

TEST_F(ProdutosTrayCorp, ChangedVariantsAreSentWithTheirLinks) {
  // 1001/001/M is on the store already; 1001/001/P has orders pending and in expedition.
  Executa(
      "UPDATE PA_ITEN_001 SET ID_ECOM = '8002', MD5 = 'X' WHERE CODIGO = '1001' AND "
      "COR = '001' AND TAM = 'M'");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000070', 'EC1')");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES "
      "('000070', 1, '1001', '001', 'P', 3)");
  Executa(
      "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) VALUES "
      "('000070', '1001', '001', 'P', 1)");
  ASSERT_TRUE(Exporta(ComProdutos()));

  const auto novos = Requisicoes("POST", "/produtos");
  const auto criados = std::count_if(novos.begin(), novos.end(),
                                     [](const auto& r) { return r.path == Api("/produtos"); });
  ASSERT_EQ(criados, 2);
  const auto& primeiro = novos[0];
  ASSERT_EQ(primeiro.path, Api("/produtos"));
  EXPECT_EQ(Ocorrencias(primeiro.body, "\"freteGratis\""), 1);
  const net::Json p = Corpo(primeiro);
  EXPECT_EQ(p["freteGratis"], "Neutro");
  EXPECT_EQ(p["idPaiExterno"], "1001-001");
  EXPECT_EQ(p["idVinculoExterno"], "1001");
  EXPECT_EQ(p["sku"], "1001-001-P");
  EXPECT_EQ(p["nome"], "camiseta básica preto");
  EXPECT_EQ(p["nomeProdutoPai"], "Camiseta Básica preto");
  EXPECT_EQ(p["exibirSite"], false);
  EXPECT_EQ(p["fabricante"], "Jovem");
  EXPECT_DOUBLE_EQ(p["precoPor"].get<double>(), 49.9);
  EXPECT_EQ(p["peso"], 200);
  EXPECT_EQ(p["largura"], 20);
  EXPECT_EQ(p["altura"], 2);
  EXPECT_EQ(p["marketplace"], true);
  EXPECT_EQ(p["listaAtributos"][0]["valor"], "preto");
  EXPECT_EQ(p["listaAtributos"][2]["valor"], "Masculino");
  EXPECT_EQ(p["listaAtributos"][3]["valor"], "Camisetas");
  EXPECT_EQ(p["estoque"][0]["estoqueFisico"], 8);  // 10 + 1 in expedition - 3 pending
  EXPECT_EQ(p["estoque"][0]["centroDistribuicaoId"], 4);

  const auto alterados = Requisicoes("PUT", "/produtos/");
  ASSERT_EQ(alterados.size(), 1u);
  EXPECT_EQ(alterados[0].path, Api("/produtos/8002"));
  EXPECT_EQ(alterados[0].Query("tipoIdentificador"), "ProdutoVarianteId");
  EXPECT_FALSE(Corpo(alterados[0]).contains("nomeProdutoPai"));
  EXPECT_FALSE(Corpo(alterados[0]).contains("exibirSite"));

  EXPECT_EQ(IdItem("001", "P"), "9001");
  EXPECT_EQ(IdItem("001", "M"), "8002");
  EXPECT_EQ(IdItem("002", "M"), "9002");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '1001' AND "
                  "(MD5 IS NULL OR MD5 = 'X')"),
            "0");

  // One link of each kind per product colour, at its first variant sent.
  const auto categorias = Requisicoes("POST", "/produtos/1001-");
  std::vector<std::string> caminhos;
  for (const auto& r : categorias) caminhos.push_back(r.path + "?" + r.Query("tipoIdentificador"));
  EXPECT_EQ(caminhos, (std::vector<std::string>{
                          Api("/produtos/1001-001-P/categorias?sku"),
                          Api("/produtos/1001-001-P/informacoes?Sku"),
                          Api("/produtos/1001-002-M/categorias?sku"),
                          Api("/produtos/1001-002-M/informacoes?Sku"),
                      }));
  EXPECT_EQ(Corpo(categorias[0]), net::Json::parse(R"({"categoriaPrincipalId": 31})"));
  EXPECT_EQ(categorias[1].Query("tipoRetorno"), "Booleano");
  EXPECT_EQ(Corpo(categorias[1])["titulo"], "Gola redonda");
  EXPECT_EQ(Corpo(categorias[1])["texto"], "Camiseta 100% algodão, gola redonda.");
  const auto apagadas = Requisicoes("DELETE");
  ASSERT_EQ(apagadas.size(), 2u);
  EXPECT_EQ(apagadas[0].path, Api("/produtos/1001-001-P/categorias/40"));
  EXPECT_EQ(ComecaCom("E "), 0);

  // Nothing changed, nothing sent.
  servidor_.ClearRequests();
  ASSERT_TRUE(Exporta(ComProdutos()));
  EXPECT_TRUE(Requisicoes("POST").empty());
  EXPECT_TRUE(Requisicoes("PUT").empty());

  // A new price goes out as updates; their links follow the categories option.
  Executa("UPDATE TABPRECO_001 SET PRECO_00 = 59.9 WHERE CODIGO = '1001'");
  servidor_.ClearRequests();
  servidor_.On("GET", Api("/produtos/{sku}/informacoes"), {200, R"([{"informacaoId": 12}])"});
  servidor_.On("PUT", Api("/produtos/{sku}/informacoes/{id}"), {200, "true"});
  ASSERT_TRUE(Exporta(ComProdutos("N")));
  EXPECT_EQ(Requisicoes("PUT", "/produtos/9").size() + Requisicoes("PUT", "/produtos/8").size(),
            3u);
  EXPECT_TRUE(Requisicoes("POST").empty());
  const auto textos = Requisicoes("PUT", "/produtos/1001-");
  ASSERT_EQ(textos.size(), 2u);
  EXPECT_EQ(textos[0].path, Api("/produtos/1001-001-P/informacoes/12"));
}

// A refused variant writes nothing to the ERP and goes out again at the next pass.
TEST_F(ProdutosTrayCorp, ARefusedVariantIsSentAgain) {
  servidor_.On("POST", Api("/produtos"),
               {400, R"({"message": ["SKU invalido", "peso: obrigatorio"]})"});
  ASSERT_TRUE(Exporta(ComProdutos()));
  EXPECT_EQ(Requisicoes("POST", "/produtos").size(), 3u);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 IS NOT NULL OR ID_ECOM IS NOT NULL"),
            "0");
  const auto eventos = Eventos("TrayCorp");
  EXPECT_NE(std::find(eventos.begin(), eventos.end(),
                      "Envio de Produto|2|1001-001-P|Nao foi possivel integrar o produto na API. "
                      "Retorno: SKU invalido,peso  obrigatorio"),
            eventos.end());
  const auto dumps = Dumps();
  EXPECT_TRUE(std::any_of(dumps.begin(), dumps.end(), [](const std::string& d) {
    return d.rfind("EnvioProduto_1001-001-P_", 0) == 0;
  }));
  servidor_.ClearRequests();
  ASSERT_TRUE(Exporta(ComProdutos()));
  EXPECT_EQ(Requisicoes("POST", "/produtos").size(), 3u);
}

// A variant whose colour's category or text link was refused keeps its new id but not its
// digest: the next pass updates it and links it again, and only then stamps it.
TEST_F(ProdutosTrayCorp, ARefusedLinkIsMadeAgainNextPass) {
  const struct {
    const char* metodo;
    const char* recurso;
  } casos[] = {{"POST", "/produtos/{sku}/categorias"}, {"POST", "/produtos/{sku}/informacoes"}};
  for (const auto& caso : casos) {
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL, MD5 = NULL");
    RotasCatalogo();
    servidor_.ClearRequests();
    servidor_.On(caso.metodo, Api(caso.recurso), {500, R"({"message": "erro"})"});
    ASSERT_TRUE(Exporta(ComProdutos())) << caso.recurso;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '1001' AND ID_ECOM IS NULL"),
              "0")
        << caso.recurso;
    // The first variant of each colour carried the links.
    EXPECT_EQ(Linhas("SELECT COR, TAM FROM PA_ITEN_001 WHERE CODIGO = '1001' AND "
                     "COALESCE(MD5, '') = '' ORDER BY COR"),
              (std::vector<std::vector<std::string>>{{"001", "P"}, {"002", "M"}}))
        << caso.recurso;

    RotasCatalogo();
    servidor_.ClearRequests();
    ASSERT_TRUE(Exporta(ComProdutos())) << caso.recurso;
    EXPECT_EQ(Requisicoes("PUT", "/produtos/9").size(), 2u) << caso.recurso;
    EXPECT_EQ(Requisicoes("POST", "/produtos/1001-001-P/categorias").size(), 1u) << caso.recurso;
    EXPECT_EQ(Requisicoes("POST", "/produtos/1001-002-M/informacoes").size(), 1u) << caso.recurso;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '1001' AND "
                    "COALESCE(MD5, '') = ''"),
              "0")
        << caso.recurso;
  }
}

// Ids the body carries as JSON numbers must be numbers: otherwise the request is not sent
// and the row is reported, never an invalid body.
TEST_F(ProdutosTrayCorp, IdsThatAreNoNumbersSendNothing) {
  const struct {
    const char* deposito;
    const char* categoria;
    const char* recurso;  // the request never sent
    const char* linha;    // the row's report
  } casos[] = {
      {R"([])", "31", "/produtos",
       "E Não foi possível integrar o produto 1001-001-P na API. Exceção "},
      {R"([{"id": "4 OR 1"}])", "31", "/produtos",
       "E Não foi possível integrar o produto 1001-002-M na API. Exceção "},
      {R"([{"id": 4}])", "", "/produtos/1001-001-P/categorias",
       "E Não foi possível vincular a categoria Camisetas ao produto 1001 na API. Exceção "},
  };
  for (const auto& caso : casos) {
    servidor_.ClearRequests();
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL, MD5 = NULL");
    Executa(std::string("UPDATE ETQ_PROD_001 SET ID_ECOM = '") + caso.categoria + "'");
    servidor_.On("GET", Api("/centrosdistribuicao"), {200, caso.deposito});
    ASSERT_TRUE(Exporta(ComProdutos()));
    for (const auto& r : Requisicoes("POST")) {
      EXPECT_NE(r.path, Api(caso.recurso)) << caso.linha;
      EXPECT_NO_THROW(net::Json::parse(r.body)) << r.body;
    }
    EXPECT_GE(ComecaCom(caso.linha), 1) << caso.linha;
  }
}

// A distribution-centre id of 4 MiB of '[' goes into every variant's body: it is no number,
// checked by its form, and each variant's line quotes its start and its size only.
TEST_F(ProdutosTrayCorp, AHugeDistributionCentreIdIsQuotedByAnExcerpt) {
  const std::string id(4 << 20, '[');
  servidor_.On("GET", Api("/centrosdistribuicao"), {200, R"([{"id": ")" + id + R"("}])"});
  ASSERT_TRUE(Exporta(ComProdutos()));
  for (const auto& r : Requisicoes("POST")) EXPECT_NE(r.path, Api("/produtos"));
  const std::string excecao = " na API. Exceção '" + std::string(256, '[') +
                              " [... 4194304 bytes]' is not a valid JSON number";
  EXPECT_TRUE(NoLog("E Não foi possível integrar o produto 1001-001-P" + excecao));
  EXPECT_TRUE(NoLog("E Não foi possível integrar o produto 1001-002-M" + excecao));
  for (const auto& linha : Log()) EXPECT_LT(linha.size(), 1024u) << linha.substr(0, 200);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '1001' AND "
                  "COALESCE(MD5, '') <> ''"),
            "0");
}

// A new variant's id is the create reply's body as the store wrote it, trimmed and unquoted,
// never re-written as a number; a body that is no id leaves the create's outcome unknown:
// the variant is held, marked once, and not created again.
TEST_F(ProdutosTrayCorp, ACreatedVariantKeepsItsIdAsTheStoreWroteIt) {
  Executa("ALTER TABLE PA_ITEN_001 ALTER COLUMN ID_ECOM TYPE VARCHAR(40)");
  const struct {
    const char* nome;
    fakes::CannedReply resposta;
    fakes::DropMode perda;
    const char* id;  // stored on 1001-001-P; "-": held
  } casos[] = {
      {"big integer", {201, "123456789012345678901"}, {}, "123456789012345678901"},
      {"leading zeros", {201, "007", "text/plain"}, {}, "007"},
      {"quoted", {201, R"("A-77")"}, {}, "A-77"},
      {"blanks around", {201, " \r\n 9001\t\r\n", "text/plain"}, {}, "9001"},
      {"empty", {201, ""}, {}, "-"},
      {"object", {201, R"({"produtoVarianteId": 9001})"}, {}, "-"},
      {"cut quote", fakes::CannedReply(201, R"("9001234")").Drop(), fakes::DropMode::HalfBody, "-"},
      {"cut reply", fakes::CannedReply(201, "9001234").Drop(), fakes::DropMode::MidReply, "-"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL, MD5 = NULL");
    Executa("DELETE FROM LOG_INTEGRACAO");
    servidor_.SetDropMode(caso.perda);
    servidor_.On("POST", Api("/produtos"), caso.resposta);
    servidor_.ClearRequests();
    ASSERT_TRUE(Exporta(ComProdutos()));
    ASSERT_EQ(Requisicoes("POST", "/produtos").empty(), false);
    EXPECT_EQ(IdItem("001", "P"), caso.id);
    const bool retido = std::string(caso.id) == "-";
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE CHAVE = '1001-001-P' AND "
                    "EVENTO = 'Envio de Produto sem ID'"),
              retido ? "1" : "0");
    servidor_.ClearRequests();
    ASSERT_TRUE(Exporta(ComProdutos()));
    for (const auto& r : Requisicoes("POST", "/produtos"))
      EXPECT_NE(r.path, Api("/produtos")) << "never created again";
  }
}

TEST_F(ProdutosTrayCorp, NewCategoriesAndBrandsAreCreatedOnce) {
  Executa("UPDATE ETQ_PROD_001 SET ID_ECOM = NULL");
  Executa("INSERT INTO MARCA_001 (CODIGO, DESCRICAO) VALUES ('02', 'Ótima')");
  Executa("UPDATE PRODUTO_001 SET MARCA = '02' WHERE CODIGO = '2001'");
  servidor_.OnSequence("POST", Api("/categorias"),
                       {{201, "123"}, {400, R"({"message": "Categoria: duplicada"})"}});
  servidor_.On("POST", Api("/fabricantes"), {201, "\"55\""});
  traycorpteste::Opcoes o;
  o.categorias = "S";
  o.marcas = "S";
  Configura(o);
  traycorpteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Categorias());
  ASSERT_TRUE(c.Marcas());

  const auto categorias = Requisicoes("POST", "/categorias");
  ASSERT_EQ(categorias.size(), 2u);
  const net::Json primeira = Corpo(categorias[0]);
  EXPECT_EQ(primeira["categoriaERPId"].is_string(), true);
  EXPECT_EQ(primeira["ativo"], true);
  EXPECT_EQ(primeira["exibeMenu"], true);
  const std::string criada = primeira["categoriaERPId"];
  const std::string recusada = Corpo(categorias[1])["categoriaERPId"];
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM ETQ_PROD_001 WHERE CODIGO = '" + criada + "'"), "123");
  EXPECT_EQ(
      Valor("SELECT COALESCE(ID_ECOM, '-') FROM ETQ_PROD_001 WHERE CODIGO = '" + recusada + "'"),
      "-");
  EXPECT_TRUE(NoLog("I 1 categorias novas enviadas com sucesso para API."));

  // "Jovem" is on the store as "jovém"; only the new brand is created, and it joins the list.
  const auto marcas = Requisicoes("POST", "/fabricantes");
  ASSERT_EQ(marcas.size(), 1u);
  EXPECT_EQ(Corpo(marcas[0]),
            net::Json::parse(
                R"({"nome": "Ótima", "urlLogoTipo": "", "urlLink": "", "urlCarrossel": ""})"));
  const TStrObj* nova = c.ListaMarcas().Find("OTIMA");
  ASSERT_NE(nova, nullptr);
  EXPECT_EQ(nova->Value, "55");

  servidor_.ClearRequests();
  traycorpteste::Conector d;
  ASSERT_TRUE(d.Prepara());
  ASSERT_TRUE(d.Categorias());
  EXPECT_EQ(Requisicoes("POST", "/categorias").size(), 1u) << "only the refused one again";
}

namespace {
// The store and ERP of the orders, without the catalogue's ids: both categories are new.
// How the store loses the create's reply, or answers it without the id.
class CriacoesTrayCorp : public traycorpteste::Cenario,
                         public ::testing::WithParamInterface<fakes::DropMode> {};
}  // namespace

// A category or brand whose create reply is lost, or comes without the id, is marked once
// and not created again; the other records and the orders of the pass go on.
TEST_P(CriacoesTrayCorp, ACategoryOrBrandWhoseReplyIsLostIsNotCreatedAgain) {
  servidor_.SetDropMode(GetParam());
  Executa("INSERT INTO MARCA_001 (CODIGO, DESCRICAO) VALUES ('02', 'Ótima')");
  Executa("INSERT INTO MARCA_001 (CODIGO, DESCRICAO) VALUES ('03', 'Zeta')");
  Executa("UPDATE PRODUTO_001 SET MARCA = '02' WHERE CODIGO = '2001'");
  Executa("UPDATE PRODUTO_001 SET MARCA = '03' WHERE CODIGO = '1001'");
  AcrescentaItem("99999");
  const struct {
    const char* recurso;
    const char* marca;  // the mark's event and the keys of the two records
    std::multiset<std::string> chaves;
  } casos[] = {{"/categorias", "Envio de Categorias sem ID", {"01", "02"}},
               {"/fabricantes", "Envio de Marcas sem ID", {"OTIMA", "ZETA"}}};
  for (const auto& caso : casos)
    servidor_.On("POST", Api(caso.recurso), fakes::CannedReply(201, "124").Drop());
  traycorpteste::Opcoes o;
  o.categorias = "S";
  o.marcas = "S";
  Configura(o);
  for (int passagem = 0; passagem < 2; ++passagem) {
    traycorpteste::Conector c;
    EXPECT_FALSE(c.Executa()) << "the pass ends with problems";
  }
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.recurso);
    EXPECT_EQ(Requisicoes("POST", caso.recurso).size(), 2u) << "each record once";
    EXPECT_EQ(ChavesFalhas("TrayCorp", caso.marca), caso.chaves) << "one mark per record";
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "3") << "the orders went in";
}

INSTANTIATE_TEST_SUITE_P(Respostas, CriacoesTrayCorp,
                         ::testing::Values(fakes::DropMode::MidReply, fakes::DropMode::WithoutId));
