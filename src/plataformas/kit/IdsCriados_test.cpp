// Ids of created records written to the ERP, and records created without one held back
// while their event stands, on each kind of database.
#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/FakePlatformServer.h"
#include "integracao/ProcTeste_test.h"
#include "net/HttpClient.h"
#include "plataformas/kit/ConectorRest.h"

namespace {

class ConectorIds : public plataformas::ConectorRest {
 public:
  ConectorIds() : ConectorRest("Kit") {}
  using ConectorRest::ConfiguracaoPadrao;
  using ConectorRest::Criacao;
  using ConectorRest::CriacaoGravada;
  using ConectorRest::CriacaoPropria;
  using ConectorRest::CriadoSemId;
  using ConectorRest::CriadoSemIdAntes;
  using ConectorRest::CriaPor;
  using ConectorRest::CriaSemRepetir;
  using ConectorRest::Envio;
  using ConectorRest::GravaCriacao;
  using ConectorRest::GravaIdEcom;
  using TProcJovECommerce::BuscaDadosINI;
  using TProcJovECommerce::ConectaBase;

 protected:
  bool ConectaEndereco() override { return true; }
  bool BuscaDados() override { return true; }
  bool CarregaCDS() override { return true; }
};

class IdsCriadosTeste : public BaseErpTeste {
 protected:
  void SetUp() override {
    BaseErpTeste::SetUp();
    if (IsSkipped()) return;
    Executa("ALTER TABLE TABSIT_001 ADD ID_ECOM VARCHAR(15)");
    Executa("INSERT INTO TABSIT_001 (CODIGO, DESCRICAO) VALUES ('01', 'Boleto')");
    Executa("INSERT INTO TABSIT_001 (CODIGO, DESCRICAO) VALUES ('02', 'Pix')");
  }
};

}  // namespace

TEST_P(IdsCriadosTeste, AnIdGoesToTheRowsOfItsKeyOnlyAndAValueNeverBecomesSql) {
  ConectorIds c;
  ASSERT_TRUE(c.BuscaDadosINI());
  ASSERT_TRUE(c.ConectaBase());
  c.GravaIdEcom("TABSIT", "CODIGO", "01", "31");
  c.GravaIdEcom("TABSIT", "CODIGO", "02'--", "99");  // spliced, it would name row 02
  EXPECT_EQ(Valor("SELECT COALESCE(ID_ECOM, '') || '|' || (SELECT COALESCE(ID_ECOM, '') FROM "
                  "TABSIT_001 WHERE CODIGO = '02') FROM TABSIT_001 WHERE CODIGO = '01'"),
            "31|");
  EXPECT_ANY_THROW(c.GravaIdEcom("TABSIT", "CODIGO = CODIGO OR 1", "01", "1"));
}

TEST_P(IdsCriadosTeste, ARecordCreatedWithoutAnIdIsHeldBackUntilItsEventGoes) {
  {
    ConectorIds c;
    ASSERT_TRUE(c.BuscaDadosINI());
    ASSERT_TRUE(c.ConectaBase());
    EXPECT_FALSE(c.CriadoSemIdAntes("01", "Envio de Forma", "Boleto"));
    c.CriadoSemId("01", "Envio de Forma", "Boleto");
  }
  ConectorIds c;
  ASSERT_TRUE(c.BuscaDadosINI());
  ASSERT_TRUE(c.ConectaBase());
  EXPECT_TRUE(c.CriadoSemIdAntes("01", "Envio de Forma", "Boleto"));
  EXPECT_FALSE(c.CriadoSemIdAntes("02", "Envio de Forma", "Pix"));
  EXPECT_FALSE(c.CriadoSemIdAntes("01", "Envio de Categoria", "Boleto"));
  EXPECT_EQ(Valor("SELECT EVENTO || '|' || STATUS FROM LOG_INTEGRACAO WHERE CHAVE = '01'"),
            "Envio de Forma sem ID|2");
  Executa("DELETE FROM LOG_INTEGRACAO");
  EXPECT_FALSE(c.CriadoSemIdAntes("01", "Envio de Forma", "Boleto"));
}

// A create through a client of the connector's own: a known failure (answered, or never
// sent) is the connector's to report and the record goes again; one of unknown outcome
// marks it, and it is not sent again. One that went through is unmarked once written.
TEST_P(IdsCriadosTeste, ACreateOfUnknownOutcomeIsMarkedAndNotSentAgain) {
  ConectorIds c;
  ASSERT_TRUE(c.BuscaDadosINI());
  ASSERT_TRUE(c.ConectaBase());
  int envios = 0, recusas = 0;
  const auto cria = [&](const std::string& chave, const char* falha) {
    const ConectorIds::Criacao registro{chave, "Envio de Forma", "A forma " + chave};
    const bool enviada =
        c.CriaPor(registro,
                  {.envia =
                       [&] {
                         ++envios;
                         if (falha) throw std::runtime_error(falha);
                       },
                   .conhecida =
                       [](const std::exception& e) { return std::string(e.what()) == "recusada"; },
                   .falha = [&](const std::exception&) { ++recusas; },
                   .motivo = [](const std::exception& e) { return std::string(e.what()); }}) ==
        ConectorIds::Envio::Criado;
    if (enviada) c.CriacaoGravada(registro);
    return enviada;
  };
  EXPECT_FALSE(cria("01", "recusada"));
  EXPECT_TRUE(cria("01", nullptr));
  EXPECT_FALSE(cria("02", "sem resposta"));
  EXPECT_FALSE(cria("02", nullptr));
  EXPECT_EQ(envios, 3) << "the record of unknown outcome is not sent again";
  EXPECT_EQ(recusas, 1);
  EXPECT_EQ(Valor("SELECT CHAVE || '|' || EVENTO || '|' || STATUS FROM LOG_INTEGRACAO"),
            "02|Envio de Forma sem ID|2");
}

// Where the platform keeps one record per key and is asked by it, a marked record is
// settled by asking it: found, linked (the mark goes once written); absent, created once;
// a look-up that fails holds it, the mark its one failed event.
TEST_P(IdsCriadosTeste, AMarkedRecordIsSettledByAskingThePlatform) {
  using E = ConectorIds::Envio;
  struct Caso {
    const char* chave;
    const char* procura;  // "sim", "nao" or "falha"
    E esperado;
    int envios;
    const char* marcas;
  } casos[] = {{"01", "sim", E::Achado, 0, "0"},
               {"02", "nao", E::Criado, 1, "0"},
               {"03", "falha", E::Retido, 0, "1"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.chave);
    int envios = 0;
    const auto cria = [&](bool perde) {
      ConectorIds c;
      EXPECT_TRUE(c.BuscaDadosINI());
      EXPECT_TRUE(c.ConectaBase());
      const ConectorIds::Criacao registro{k.chave, "Envio de Forma",
                                          "A forma " + std::string(k.chave)};
      const E envio = c.CriaPor(
          registro, {.envia =
                         [&] {
                           ++envios;
                           if (perde) throw std::runtime_error("sem resposta");
                         },
                     .conhecida = [](const std::exception&) { return false; },
                     .falha = [](const std::exception&) {},
                     .motivo = [](const std::exception& e) { return std::string(e.what()); },
                     .procura =
                         [&] {
                           if (std::string(k.procura) == "falha")
                             throw std::runtime_error("fora do ar");
                           return std::string(k.procura) == "sim";
                         }});
      if (envio != E::Retido) c.CriacaoGravada(registro);
      return envio;
    };
    EXPECT_EQ(cria(true), E::Retido);
    envios = 0;
    EXPECT_EQ(cria(false), k.esperado);
    EXPECT_EQ(envios, k.envios);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE CHAVE = '" + std::string(k.chave) +
                    "' AND EVENTO = 'Envio de Forma sem ID'"),
              k.marcas);
  }
}

// A create accepted whose ERP write fails says what the next pass does, and the next pass
// does it: a record settled by asking the platform is looked up there and linked, any other
// is held until a person fills its id in or removes the event.
TEST_P(IdsCriadosTeste, AFailedErpWriteSaysWhatTheNextPassDoes) {
  using E = ConectorIds::Envio;
  const struct {
    const char* chave;
    bool procura;
    const char* linha;
    E depois;
  } casos[] = {
      {"01", true,
       "E: A forma 01 foi criado na API, mas não foi possível gravá-lo no ERP; a próxima "
       "passagem o procura na API: achado, é vinculado a ele; ausente, é criado uma vez. "
       "Exceção coluna recusada",
       E::Achado},
      {"02", false,
       "E: A forma 02 foi criado na API, mas não foi possível gravá-lo no ERP; fica retido e não "
       "será criado de novo até que o ID_ECOM seja informado no ERP ou este evento removido. "
       "Exceção coluna recusada",
       E::Retido},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.chave);
    int envios = 0;
    const ConectorIds::Criacao registro{caso.chave, "Envio de Forma",
                                        std::string("A forma ") + caso.chave};
    ConectorIds::CriacaoPropria criacao{
        .envia = [&] { ++envios; },
        .conhecida = [](const std::exception&) { return false; },
        .falha = [](const std::exception&) {},
        .motivo = [](const std::exception& e) { return std::string(e.what()); }};
    if (caso.procura) criacao.procura = [] { return true; };
    {
      LogCapturado log;
      ConectorIds c;
      ASSERT_TRUE(c.BuscaDadosINI());
      ASSERT_TRUE(c.ConectaBase());
      ASSERT_EQ(c.CriaPor(registro, criacao), E::Criado);
      EXPECT_FALSE(c.GravaCriacao(registro, [] { throw std::runtime_error("coluna recusada"); }));
      EXPECT_EQ(log.Conta(caso.linha), 1) << log.Todas();
    }
    ConectorIds c;
    ASSERT_TRUE(c.BuscaDadosINI());
    ASSERT_TRUE(c.ConectaBase());
    EXPECT_EQ(c.CriaPor(registro, criacao), caso.depois);
    EXPECT_EQ(envios, 1) << "created once";
  }
}

// A create whose reply was lost (the store took it and dropped the connection) is marked
// once; later passes send nothing for that record, while another record is still created.
TEST_P(IdsCriadosTeste, ACreateWhoseReplyWasLostIsNotSentAgain) {
  fakes::FakePlatformServer servidor;
  net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0));
  GravaConfiguracao("01", "[Site]\nEndereco=" + servidor.BaseUrl() + "\n");
  servidor.On("POST", "/variantes", fakes::CannedReply(201, R"({"id":7})").Drop());
  const net::Json corpo = {{"sku", "1001-001-P"}};
  const plataformas::Falha falha{.chave = "1001-001-P", .evento = "Envio de Produto"};
  using R = plataformas::ConectorRest::Resultado;
  for (const R esperado : {R::Excecao, R::Recusado, R::Recusado}) {
    ConectorIds c;
    ASSERT_TRUE(c.BuscaDadosINI());
    ASSERT_TRUE(c.ConectaBase());
    plataformas::SessaoRest sessao(c.ConfiguracaoPadrao(nullptr));
    EXPECT_EQ(c.CriaSemRepetir(sessao, net::HttpMethod::Post, "/variantes", &corpo, {201}, falha,
                               {"1001-001-P", "Envio de Produto", "A variação 1001-001-P"}),
              esperado);
    servidor.On("POST", "/variantes", {201, R"({"id":7})"});
  }
  EXPECT_EQ(servidor.RequestCount(), 1u);
  EXPECT_EQ(Valor("SELECT CHAVE || '|' || EVENTO || '|' || STATUS FROM LOG_INTEGRACAO"),
            "1001-001-P|Envio de Produto sem ID|2");
  ConectorIds c;
  ASSERT_TRUE(c.BuscaDadosINI());
  ASSERT_TRUE(c.ConectaBase());
  plataformas::SessaoRest sessao(c.ConfiguracaoPadrao(nullptr));
  EXPECT_EQ(c.CriaSemRepetir(sessao, net::HttpMethod::Post, "/variantes", &corpo, {201}, falha,
                             {"1001-001-M", "Envio de Produto", "A variação 1001-001-M"}),
            R::Aceito);
  EXPECT_EQ(servidor.RequestCount(), 2u);
  net::HttpClient::SetPauseOverride(std::nullopt);
}

// The "possibly sent" mark is committed before a create leaves and goes only once the
// outcome is known and written to the ERP. A create accepted whose ERP write fails, or
// whose pass ends before the write, keeps its mark: the next pass reports it and sends
// nothing; a written or refused one leaves no mark and the record goes on as usual.
TEST_P(IdsCriadosTeste, ACreateIsMarkedBeforeItLeavesAndUnmarkedOnlyOnceItsOutcomeIsWritten) {
  enum class Gravacao { Nenhuma, Grava, Falha };
  const struct {
    const char* chave;
    fakes::CannedReply resposta;
    Gravacao gravacao;
    const char* marca;  // the description of the mark left ("" none)
  } casos[] = {
      {"01", {201, R"({"id":7})"}, Gravacao::Grava, ""},
      {"02",
       {201, R"({"id":8})"},
       Gravacao::Falha,
       "Criado na API sem gravacao no ERP: A forma 02. Excecao: coluna ID_ECOM recusada"},
      {"03",
       {201, R"({"id":9})"},
       Gravacao::Nenhuma,
       "Enviado a API sem confirmacao no ERP: A forma 03"},
      {"04", {400, R"({"erro":"nome"})"}, Gravacao::Nenhuma, ""},
  };
  fakes::FakePlatformServer servidor;
  GravaConfiguracao("01", "[Site]\nEndereco=" + servidor.BaseUrl() + "\n");
  const std::string marcas =
      "SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE EVENTO = 'Envio de Forma "
      "sem ID' AND CHAVE = '";
  const net::Json corpo = {{"nome", "Boleto"}};
  const plataformas::Falha falha{.evento = "Envio de Forma"};
  using R = plataformas::ConectorRest::Resultado;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.chave);
    const std::string caminho = std::string("/formas/") + caso.chave;
    std::string marcadoAntes;
    servidor.OnRequest("POST", caminho, [&](const fakes::RecordedRequest&) {
      marcadoAntes = Valor(marcas + caso.chave + "'");
      return caso.resposta;
    });
    const ConectorIds::Criacao registro{caso.chave, "Envio de Forma",
                                        std::string("A forma ") + caso.chave};
    for (int passagem = 1; passagem <= 2; ++passagem) {
      ConectorIds c;
      ASSERT_TRUE(c.BuscaDadosINI());
      ASSERT_TRUE(c.ConectaBase());
      plataformas::SessaoRest sessao(c.ConfiguracaoPadrao(nullptr));
      const R r =
          c.CriaSemRepetir(sessao, net::HttpMethod::Post, caminho, &corpo, {201}, falha, registro);
      if (passagem == 2 && *caso.marca) {
        EXPECT_EQ(r, R::Recusado) << "held while its mark stands";
        continue;
      }
      if (r != R::Aceito || caso.gravacao == Gravacao::Nenhuma) continue;
      EXPECT_EQ(c.GravaCriacao(registro,
                               [&] {
                                 if (caso.gravacao == Gravacao::Falha)
                                   throw std::runtime_error("coluna ID_ECOM recusada");
                                 c.GravaIdEcom("TABSIT", "CODIGO", caso.chave, "7");
                               }),
                caso.gravacao == Gravacao::Grava);
    }
    EXPECT_EQ(marcadoAntes, "1") << "committed before the request left";
    EXPECT_EQ(Valor("SELECT COALESCE(MAX(DESCRICAO), '') FROM LOG_INTEGRACAO WHERE CHAVE = '" +
                    std::string(caso.chave) + "' AND EVENTO = 'Envio de Forma sem ID'"),
              caso.marca);
    EXPECT_EQ(Valor(marcas + caso.chave + "'"), *caso.marca ? "1" : "0") << "one report";
    int envios = 0;
    for (const auto& r : servidor.Requests()) envios += r.path == caminho;
    EXPECT_EQ(envios, *caso.marca ? 1 : 2);
  }
}

INSTANCIA_BASES(IdsCriadosTeste);
