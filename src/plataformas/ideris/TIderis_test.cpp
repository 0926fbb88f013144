// The login, and the stock an item row offers.
#include "IderisTeste_test.h"
#include "RespostasDeLogin.h"

namespace {

TEST(IderisRegraEstoque, CompanyParameterChoosesTheQuantitiesThatCount) {
  struct Caso {
    const char* ven20;
    double quantidade, expedicao, pendente, esperado;
  } casos[] = {
      {" ", 10, 2, 3, 0},    // no parameter: nothing counts
      {"S", 10, 2, 3, 9},    // all three
      {"EXP", 10, 2, 3, 9},  // the same by letters
      {"EP", 10, 2, 3, 7},   // without the expedition
      {"E", 10, 2, 3, 10},   // the stock alone
      {"XP", 10, 2, 3, 0},   // expedition less pending, clipped at 0
      {"s", 10, 2, 3, 0},    // letters are case-sensitive; "s" is not "S"
      {"S", 1, 0, 4, 0},     // never below 0
  };
  for (const Caso& c : casos)
    EXPECT_DOUBLE_EQ(TIderis::Estoque(c.ven20, c.quantidade, c.expedicao, c.pendente), c.esperado)
        << "VEN 20 = '" << c.ven20 << "'";
}

class IderisLogin : public ideristeste::Cenario {};

// The login token goes in the body of an unauthorised request; the token that comes back
// is every later request's Authorization header exactly as given (the hub refuses others).
TEST_F(IderisLogin, TheReturnedTokenAuthorisesEveryLaterRequest) {
  ideristeste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  const auto login = Requisicoes("POST", "/Login");
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(Corpo(login[0]), net::Json({{"login_token", "login-secreto"}}));
  EXPECT_EQ(login[0].Header("Authorization"), "");
  const auto lista = Requisicoes("GET", "/ListaPedido");
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].Header("Authorization"), ideristeste::kToken);
  EXPECT_TRUE(Eventos("Ideris").empty());
  EXPECT_EQ(ComecaCom("E "), 0);
}

// Whatever way the login fails, the step answers false with a failed "Conecta API" event,
// and the reply is never repeated (it might hold the token): its status and size alone.
TEST_F(IderisLogin, AFailedLoginEndsThePass) {
  struct Caso {
    fakes::CannedReply resposta;
    std::string descricao;
  } casos[] = {
      {{401, R"({"message":"login invalido"})"},
       "Nao foi possivel gerar o token. Retorno: HTTP 401, 28 bytes"},
      {{200, R"({"error":"invalid_grant"})"},
       "Nao foi possivel gerar o token. Retorno: HTTP 200, 25 bytes"},
      {{200, "tk-sem-aspas"},
       "Nao foi possivel gerar o token. Excecao: A resposta do login não traz o token: HTTP 200, "
       "12 bytes"},
      {{200, ""},
       "Nao foi possivel gerar o token. Excecao: A resposta do login não traz o token: HTTP 200, "
       "0 bytes"},
  };
  for (const Caso& caso : casos) {
    Executa("DELETE FROM LOG_INTEGRACAO");
    servidor_.On("POST", Api("/Login"), caso.resposta);
    servidor_.ClearRequests();
    ideristeste::Conector c;
    EXPECT_FALSE(c.Executa()) << caso.resposta.body;
    EXPECT_EQ(Eventos("Ideris"), std::vector<std::string>{"Conecta API|2||" + caso.descricao});
    EXPECT_EQ(servidor_.RequestCount(), 1u);  // nothing after the login
  }
}

// The session token the login answers, in whatever form it comes and whatever the status,
// is written nowhere: no log line, event, dump or line on standard error holds a piece of
// it. A JSON string is the token, its quotes removed; any other form is refused and named
// by its status and size.
TEST_F(IderisLogin, NoPieceOfTheLoginsReplyIsWrittenAnywhere) {
  servidor_.ExpectHeader("Authorization", conectorteste::kTokenDoLogin);
  for (const auto& [nome, resposta] : conectorteste::RespostasDeLogin()) {
    Executa("DELETE FROM LOG_INTEGRACAO");
    servidor_.On("POST", Api("/Login"), resposta);
    testing::internal::CaptureStderr();
    ideristeste::Conector c;
    const bool entrou = c.Executa();
    const std::string erro = testing::internal::GetCapturedStderr();
    EXPECT_EQ(entrou, nome == "JSON string") << nome;
    EXPECT_EQ(OndeAparece(conectorteste::kPedacosDoToken), std::vector<std::string>{}) << nome;
    EXPECT_EQ(conectorteste::ComPedacoDoToken({erro}), std::vector<std::string>{}) << nome;
    if (entrou) continue;
    const auto eventos = Eventos("Ideris");
    ASSERT_EQ(eventos.size(), 1u) << nome;
    EXPECT_TRUE(eventos[0].ends_with("HTTP " + std::to_string(resposta.status) + ", " +
                                     std::to_string(resposta.body.size()) + " bytes"))
        << eventos[0];
  }
}

TEST_F(IderisLogin, AHubOutOfReachIsAnExceptionOfTheLogin) {
  GravaConfiguracao(
      "[OPCAO]\r\nOpcao=16\r\n[Site]\r\nEndereco=http://127.0.0.1:1/api\r\nUsuario=chave-de-login\r\n");
  ideristeste::Conector c;
  EXPECT_FALSE(c.Executa());
  const auto eventos = Eventos("Ideris");
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_TRUE(eventos[0].starts_with("Conecta API|2||Nao foi possivel conectar na API. Excecao: "))
      << eventos[0];
}

}  // namespace
