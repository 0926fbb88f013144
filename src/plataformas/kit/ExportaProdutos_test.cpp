// The kit's product export loop against a fake platform and a real ERP database: a row is
// stamped only when the platform accepted it; a refusal leaves the row as it was and
// writes a failed event; an unchanged row is not sent.
#include "plataformas/kit/ExportaProdutos.h"

#include <gtest/gtest.h>

#include "fakes/FakePlatformServer.h"
#include "integracao/ProcTeste_test.h"
#include "jovlib/db/JovQuery.h"
#include "net/HttpClient.h"

namespace {

// A connector whose products are the item rows of deposit 01, one platform item each.
class ConectorItens : public plataformas::ConectorRest, private plataformas::ProdutoExportado {
 public:
  ConectorItens() : ConectorRest("Kit") {}
  using TProcJovECommerce::BuscaDadosINI;
  using TProcJovECommerce::ConectaBase;

  std::vector<std::string> avisos;
  bool recusaNoCorpo = false;  // the platform says "erro" in a 200 reply

  void Exporta() {
    plataformas::RegrasExportacao regras;
    regras.foraDoMD5 = {"ID_ECOM", "MD5"};
    regras.campoId = "ID_ECOM";
    regras.avisoCarimbo = [this](const integracao::VinculoProduto& v, const std::exception* e) {
      avisos.push_back(v.Nome() + (e ? " erro" : " gravado"));
    };
    plataformas::ExportaProdutos exporta(*this, regras);
    plataformas::SessaoRest sessao(ConfiguracaoPadrao(nullptr));
    auto q = NovaQuery();
    q->SQL().SetText(
        "SELECT CODIGO, COR, TAM, QUANTIDADE, ID_ECOM, MD5 FROM PA_ITEN_001 "
        "WHERE DEPOSITO = '01' ORDER BY CODIGO, COR, TAM");
    q->Open();
    exporta.Executa(sessao, *q, *this);
  }

 private:
  static std::string Sku(const data::DataSet& l) {
    return l.FieldByName("CODIGO").AsString() + "-" + l.FieldByName("COR").AsString() + "-" +
           l.FieldByName("TAM").AsString();
  }
  plataformas::EnvioProduto Envio(const data::DataSet& l, bool novo) override {
    plataformas::EnvioProduto e;
    e.metodo = novo ? net::HttpMethod::Post : net::HttpMethod::Put;
    e.recurso = novo ? "/itens" : "/itens/" + l.FieldByName("ID_ECOM").AsString();
    e.corpo = {{"sku", Sku(l)}, {"estoque", l.FieldByName("QUANTIDADE").AsFloat()}};
    e.esperados = {200, 201};
    e.falha = {Sku(l), "Envio de Produto", "Não foi possível enviar " + Sku(l) + ".",
               "Nao foi possivel enviar o item.", ""};
    if (recusaNoCorpo)
      e.recusa = [falha = e.falha](const plataformas::SessaoRest& sessao) {
        return sessao.JsonRetorno()["erro"].IsNil() ? std::nullopt
                                                    : std::optional<plataformas::Falha>(falha);
      };
    return e;
  }
  std::optional<integracao::VinculoProduto> Aceito(const plataformas::SessaoRest& sessao,
                                                   const data::DataSet& l,
                                                   const std::string& md5) override {
    std::string id = l.FieldByName("ID_ECOM").AsString();
    const integracao::JsonNode novo = sessao.JsonRetorno()["id"];
    if (id.empty() && !novo.IsNil()) id = novo.Text();
    if (id.empty()) return std::nullopt;  // accepted, but no id to link
    return integracao::VinculoProduto{l.FieldByName("CODIGO").AsString(),
                                      l.FieldByName("COR").AsString(),
                                      l.FieldByName("TAM").AsString(), id, md5};
  }
  bool ConectaEndereco() override { return true; }
  bool BuscaDados() override { return true; }
  bool CarregaCDS() override { return true; }
};

class ExportaProdutosTeste : public BaseErpTeste {
 protected:
  void SetUp() override {
    BaseErpTeste::SetUp();
    if (IsSkipped()) return;
    net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0));
    GravaConfiguracao("01", "[Site]\nEndereco=" + servidor_.BaseUrl() + "\n");
    for (const char* coluna : {"ID_ECOM VARCHAR(15)", "MD5 VARCHAR(50)"})
      Executa(std::string("ALTER TABLE PA_ITEN_001 ADD ") + coluna);
  }
  void TearDown() override {
    net::HttpClient::SetPauseOverride(std::nullopt);
    BaseErpTeste::TearDown();
  }
  std::vector<std::string> Passo(bool recusaNoCorpo = false) {
    servidor_.ClearRequests();
    ConectorItens c;
    c.recusaNoCorpo = recusaNoCorpo;
    EXPECT_TRUE(c.BuscaDadosINI());
    EXPECT_TRUE(c.ConectaBase());
    c.Exporta();
    avisos_ = c.avisos;
    std::vector<std::string> r;
    for (const auto& req : servidor_.Requests()) r.push_back(req.method + " " + req.path);
    return r;
  }
  std::string Vinculo(const char* cor, const char* tam, const char* codigo = "1001") {
    return Valor(std::string("SELECT COALESCE(ID_ECOM, '') || '/' || COALESCE(MD5, '') FROM "
                             "PA_ITEN_001 WHERE DEPOSITO = '01' AND CODIGO = '") +
                 codigo + "' AND COR = '" + cor + "' AND TAM = '" + tam + "'");
  }

  fakes::FakePlatformServer servidor_;
  std::vector<std::string> avisos_;
};

}  // namespace

TEST_P(ExportaProdutosTeste, StampsOnlyWhatThePlatformAccepted) {
  servidor_.OnSequence(
      "POST", "/itens",
      {fakes::CannedReply(201, R"({"id":"A1"})"),
       fakes::CannedReply(422, R"({"erro":"sku repetido"})"),
       fakes::CannedReply(201, R"({"id":"A3"})"), fakes::CannedReply(201, R"({"id":"A4"})"),
       fakes::CannedReply(201, R"({"ok":true})")});
  EXPECT_EQ(Passo().size(), 5u);
  // 1001-001-M, 1001-001-P (refused), 1001-002-M, 2001-001-40, 2001-001-42 (no id).
  EXPECT_EQ(Vinculo("001", "M").substr(0, 3), "A1/");
  EXPECT_EQ(Vinculo("001", "M").size(), 3u + 32u);
  EXPECT_EQ(Vinculo("001", "P"), "/");
  EXPECT_EQ(Vinculo("001", "42", "2001"), "/");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CHAR_LENGTH(MD5) = 32"), "3");
  EXPECT_EQ(avisos_, (std::vector<std::string>{"1001-001-M gravado", "1001-002-M gravado",
                                               "2001-001-40 gravado"}));
  // The refusal, and the create accepted without an id, held as of unknown outcome.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2'"), "2");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2' AND CHAVE = "
                  "'2001-001-42' AND EVENTO = 'Envio de Produto sem ID'"),
            "1");
  EXPECT_EQ(Valor("SELECT CHAVE || '|' || EVENTO || '|' || DESCRICAO FROM LOG_INTEGRACAO "
                  "WHERE STATUS = '2' AND CHAVE = '1001-001-P'"),
            "1001-001-P|Envio de Produto|Nao foi possivel enviar o item. Retorno: "
            "{\"erro\":\"sku repetido\"}");

  // Only the rows not stamped go again; a changed row is updated under its id.
  servidor_.On("POST", "/itens", {201, R"({"id":"A9"})"});
  servidor_.On("PUT", "/itens/A1", {200, "{}"});
  Executa(
      "UPDATE PA_ITEN_001 SET QUANTIDADE = 11 WHERE CODIGO = '1001' AND TAM = 'M' AND COR = "
      "'001' AND DEPOSITO = '01'");
  const std::string antes = Vinculo("001", "M");
  // The refused row goes again; the one created without an id is not created twice.
  EXPECT_EQ(Passo(), (std::vector<std::string>{"PUT /itens/A1", "POST /itens"}));
  EXPECT_EQ(Vinculo("001", "M").substr(0, 3), "A1/");
  EXPECT_NE(Vinculo("001", "M"), antes);
  EXPECT_TRUE(Passo().empty());

  // A refused update keeps the stored digest: the row is sent again next time.
  servidor_.On("PUT", "/itens/A1", {500, "{}"});
  Executa(
      "UPDATE PA_ITEN_001 SET QUANTIDADE = 12 WHERE CODIGO = '1001' AND TAM = 'M' AND COR = "
      "'001' AND DEPOSITO = '01'");
  const std::string alterado = Vinculo("001", "M");
  EXPECT_EQ(Passo(), (std::vector<std::string>{"PUT /itens/A1"}));
  EXPECT_EQ(Vinculo("001", "M"), alterado);
  EXPECT_EQ(Passo(), (std::vector<std::string>{"PUT /itens/A1"}));
}

// A platform that refuses in the body of a 200 reply: the row is reported as refused and
// not stamped, so it goes again; an accepting reply stamps it.
TEST_P(ExportaProdutosTeste, ARefusalInTheBodyOfAnExpectedStatusIsNotStamped) {
  Executa("DELETE FROM PA_ITEN_001 WHERE NOT (CODIGO = '1001' AND COR = '001' AND TAM = 'P')");
  servidor_.On("POST", "/itens", {200, R"({"erro":"ncm"})"});
  EXPECT_EQ(Passo(true).size(), 1u);
  EXPECT_EQ(Vinculo("001", "P"), "/");
  EXPECT_TRUE(avisos_.empty());
  EXPECT_EQ(Valor("SELECT CHAVE || '|' || DESCRICAO FROM LOG_INTEGRACAO WHERE STATUS = '2'"),
            "1001-001-P|Nao foi possivel enviar o item. Retorno: {\"erro\":\"ncm\"}");
  servidor_.On("POST", "/itens", {200, R"({"id":"B1"})"});
  EXPECT_EQ(Passo(true).size(), 1u);
  EXPECT_EQ(Vinculo("001", "P").substr(0, 3), "B1/");
  EXPECT_TRUE(Passo(true).empty());
}

INSTANCIA_BASES(ExportaProdutosTeste);
