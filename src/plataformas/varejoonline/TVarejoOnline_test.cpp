// The Varejo Online connector against a platform on 127.0.0.1 and a Firebird ERP.
#include "VarejoTeste_test.h"
#include "net/Json.h"
#include "rtl/DateTime.h"

using varejoteste::Lista;
using varejoteste::Orcamento;

namespace {

class VarejoOnline : public varejoteste::Cenario {};

std::string Data(rtl::TDateTime d) {
  return rtl::FormatDateTime("yyyy-mm-dd", d);
}

}  // namespace

TEST(VarejoOnlineTextos, DatesAndCleanedValues) {
  const std::string mes = rtl::FormatDateTime("yyyy-mm", rtl::Date());
  const struct {
    const char* texto;
    std::string data;
  } datas[] = {
      {"15/03/2024 10:20:00", "2024-03-15"},
      {"\"15/03/2024\"", "2024-03-15"},
      {"2024-03-15", "2024-03-15"},  // an ISO date stays the date it names
      {"2024-03-15T10:20:00", "2024-03-15"},
      {"20/xx/yyyy", mes.substr(0, 4) + "-" + rtl::FormatDateTime("mm", rtl::Date()) + "-20"},
  };
  for (const auto& d : datas) EXPECT_EQ(Data(DataBR(d.texto)), d.data) << d.texto;
  EXPECT_THROW(DataBR("31/02/2024"), std::exception);

  const std::pair<const char*, const char*> limpos[] = {
      {"\"abc\"", "abc"}, {"'abc'", "abc"}, {"12", "12"},     {"null", ""},
      {"NULL", ""},       {"", ""},         {"\"a'\"", "a'"},
  };
  for (const auto& [texto, limpo] : limpos) EXPECT_EQ(LimpaValorJSON(texto), limpo) << texto;
}

TEST_F(VarejoOnline, WithoutTokenNothingIsAsked) {
  varejoteste::Opcoes o;
  o.token = "";
  Configura(o);
  varejoteste::Conector c;
  EXPECT_FALSE(c.Executa());
  EXPECT_TRUE(NoLog("E Não foi possível conectar. Favor gerar o token de acesso."));
  EXPECT_EQ(servidor_.RequestCount(), 0u);
}

// Approved quotes become orders of the store customer they name, once; the customer is
// the ERP's and stays as it is, whatever the settings say about changing customers. A quote
// with an item the ERP does not know, or of a third party that is no store customer, is held
// whole and reported once, and goes in whole once the item is known.
TEST_F(VarejoOnline, ApprovedQuotesBecomeOrdersOfTheStoreCustomer) {
  VinculaItens();
  GravaConfiguracao("[OPCAO]\r\nOpcao=6\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                    varejoteste::kApi + "\r\nToken=" + varejoteste::kToken +
                    "\r\n[Importa]\r\nAlteraClientes=S\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\n"
                    "[PADRAO_PEDIDO]\r\nTIPO=1\r\n");
  Orcamento aprovado;
  aprovado.itens =
      R"([{"id":"40001","quantidade":2,"valorUnitario":49.9},{"id":"99999","quantidade":1,"valorUnitario":5}])";
  Orcamento pendente;
  pendente.numero = "1235";
  pendente.status = "pendente";
  Orcamento estranho;  // not a store customer
  estranho.numero = "1236";
  estranho.documento = "39053344705";
  Orcamento iso;
  iso.numero = "1237";
  iso.emissao = "2024-03-15";
  servidor_.On("GET", Api("/orcamentos"),
               {200, Lista({aprovado.Json(), pendente.Json(), estranho.Json(), iso.Json()})});
  for (int passo = 0; passo < 2; ++passo) {
    varejoteste::Conector c;
    EXPECT_FALSE(c.Executa()) << passo;  // held records
  }
  const std::string sql =
      "SELECT PED_CLI, CODCLI, DT_EMISSAO, ENTREGA, DT_FATURA, FRETE, OBS, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P ORDER BY PED_CLI";
  auto pedidos = Linhas(sql);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0][0], "EC_1237");
  EXPECT_EQ(pedidos[0][1], "00007");
  EXPECT_EQ(pedidos[0][2].substr(0, 10), "15/03/2024");
  EXPECT_EQ(ComecaCom("E Pedido EC_1234 não importado: Produto da API não encontrado no ERP "
                      "ID 99999 (PA_ITEN.ID_ECOM)"),
            2);
  EXPECT_EQ(ComecaCom("E Pedido EC_1236 não importado: Terceiro 39053344705 não é cliente"), 2);

  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = '99999' WHERE CODIGO = '1001' AND COR = '001' AND "
          "TAM = 'M'");
  {
    varejoteste::Conector c;
    EXPECT_FALSE(c.Executa());  // 1236 still held
  }
  pedidos = Linhas(sql);
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0][0], "EC_1234");
  EXPECT_EQ(pedidos[0][1], "00007");
  EXPECT_EQ(pedidos[0][2].substr(0, 10), "15/03/2024");
  EXPECT_EQ(pedidos[0][3].substr(0, 10), "20/03/2024");
  EXPECT_EQ(pedidos[0][4].substr(0, 10), "16/03/2024");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(pedidos[0][5]), 12.5);
  EXPECT_EQ(pedidos[0][6], "ENTREGAR CEDO");
  EXPECT_EQ(pedidos[0][7], "2");  // whole
  // A line each pass, one failed event per held quote.
  EXPECT_EQ(ComecaCom("E Pedido EC_1236 não importado"), 3);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2' AND CHAVE = 'EC_1236'"),
            "1");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2' AND CHAVE = 'EC_1234'"),
            "1");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM ENTIDADE_001"), "2");
  EXPECT_EQ(Valor("SELECT NOME FROM ENTIDADE_001 WHERE CODCLI = '00007'"), "Loja Centro");
  TokenSempreMascarado();
}

// No quotes, or none to import, is a pass with nothing to write; a reply that is not a
// list fails it.
TEST_F(VarejoOnline, QuoteRepliesDecideThePass) {
  Orcamento pendente;
  pendente.status = "cancelado";
  const struct {
    fakes::CannedReply resposta;
    bool sucesso;
  } casos[] = {
      {{200, "[]"}, true},
      {{200, Lista({pendente.Json()})}, true},
      {{200, ""}, true},  // no JSON: nothing to read
      {{500, R"({"mensagem":"erro"})"}, false},
      {{200, R"([{"status":"APRO)"}, false},  // cut short
  };
  for (const auto& caso : casos) {
    servidor_.On("GET", Api("/orcamentos"), caso.resposta);
    varejoteste::Conector c;
    EXPECT_EQ(c.Executa(), caso.sucesso) << caso.resposta.body;
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "0");
  EXPECT_EQ(ComecaCom("E Não foi possível buscar os orçamentos. Exceção "), 2);
}
