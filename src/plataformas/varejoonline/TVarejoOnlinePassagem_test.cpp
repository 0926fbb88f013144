// Whole passes of the service against each kind of ERP database: products out, a purchase
// order out and marked, an approved quote in.
#include "VarejoTeste_test.h"
#include "net/Json.h"
#include "net/SecretMask.h"

using varejoteste::Lista;
using varejoteste::Orcamento;

namespace {

class Passagem : public varejoteste::Cenario, public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  Passagem() : Cenario(GetParam()) {}
};

}  // namespace

TEST_P(Passagem, ExportsAndImportsOnce) {
  VinculaItens();
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE CODIGO = '2001'");
  varejoteste::Opcoes o;
  o.produtos = "S";
  Configura(o);
  PedidoErp();
  servidor_.On("POST", Api("/produtos"), {200, R"({"codigoMensagem":0,"idRecurso":"p-1"})"});
  // An update names no id: the stored one stays.
  servidor_.On("PUT", Api("/produtos/{id}"), {200, R"({"codigoMensagem":0})"});
  servidor_.On("POST", Api("/pedidos-compra"), {200, R"({"idRecurso":"555"})"});
  servidor_.On("GET", Api("/pedidos-compra/{id}"), {200, R"({"numeroPedidoCompra":"9"})"});
  servidor_.On("GET", Api("/orcamentos"), {200, Lista({Orcamento().Json()})});
  for (int passo = 0; passo < 2; ++passo) {
    servidor_.ClearRequests();
    {
      varejoteste::Conector c;
      EXPECT_TRUE(c.Executa()) << passo;
    }
    const size_t produtos =
        Requisicoes("POST", Api("/produtos")).size() + Requisicoes("PUT", Api("/produtos")).size();
    EXPECT_EQ(produtos, passo == 0 ? 5u : 0u);
    EXPECT_EQ(Requisicoes("POST", Api("/pedidos-compra")).size(), passo == 0 ? 1u : 0u);
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 <> ''"), "5");
  EXPECT_EQ(Valor("SELECT PED_CLI FROM PEDIDO_001 WHERE NUMERO = '000050'"), "EC77_9");
  const auto quote = Linhas(
      "SELECT P.CODCLI, I.CODIGO, I.COR, I.TAM, I.QTDE FROM PEDIDO_001 P INNER JOIN PED_ITEN_001 "
      "I ON (I.NUMERO = P.NUMERO) WHERE P.PED_CLI = 'EC_1234'");
  ASSERT_EQ(quote.size(), 1u);
  EXPECT_EQ(quote[0][0], "00007");
  EXPECT_EQ(quote[0][1], "1001");
  EXPECT_EQ(quote[0][3], "P");
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(quote[0][4]), 2);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM ENTIDADE_001"), "2");
  for (const auto& l : Log()) EXPECT_NE(l.rfind("E ", 0), 0u) << l;
  TokenSempreMascarado();
}

// A purchase order created whose number could not be read is numbered by its own id only.
// An id of the simple form is kept exactly (one that looks like a credential included) and
// asked as it came; a reply naming another purchase order numbers nothing. Any other id
// (blanks, too long, quotes, an object) holds the order whole for the ERP user: no later
// pass asks for it, and no order gets another's number.
TEST_P(Passagem, APendingPurchaseOrderIsNumberedOnlyByItsOwnId) {
  VinculaItens();
  const std::string longo(300, '7');
  const std::string limite(64, '8');
  const struct {
    const char* nome;
    std::string idRecurso;  // as the create's reply writes it
    std::string id;
    bool guardado;
  } casos[] = {
      {"blank", R"("61 62")", "61 62", false},
      {"long", "\"" + longo + "\"", longo, false},
      {"65 bytes", "\"" + limite + "9\"", limite + "9", false},
      {"quoted", R"("\"555\"")", R"(\"555\")", false},
      {"object", R"({"id":555})", R"({"id":555})", false},
      {"number", "555", "555", true},
      {"64 bytes", "\"" + limite + "\"", limite, true},
      {"masked-looking", R"("token=abcdefgh")", "token=abcdefgh", true},
      {"apostrophe and accents", R"("pc'ção")", "pc'ção", true},
  };
  // 0: every read fails; 1: every read answers purchase order 61; 2: each its own.
  int loja = 0;
  servidor_.OnRequest("GET", Api("/pedidos-compra/{id}"), [&loja](const fakes::RecordedRequest& r) {
    if (loja == 0) return fakes::CannedReply(500, R"({"erro":"interno"})");
    net::Json o;
    o["id"] = 61;
    o["numeroPedidoCompra"] = "9999";
    if (loja == 2) {
      o["id"] = r.path.substr(std::string(Api("/pedidos-compra/")).size());
      o["numeroPedidoCompra"] = "1111";
    }
    return fakes::CannedReply(200, net::JsonText(o));
  });
  const std::string pendente =
      "SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2' AND EVENTO = 'Envio de Pedido de "
      "Compra pendente'";
  const std::string guardado =
      "SELECT COALESCE(MAX(DESCRICAO), '<none>') FROM LOG_INTEGRACAO WHERE STATUS = '1' AND "
      "EVENTO = 'Envio de Pedido de Compra pendente ID'";
  int n = 80;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string numero = "0000" + std::to_string(n++);
    for (const char* t : {"PED_ITEN_001", "PEDIDO_001", "LOG_INTEGRACAO"})
      Executa(std::string("DELETE FROM ") + t);
    PedidoErp(numero);
    servidor_.On("POST", Api("/pedidos-compra"), {201, R"({"idRecurso":)" + caso.idRecurso + "}"});
    servidor_.ClearRequests();
    loja = 0;
    EXPECT_FALSE(varejoteste::Conector().Executa());
    EXPECT_EQ(Valor("SELECT PED_CLI FROM PEDIDO_001"), "EC77_");
    EXPECT_EQ(Valor(pendente), "1");
    EXPECT_EQ(Valor(guardado), caso.guardado ? caso.id : "<none>");
    EXPECT_EQ(ComecaCom("E O pedido " + numero + " foi criado na API com o ID "), 1);
    int manual = 0;
    for (const auto& l : Log())
      manual += l.starts_with("E O pedido " + numero) &&
                l.ends_with("o usuário do ERP deve numerá-lo no PED_CLI (EC77_ seguido do número "
                            "do pedido de compra na API).");
    EXPECT_EQ(manual, caso.guardado ? 0 : 1);

    servidor_.ClearRequests();
    loja = 1;
    varejoteste::Conector().Executa();
    EXPECT_EQ(Valor("SELECT PED_CLI FROM PEDIDO_001"), "EC77_") << "never another's number";
    EXPECT_EQ(Valor(pendente), "1");
    EXPECT_EQ(Valor(guardado), caso.guardado ? caso.id : "<none>");
    const auto lidas = Requisicoes("GET", Api("/pedidos-compra/"));
    ASSERT_EQ(lidas.size(), caso.guardado ? 1u : 0u);
    if (caso.guardado) {
      EXPECT_EQ(lidas[0].path, Api("/pedidos-compra/") + caso.id);
      // The line as the log shows it: a text like a credential is masked there.
      EXPECT_EQ(ComecaCom(net::MaskSecrets("E O pedido " + numero + " foi criado na API com o ID " +
                                           caso.id +
                                           ", mas não foi concluído no ERP: não foi possível "
                                           "buscar o número do pedido de compra na API. A API "
                                           "respondeu com o pedido de compra ID 61.")),
                1);
    }

    loja = 2;
    EXPECT_TRUE(varejoteste::Conector().Executa());
    EXPECT_EQ(Valor("SELECT PED_CLI FROM PEDIDO_001"), caso.guardado ? "EC77_1111" : "EC77_");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE EVENTO LIKE '%pendente%'"),
              caso.guardado ? "0" : "1");
    EXPECT_EQ(Requisicoes("GET", Api("/pedidos-compra/")).size(), caso.guardado ? 2u : 0u);
    EXPECT_TRUE(Requisicoes("POST", Api("/pedidos-compra")).empty()) << "never sent again";
  }
  TokenSempreMascarado();
}

CONECTOR_EM_TODAS_AS_BASES(Passagem);
