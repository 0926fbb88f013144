// Products and purchase orders sent to a platform on 127.0.0.1 from a Firebird ERP.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "VarejoTeste_test.h"
#include "net/Json.h"

namespace {

class Exporta : public varejoteste::Cenario {
 protected:
  void SetUp() override {
    varejoteste::Cenario::SetUp();
    if (IsSkipped()) return;
    servidor_.On("POST", Api("/produtos"), {200, R"({"codigoMensagem":0,"idRecurso":777})"});
    servidor_.On("PUT", Api("/produtos/{id}"), {200, R"({"codigoMensagem":0,"idRecurso":777})"});
    servidor_.On("POST", Api("/unidades"), {200, R"({"codigoMensagem":0,"mensagem":"ok"})"});
    servidor_.On("POST", Api("/pedidos-compra"), {200, R"({"idRecurso":"555"})"});
    servidor_.On("GET", Api("/pedidos-compra/{id}"), {200, R"({"numeroPedidoCompra":"pc-9"})"});
  }

  void ComProdutos() {
    varejoteste::Opcoes o;
    o.produtos = "S";
    Configura(o);
  }

  bool Passagem() {
    varejoteste::Conector c;
    return c.Executa();
  }

  std::vector<net::Json> Corpos(const std::string& metodo, const std::string& inicio) const {
    std::vector<net::Json> corpos;
    for (const auto& r : Requisicoes(metodo, Api(inicio))) corpos.push_back(net::ParseJson(r.body));
    return corpos;
  }
};

}  // namespace

// Every row is created once: the id and digest written back keep the next pass quiet. A
// product without cost goes with cost 1; category levels name their descriptions.
TEST_F(Exporta, ProductsAreCreatedOnceWithTheirCategories) {
  ComProdutos();
  servidor_.On("GET", Api("/niveis-categoria-produto"),
               {200, R"([{"id":1,"nome":"Grupo","ativo":true},{"id":2,"nome":"NCM","ativo":true},)"
                     R"({"id":3,"nome":"Marca","ativo":false}])"});
  EXPECT_TRUE(Passagem());
  const auto corpos = Corpos("POST", "/produtos");
  ASSERT_EQ(corpos.size(), 5u);
  EXPECT_TRUE(Requisicoes("PUT").empty());
  EXPECT_TRUE(Requisicoes("POST", Api("/unidades")).empty());  // "un" is known
  net::Json primeiro;
  for (const auto& corpo : corpos)
    if (corpo["codigoSistema"] == "1001-001-P") primeiro = corpo;
  EXPECT_EQ(primeiro["codigoSistema"], "1001-001-P");
  EXPECT_EQ(primeiro["descricao"], "Camiseta Básica(1001-001-P)");
  EXPECT_EQ(primeiro["produtoBase"]["codigoSistema"], "1001");
  EXPECT_EQ(primeiro["valorAtributos"][0]["valor"], "Preto");
  EXPECT_EQ(primeiro["valorAtributos"][1]["codigo"], "P");
  EXPECT_DOUBLE_EQ(primeiro["preco"].get<double>(), 49.9);
  EXPECT_DOUBLE_EQ(primeiro["custoReferencial"].get<double>(), 20);
  EXPECT_EQ(
      primeiro["categorias"],
      net::ParseJson(R"([{"nome":"Vestuário","nivel":"GRUPO"},{"nome":"PADRÃO","nivel":"NCM"}])"));
  for (const auto& corpo : corpos)
    if (corpo["codigoSistema"].get<std::string>().starts_with("2001")) {
      EXPECT_DOUBLE_EQ(corpo["custoReferencial"].get<double>(), 1);
    }
  // The lookup asked for each SKU before creating it.
  std::set<std::string> buscados;
  for (const auto& r : Requisicoes("GET", Api("/produtos")))
    buscados.insert(r.Query("codigoSistema"));
  EXPECT_TRUE(buscados.contains("1001-001-P"));
  EXPECT_EQ(buscados.size(), 5u);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM = '777' AND MD5 <> ''"), "5");
  EXPECT_TRUE(NoLog("I Gravado o ID / MD5 do PA_ITEN (1001-001-P)"));

  servidor_.ClearRequests();
  EXPECT_TRUE(Passagem());
  EXPECT_TRUE(Requisicoes("POST", Api("/produtos")).empty());
  EXPECT_TRUE(Requisicoes("PUT").empty());
  // A changed price updates the known product in place.
  Executa("UPDATE TABPRECO_001 SET PRECO_00 = 59.9 WHERE CODIGO = '1001'");
  EXPECT_TRUE(Passagem());
  EXPECT_EQ(Requisicoes("PUT", Api("/produtos/777")).size(), 3u);
  TokenSempreMascarado();
}

// A unit the platform lacks is created once for all rows of it; a refused product is not
// stamped (sent again next pass) and dumped; a product the platform already knows is
// updated under its id.
TEST_F(Exporta, UnitsRefusalsAndKnownProducts) {
  ComProdutos();
  servidor_.On("GET", Api("/unidades"), {200, "[]"});
  servidor_.On("GET", Api("/produtos"), {200, R"([{"id":4242,"codigoSistema":"x"}])"});
  servidor_.On("PUT", Api("/produtos/{id}"),
               {200, R"({"codigoMensagem":3,"mensagem":"preço inválido"})"});
  EXPECT_FALSE(Valor("SELECT COUNT(*) FROM PA_ITEN_001") == "0");
  EXPECT_FALSE(Passagem());  // a held or refused record
  const auto unidades = Corpos("POST", "/unidades");
  ASSERT_EQ(unidades.size(), 1u);
  EXPECT_EQ(unidades[0], net::ParseJson(R"({"nome":"UNIDADE","sigla":"UN"})"));
  EXPECT_EQ(Requisicoes("PUT", Api("/produtos/4242")).size(), 5u);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 <> ''"), "0");
  EXPECT_EQ(ComecaCom("E Não foi possível integrar o produto 1001-001-P. Retorno "), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2' AND CHAVE = "
                  "'1001-001-P' AND EVENTO = 'Envio de Produto'"),
            "1");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2'"), "5");
  bool dump = false;
  for (const auto& nome : Dumps()) dump = dump || nome.starts_with("EnvioProduto_1001-001-P");
  EXPECT_TRUE(dump);
  for (const auto& nome : Dumps()) {
    std::ifstream f(home_->Programa() + "Log/Excecao/" + nome);
    const std::string texto((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(texto.find("tok&en"), std::string::npos);
    EXPECT_EQ(texto.find("tok%26en"), std::string::npos);
  }
  TokenSempreMascarado();
}

// A product create whose reply was lost may have made the product: it is reported once
// and not created again, the platform answering or not, until a person checks it.
TEST_F(Exporta, AProductCreateWhoseReplyIsLostIsNotSentAgain) {
  ComProdutos();
  servidor_.On("POST", Api("/produtos"),
               fakes::CannedReply(200, R"({"codigoMensagem":0,"idRecurso":777})").Drop());
  EXPECT_FALSE(Passagem());
  EXPECT_EQ(Requisicoes("POST", Api("/produtos")).size(), 5u);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2' AND EVENTO = "
                  "'Envio de Produto sem ID'"),
            "5");
  servidor_.On("POST", Api("/produtos"), {200, R"({"codigoMensagem":0,"idRecurso":777})"});
  servidor_.ClearRequests();
  Passagem();
  EXPECT_TRUE(Requisicoes("POST", Api("/produtos")).empty());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 <> ''"), "0");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2'"), "5");
}

// An ERP order of a store customer goes as one purchase order with its total, discounts
// and supplier, and is marked with the store and the platform's number: never sent again.
TEST_F(Exporta, PurchaseOrderIsSentOnceAndMarked) {
  VinculaItens();
  PedidoErp();
  PedidoErp("000051", "00001");  // not a store customer
  EXPECT_TRUE(Passagem());
  const auto corpos = Corpos("POST", "/pedidos-compra");
  ASSERT_EQ(corpos.size(), 1u);
  const net::Json& o = corpos[0];
  EXPECT_EQ(o["idEntidade"], "77");
  EXPECT_EQ(o["idFornecedor"], "900");
  EXPECT_DOUBLE_EQ(o["parcelas"][0]["valor"].get<double>(), 36);
  ASSERT_EQ(o["produtos"].size(), 2u);
  EXPECT_DOUBLE_EQ(o["produtos"][0]["valorDesconto"].get<double>(), 3);
  EXPECT_DOUBLE_EQ(o["produtos"][1]["valorDesconto"].get<double>(), 1);
  EXPECT_EQ(o["produtos"][0]["produto"]["id"], "40001");
  EXPECT_EQ(o["produtos"][0]["idOperacao"], 20);
  EXPECT_EQ(o["observacao"], "urgente");
  EXPECT_EQ(Valor("SELECT PED_CLI FROM PEDIDO_001 WHERE NUMERO = '000050'"), "EC77_PC-9");
  EXPECT_TRUE(NoLog("I Pedido 000050 inserido na API"));

  servidor_.ClearRequests();
  EXPECT_TRUE(Passagem());
  EXPECT_TRUE(Requisicoes("POST", Api("/pedidos-compra")).empty());
  TokenSempreMascarado();
}

// Whether an order is sent again follows from what the platform answered: a clear refusal
// gives it back, an answer that says nothing, a lost one or a marking that failed holds it.
TEST_F(Exporta, PurchaseOrderOutcomesDecideWhetherItIsSentAgain) {
  VinculaItens();
  const struct {
    const char* nome;
    fakes::CannedReply envio;
    std::string numeroApi;
    std::string marca;
    bool sucesso;
    size_t reenvios;
  } casos[] = {
      {"refused", {200, R"({"codigoMensagem":4,"mensagem":"sem itens"})"}, "1", "", false, 1},
      {"no JSON", {502, "<html>gateway</html>", "text/html"}, "1", "EC77_", false, 0},
      {"reply lost", fakes::CannedReply(200, R"({"idRecurso":"557"})").Drop(), "1", "EC77_", false,
       0},
      {"marking fails", {200, R"({"idRecurso":"556"})"}, std::string(60, '9'), "EC77_", false, 0},
  };
  int n = 60;
  for (const auto& caso : casos) {
    const std::string numero = "0000" + std::to_string(n++);
    Executa("DELETE FROM PED_ITEN_001");
    Executa("DELETE FROM PEDIDO_001");
    PedidoErp(numero);
    servidor_.On("POST", Api("/pedidos-compra"), caso.envio);
    servidor_.On("GET", Api("/pedidos-compra/{id}"),
                 {200, R"({"numeroPedidoCompra":")" + caso.numeroApi + "\"}"});
    servidor_.ClearRequests();
    EXPECT_EQ(Passagem(), caso.sucesso) << caso.nome;
    EXPECT_EQ(Valor("SELECT COALESCE(PED_CLI, '') FROM PEDIDO_001"), caso.marca) << caso.nome;
    servidor_.ClearRequests();
    Passagem();
    EXPECT_EQ(Requisicoes("POST", Api("/pedidos-compra")).size(), caso.reenvios) << caso.nome;
  }
  TokenSempreMascarado();
}

// A purchase order created whose number cannot be read stays held: reported with the ERP
// order and the platform's id, the pass ends with problems, and every later pass reads the
// number by that id, never sending the order again, until it completes PED_CLI.
TEST_F(Exporta, APurchaseOrderCreatedWithoutItsNumberIsCompletedByItsId) {
  VinculaItens();
  const struct {
    const char* nome;
    fakes::CannedReply leitura;
  } casos[] = {
      {"refused", {500, R"({"erro":"interno"})"}},
      {"error in a success", {200, R"({"codigoMensagem":3,"mensagem":"nao encontrado"})"}},
      {"half JSON", {200, R"({"numeroPedidoCompra":"pc)"}},
      {"cut reply", fakes::CannedReply(200, R"({"numeroPedidoCompra":"pc-9"})").Drop()},
  };
  int n = 70;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string numero = "0000" + std::to_string(n++);
    Executa("DELETE FROM PED_ITEN_001");
    Executa("DELETE FROM PEDIDO_001");
    PedidoErp(numero);
    servidor_.On("POST", Api("/pedidos-compra"), {201, R"({"idRecurso":"555"})"});
    servidor_.On("GET", Api("/pedidos-compra/{id}"), caso.leitura);
    servidor_.ClearRequests();
    const std::string linha = "E O pedido " + numero + " foi criado na API com o ID 555, mas não";
    for (int passagem = 1; passagem <= 2; ++passagem) {
      EXPECT_FALSE(Passagem()) << "held: the pass ends with problems";
      EXPECT_EQ(ComecaCom(linha), passagem) << "reported every pass";
      EXPECT_EQ(Valor("SELECT PED_CLI FROM PEDIDO_001"), "EC77_");
    }
    EXPECT_EQ(Valor("SELECT COUNT(*) || '|' || MAX(CHAVE) || '|' || MAX(DESCRICAO) FROM "
                    "LOG_INTEGRACAO WHERE STATUS = '2' AND EVENTO = 'Envio de Pedido de Compra "
                    "pendente'"),
              "1|" + numero + "|ID 555 criado na API, pendente no ERP: O pedido " + numero)
        << "one event";
    const auto leituras = Requisicoes("GET", Api("/pedidos-compra/"));
    ASSERT_GE(leituras.size(), 2u);
    for (const auto& r : leituras) EXPECT_EQ(r.path, Api("/pedidos-compra/555"));

    servidor_.On("GET", Api("/pedidos-compra/{id}"), {200, R"({"numeroPedidoCompra":"pc-9"})"});
    EXPECT_TRUE(Passagem());
    EXPECT_EQ(Valor("SELECT PED_CLI FROM PEDIDO_001"), "EC77_PC-9");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE EVENTO = 'Envio de Pedido de "
                    "Compra pendente'"),
              "0")
        << "the report goes";
    EXPECT_TRUE(Passagem());
    EXPECT_EQ(Requisicoes("POST", Api("/pedidos-compra")).size(), 1u) << "never sent again";
    EXPECT_EQ(Requisicoes("GET", Api("/pedidos-compra/")).size(), leituras.size() + 1)
        << "read once more, then no more";
  }
  TokenSempreMascarado();
}

// Without store customers, or without orders to send, the step has nothing to do and the
// pass goes on.
TEST_F(Exporta, NothingToSendIsASuccessfulStep) {
  EXPECT_TRUE(Passagem());  // the store customer has no orders
  Executa("UPDATE ENTIDADE_001 SET NRLOJA = ''");
  PedidoErp();
  EXPECT_TRUE(Passagem());
  EXPECT_TRUE(Requisicoes("POST").empty());
  EXPECT_EQ(ComecaCom("E "), 0);
}

// Lists the platform refuses are reported and the pass goes on with what it has: no
// categories, every unit created, and no purchase order without its supplier.
TEST_F(Exporta, RefusedListsLeaveTheirDataOut) {
  ComProdutos();
  VinculaItens();
  PedidoErp();
  for (const char* lista : {"/niveis-categoria-produto", "/unidades", "/terceiros"})
    servidor_.On("GET", Api(lista), {500, R"({"erro":"indisponível"})"});
  EXPECT_FALSE(Passagem());  // a held or refused record
  for (const char* linha : {"E Não foi possível buscar os níveis de categorias do produto na API. "
                            "Retorno {\"erro\":\"indisponível\"}",
                            "E Não foi possível buscar as unidades na API. Retorno "
                            "{\"erro\":\"indisponível\"}",
                            "E Não foi possível buscar os dados de terceiros na API. Retorno "
                            "{\"erro\":\"indisponível\"}"})
    EXPECT_TRUE(NoLog(linha)) << linha;
  for (const auto& corpo : Corpos("PUT", "/produtos")) EXPECT_FALSE(corpo.contains("categorias"));
  EXPECT_EQ(Requisicoes("POST", Api("/unidades")).size(), 1u);
  EXPECT_TRUE(Requisicoes("POST", Api("/pedidos-compra")).empty());
  EXPECT_EQ(ComecaCom("E Não foi possível enviar o pedido 000050. O cliente 11444777000161"), 1);
  EXPECT_EQ(Valor("SELECT COALESCE(PED_CLI, '') FROM PEDIDO_001"), "");
}
