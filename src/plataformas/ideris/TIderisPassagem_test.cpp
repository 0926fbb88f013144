// Whole passes against each kind of ERP database: the stock out, the hub's orders in, and
// the invoices of the orders it sent back.
#include "IderisTeste_test.h"

namespace {

using ideristeste::Pedido;

class PassagemIderis : public ideristeste::Cenario,
                       public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  PassagemIderis() : Cenario(GetParam()) {}

  bool Passa(const std::string& data) {
    ideristeste::Opcoes o;
    o.produtos = "S";
    o.rastreio = "S";
    o.data = data;
    Configura(o);
    ideristeste::Conector c;
    return c.Executa();
  }

  std::string Numero(const std::string& pedCli) {
    return Valor("SELECT NUMERO FROM PEDIDO_001 WHERE PED_CLI = '" + pedCli + "'");
  }

  // An NF-e of 6 March 2024 for ERP order `numero`.
  void Fatura(const std::string& numero, const std::string& fatura) {
    const std::string chave = "352403112223330001815500100000" + fatura + "1000000011";
    Executa("UPDATE PEDIDO_001 SET NOTA = '" + fatura + "' WHERE NUMERO = '" + numero + "'");
    Executa("INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE, SERIE) VALUES ('" +
            fatura + "', '2024-03-06', 'N', '" + chave + "', '1')");
    db::TJovQuery xml;  // bound: a statement's text would lose the CR
    xml.SetDatabase(conexao_.get());
    xml.SQL().Add("INSERT INTO NOTA_XML_001 (CHAVE, XML) VALUES (:CHAVE, :XML)");
    xml.ParamByName("CHAVE").SetAsString(chave);
    xml.ParamByName("XML").SetAsString("<nfe>" + fatura + "</nfe>\r\n<x>a\\b</x>\n");
    xml.ExecSQL();
    conexao_->CommitRetaining();
  }
};

TEST_P(PassagemIderis, StockOutOrdersInInvoicesBack) {
  Pedido livre{.id = "5101"};
  Pedido shopee{.id = "5102", .documento = "11.444.777/0001-61", .marketplace = "Shopee"};
  Pedido recusado{.id = "5103", .documento = "529.982.247-25", .marketplace = "Shopee"};
  Lista({livre, shopee, recusado});
  servidor_.On("PUT", Api("/Produto"), {200, "{}"});
  ASSERT_TRUE(Passa("07/03/2024"));

  EXPECT_EQ(Requisicoes("PUT", "/Produto").size(), 5u);
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.NOME, P.CODREP, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(pedidos[0], (std::vector<std::string>{"5101", "JOAO DA SILVA", "001", "1"}));
  // A buyer already in the ERP (by CPF) is that customer.
  EXPECT_EQ(Valor("SELECT CODCLI FROM PEDIDO_001 WHERE PED_CLI = '5103'"), "00001");

  // Invoices: the hub's orders only, never a counter order or another channel's.
  Fatura(Numero("5101"), "F1");
  Fatura(Numero("5102"), "F2");
  Fatura(Numero("5103"), "F3");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000050', '777')");
  Fatura("000050", "F4");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000051', 'EC_9')");
  Fatura("000051", "F5");
  servidor_.OnSequence("POST", Api("/NotaFiscal"),
                       {{207, "{}"}, {200, "{}"}, {400, R"({"message":"nota invalida"})"}});
  servidor_.ClearRequests();
  EXPECT_FALSE(Passa("07/03/2024"));  // one invoice was refused

  const auto notas = Requisicoes("POST", "/NotaFiscal");
  ASSERT_EQ(notas.size(), 3u);
  EXPECT_EQ(
      notas[0].body,
      R"({"idPedido":5101,"processo":1,"chaveNota":"352403112223330001815500100000F11000000011",)"
      R"("numeroNota":"F1","serieNota":"1","dataEmissaoNota":"2024-3-6",)"
      R"("xmlNota":"<nfe>F1</nfe><x>ab</x>\n"})");
  EXPECT_EQ(Corpo(notas[1])["processo"], 2);
  EXPECT_FALSE(Corpo(notas[1]).contains("xmlNota"));
  EXPECT_EQ(Corpo(notas[2])["idPedido"], 5103);
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE PED_CLI = '5101'"), "FAT");
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE PED_CLI = '5102'"), "FAT");
  EXPECT_EQ(Valor("SELECT COALESCE(RASTREIO_ECOM, '-') FROM PEDIDO_001 WHERE PED_CLI = '5103'"),
            "-");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE EVENTO = 'Envio de Nota' AND "
                  "STATUS = '2' AND CHAVE = 'F3'"),
            "1");

  // Only the refused invoice goes again.
  servidor_.On("POST", Api("/NotaFiscal"), {200, "{}"});
  servidor_.ClearRequests();
  EXPECT_TRUE(Passa("07/03/2024"));
  ASSERT_EQ(Requisicoes("POST", "/NotaFiscal").size(), 1u);
  EXPECT_EQ(Corpo(Requisicoes("POST", "/NotaFiscal")[0])["numeroNota"], "F3");
  EXPECT_TRUE(Requisicoes("PUT").empty());
}

// An order with a SKU the ERP does not have is held whole (no item is written from the
// split SKU alone), reported once, and keeps the start date where it was; once the ERP has
// the item, the next pass writes the order.
TEST_P(PassagemIderis, AnOrderWithAnUnknownSkuIsHeldUntilTheErpHasIt) {
  const std::string inicio = rtl::DateToStr(rtl::IncDay(rtl::Date(), -3));
  ideristeste::Opcoes o;
  o.data = inicio;
  Configura(o);
  Pedido desconhecido{.id = "5201"};
  desconhecido.skus = {"1001-001-P", "1001-002-P"};
  Lista({desconhecido, Pedido{.id = "5202", .documento = "11.444.777/0001-61"}});
  const auto passa = [] {
    ideristeste::Conector c;
    return c.Executa();
  };
  ConfereRetido(passa, {"5202"}, 1, inicio, "5201",
                "produto 1001-002-P da API não encontrado no ERP");
  AcrescentaItem();
  ConfereLiberado(passa, "5201", 2);
}

CONECTOR_EM_TODAS_AS_BASES(PassagemIderis);

}  // namespace
