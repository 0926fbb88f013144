/*
 * Tests the authorisation button and the order-status look-up of TfmConfiguraEC against a
 * FakePlatformServer. Each test builds a Janela, which picks a platform by its index in the
 * platform combo (6 Varejo Online, 9 E-Tray, 21 NuvemShop, 16 Ideris and so on, in kPlataformas
 * order), lays out its fields and points every address at the fake server. The test then fills
 * fields, registers canned replies, clicks btnSolAutClick or btnBuscarStatusClick, and checks the
 * fields, the recorded requests and the messages gathered by Mensagens. Registering a path again
 * changes the reply the next click receives, so one window can walk through both success and
 * failure.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <nlohmann/json.hpp>

#include "configurador/ConfiguradorTeste.h"
#include "configurador/TfmConfiguraEC.h"
#include "RespostasDeLogin.h"
#include "fakes/FakePlatformServer.h"
#include "integracao/LogServico.h"

using configurador::teste::Mensagens;
using fakes::CannedReply;
using fakes::FakePlatformServer;

namespace {

// Fixture for one configuration window. loja and mensagens are declared before j, so both exist
// before the window is built and outlive it, and the constructor body can already read
// loja.BaseUrl().
struct Janela {
  explicit Janela(int plataforma, bool resposta = false) : mensagens(resposta) {
    // The layout is applied by a direct call right after the index changes, so the edits each
    // platform uses are placed and enabled before a test fills them.
    j.cbComunicacoes->setCurrentIndex(plataforma);
    j.AjustaCamposPlataforma();
    j.EdtEndereco->setText(QString::fromStdString(loja.BaseUrl()));
    // Both hosts point at the fake server, so the browser and token URLs built for Varejo Online
    // and NuvemShop land there, as the expected URLs in the tests show.
    j.FVarejoHost = j.FNuvemHost = loja.BaseUrl();
    j.FVarejoClientId = "0123456789abcdef01234567";
    j.FVarejoClientSecret = "segredo-do-app";
    j.FVarejoRedirect = "https://retorno.test/";
    // Replaces the browser launch with a recorder: each URL the window would open is appended to
    // abertos, so tests can count and compare them.
    j.AbreNavegador = [this](const QString& url) { abertos.push_back(url.toStdString()); };
  }
  // Item texts of the status combo in list order. The edit text typed into or kept in the combo is
  // not an item, so it is read through currentText instead.
  QStringList Entradas() const {
    QStringList l;
    for (int i = 0; i < j.edtStatusPed->count(); ++i) l << j.edtStatusPed->itemText(i);
    return l;
  }
  FakePlatformServer loja;
  Mensagens mensagens;
  TfmConfiguraEC j;
  std::vector<std::string> abertos;
};

// A body that is not JSON makes parse throw, which fails the test at that point.
nlohmann::json Corpo(const fakes::RecordedRequest& r) {
  return nlohmann::json::parse(r.body);
}

// `n` statuses as a JSON array of objects built by `elemento`.
template <class F>
std::string Lista(int inicio, int n, F elemento) {
  nlohmann::json a = nlohmann::json::array();
  // For example, inicio 51 and n 10 give elements 51 through 60.
  for (int i = inicio; i < inicio + n; ++i) a.push_back(elemento(i));
  return a.dump();
}

}  // namespace

// The URL handed to PedeCodigoAutorizacao equals the one opened in the browser. The code is taken
// from the pasted redirect URL, and the token request carries it together with the app secret and
// the redirect.
TEST(Autorizacao, VarejoOnlineCodePastedBackGetsTheToken) {
  Janela t(6);
  t.loja.On("POST", "/apps/oauth/token", CannedReply(200, R"({"access_token":"tok-1"})"));
  std::string pedido;
  t.j.PedeCodigoAutorizacao = [&](const QString& url) {
    pedido = url.toStdString();
    return std::optional<QString>("https://retorno.test/?code=abc123");
  };
  t.j.btnSolAutClick();
  ASSERT_EQ(t.abertos.size(), 1u);
  EXPECT_EQ(pedido, t.abertos[0]);
  EXPECT_EQ(pedido, t.loja.BaseUrl() +
                        "/apps/oauth/authorization?response_type=code&client_id="
                        "0123456789abcdef01234567&redirect_uri=https://retorno.test/");
  EXPECT_EQ(t.j.edtCodAut->text(), "abc123");
  EXPECT_EQ(t.j.edtToken->text(), "tok-1");
  auto corpo = Corpo(t.loja.LastRequest());
  EXPECT_EQ(corpo["grant_type"], "authorization_code");
  EXPECT_EQ(corpo["client_secret"], "segredo-do-app");
  EXPECT_EQ(corpo["redirect_uri"], "https://retorno.test/");
  EXPECT_EQ(corpo["code"], "abc123");
}

// Closing the code prompt without an answer ends the click before any request and leaves the token
// empty.
TEST(Autorizacao, VarejoOnlineFormClosedWithoutCodeSendsNothing) {
  Janela t(6);
  t.j.PedeCodigoAutorizacao = [](const QString&) { return std::optional<QString>(); };
  t.j.btnSolAutClick();
  EXPECT_EQ(t.loja.RequestCount(), 0u);
  EXPECT_TRUE(t.j.edtToken->text().isEmpty());
  // Without the app's id and secret nothing is opened.
  t.j.FVarejoClientSecret.clear();
  t.abertos.clear();
  t.j.btnSolAutClick();
  EXPECT_TRUE(t.abertos.empty());
  // The refusal message names the missing setting.
  EXPECT_TRUE(t.mensagens.Ultima().contains("VarejoOnlineClientSecret"));
}

// E-Tray sends the user, password and code edits as consumer key, consumer secret and code. The
// refresh token lands in FTokenSegTray, not in any edit.
TEST(Autorizacao, ETrayTokenAndRefreshToken) {
  Janela t(9);
  t.j.EdtUsuario->setText("ck");
  t.j.EdtSenha->setText("cs");
  t.j.edtCodAut->setText("cod");
  t.loja.On("POST", "/auth",
            CannedReply(200, R"({"access_token":"at","refresh_token":"rt","code":200})"));
  t.j.btnSolAutClick();
  EXPECT_EQ(t.j.edtToken->text(), "at");
  EXPECT_EQ(t.j.FTokenSegTray, "rt");
  auto corpo = Corpo(t.loja.LastRequest());
  EXPECT_EQ(corpo,
            nlohmann::json({{"consumer_key", "ck"}, {"consumer_secret", "cs"}, {"code", "cod"}}));

  // A reply without JSON leaves the token alone; a failed exchange is told.
  t.loja.On("POST", "/auth", CannedReply(500, "erro", "text/plain"));
  t.j.btnSolAutClick();
  EXPECT_EQ(t.j.edtToken->text(), "at");
  // Points the window at a loopback port where the test expects no listener, so the exchange fails
  // without a reply and the failure message is shown.
  t.j.EdtEndereco->setText("http://127.0.0.1:1");
  t.j.btnSolAutClick();
  EXPECT_TRUE(t.mensagens.Ultima().startsWith(
      "Não foi possível buscar o Código de Autorização e o Token. "));
}

// NuvemShop takes the ClientID from edtPorta and the secret from EdtUsuario. Without a code the
// click only opens the authorize page; with a code it exchanges the code for the token.
TEST(Autorizacao, NuvemShopBrowserFirstThenToken) {
  Janela t(21, true);
  t.j.btnSolAutClick();
  EXPECT_EQ(t.mensagens.Ultima(), "Necessário informar o Client ID gerado no painel da API.");
  t.j.edtPorta->setText("4321");
  t.j.EdtUsuario->setText("segredo");
  t.j.btnSolAutClick();
  EXPECT_EQ(t.mensagens.Lista.back().Titulo, "NuvemShop");
  ASSERT_EQ(t.abertos.size(), 1u);
  // The state parameter is the fixed text csrf-code, and nothing is sent to the server at this
  // step.
  EXPECT_EQ(t.abertos[0], t.loja.BaseUrl() + "/apps/4321/authorize?state=csrf-code");
  EXPECT_EQ(t.loja.RequestCount(), 0u);

  t.loja.On("POST", "/apps/authorize/token",
            CannedReply(200, R"({"access_token":"nv-tok","token_type":"bearer","user_id":998})"));
  t.j.edtCodAut->setText("c0de");
  t.j.btnSolAutClick();
  EXPECT_EQ(t.j.edtToken->text(), "nv-tok");
  // The numeric user_id is shown as text in edtUsuarioNuvem.
  EXPECT_EQ(t.j.edtUsuarioNuvem->text(), "998");
  auto corpo = Corpo(t.loja.LastRequest());
  EXPECT_EQ(corpo["client_id"], "4321");
  EXPECT_EQ(corpo["client_secret"], "segredo");

  t.loja.On("POST", "/apps/authorize/token", CannedReply(400, R"({"error":"invalid_grant"})"));
  t.j.btnSolAutClick();
  // A refused exchange reports status and size, not the body: {"error":"invalid_grant"} is 25
  // bytes long. The earlier token stays.
  EXPECT_EQ(t.mensagens.Ultima(), "Não foi possível gerar o Token. Retorno HTTP 400, 25 bytes");
  EXPECT_EQ(t.j.edtToken->text(), "nv-tok");
}

// A token or id of another shape (a line break carrying a section of its own, a blank)
// fills no field, so "Gravar" cannot write it; the message names the member.
TEST(Autorizacao, RepliesOfAnotherShapeFillNoField) {
  // The raw string keeps the backslash escapes as JSON escapes, so once the reply is parsed the
  // value holds real line breaks with a bracketed section line between them.
  const std::string injetado = R"(tok\r\n[Proxy]\r\nEndereco=10.0.0.9)";
  const struct {
    int plataforma;
    const char* caminho;
    std::string resposta;
    const char* membro;
  } casos[] = {
      {6, "/apps/oauth/token", R"({"access_token":")" + injetado + R"("})", "access_token"},
      {9, "/auth", R"({"access_token":"at","refresh_token":")" + injetado + R"("})",
       "refresh_token"},
      {21, "/apps/authorize/token", R"({"access_token":")" + injetado + R"(","user_id":1})",
       "access_token"},
      {21, "/apps/authorize/token", R"({"access_token":"tok en","user_id":1})", "access_token"},
      {21, "/apps/authorize/token", R"({"access_token":"ok","user_id":"1\n[Proxy]"})", "user_id"},
  };
  // Each case spoils one member of an otherwise accepted reply: a value with line breaks, a token
  // with a space, or a user_id that is a string with a line break.
  for (const auto& c : casos) {
    Janela t(c.plataforma, true);
    t.j.PedeCodigoAutorizacao = [](const QString&) { return std::optional<QString>("code=abc"); };
    t.j.edtPorta->setText("4321");
    t.j.edtCodAut->setText("c0de");
    t.j.edtToken->setText("antigo");
    t.loja.On("POST", c.caminho, CannedReply(200, c.resposta));
    t.j.btnSolAutClick();
    // A count of exactly one request shows the reply was received and refused, rather than the
    // click stopping early.
    EXPECT_EQ(t.loja.RequestCount(), 1u) << c.resposta;
    EXPECT_EQ(t.j.edtToken->text(), "antigo") << c.resposta;
    EXPECT_EQ(t.j.FTokenSegTray, "");
    EXPECT_EQ(t.j.edtUsuarioNuvem->text(), "");
    EXPECT_EQ(t.mensagens.Ultima(),
              QString("A plataforma respondeu %1 fora do formato esperado; nada foi alterado.")
                  .arg(c.membro));
  }
}

// The look-up fills the list; the status chosen stays until the person picks another.
TEST(StatusPedido, FixedListsKeepTheChosenStatus) {
  // WooCommerce (7) gets a fixed list of nine statuses and chooses none. Entry 7 carries a
  // trailing space, which the test pins as it is.
  Janela t(7);
  t.j.btnBuscarStatusClick();
  EXPECT_EQ(t.Entradas().size(), 9);
  EXPECT_EQ(t.Entradas()[7], "failed ");
  EXPECT_EQ(t.j.edtStatusPed->currentText(), "");
  // Shopify (13) keeps whatever the edit text was before the look-up, whether it matches an item
  // or was typed by hand.
  Janela s(13);
  s.j.edtStatusPed->setEditText("paid");
  s.j.btnBuscarStatusClick();
  EXPECT_EQ(s.Entradas().size(), 9);
  EXPECT_EQ(s.j.edtStatusPed->currentText(), "paid");
  s.j.edtStatusPed->setEditText("typed-by-hand");
  s.j.btnBuscarStatusClick();
  EXPECT_EQ(s.j.edtStatusPed->currentText(), "typed-by-hand");
  // Magazord (19) has no list: the combo stays empty, its text is kept and nothing is sent.
  Janela m(19);
  m.j.edtStatusPed->setEditText("antigo");
  m.j.btnBuscarStatusClick();
  EXPECT_EQ(m.j.edtStatusPed->count(), 0);
  EXPECT_EQ(m.j.edtStatusPed->currentText(), "antigo");
  EXPECT_EQ(m.loja.RequestCount(), 0u);
}

TEST(StatusPedido, ETrayPagesWhileFull) {
  // Pages of 50 are requested while the last one came back full. With 120 statuses the pages hold
  // 50, 50 and 20, giving 3 requests and page=3. With 50 they hold 50 and 0, giving 2 requests and
  // page=2. total / 50 + 1 yields both counts.
  for (int total : {120, 50}) {
    Janela t(9);
    t.j.edtToken->setText("tk");
    auto pagina = [](int inicio, int n) {
      return R"({"OrderStatuses":)" +
             Lista(inicio, n,
                   [](int i) {
                     return nlohmann::json{{"OrderStatus", {{"status", "S" + std::to_string(i)}}}};
                   }) +
             "}";
    };
    std::vector<CannedReply> paginas;
    // inicio runs up to and including total, so the sequence always ends with a short or empty
    // page.
    for (int inicio = 0; inicio <= total; inicio += 50)
      paginas.emplace_back(200, pagina(inicio, std::min(50, total - inicio)));
    t.loja.OnSequence("GET", "/orders/statuses", paginas);
    t.j.btnBuscarStatusClick();
    EXPECT_EQ(t.Entradas().size(), total);
    EXPECT_EQ(t.loja.RequestCount(), static_cast<size_t>(total / 50 + 1));
    EXPECT_EQ(t.loja.LastRequest().Query("page"), std::to_string(total / 50 + 1));
    EXPECT_EQ(t.loja.LastRequest().Query("access_token"), "tk");
  }
}

// Loja Integrada pages by offset, 0 then 50, and stops after the page of 10. Its entries read "id
// - nome".
TEST(StatusPedido, LojaIntegradaOffsetsAndBlingIds) {
  Janela t(11);
  t.j.EdtUsuario->setText("api");
  t.j.EdtSenha->setText("apl");
  auto item = [](int i) { return nlohmann::json{{"id", i}, {"nome", "N" + std::to_string(i)}}; };
  t.loja.OnSequence("GET", "/situacao",
                    {CannedReply(200, R"({"objects":)" + Lista(1, 50, item) + "}"),
                     CannedReply(200, R"({"objects":)" + Lista(51, 10, item) + "}")});
  t.j.btnBuscarStatusClick();
  EXPECT_EQ(t.Entradas().size(), 60);
  EXPECT_EQ(t.Entradas()[0], "1 - N1");
  EXPECT_EQ(t.loja.LastRequest().Query("offset"), "50");
  EXPECT_EQ(t.loja.LastRequest().Query("chave_aplicacao"), "apl");

  // Bling: a saved bare id such as 6 is matched to its item and replaced by the full entry text.
  Janela b(10);
  b.j.EdtUsuario->setText("bk");
  b.loja.On("GET", "/v2/situacao/Vendas/json/",
            CannedReply(
                200, R"({"retorno":{"situacoes":[{"situacao":{"id":"6","nome":"Em aberto"}}]}})"));
  b.j.edtStatusPed->setEditText("6");  // the id as the settings file keeps it
  b.j.btnBuscarStatusClick();
  EXPECT_EQ(b.Entradas(), QStringList{"6 - Em aberto"});
  EXPECT_EQ(b.j.edtStatusPed->currentText(), "6 - Em aberto");
  EXPECT_EQ(b.loja.LastRequest().Query("apikey"), "bk");

  // TrayCorp sends the user edit, as it stands, after "Basic " in the Authorization header.
  Janela tc(15);
  tc.j.EdtUsuario->setText("YWJj");
  tc.loja.On("GET", "/situacoesPedido",
             CannedReply(200, R"([{"situacaoPedidoId":12,"nome":"Pago"}])"));
  tc.j.btnBuscarStatusClick();
  EXPECT_EQ(tc.Entradas(), QStringList{"12 - Pago"});
  EXPECT_EQ(tc.loja.LastRequest().Header("Authorization"), "Basic YWJj");

  // A refused status request quotes its plain-text body in the message.
  tc.loja.On("GET", "/situacoesPedido", CannedReply(401, "negado", "text/plain"));
  tc.j.btnBuscarStatusClick();
  EXPECT_EQ(tc.mensagens.Ultima(), "Não foi possível buscar os status do pedido. Retorno negado");
}

// Ideris first posts login_token from the user edit, without an Authorization header. A refused
// login reports status and size: "token inválido" is 15 bytes in UTF-8, since á takes two.
TEST(StatusPedido, IderisLogsInFirst) {
  Janela t(16);
  t.j.EdtUsuario->setText("chave-errada");
  t.loja.On("POST", "/Login", CannedReply(401, "token inválido", "text/plain"));
  t.j.btnBuscarStatusClick();
  EXPECT_EQ(t.mensagens.Ultima(), "Não foi possível gerar o token. Retorno HTTP 401, 15 bytes");
  EXPECT_EQ(t.loja.RequestCount(), 1u);
  EXPECT_EQ(Corpo(t.loja.LastRequest())["login_token"], "chave-errada");
  EXPECT_EQ(t.loja.LastRequest().Header("Authorization"), "");

  // A JSON string reply becomes the token without its quotes and is sent as the whole
  // Authorization header of the status request.
  t.loja.On("POST", "/Login", CannedReply(200, "\"jwt-1\""));
  t.loja.On("GET", "/Status", CannedReply(200, R"({"result":[{"descricao":"Aprovado"}]})"));
  t.j.btnBuscarStatusClick();
  EXPECT_EQ(t.Entradas(), QStringList{"Aprovado"});
  EXPECT_EQ(t.loja.LastRequest().Header("Authorization"), "jwt-1");

  // A login that cannot reach the API is logged, not shown.
  std::vector<std::string> log;
  integracao::SetServiceLogWriter(
      [&](const std::string& m, const std::string& tipo) { log.push_back(tipo + m); });
  size_t mensagens = t.mensagens.Lista.size();
  t.j.EdtEndereco->setText("http://127.0.0.1:1");
  t.j.btnBuscarStatusClick();
  // The writer is reset before the assertions. A failing ASSERT returns at once and would
  // otherwise leave the writer capturing a local that no longer exists.
  integracao::SetServiceLogWriter(nullptr);
  ASSERT_EQ(log.size(), 1u);
  // The single log line starts with the type E followed by the connection message, and no new box
  // message appears.
  EXPECT_EQ(log[0].rfind("ENão foi possível conectar na API. Exceção ", 0), 0u);
  EXPECT_EQ(t.mensagens.Lista.size(), mensagens);
}

// The login's reply may carry the token whatever its status or form: a refused login is
// told by its status and size, and no box, log line or line on standard error holds a piece
// of it. A 200 is the token as the look-up reads it (quotes removed), carried by the status
// pages.
TEST(StatusPedido, IderisNeverQuotesTheLoginsReply) {
  // For each reply RespostasDeLogin provides, the test gathers every log line, the captured
  // standard error and every box text, and expects ComPedacoDoToken to return an empty list.
  for (const auto& [nome, resposta] : conectorteste::RespostasDeLogin()) {
    Janela t(16);
    t.j.EdtUsuario->setText("chave");
    t.loja.On("POST", "/Login", resposta);
    t.loja.On("GET", "/Status", CannedReply(200, R"({"result":[{"descricao":"Aprovado"}]})"));
    std::vector<std::string> textos;
    integracao::SetServiceLogWriter(
        [&](const std::string& m, const std::string& tipo) { textos.push_back(tipo + m); });
    testing::internal::CaptureStderr();
    t.j.btnBuscarStatusClick();
    textos.push_back(testing::internal::GetCapturedStderr());
    integracao::SetServiceLogWriter(nullptr);
    for (const desktop::Mensagem& m : t.mensagens.Lista) textos.push_back(m.Texto.toStdString());
    EXPECT_EQ(conectorteste::ComPedacoDoToken(textos), std::vector<std::string>{}) << nome;
    // A 200 must still yield the status list. Any other status yields only the status-and-size
    // message, after one request.
    if (resposta.status == 200) {
      EXPECT_EQ(t.Entradas(), QStringList{"Aprovado"}) << nome;
      continue;
    }
    EXPECT_EQ(t.mensagens.Ultima().toStdString(),
              "Não foi possível gerar o token. Retorno HTTP " + std::to_string(resposta.status) +
                  ", " + std::to_string(resposta.body.size()) + " bytes");
    EXPECT_EQ(t.loja.RequestCount(), 1u) << nome;
  }
}

// The same for the token requests of the authorisations (Varejo Online, E-Tray,
// Nuvemshop): no box holds a piece of their reply.
TEST(Autorizacao, TokenRequestsNeverQuoteTheirReply) {
  // The same replies are served on the token request of each of the three platforms. The setup
  // fills every platform's inputs so that each click reaches the server exactly once.
  const struct {
    int plataforma;
    const char* caminho;
  } pedidos[] = {{6, "/apps/oauth/token"}, {9, "/auth"}, {21, "/apps/authorize/token"}};
  for (const auto& pedido : pedidos)
    for (const auto& [nome, resposta] : conectorteste::RespostasDeLogin()) {
      Janela t(pedido.plataforma);
      t.j.PedeCodigoAutorizacao = [](const QString&) {
        return std::optional<QString>("https://retorno.test/?code=abc123");
      };
      t.j.edtPorta->setText("4321");
      t.j.EdtUsuario->setText("segredo");
      t.j.edtCodAut->setText("c0de");
      t.loja.On("POST", pedido.caminho, resposta);
      t.j.btnSolAutClick();
      EXPECT_EQ(t.loja.RequestCount(), 1u) << pedido.caminho << " " << nome;
      std::vector<std::string> textos;
      for (const desktop::Mensagem& m : t.mensagens.Lista) textos.push_back(m.Texto.toStdString());
      EXPECT_EQ(conectorteste::ComPedacoDoToken(textos), std::vector<std::string>{})
          << pedido.caminho << " " << nome;
    }
}
