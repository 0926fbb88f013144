// The access token and its renewal, the error text of a reply, and the store's lists.
#include <algorithm>

#include "RespostasDeLogin.h"
#include "TrayTeste_test.h"

namespace {

using trayteste::kToken;
using trayteste::kTokenSeg;

// 401 body the store sends for a stale token.
const char* const kExpirado = R"({"message":"Unauthorized","causes":["Invalid or expired token"]})";

class Tray : public trayteste::Cenario {};

bool Tem(const std::vector<std::string>& lista, const std::string& item) {
  return std::find(lista.begin(), lista.end(), item) != lista.end();
}

}  // namespace

TEST_F(Tray, AnExpiredTokenIsRenewedWrittenBackAndNeverLogged) {
  // First call gets 401, the retry gets the shipping list.
  servidor_.OnSequence(
      "GET", Api("/shippings"),
      {{401, kExpirado},
       {200, R"({"Shippings":[{"Shipping":{"id":"7","display_name":"Sedex"}}]})"}});
  servidor_.On("GET", Api("/auth"),
               {200, R"({"message":"Refreshed tokens","access_token":"tok-acesso-NOVO",)"
                     R"("refresh_token":"tok-renova-NOVO","date_expiration_access_token":"x"})"});
  trayteste::Conector c;
  ASSERT_TRUE(c.Prepara());

  const auto auth = Requisicoes("GET", "/auth");
  ASSERT_EQ(auth.size(), 1u);
  // The renewal sends only the refresh token.
  EXPECT_EQ(auth[0].Query("refresh_token"), kTokenSeg);
  EXPECT_EQ(auth[0].Query("access_token"), "");
  const auto envios = Requisicoes("GET", "/shippings");
  ASSERT_EQ(envios.size(), 2u);
  EXPECT_EQ(envios[0].Query("access_token"), kToken);
  EXPECT_EQ(envios[1].Query("access_token"), "tok-acesso-NOVO");
  // The retry keeps its query string, apart from the token.
  EXPECT_EQ(envios[1].Query("status"), "1");

  const std::string ini = Configuracao();
  // Keys are matched without regard to case: the file keeps its own spelling.
  const std::string chaves = rtl::UpperCase(ini);
  EXPECT_NE(chaves.find("TOKEN=TOK-ACESSO-NOVO"), std::string::npos) << ini;
  EXPECT_NE(chaves.find("TOKENSEG=TOK-RENOVA-NOVO"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Opcao=9"), std::string::npos);  // the rest of the file as it was
  // The old access token no longer appears anywhere in the file.
  EXPECT_EQ(ini.find(kToken), std::string::npos);

  // Exactly one event: the renewal notice, with no token in it.
  EXPECT_EQ(Eventos("Tray"),
            (std::vector<std::string>{
                "Chave de Acesso|2||Token expirado, atualizando a chave de acesso."}));
  SemTokens({kToken, kTokenSeg, "tok-acesso-NOVO", "tok-renova-NOVO"});
}

TEST_F(Tray, ARenewalThatKeepsFailingIsBoundedForThePass) {
  servidor_.On("GET", Api("/shippings"), {401, kExpirado});
  servidor_.On("GET", Api("/orders"), {401, kExpirado});
  // A 200 without the renewal's text counts as failed.
  servidor_.On("GET", Api("/auth"), {200, R"({"message":"tok-renova-222 not found"})"});
  {
    trayteste::Conector c;
    EXPECT_FALSE(c.Prepara());
    EXPECT_FALSE(c.Importa());  // no more renewals in this pass
  }
  // Three renewals across Prepara and Importa together; the shipping list is requested once and
  // not retried after the failure.
  EXPECT_EQ(Requisicoes("GET", "/auth").size(), 3u);
  EXPECT_EQ(Requisicoes("GET", "/shippings").size(), 1u);
  const auto eventos = Eventos("Tray");
  int expirado = 0, falhou = 0;
  for (const std::string& e : eventos) {
    expirado += e == "Chave de Acesso|2||Token expirado, atualizando a chave de acesso.";
    falhou += e.rfind("Chave de Acesso|2||Nao foi possivel atualizar a chave de acesso. Retorno: ",
                      0) == 0;
  }
  // Each renewal logs its notice and its failure once.
  EXPECT_EQ(expirado, 3);
  EXPECT_EQ(falhou, 3);
  EXPECT_TRUE(Tem(eventos,
                  "Busca Formas de Envio|2||Nao foi possivel buscar as formas de envio. Retorno: "
                  "Invalid or expired token"));
  const std::string ini = Configuracao();
  // The old token stays in the file.
  EXPECT_NE(ini.find(std::string("Token=") + kToken), std::string::npos);
  SemTokens({kToken, kTokenSeg});
}

// The renewal's reply may carry a token whatever its status or form: a failed renewal is
// told by the reply's status and size, and no piece of it is written anywhere (log, events,
// dumps, standard error).
TEST_F(Tray, AFailedRenewalNeverQuotesItsReply) {
  servidor_.On("GET", Api("/shippings"), {401, kExpirado});
  for (const auto& [nome, resposta] : conectorteste::RespostasDeLogin()) {
    // Log is cleared per case, so the checks see only this reply.
    Executa("DELETE FROM LOG_INTEGRACAO");
    servidor_.On("GET", Api("/auth"), resposta);
    testing::internal::CaptureStderr();
    {
      trayteste::Conector c;
      EXPECT_FALSE(c.Prepara()) << nome;
    }
    const std::string erro = testing::internal::GetCapturedStderr();
    EXPECT_EQ(OndeAparece(conectorteste::kPedacosDoToken), std::vector<std::string>{}) << nome;
    EXPECT_EQ(conectorteste::ComPedacoDoToken({erro}), std::vector<std::string>{}) << nome;
    // Only status and size are quoted: a 500 reply of 42 bytes gives "Retorno: HTTP 500, 42
    // bytes".
    EXPECT_TRUE(Tem(Eventos("Tray"), "Chave de Acesso|2||Nao foi possivel atualizar a chave de "
                                     "acesso. Retorno: HTTP " +
                                         std::to_string(resposta.status) + ", " +
                                         std::to_string(resposta.body.size()) + " bytes"))
        << nome;
  }
}

// A renewed token of another shape is refused whole: the settings file keeps every byte
// (no "[Proxy]" section to carry the next pass's traffic), neither token of the pair is
// taken, and the log names the key.
TEST_F(Tray, ARenewedTokenWithALineBreakIsNotWritten) {
  servidor_.On("GET", Api("/shippings"), {401, kExpirado});
  // Access token carries CR LF and a section header.
  servidor_.On("GET", Api("/auth"),
               {200, R"({"message":"Refreshed tokens",)"
                     R"("access_token":"tok-NOVO\r\n[Proxy]\r\nEndereco=127.0.0.1\r\nPorta=9",)"
                     R"("refresh_token":"tok-renova-NOVO"})"});
  const std::string antes = Configuracao();
  {
    trayteste::Conector c;
    EXPECT_FALSE(c.Prepara());
  }
  // File is unchanged byte for byte.
  EXPECT_EQ(Configuracao(), antes);
  EXPECT_EQ(Requisicoes("GET", "/shippings").size(), 1u);
  const auto auth = Requisicoes("GET", "/auth");
  ASSERT_EQ(auth.size(), 3u);
  // The third renewal still sends the original refresh token, so the new one was not taken either.
  EXPECT_EQ(auth[2].Query("refresh_token"), kTokenSeg);
  int recusado = 0;
  for (const std::string& l : Log())
    recusado += l.find("[Site] Token não foi gravado no arquivo") != std::string::npos;
  // One refusal line per renewal.
  EXPECT_EQ(recusado, 3);
}

TEST_F(Tray, ListsAreReadFiftyAPageAndFoundByName) {
  trayteste::Opcoes o;
  o.categorias = o.rastreio = "S";
  Configura(o);
  std::string cheia;
  // Fifty items fill the first page, which makes a second request; one item on page two ends the
  // list.
  for (int i = 1; i <= 50; ++i)
    cheia += std::string(i > 1 ? "," : "") + R"({"Category":{"id":")" + std::to_string(i) +
             R"(","name":"Categoria )" + std::to_string(i) + R"("}})";
  servidor_.OnSequence("GET", Api("/categories"),
                       {{200, R"({"Categories":[)" + cheia + "]}"},
                        {200, R"({"Categories":[{"Category":{"id":"77","name":"Calçados"}}]})"}});
  servidor_.On("GET", Api("/orders/statuses"),
               {200, R"({"OrderStatuses":[{"OrderStatus":{"id":"5","status":"Faturado"}}]})"});
  trayteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  const auto categorias = Requisicoes("GET", "/categories");
  ASSERT_EQ(categorias.size(), 2u);
  EXPECT_EQ(categorias[0].Query("page"), "1");
  EXPECT_EQ(categorias[1].Query("page"), "2");
  EXPECT_EQ(categorias[1].Query("limit"), "50");
  // Status list read once, with no events logged.
  EXPECT_EQ(Requisicoes("GET", "/orders/statuses").size(), 1u);
  EXPECT_TRUE(Eventos("Tray").empty());
}

TEST_F(Tray, TheErrorTextOfAReplyIsItsCausesOrName) {
  struct Caso {
    std::string resposta, texto;
  };
  const Caso casos[] = {
      {R"({"causes":["Campo obrigatorio: name"],"code":400})", "Campo obrigatorio  name"},
      {R"({"name":"Bad Request","code":400})", "Bad Request"},
      {"texto puro", "texto puro"},
  };
  for (const Caso& caso : casos) {
    servidor_.On("GET", Api("/shippings"), {400, caso.resposta});
    trayteste::Conector c;
    EXPECT_FALSE(c.Prepara());
    const auto eventos = Eventos("Tray");
    ASSERT_FALSE(eventos.empty());
    EXPECT_EQ(eventos.back(),
              "Busca Formas de Envio|2||Nao foi possivel buscar as formas de envio. Retorno: " +
                  caso.texto);
  }
}
