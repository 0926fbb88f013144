/*
 * Tests for ConectorRest's requests, failure reports, dumps, paging and settings writes, run
 * against a fake platform server on a local address. Each test gets a fresh fixture with a "kit"
 * home directory, a server, and a ConectorKit that makes protected members public. Log lines the
 * connector writes are collected in linhas_, and the files in Log/Excecao are read back through
 * Dumps(). HTTP pauses are zeroed in SetUp and restored in TearDown. The large-reply test runs its
 * work in a child process with a memory limit.
 */
#include "plataformas/kit/ConectorRest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "ErpTeste.h"
#include "fakes/FakePlatformServer.h"
#include "integracao/LogServico.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"
#include "rtl/ProcessoFilho.h"

namespace {

// The smallest concrete connector: its overrides of connecting, fetching and loading just return
// true, and its error reader is steered by the two flags below.
class ConectorKit : public plataformas::ConectorRest {
 public:
  ConectorKit() : ConectorRest("Kit") {}
  using ConectorRest::ConfiguracaoPadrao;
  using ConectorRest::Envia;
  using ConectorRest::FalhasPagina;
  using ConectorRest::GravaConfiguracao;
  using ConectorRest::kMaxPaginas;
  using ConectorRest::LePaginas;
  using ConectorRest::LeResposta;
  using ConectorRest::Requisita;
  using ConectorRest::Resultado;
  using ConectorRest::FalhaExcecao;
  using ConectorRest::Sucesso;
  using ConectorRest::UmDumpPorDia;
  using TProcJovECommerce::FbSalvarExcecao;
  using TProcJovECommerce::FDataInicial;
  using TProcJovECommerce::FEnderECommerce;
  using TProcJovECommerce::FEnderecoProxy;
  using TProcJovECommerce::FPortaProxy;
  using TProcJovECommerce::GravaDataINI;

  bool leitorFalha = false;  // the platform's error reader raises
  // Returned by LeErroNoCorpo; false unless a test sets it.
  bool leErroNoCorpo = false;
  bool LeErroNoCorpo() const override { return leErroNoCorpo; }
  // The kit's platform says "error" in an "erro" member.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override {
    if (leitorFalha) throw std::runtime_error("leitor quebrado");
    const integracao::JsonNode erro = raiz["erro"];
    // An absent "erro" member means no error; otherwise its text is the error.
    return erro.IsNil() ? std::nullopt : std::optional<std::string>(erro.Text());
  }

 protected:
  bool ConectaEndereco() override { return true; }
  bool BuscaDados() override { return true; }
  bool CarregaCDS() override { return true; }
};

class ConectorRestTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    // HttpClient's pauses become zero for the run, even though the configuration still reports 500
    // ms.
    net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0));
    // Each stored line is the type then the message, for example "E Não foi possível..."; lines
    // containing "Log do E-Commerce" are left out.
    integracao::SetServiceLogWriter([this](const std::string& m, const std::string& t) {
      if (m.find("Log do E-Commerce") == std::string::npos) linhas_.push_back(t + " " + m);
    });
    conector_.FEnderECommerce = servidor_.BaseUrl();
  }
  void TearDown() override {
    integracao::SetServiceLogWriter(nullptr);
    net::HttpClient::SetPauseOverride(std::nullopt);
  }
  // Each entry is the file name, a line break, then the file's contents. The result is empty while
  // the folder does not exist.
  std::vector<std::string> Dumps() const {
    std::vector<std::string> textos;
    const std::string pasta = home_.Programa() + "Log/Excecao/";
    if (!std::filesystem::exists(pasta)) return textos;
    for (const auto& e : std::filesystem::directory_iterator(pasta)) {
      std::string texto;
      rtl::ReadFileText(e.path().string(), texto);
      textos.push_back(e.path().filename().string() + "\n" + texto);
    }
    return textos;
  }

  erpteste::Home home_{"kit"};
  fakes::FakePlatformServer servidor_;
  ConectorKit conector_;
  std::vector<std::string> linhas_;
  // Default failure texts: report lines begin with the log text, and dump files start with
  // "Envio_K1".
  const plataformas::Falha falha_{.chave = "K1",
                                  .evento = "Envio",
                                  .log = "Não foi possível enviar K1 para API.",
                                  .descricao = "Nao foi possivel enviar para API.",
                                  .dump = "Envio_K1"};
};

}  // namespace

TEST_F(ConectorRestTeste, SettingsGiveAddressProxyAndPause) {
  // A proxy host of one blank with a port set still sends the request directly.
  conector_.FEnderecoProxy = " ";
  conector_.FPortaProxy = 3128;
  auto c = conector_.ConfiguracaoPadrao(nullptr);
  EXPECT_EQ(c.endereco, servidor_.BaseUrl());
  EXPECT_EQ(c.pausa, std::chrono::milliseconds(500));
  plataformas::SessaoRest sessao(c);  // a blank proxy host means none: the request goes out
  sessao.Executa(net::HttpMethod::Get, "/ping");
  EXPECT_EQ(servidor_.RequestCount(), 1u);
}

TEST_F(ConectorRestTeste, ExpectedStatusReportsNothing) {
  // 201 is among the accepted statuses, so nothing is logged.
  servidor_.On("POST", "/itens.json", {201, "{}"});
  plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
  net::Json corpo = {{"a", 1}};
  EXPECT_TRUE(conector_.Requisita(sessao, net::HttpMethod::Post, plataformas::Efeito::Criacao,
                                  "/itens.json", &corpo, {200, 201}, falha_));
  EXPECT_TRUE(linhas_.empty());
}

TEST_F(ConectorRestTeste, RefusedRequestIsLoggedAndDumpedWithSecretsMasked) {
  conector_.FbSalvarExcecao = true;
  // A 422 is refused: its body is quoted with the access_token value masked, and the dump keeps
  // the method and the sku field.
  servidor_.On("POST", "/itens.json", {422, R"({"errors":"bad","access_token":"tok-123"})"});
  plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(
      std::make_shared<net::HeaderTokenAuthenticator>("X-Shopify-Access-Token", "shpat_999")));
  net::Json corpo = {{"password", "p@ss"}, {"sku", "K1"}};
  EXPECT_FALSE(
      conector_.Requisita(sessao, net::HttpMethod::Post, plataformas::Efeito::Criacao,
                          "/itens.json", &corpo, {201}, falha_));
  ASSERT_EQ(linhas_.size(), 1u);
  EXPECT_EQ(
      linhas_[0].rfind("E Não foi possível enviar K1 para API. Retorno {\"errors\":\"bad\"", 0), 0u)
      << linhas_[0];
  EXPECT_EQ(linhas_[0].find("tok-123"), std::string::npos);
  const auto dumps = Dumps();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].rfind("Envio_K1_", 0), 0u);
  EXPECT_NE(dumps[0].find("Método: POST"), std::string::npos);
  EXPECT_NE(dumps[0].find("\"sku\":\"K1\""), std::string::npos);
  // The password from the body, the token from the reply and the authenticator's header value must
  // all be absent from the dump.
  for (const char* segredo : {"p@ss", "tok-123", "shpat_999"})
    EXPECT_EQ(dumps[0].find(segredo), std::string::npos) << segredo;
}

// A reply of an expected status whose body the platform's reader takes for its error is a
// refusal, reported and dumped as one; so is a reply the reader fails on.
TEST_F(ConectorRestTeste, AnErrorInTheBodyOfAnExpectedStatusIsARefusal) {
  conector_.FbSalvarExcecao = true;
  servidor_.On("POST", "/itens.json", {200, R"({"erro":"sku repetido"})"});
  plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
  EXPECT_EQ(conector_.Envia(sessao, net::HttpMethod::Post, plataformas::Efeito::Criacao,
                            "/itens.json", nullptr, {200}, falha_),
            ConectorKit::Resultado::Recusado);
  ASSERT_EQ(linhas_.size(), 1u);
  EXPECT_EQ(linhas_[0],
            R"(E Não foi possível enviar K1 para API. Retorno {"erro":"sku repetido"})");
  EXPECT_EQ(Dumps().size(), 1u);
  // The same status without an "erro" member is accepted.
  servidor_.On("POST", "/itens.json", {200, R"({"id":1})"});
  EXPECT_EQ(conector_.Envia(sessao, net::HttpMethod::Post, plataformas::Efeito::Criacao,
                            "/itens.json", nullptr, {200}, falha_),
            ConectorKit::Resultado::Aceito);
  // A reader that throws counts as a refusal and adds a second line.
  conector_.leitorFalha = true;
  EXPECT_EQ(conector_.Envia(sessao, net::HttpMethod::Post, plataformas::Efeito::Criacao,
                            "/itens.json", nullptr, {200}, falha_),
            ConectorKit::Resultado::Recusado);
  EXPECT_EQ(linhas_.size(), 2u);
}

// A reply of an expected status whose body cannot be read is judged by what the request
// does: an update is no acceptance (reported, sent again next pass), a create is accepted
// on its status and never sent twice for it. A write that does not say what it does never
// leaves.
TEST_F(ConectorRestTeste, AnUnreadableReplyIsJudgedByWhatTheRequestDoes) {
  conector_.leErroNoCorpo = true;
  using plataformas::Efeito;
  using R = ConectorKit::Resultado;
  // Three bodies with status 200 that are not valid JSON: one cut off, one with a PHP notice
  // before it, and an HTML page.
  const std::pair<const char*, std::string> corpos[] = {
      {"half its JSON", R"({"id":12,"sku":"K)"},
      {"a PHP notice", "1<br />\n<b>Notice</b>: Undefined index: order_id on line 88<br />\n{}"},
      {"an HTML page", "<!DOCTYPE html><html><body>Obrigado</body></html>"},
  };
  for (const auto& [nome, corpo] : corpos) {
    servidor_.On("POST", "/itens.json", {200, corpo});
    plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
    linhas_.clear();
    // As an update, the unreadable reply is refused with a line naming HTTP 200 as unreadable.
    EXPECT_EQ(conector_.Envia(sessao, net::HttpMethod::Post, Efeito::Atualizacao, "/itens.json",
                              nullptr, {200}, falha_),
              R::Recusado)
        << nome;
    ASSERT_EQ(linhas_.size(), 1u) << nome;
    EXPECT_NE(linhas_[0].find("Resposta HTTP 200 ilegível"), std::string::npos) << linhas_[0];
    linhas_.clear();
    // As a create, the same reply is accepted without a line.
    EXPECT_EQ(conector_.Envia(sessao, net::HttpMethod::Post, Efeito::Criacao, "/itens.json",
                              nullptr, {200}, falha_),
              R::Aceito)
        << nome;
    EXPECT_TRUE(linhas_.empty()) << nome;
  }
  // An empty body is an acceptance either way; the platform's error in a readable body is a
  // refusal either way.
  for (const Efeito efeito : {Efeito::Atualizacao, Efeito::Criacao}) {
    plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
    servidor_.On("POST", "/itens.json", {200, ""});
    EXPECT_EQ(conector_.Envia(sessao, net::HttpMethod::Post, efeito, "/itens.json", nullptr, {200},
                              falha_),
              R::Aceito);
    servidor_.On("POST", "/itens.json", {200, R"({"erro":"sku repetido"})"});
    EXPECT_EQ(conector_.Envia(sessao, net::HttpMethod::Post, efeito, "/itens.json", nullptr, {200},
                              falha_),
              R::Recusado);
  }
  const std::size_t recebidas = servidor_.RequestCount();
  plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
  // This overload gives no effect for a write, and PUT throws logic_error before the server
  // receives anything.
  EXPECT_THROW(
      conector_.Requisita(sessao, net::HttpMethod::Put, "/itens.json", nullptr, {200}, falha_),
      std::logic_error);
  EXPECT_EQ(servidor_.RequestCount(), recebidas) << "nothing sent";
}

// The reply to a request that obtains a credential is never quoted, whatever its status or
// form and whichever report takes it (a refused status, an error in the body, a body that
// is not the token, an update's unreadable reply): line, dump and standard error name its
// status and size alone.
TEST_F(ConectorRestTeste, ACredentialsReplyIsNamedByItsStatusAndSizeAlone) {
  conector_.FbSalvarExcecao = true;
  const std::string token = "eyJhbGciOiJIUzI1NiJ9.c2Vzc2Fv.YXNzaW5h";
  // The three dot-separated segments of token; none of them may appear in any line, dump or stderr
  // text.
  const std::vector<std::string> pedacos = {"eyJhbGci", "c2Vzc2Fv", "YXNzaW5h"};
  plataformas::Falha login = falha_;
  login.credencial = true;
  login.dump = "Login";
  struct Caso {
    const char* nome;
    fakes::CannedReply resposta;
    std::string linha;  // the line's end
  } casos[] = {
      {"bare token", {200, token, "text/plain"}, "não traz o token: HTTP 200, 38 bytes"},
      {"JSON string in a 500", {500, "\"" + token + "\""}, "Retorno HTTP 500, 40 bytes"},
      {"object", {200, R"({"tk":")" + token + R"("})"}, "não traz o token: HTTP 200, 47 bytes"},
      {"error in the body", {200, R"({"erro":")" + token + R"("})"}, "Retorno HTTP 200, 49 bytes"},
      {"HTML page", {200, "<html><b>" + token + "</b></html>", "text/html"},
       "não traz o token: HTTP 200, 58 bytes"},
      {"401", {401, token, "text/plain"}, "Retorno HTTP 401, 38 bytes"},
  };
  for (const Caso& caso : casos) {
    linhas_.clear();
    std::filesystem::remove_all(home_.Programa() + "Log/Excecao/");
    servidor_.On("POST", "/login", caso.resposta);
    plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
    testing::internal::CaptureStderr();
    if (conector_.Envia(sessao, net::HttpMethod::Post, plataformas::Efeito::Leitura, "/login",
                        nullptr, {200}, login) ==
        ConectorKit::Resultado::Aceito)
      // The caller reads the reply; one that is not the token is named the same way.
      conector_.FalhaExcecao(sessao, login, "A resposta não traz o token: " + sessao.ResumoRetorno());
    // None of the bodies is a JSON list, and one carries an error, so this always adds a second
    // report; that is why at least 2 lines are required.
    conector_.LeResposta(sessao, plataformas::Forma::Lista, login);
    const std::string erro = testing::internal::GetCapturedStderr();
    ASSERT_GE(linhas_.size(), 2u) << caso.nome;
    EXPECT_TRUE(linhas_[0].ends_with(caso.linha)) << linhas_[0];
    std::vector<std::string> textos = Dumps();
    textos.insert(textos.end(), linhas_.begin(), linhas_.end());
    textos.push_back(erro);
    EXPECT_FALSE(Dumps().empty()) << caso.nome;
    for (const std::string& texto : textos)
      for (const std::string& p : pedacos)
        EXPECT_EQ(texto.find(p), std::string::npos) << caso.nome << ": " << texto;
  }
}

TEST_F(ConectorRestTeste, FailedExchangeUsesTheExceptionTextsAndNoDumpWhenOff) {
  // Port 1 refuses the connection, so the exception texts from excecao make the line.
  // FbSalvarExcecao is left unset, so no dump is written.
  conector_.FEnderECommerce = "http://127.0.0.1:1";
  plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
  const plataformas::Falha excecao{.chave = "K2",
                                   .evento = "Envio",
                                   .log = "Não foi possível integrar K2.",
                                   .descricao = "Nao foi",
                                   .dump = "X"};
  EXPECT_FALSE(
      conector_.Requisita(sessao, net::HttpMethod::Get, "/x", nullptr, {200}, falha_, &excecao));
  ASSERT_EQ(linhas_.size(), 1u);
  EXPECT_EQ(linhas_[0].rfind("E Não foi possível integrar K2. Exceção ", 0), 0u) << linhas_[0];
  EXPECT_TRUE(Dumps().empty());
}

TEST_F(ConectorRestTeste, DailyDumpsAndEventsWithoutLogLines) {
  conector_.FbSalvarExcecao = true;
  // Two refusals under one dump name on the same day share one file named with yymmdd. A Falha
  // with no log text yields events only.
  conector_.UmDumpPorDia();
  servidor_.On("PUT", "/itens", {400, R"({"error":"bad"})"});
  plataformas::ConfiguracaoRest c = conector_.ConfiguracaoPadrao(nullptr);
  c.tokenNome = "token";
  c.tokenValor = "segredo-42";
  plataformas::SessaoRest sessao(c);
  const plataformas::Falha semLinha{.chave = "K3",
                                    .evento = "Envio",
                                    .descricao = "Nao foi possivel enviar.",
                                    .dump = "Envio_K3"};
  net::Json corpo = {{"sku", "K3"}};
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(conector_.Envia(sessao, net::HttpMethod::Put, plataformas::Efeito::Atualizacao, "/itens",
                              &corpo, {200}, semLinha),
              ConectorKit::Resultado::Recusado);
  conector_.Sucesso("", "K3", "Envio", "ok");
  EXPECT_TRUE(linhas_.empty());  // events only: no daily-log line
  const auto dumps = Dumps();
  ASSERT_EQ(dumps.size(), 1u);  // one file per name and day
  EXPECT_EQ(dumps[0].rfind("Envio_K3_" + rtl::FormatDateTime("yymmdd", rtl::Now()) + ".log\n", 0),
            0u);
  EXPECT_EQ(dumps[0].find("segredo-42"), std::string::npos);
  // The token sent in the query appears in the dump as token=***.
  EXPECT_NE(dumps[0].find("token=***"), std::string::npos);
}

// Each page reports with its own texts; the caller learns whether the first page could be
// asked for at all.
TEST_F(ConectorRestTeste, PagesReportTheirOwnFailuresAndTheFirstPageOutcome) {
  // Page texts are built per page number, so each report names its own page.
  const auto falhas = [](int pagina) {
    const std::string n = std::to_string(pagina);
    ConectorKit::FalhasPagina f;
    f.retorno = {n, "Lista", "Página " + n + " recusada.", "Pagina recusada.", ""};
    f.excecao = {n, "Lista", "Página " + n + " sem resposta.", "Pagina sem resposta.", ""};
    return f;
  };
  const auto lista = [](const integracao::JsonNode& raiz) { return raiz; };
  // Page 1 gives two items and page 2 answers 503. The call returns true with page 1's items,
  // primeira is Aceito, and only page 2 is reported.
  servidor_.OnSequence("GET", "/lista", {{200, "[1,2]"}, {503, "ocupado"}});
  std::vector<plataformas::ItemLido> itens;
  auto primeira = ConectorKit::Resultado::Excecao;
  {
    plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
    plataformas::PaginacaoOffset paginas(plataformas::Recurso("/lista"), 2, "page", "per_page",
                                         true);
    EXPECT_TRUE(conector_.LePaginas(sessao, paginas, lista, falhas, itens, &primeira));
  }
  EXPECT_EQ(itens.size(), 2u);
  EXPECT_EQ(primeira, ConectorKit::Resultado::Aceito);
  EXPECT_EQ(linhas_, std::vector<std::string>{"E Página 2 recusada. Retorno ocupado"});

  linhas_.clear();
  // Nothing listens here: page 1 throws, the call returns false, and primeira becomes Excecao.
  conector_.FEnderECommerce = "http://127.0.0.1:1";
  plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
  plataformas::PaginacaoOffset paginas(plataformas::Recurso("/lista"), 2, "page", "per_page", true);
  EXPECT_FALSE(conector_.LePaginas(sessao, paginas, lista, falhas, itens, &primeira));
  EXPECT_EQ(primeira, ConectorKit::Resultado::Excecao);
  ASSERT_EQ(linhas_.size(), 1u);
  EXPECT_EQ(linhas_[0].rfind("E Página 1 sem resposta. Exceção ", 0), 0u) << linhas_[0];
}

// A list that stops before its end is a failure of the page not asked for: reported with
// the page's texts and why, the pages read kept, the start date kept. A list read to its
// end, a refusal the paginator takes for the end included, keeps nothing back.
TEST_F(ConectorRestTeste, AListStoppedBeforeItsEndKeepsTheStartDate) {
  // Page sizes of 2; a 404 is the store's "past the last page".
  class Paginas : public plataformas::PaginacaoOffset {
   public:
    Paginas() : PaginacaoOffset(plataformas::Recurso("/lista"), 2, "page", "per_page", true) {}
    // A 404 ends the list instead of failing it.
    bool FimDaLista(const net::HttpResponse& r) const override { return r.StatusCode() == 404; }
  };
  const std::string base = servidor_.BaseUrl();
  // A 200 reply with the body, plus a Link header when one is given.
  const auto com = [](const std::string& corpo, const std::string& link) {
    fakes::CannedReply r(200, corpo);
    if (!link.empty()) r.WithHeader("Link", link);
    return r;
  };
  struct Caso {
    const char* nome;
    std::vector<fakes::CannedReply> respostas;
    bool porLink;
    std::size_t itens;
    std::string linha;  // the "E" line; "" when the list was read to its end
  };
  // Pages hold at most 2 items. A full page with no next link means more may follow, so the list
  // is interrupted and the next page named. A next link outside the base address also stops it. A
  // short page, a link naming only the previous page, or the 404 ends the list cleanly.
  const std::vector<Caso> casos = {
      {"full later page without a Link header",
       {com("[1,2]",
            "<" + base + "/lista?page=2>; rel=\"next\", <" + base + "/lista>; rel=\"previous\""),
        com("[3,4]", "")},
       true,
       4,
       "E Página 3 recusada. A página 2 veio cheia (2 itens) sem cabeçalho Link; a lista "
       "parou antes do fim."},
      {"full last page naming only the previous one",
       {com("[1,2]", "<" + base + "/lista?page=2>; rel=\"next\""),
        com("[3,4]", "<" + base + "/lista?page=1>; rel=\"previous\"")},
       true,
       4,
       ""},
      {"next link outside the store",
       {com("[1]", "<http://127.0.0.1:1/lista?page=2>; rel=\"next\"")},
       true,
       1,
       "E Página 2 recusada. Próxima página fora do endereço da API: "
       "http://127.0.0.1:1/lista?page=2"},
      {"short last page",
       {com("[1,2]", "<" + base + "/lista?page=2>; rel=next"), com("[3]", "")},
       true,
       3,
       ""},
      {"refusal taken for the end", {com("[1,2]", ""), {404, "past the end"}}, false, 2, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A settings file must exist for GravaDataINI to write to it.
    home_.GravaConfiguracao("[OPCAO]\r\nOpcao=0\r\n");
    ConectorKit conector;
    conector.FEnderECommerce = base;
    // Three days back: a complete read writes today's date, an interrupted one writes this date
    // again.
    conector.FDataInicial = rtl::IncDay(rtl::Date(), -3);
    linhas_.clear();
    servidor_.OnSequence("GET", "/lista", c.respostas);
    std::vector<plataformas::ItemLido> itens;
    plataformas::SessaoRest sessao(conector.ConfiguracaoPadrao(nullptr));
    plataformas::PaginacaoLink link(base, plataformas::Recurso("/lista"), 2, "per_page");
    Paginas offset;
    // Page 1 is read in every case, so every call returns true.
    EXPECT_TRUE(conector.LePaginas(
        sessao, c.porLink ? static_cast<plataformas::Paginador&>(link) : offset,
        [](const integracao::JsonNode& raiz) { return raiz; },
        [](int pagina) {
          const std::string n = std::to_string(pagina);
          return ConectorKit::FalhasPagina{
              {n, "Lista", "Página " + n + " recusada.", "Pagina.", ""},
              {n, "Lista", "Página " + n + " sem resposta.", "P.", ""}};
        },
        itens));
    EXPECT_EQ(itens.size(), c.itens);
    EXPECT_EQ(linhas_,
              c.linha.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.linha});
    conector.GravaDataINI();
    EXPECT_EQ(rtl::IniFile(home_.Programa() + "JovECommerce.INI").ReadString("Site", "Data", ""),
              rtl::DateToStr(c.linha.empty() ? rtl::Date() : conector.FDataInicial));
  }
}

// The page limit stops the list: the same failure, naming the page not asked for.
TEST_F(ConectorRestTeste, TheLastPageAllowedStopsTheListAsAFailure) {
  // One item per page and a server that always answers [1], so only the page limit stops the list:
  // 1000 items, a line naming the limit, and the start date kept.
  home_.GravaConfiguracao("[OPCAO]\r\nOpcao=0\r\n");
  conector_.FDataInicial = rtl::IncDay(rtl::Date(), -3);
  servidor_.On("GET", "/lista", {200, "[1]"});
  std::vector<plataformas::ItemLido> itens;
  plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
  plataformas::PaginacaoOffset paginas(plataformas::Recurso("/lista"), 1, "page", "per_page", true);
  EXPECT_TRUE(conector_.LePaginas(
      sessao, paginas, [](const integracao::JsonNode& raiz) { return raiz; }, falha_, itens));
  EXPECT_EQ(itens.size(), static_cast<std::size_t>(ConectorKit::kMaxPaginas));
  EXPECT_EQ(linhas_, std::vector<std::string>{
                         "E Não foi possível enviar K1 para API. Lista interrompida após 1000 "
                         "páginas; o restante vem na próxima execução."});
  conector_.GravaDataINI();
  EXPECT_EQ(rtl::IniFile(home_.Programa() + "JovECommerce.INI").ReadString("Site", "Data", ""),
            rtl::DateToStr(conector_.FDataInicial));
}

// A byte that is not UTF-8 in one order's name holds no order of the page: it is read as
// Windows-1252. A reply that is no list is quoted in the log as an excerpt with its size;
// the dump holds it whole.
TEST_F(ConectorRestTeste, ABadByteReadsThePageAndAnUnreadableReplyIsQuotedInPart) {
  conector_.FbSalvarExcecao = true;
  const auto lista = [](const integracao::JsonNode& raiz) { return raiz; };
  const auto falhas = [this](int) { return ConectorKit::FalhasPagina{falha_, falha_}; };
  servidor_.On("GET", "/lista",
               {200, "[{\"id\":1,\"nome\":\"Ana\"},{\"id\":2,\"nome\":\"Jo\xE3o \xFF\"}]"});
  std::vector<plataformas::ItemLido> itens;
  {
    plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
    plataformas::PaginacaoOffset paginas(plataformas::Recurso("/lista"), 50);
    EXPECT_TRUE(conector_.LePaginas(sessao, paginas, lista, falhas, itens));
  }
  ASSERT_EQ(itens.size(), 2u);
  EXPECT_EQ(itens[1].no["nome"].Text(), "João ÿ");
  EXPECT_TRUE(linhas_.empty());

  // 6 bytes of opening tag, 20000 x's, 2 bytes for ç in UTF-8 and 7 bytes of closing tag make the
  // 20015 bytes the line names.
  const std::string pagina = "<html>" + std::string(20000, 'x') + "ç</html>";
  servidor_.On("GET", "/lista", {200, pagina, "text/html"});
  plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
  plataformas::PaginacaoOffset paginas(plataformas::Recurso("/lista"), 50);
  EXPECT_FALSE(conector_.LePaginas(sessao, paginas, lista, falhas, itens));
  ASSERT_EQ(linhas_.size(), 1u);
  const std::string inicio =
      "E Não foi possível enviar K1 para API. Exceção A resposta não é uma lista: <html>xxx";
  EXPECT_EQ(linhas_[0].rfind(inicio, 0), 0u) << linhas_[0].substr(0, 200);
  EXPECT_LT(linhas_[0].size(), 4096u);
  EXPECT_NE(linhas_[0].find("x [... resposta de 20015 bytes]"), std::string::npos);
  const auto dumps = Dumps();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_NE(dumps[0].find("A resposta não é uma lista: " + pagina), std::string::npos);
}

// A reply of `megas` MB: a list of orders of an ordinary shape, or of zeros.
std::string ListaDePedidos(std::size_t megas, bool zeros) {
  // Repeats the order until the text reaches megas MiB, then closes the array. With zeros the text
  // starts at 12 bytes and grows by 2, so it stops at exactly 20971520 bytes and "]}" makes
  // 20971522.
  const std::string pedido =
      zeros ? "0"
            : R"({"id":4512345678901,"name":"#10001","financial_status":"paid",)"
              R"("total_price":"129.90","customer":{"id":7012345678,"email":"ana@x.com"}})";
  std::string texto = "{\"orders\":[" + pedido;
  texto.reserve((megas << 20) + pedido.size() + 4);
  while (texto.size() < (megas << 20)) texto += "," + pedido;
  return texto + "]}";
}

// A refusal of `megas` MB that is costly to mask: a value under four rounds of percent
// escapes and a secret-named member, over and over.
std::string RecusaLonga(std::size_t megas) {
  const std::string item = R"({"x":"%2525252541"},{"key":"a"})";
  std::string texto = "[" + item;
  while (texto.size() < (megas << 20)) texto += "," + item;
  return texto + "]";
}

// A 20 MB order list is read, or refused when its tree would dwarf its text, in a child
// whose address space may grow well below what such a reply cost before; the refusal
// names the sizes and quotes the reply in part. A 20 MB refusal (HTTP 400) is reported
// masking only what its line and event show.
TEST_F(ConectorRestTeste, ALargeListIsReadInBoundedMemory) {
  struct Caso {
    bool zeros;
    std::string resultado;
    int status = 200;
  };
  const Caso casos[] = {
      {false, "lidos 155345"},
      {true,
       "E Não foi possível enviar K1 para API. Exceção A resposta JSON de 20971522 bytes "
       "ocuparia cerca de 160 MB na memória (limite 112 MB): não foi lida: "
       "{\"orders\":[0,0,0"},
      {false,
       "E Não foi possível enviar K1 para API. Retorno "
       R"([{"x":"%2525252541"},{"key":"***"},{"x":"%2525252541"},{"key":"***"})",
       400},
  };
  for (const Caso& c : casos) {
    // 512 MiB beyond what the test program maps already.
    std::size_t mapeadas = 0;
    // The first field of statm is the program's mapped size in pages; multiplied by the page size,
    // plus 512 MiB, it gives the child's memory limit.
    std::ifstream("/proc/self/statm") >> mapeadas;
    rtl::LimitesFilho limites;
    limites.memoria = mapeadas * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + (512u << 20);
    // The lambda runs in a child process; its returned text comes back in filho.texto, and a
    // nonzero sinal means the child was killed.
    const rtl::SaidaFilho filho = rtl::ExecutaEmFilho(
        [&]() -> std::string {
          try {
            fakes::FakePlatformServer servidor;
            servidor.On(
                "GET", "/orders.json",
                {c.status, c.status == 200 ? ListaDePedidos(20, c.zeros) : RecusaLonga(20)});
            conector_.FEnderECommerce = servidor.BaseUrl();
            std::vector<plataformas::ItemLido> itens;
            plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
            plataformas::PaginacaoLink paginas(servidor.BaseUrl(),
                                               plataformas::Recurso("/orders.json"));
            conector_.LePaginas(
                sessao, paginas, [](const integracao::JsonNode& raiz) { return raiz["orders"]; },
                falha_, itens);
            // Either the item count or the first 2400 characters of the first report line.
            return linhas_.empty() ? "lidos " + std::to_string(itens.size())
                                   : linhas_[0].substr(0, 2400);
          } catch (const std::exception& e) {
            return std::string("exceção: ") + e.what();
          }
        },
        limites);
    ASSERT_EQ(filho.sinal, 0);
    const std::string& texto = filho.texto;
    EXPECT_EQ(texto.substr(0, c.resultado.size()), c.resultado) << texto.substr(0, 300);
    if (c.zeros) {
      EXPECT_NE(texto.find("[... resposta de 20971522 bytes]"), std::string::npos);
    }
    if (c.status != 200) {
      // The refusal is quoted in part with its size, and every "key" value is masked.
      EXPECT_NE(texto.find(" [... resposta de 2097"), std::string::npos) << texto;
      EXPECT_EQ(texto.find("\"key\":\"a\""), std::string::npos);
    }
  }
}

TEST_F(ConectorRestTeste, SettingsKeyWrittenBackOnlyToAnExistingFile) {
  // With no settings file nothing is written. Once the file exists, the key is changed and the
  // other keys of the section are kept.
  EXPECT_FALSE(conector_.GravaConfiguracao("EXPORTA", "MVA", "N"));
  home_.GravaConfiguracao("[OPCAO]\r\nOpcao=0\r\n[EXPORTA]\r\nMVA=S\r\nProdutos=S\r\n");
  EXPECT_TRUE(conector_.GravaConfiguracao("EXPORTA", "MVA", "N"));
  rtl::IniFile ini(home_.Programa() + "JovECommerce.INI");
  EXPECT_EQ(ini.ReadString("Exporta", "MVA", ""), "N");
  EXPECT_EQ(ini.ReadString("Exporta", "Produtos", ""), "S");
}

// Refused credentials name the status and the settings keys to check, once a pass; another
// refusal says nothing more.
TEST_F(ConectorRestTeste, RefusedCredentialsNameStatusAndKeysOnce) {
  servidor_.On("GET", "/orders.json", {401, R"({"error":"unauthorized"})"});
  servidor_.On("GET", "/outro.json", {422, "{}"});
  plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
  plataformas::Recurso pedidos("/orders.json");
  pedidos.Consulta("access_token", "tok-9");
  // Two 401s and one 422 give four lines: three refusals plus a single credentials warning after
  // the first 401. The warning's address omits the access_token query.
  for (int vez = 0; vez < 2; ++vez)
    EXPECT_FALSE(
        conector_.Requisita(sessao, net::HttpMethod::Get, pedidos, nullptr, {200}, falha_));
  EXPECT_FALSE(
      conector_.Requisita(sessao, net::HttpMethod::Get, "/outro.json", nullptr, {200}, falha_));
  const std::string aviso = "E A plataforma recusou o acesso (HTTP 401) em GET " +
                            servidor_.BaseUrl() +
                            "/orders.json: confira [Site] Usuario e [Site] Senha (ou [Site] "
                            "Token, conforme a plataforma) no arquivo " +
                            home_.Programa() + "JovECommerce.INI";
  ASSERT_EQ(linhas_.size(), 4u);
  EXPECT_EQ(linhas_[1], aviso);
  EXPECT_EQ(std::count(linhas_.begin(), linhas_.end(), aviso), 1);
}

// An empty address is named before any request goes out.
TEST_F(ConectorRestTeste, EmptyAddressIsNamedAndNothingIsSent) {
  // An address of one blank counts as empty: the line names the settings key and file, and the
  // server receives no request.
  conector_.FEnderECommerce = " ";
  plataformas::SessaoRest sessao(conector_.ConfiguracaoPadrao(nullptr));
  EXPECT_FALSE(
      conector_.Requisita(sessao, net::HttpMethod::Get, "/orders.json", nullptr, {200}, falha_));
  ASSERT_EQ(linhas_.size(), 1u);
  EXPECT_EQ(linhas_[0],
            "E Não foi possível enviar K1 para API. Exceção [Site] Endereco está vazio "
            "no arquivo " +
                home_.Programa() + "JovECommerce.INI: nenhuma requisição enviada");
  EXPECT_EQ(servidor_.RequestCount(), 0u);
}
