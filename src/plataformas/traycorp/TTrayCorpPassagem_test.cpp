// Whole passes against each kind of ERP database: orders into the ERP, their status back,
// and the catalogue out.
#include <algorithm>

#include "TrayCorpTeste_test.h"

namespace {

class PassagemTrayCorp : public traycorpteste::Cenario,
                         public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  PassagemTrayCorp() : Cenario(GetParam()) {}

  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    servidor_.On("PUT", Api("/pedidos/{id}/status"), {200, "true"});
    servidor_.On("POST", Api("/pedidos/{id}/rastreamento"), {200, "true"});
  }

  bool Passa() {
    traycorpteste::Conector c;
    return c.Executa();
  }

  // An invoice of today for ERP order `numero`, with the carrier's tracking row.
  void Fatura(const std::string& numero, const std::string& fatura, const std::string& natureza,
              const std::string& documento) {
    const std::string hoje = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
    Executa("UPDATE PEDIDO_001 SET NOTA = '" + fatura + "' WHERE NUMERO = '" + numero + "'");
    Executa(
        "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE, SERIE, NATUREZA, "
        "TRANSPORT) VALUES ('" +
        fatura + "', '" + hoje + "', 'N', '352403112223330001815500100000000" + fatura +
        "', '1', " + natureza + ", '2345')");
    Executa("INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO, DATA) VALUES ('" +
            fatura + "', '2345', '00', " + documento + ", '" + hoje + "')");
  }

  std::string Numero(const std::string& pedCli) {
    return Valor("SELECT NUMERO FROM PEDIDO_001 WHERE PED_CLI = '" + pedCli + "'");
  }
  std::string Estado(const std::string& numero) {
    return Valor("SELECT COALESCE(RASTREIO_ECOM, '-') FROM PEDIDO_001 WHERE NUMERO = '" + numero +
                 "'");
  }
};

}  // namespace

TEST_P(PassagemTrayCorp, OrdersAreWrittenAndTheirStatusSentBack) {
  traycorpteste::Opcoes o;
  o.rastreio = "S";
  Configura(o);
  AcrescentaItem("99999");
  ASSERT_TRUE(Passa());

  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.CNPJ, P.PGTO, P.TAB_TRANS, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(pedidos[0],
            (std::vector<std::string>{"EC501", "390.533.447-05", "30 60 90 ", "2345", "3"}));
  EXPECT_EQ(pedidos[1][1], "11.444.777/0001-61");
  EXPECT_EQ(pedidos[2][0], "EC506");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM ENTIDADE_001"), "3");

  // Invoiced orders of the store are marked invoiced, then shipped; a counter order or one
  // of another channel is never reported, and a body that would not be valid JSON is not sent.
  Fatura(Numero("EC501"), "F1", "'5102'", "'BR123456789'");
  Fatura(Numero("EC502"), "F2", "NULL", "'BR2'");
  Fatura(Numero("EC506"), "F3", "'5102'", "NULL");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000050', '')");
  Fatura("000050", "F4", "'5102'", "'BR4'");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000051', 'ML-77')");
  Fatura("000051", "F5", "'5102'", "'BR5'");
  servidor_.ClearRequests();
  EXPECT_FALSE(Passa());

  const auto status = Requisicoes("PUT", "/pedidos/");
  ASSERT_EQ(status.size(), 3u);
  for (const auto& r : status) EXPECT_EQ(Corpo(r), net::Json::parse(R"({"id": 11})"));
  const auto envios = Requisicoes("POST", "/pedidos/");
  ASSERT_EQ(envios.size(), 2u);
  const auto envio = [&](const std::string& id) {
    for (const auto& r : envios)
      if (r.path == Api("/pedidos/" + id + "/rastreamento")) return Corpo(r);
    return net::Json();
  };
  const net::Json corpo = envio("501");
  EXPECT_EQ(corpo["situacaoPedidoId"], 9);
  EXPECT_EQ(corpo["centroDistribuicaoId"], 4);
  EXPECT_EQ(corpo["rastreamento"], "BR123456789");
  EXPECT_EQ(corpo["dataEvento"], rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()));
  EXPECT_EQ(corpo["numeroNotaFiscal"], "F1");
  EXPECT_EQ(corpo["serieNFE"], "1");
  EXPECT_EQ(corpo["cfop"], 5102);
  EXPECT_EQ(envio("506")["rastreamento"], "https://rastreio.example.com");
  EXPECT_EQ(Estado(Numero("EC501")), "ENV");
  EXPECT_EQ(Estado(Numero("EC502")), "FAT");
  EXPECT_EQ(Estado(Numero("EC506")), "ENV");
  EXPECT_EQ(Estado("000050"), "-");
  EXPECT_EQ(Estado("000051"), "-");
  EXPECT_EQ(ComecaCom("E Não foi possível atualizar o status do Pedido ERP " + Numero("EC502") +
                      " Pedido API 502 para enviado. Exceção "),
            1);

  // Nothing is sent twice; the refused one is tried again.
  servidor_.ClearRequests();
  EXPECT_FALSE(Passa());
  EXPECT_TRUE(Requisicoes("PUT", "/pedidos/").empty());
  ASSERT_EQ(Requisicoes("POST", "/pedidos/").size(), 0u) << "its body is still no valid JSON";
  EXPECT_EQ(Estado(Numero("EC502")), "FAT");
}

// The catalogue statements run on every kind of database: categories, brands and variants
// go out once, and an unchanged catalogue sends nothing.
TEST_P(PassagemTrayCorp, ExportsTheCatalogueOnce) {
  PreparaCatalogo();
  RotasCatalogo();
  Executa("UPDATE ETQ_PROD_001 SET ID_ECOM = NULL WHERE CODIGO = '02'");
  Executa("INSERT INTO MARCA_001 (CODIGO, DESCRICAO) VALUES ('02', 'Ótima')");
  Executa("UPDATE PRODUTO_001 SET MARCA = '02' WHERE CODIGO = '2001'");
  servidor_.On("POST", Api("/categorias"), {201, "124"});
  servidor_.On("POST", Api("/fabricantes"), {201, "55"});
  traycorpteste::Opcoes o;
  o.produtos = "S";
  o.categorias = "S";
  o.marcas = "S";
  o.extra = "COLECAO=07\r\n";
  Configura(o);
  ASSERT_TRUE(Passa());
  EXPECT_EQ(Requisicoes("POST", "/categorias").size(), 1u);
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM ETQ_PROD_001 WHERE CODIGO = '02'"), "124");
  EXPECT_EQ(Requisicoes("POST", "/fabricantes").size(), 1u);
  int criados = 0;
  for (const auto& r : Requisicoes("POST", "/produtos")) criados += r.path == Api("/produtos");
  EXPECT_EQ(criados, 3);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '1001' AND "
                  "(ID_ECOM IS NULL OR MD5 IS NULL)"),
            "0");
  EXPECT_EQ(ComecaCom("E "), 0);

  servidor_.ClearRequests();
  ASSERT_TRUE(Passa());
  EXPECT_TRUE(Requisicoes("POST", "/produtos").empty());
  EXPECT_TRUE(Requisicoes("POST", "/categorias").empty());
  EXPECT_TRUE(Requisicoes("PUT").empty());
}

// An order with a variant the ERP does not know is held whole, reported once, and keeps
// the start date where it was; once the ERP knows the variant, the next pass writes it.
TEST_P(PassagemTrayCorp, AnOrderWithAnUnknownVariantIsHeldUntilTheErpKnowsIt) {
  const std::string inicio = rtl::DateToStr(rtl::IncDay(rtl::Date(), -3));
  traycorpteste::Opcoes o;
  o.data = inicio;
  Configura(o);
  const net::Json lista =
      net::Json::array({traycorpteste::Pedido(501, "390.533.447-05", 3, "Sédex", {40001, 99999}),
                        traycorpteste::Pedido(502, "11.444.777/0001-61", 1, "PAC", {40004})});
  servidor_.On("GET", Api("/pedidos"), {200, lista.dump()});
  const auto passa = [this] { return Passa(); };
  ConfereRetido(passa, {"EC502"}, 1, inicio, "EC501",
                "produto 99999 da API não encontrado no ERP");
  AcrescentaItem("99999");
  ConfereLiberado(passa, "EC501", 2);
}

CONECTOR_EM_TODAS_AS_BASES(PassagemTrayCorp);
