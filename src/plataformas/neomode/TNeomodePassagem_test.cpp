// Whole passes against each kind of ERP database: the catalogue out, the seller's orders
// in, and the invoices of the orders the platform sent back.
#include "NeomodeTeste_test.h"

namespace {

using neomodeteste::kPedidos;
using neomodeteste::Pedido;

class PassagemNeomode : public neomodeteste::Cenario,
                        public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  PassagemNeomode() : Cenario(GetParam()) {}

  bool Passa() {
    neomodeteste::Opcoes o;
    o.produtos = "S";
    o.rastreio = "S";
    o.data = "06/03/2024";
    Configura(o);
    neomodeteste::Conector c;
    return c.Executa();
  }

  // An NF-e of 5 March 2024 for ERP order `numero`.
  void Fatura(const std::string& numero, const std::string& fatura) {
    Executa("UPDATE PEDIDO_001 SET NOTA = '" + fatura + "' WHERE NUMERO = '" + numero + "'");
    Executa("INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE, SERIE) VALUES ('" +
            fatura + "', '2024-03-05', 'N', 'CHAVE" + fatura + "', '2')");
  }
};

TEST_P(PassagemNeomode, CatalogueOutOrdersInInvoicesBack) {
  PreparaCatalogo();
  for (const char* r : {"/cp/management/catalog/products", "/cp/management/catalog/prices",
                        "/cp/management/catalog/skus/stocks/batch"})
    servidor_.On("PUT", Api(r), {204, ""});
  servidor_.On("PUT", Api("/management/commerce/orders/{id}/invoicedetails"), {204, ""});
  servidor_.On("PUT", Api("/management/commerce/orders/NM-2/invoicedetails"),
               {422, R"({"message":"nota recusada"})"});
  const net::Json lista = net::Json::array(
      {Pedido("NM-1", "390.533.447-05"), Pedido("NM-2", "11.444.777/0001-61"), Pedido("NM-3", "")});
  servidor_.On("GET", Api(kPedidos), {200, lista.dump()});
  EXPECT_FALSE(Passa());

  EXPECT_EQ(Requisicoes("PUT", "/cp/management/catalog/products").size(), 2u);
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.CNPJ, (SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 2u);  // the order without a buyer stays on the platform
  EXPECT_EQ(pedidos[0], (std::vector<std::string>{"NM-1", "390.533.447-05", "1"}));
  EXPECT_EQ(pedidos[1][0], "NM-2");

  // Invoices: the platform's orders only, never another channel's.
  Fatura(Valor("SELECT NUMERO FROM PEDIDO_001 WHERE PED_CLI = 'NM-1'"), "F1");
  Fatura(Valor("SELECT NUMERO FROM PEDIDO_001 WHERE PED_CLI = 'NM-2'"), "F2");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000050', 'OUTRO-1')");
  Fatura("000050", "F3");
  servidor_.ClearRequests();
  EXPECT_FALSE(Passa());
  const auto notas = Requisicoes("PUT", "/management/commerce/orders/");
  ASSERT_EQ(notas.size(), 2u);
  EXPECT_EQ(notas[0].path, Api("/management/commerce/orders/NM-1/invoicedetails"));
  EXPECT_EQ(notas[0].body, R"({"invoice":{"key":"CHAVEF1","number":"F1","serieNumber":2,)"
                           R"("issuanceDate":"2024-03-05T00:00:00.000Z"}})");
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE PED_CLI = 'NM-1'"), "FAT");
  EXPECT_EQ(Valor("SELECT COALESCE(RASTREIO_ECOM, '-') FROM PEDIDO_001 WHERE PED_CLI = 'NM-2'"),
            "-");
  EXPECT_EQ(Valor("SELECT COALESCE(RASTREIO_ECOM, '-') FROM PEDIDO_001 WHERE NUMERO = '000050'"),
            "-");

  // Only the refused invoice goes again; nothing else is sent twice.
  servidor_.ClearRequests();
  EXPECT_FALSE(Passa());
  const auto outra = Requisicoes("PUT");
  ASSERT_EQ(outra.size(), 1u);
  EXPECT_EQ(outra[0].path, Api("/management/commerce/orders/NM-2/invoicedetails"));
}

// An order with an item the ERP does not know is held whole, reported once, and keeps the
// start date where it was; once the ERP knows the item, the next pass writes it.
TEST_P(PassagemNeomode, AnOrderWithAnUnknownItemIsHeldUntilTheErpKnowsIt) {
  const std::string inicio = rtl::DateToStr(rtl::IncDay(rtl::Date(), -3));
  neomodeteste::Opcoes o;
  o.data = inicio;
  Configura(o);
  const net::Json lista =
      net::Json::array({Pedido("NM-1", "390.533.447-05", {"1001-001-P", "1001-002-P"}),
                        Pedido("NM-2", "11.444.777/0001-61")});
  servidor_.On("GET", Api(kPedidos), {200, lista.dump()});
  const auto passa = [] {
    neomodeteste::Conector c;
    return c.Executa();
  };
  ConfereRetido(passa, {"NM-2"}, 1, inicio, "NM-1",
                "produto 1001-002-P da API não encontrado no ERP");
  AcrescentaItem();
  ConfereLiberado(passa, "NM-1", 2);
}

CONECTOR_EM_TODAS_AS_BASES(PassagemNeomode);

}  // namespace
