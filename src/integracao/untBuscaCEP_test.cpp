/*
 * Tests BuscaCEP against local fake servers: canned replies for found, not found, unreadable and
 * non-object answers, very large replies, a server that never answers, and a lookup that is turned
 * off. The fixture captures log lines as "type: message". TearDown puts back the default address
 * and the 10 s and 20 s time-outs, so no test leaks its settings.
 */
#include "integracao/untBuscaCEP.h"

#include <gtest/gtest.h>

#include "ProcTeste_test.h"
#include "fakes/FakePlatformServer.h"
#include "fakes/SilentServer.h"

namespace {

using namespace std::chrono_literals;

class BuscaCEPTeste : public ::testing::Test {
 protected:
  void TearDown() override {
    integracao::SetViaCepBaseUrl("https://viacep.com.br");
    integracao::SetViaCepTimeouts(10s, 20s);
  }
  LogCapturado log_;
};

TEST_F(BuscaCEPTeste, RespostasDoServico) {
  struct Caso {
    const char* resposta;
    const char* ufEsperada;
    const char* ibgeEsperado;
    const char* linhaDoLog;
  } casos[] = {
      {R"({"cep":"01001-000","logradouro":"Praça da Sé","uf":"sp","ibge":"3550308"})", "SP",
       "3550308", "I: CEP encontrado : 01001000 no serviço ViaCEP"},
      {R"({"erro": true})", "XX", "", "I: Não encontrou o CEP: 01001000 no serviço ViaCEP"},
      {"<html><body>Bad Request</body></html>", "XX", "",
       "E: Erro no Retorno na Consulta do CEP, está vazio, no serviço ViaCEP"},
      {R"(["3550308"])", "XX", "", "E: Erro na Consulta do CEP(ViaCEP): "},
  };
  for (const Caso& c : casos) {
    // A fresh server for each case keeps RequestCount at one per lookup.
    fakes::FakePlatformServer viaCep;
    viaCep.On("GET", "/ws/{cep}/json/", fakes::CannedReply(200, c.resposta));
    integracao::SetViaCepBaseUrl(viaCep.BaseUrl());
    std::string uf = "XX", ibge = "lixo";
    // A proxy with port 0 is ignored.
    integracao::BuscaCEP(" 01001000 ", uf, "127.0.0.1", ibge, 0);
    EXPECT_EQ(uf, c.ufEsperada) << c.resposta;
    EXPECT_EQ(ibge, c.ibgeEsperado) << c.resposta;
    EXPECT_TRUE(log_.Tem(c.linhaDoLog)) << c.resposta << "\n" << log_.Todas();
    ASSERT_EQ(viaCep.RequestCount(), 1u);
    EXPECT_EQ(viaCep.LastRequest().path, "/ws/01001000/json/");
  }
  // Each of the four lookups logs its line once, with the trimmed code.
  EXPECT_EQ(log_.Conta("I: Consultando CEP: 01001000 no serviço ViaCEP"), 4);
}

// A reply of very many members is read by the bounded tree in one pass over its names (the
// time goes in the bench); one whose tree would take far more memory than its text is
// refused, and the line names the limit.
TEST_F(BuscaCEPTeste, RespostasGrandes) {
  std::string largo = R"({"cep":"01001-000")";
  for (int i = 0; i < 60000; ++i) largo += ",\"campo" + std::to_string(i) + "\":\"x\"";
  largo += R"(,"uf":"sp","ibge":"3550308"})";
  std::string vazios = "[{}";
  while (vazios.size() < (3u << 20)) vazios += ",{}";
  vazios += "]";
  fakes::FakePlatformServer viaCep;
  integracao::SetViaCepBaseUrl(viaCep.BaseUrl());
  viaCep.On("GET", "/ws/{cep}/json/", fakes::CannedReply(200, largo));
  std::string uf = "XX", ibge;
  integracao::BuscaCEP("01001000", uf, "", ibge, 0);
  EXPECT_EQ(uf, "SP");
  EXPECT_EQ(ibge, "3550308");

  viaCep.On("GET", "/ws/{cep}/json/", fakes::CannedReply(200, vazios));
  uf = "XX";
  integracao::BuscaCEP("01001000", uf, "", ibge, 0);
  EXPECT_EQ(uf, "XX");
  EXPECT_EQ(ibge, "");
  EXPECT_TRUE(log_.Tem("E: Erro na Consulta do CEP(ViaCEP): A resposta JSON de " +
                       std::to_string(vazios.size()) + " bytes ocuparia cerca de "))
      << log_.Todas().substr(0, 2000);
  // The refused reply is logged with its size and the 44 MB limit.
  EXPECT_NE(log_.Todas().find("(limite 44 MB): não foi lida"), std::string::npos);
}

TEST_F(BuscaCEPTeste, ServicoQueNaoResponde) {
  fakes::SilentServer mudo;
  integracao::SetViaCepBaseUrl(mudo.BaseUrl());
  // Short time-outs end the wait on the silent server in about half a second.
  integracao::SetViaCepTimeouts(200ms, 500ms);
  std::string uf = "XX", ibge = "lixo";
  integracao::BuscaCEP("01001-000", uf, "", ibge, 0);
  EXPECT_EQ(uf, "XX");
  EXPECT_EQ(ibge, "");
  EXPECT_TRUE(log_.Tem("E: Erro na Consulta do CEP(ViaCEP): ")) << log_.Todas();
}

}  // namespace

namespace {

// Turned off (the demo, a machine without internet): nobody is asked, nothing is found.
TEST_F(BuscaCEPTeste, ConsultaDesligada) {
  // An empty address turns the lookup off, so only the "desligada" line is logged.
  integracao::SetViaCepBaseUrl("");
  std::string uf = "XX", ibge = "lixo";
  integracao::BuscaCEP("01001-000", uf, "", ibge, 0);
  EXPECT_EQ(uf, "XX");
  EXPECT_EQ(ibge, "");
  EXPECT_EQ(log_.Todas(), "I: Consulta do CEP 01001-000 desligada nas configurações\n");
}

}  // namespace
