// A large order-list reply ({"orders":[0,0,...]}, ordinary orders, or one object of very
// many members) read by the kit's list step from a fake store: the time of the step and the
// peak resident memory against the reply's size. Each size runs in a child process of its
// own so that the peaks do not mix.
//
//   bench_resposta_grande [MB ...]     (2 and 20 by default; "p20": 20 MB of ordinary
//                                       orders; "o20": 20 MB of one wide object; "c20": one
//                                       wide object of names sharing one std::hash, "n20":
//                                       the same with random names of the same length;
//                                       "i20": integers beyond 64 bits; "x20": one string
//                                       of bytes 0x80-0x9F, read as Windows-1252;
//                                       "r60": 60 MB refused with HTTP 400, reported through
//                                       the kit's request and report steps; "m15":
//                                       net::MaskSecrets alone on 15 MB of that text;
//                                       "k1": a 4 KB token and refusals of 1 MB that repeat
//                                       its first letter or its start, the same steps; "u1":
//                                       the same with a token of one letter, "aaa...ab");
//                                      "cep": the postal-code look-up answered with one wide
//                                       object of 1.8 MB ("cep:5" for 5 MB);
//                                       "m2e": a Magento 2 order list answered 400 with 60 MiB
//                                       of small members ("m2e:20" for 20 MiB): its error
//                                       text read, then the whole list step;
//                                      "tc4": a Tray Corp products pass of five variants
//                                       whose distribution-centre id is 4 MiB of '['
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ErpTeste.h"
#include "Medida.h"
#include "fakes/FakePlatformServer.h"
#include "integracao/LogServico.h"
#include "integracao/untBuscaCEP.h"
#include "jovlib/db/JovDatabase.h"
#include "net/HttpClient.h"
#include "net/SecretMask.h"
#include "plataformas/kit/ConectorRest.h"
#include "plataformas/kit/Paginacao.h"
#include "plataformas/magento2/TMagentoREST.h"
#include "plataformas/traycorp/TTrayCorp.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace {

using Relogio = std::chrono::steady_clock;

// The longest service log line written, and how many were.
std::size_t maiorLinha = 0;
std::size_t linhas = 0;

class Conector : public plataformas::ConectorRest {
 public:
  Conector() : ConectorRest("Bench") {}
  using ConectorRest::ConfiguracaoPadrao;
  using ConectorRest::FalhasPagina;
  using ConectorRest::Julga;
  using ConectorRest::LePaginas;
  using TProcJovECommerce::FEnderECommerce;

 protected:
  bool ConectaEndereco() override { return true; }
  bool BuscaDados() override { return true; }
  bool CarregaCDS() override { return true; }
};

long PicoKb() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return uso.ru_maxrss;
}

enum class Forma { Zeros, Pedidos, Objeto, Colisao, Aleatorio, Inteiros, Bytes1252 };

// libstdc++'s std::hash<std::string> (64 bits) mixes each 8-byte block b into the state as
// h = (h ^ F(b)) * M, F(b) = S(b * M) * M, S(x) = x ^ (x >> 47). For two blocks with
// F(b2) = F(b) ^ 2^63 the pairs "b b" and "b2 b2" leave the same state whatever came
// before, so names made of such pairs, chosen freely, all share one hash.
constexpr std::uint64_t kM = 0xc6a4a7935bd1e995ULL;
constexpr std::uint64_t S(std::uint64_t x) {
  return x ^ (x >> 47);
}
constexpr std::uint64_t Inverso(std::uint64_t m) {
  std::uint64_t inv = m;
  for (int i = 0; i < 6; ++i) inv *= 2 - m * inv;
  return inv;
}

// Text a JSON string may hold as it is: valid UTF-8 without control characters, quotes or
// backslashes.
bool Literal(const std::string& texto) {
  for (const char c : texto)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
  return rtl::IsValidUtf8(texto);
}

// Two 16-byte blocks whose choice leaves the hash as it is, as above.
std::pair<std::string, std::string> BlocosGemeos() {
  std::mt19937_64 sorteio(55);
  std::string x(8, ' '), y(8, ' ');
  for (;;) {
    const std::uint64_t a = sorteio();
    const std::uint64_t fb = (S(a * kM) * kM) ^ (std::uint64_t{1} << 63);
    const std::uint64_t b = S(fb * Inverso(kM)) * Inverso(kM);
    std::memcpy(x.data(), &a, 8);
    std::memcpy(y.data(), &b, 8);
    if (Literal(x) && Literal(y)) return {x + x, y + y};
  }
}

// One object of members named by `Nome(i)`, up to `bytes`.
std::string ObjetoLargo(std::size_t bytes, const std::function<std::string(std::size_t)>& nome) {
  std::string corpo = "{\"orders\":[{";
  corpo.reserve(bytes + 512);
  for (std::size_t i = 0; corpo.size() < bytes; ++i)
    corpo += (i ? ",\"" : "\"") + nome(i) + "\":\"a long enough member value\"";
  return corpo + "}]}";
}

// 17 choices of 16 bytes: up to 131,072 names of 272 bytes.
constexpr int kEscolhas = 17;

std::string Corpo(std::size_t bytes, Forma forma) {
  if (forma == Forma::Objeto)
    return ObjetoLargo(bytes, [](std::size_t i) { return "k" + std::to_string(i); });
  if (forma == Forma::Colisao) {
    const auto [x, y] = BlocosGemeos();
    const auto nome = [&x, &y](std::size_t i) {
      std::string n;
      for (int e = 0; e < kEscolhas; ++e) n += (i >> e) & 1 ? y : x;
      return n;
    };
    if (std::hash<std::string>()(nome(0)) != std::hash<std::string>()(nome(12345)))
      std::printf("  (the names do not share one hash with this library)\n");
    return ObjetoLargo(std::min(bytes, (std::size_t{1} << kEscolhas) * 310), nome);
  }
  if (forma == Forma::Aleatorio) {
    std::mt19937_64 sorteio(55);
    return ObjetoLargo(std::min(bytes, (std::size_t{1} << kEscolhas) * 310), [&](std::size_t) {
      std::string n(16 * kEscolhas, 'a');
      for (char& c : n) c = static_cast<char>('a' + sorteio() % 26);
      return n;
    });
  }
  if (forma == Forma::Bytes1252) {
    std::string corpo = "{\"orders\":[\"";
    for (std::size_t i = 0; corpo.size() + 4 < bytes; ++i)
      corpo += static_cast<char>(0x80 + i % 32);
    return corpo + "\"]}";
  }
  const std::string item =
      forma == Forma::Pedidos
          ? R"({"id":4512345678901,"name":"#10001","financial_status":"paid",)"
            R"("total_price":"129.90","customer":{"id":7012345678,"email":"ana@x.com"}})"
      : forma == Forma::Inteiros ? "-9223372036854775809"
                                 : "0";
  std::string corpo = "{\"orders\":[" + item;
  corpo.reserve(bytes + item.size() + 4);
  while (corpo.size() + item.size() + 3 < bytes) corpo += "," + item;
  corpo += "]}";
  return corpo;
}

const char* Descricao(Forma forma) {
  switch (forma) {
    case Forma::Pedidos:
      return "orders";
    case Forma::Objeto:
      return "one wide object";
    case Forma::Colisao:
      return "one wide object of names sharing one hash";
    case Forma::Aleatorio:
      return "one wide object of random names";
    case Forma::Inteiros:
      return "integers beyond 64 bits";
    case Forma::Bytes1252:
      return "bytes 0x80-0x9F";
    default:
      return "zeros";
  }
}

void Mede(std::size_t megas, Forma forma) {
  erpteste::Home home("bench_resposta");
  fakes::FakePlatformServer servidor;
  const std::size_t bytes = megas << 20;
  servidor.On("GET", "/orders.json", {200, Corpo(bytes, forma)});
  Conector conector;
  conector.FEnderECommerce = servidor.BaseUrl();
  const long antes = PicoKb();
  std::size_t lidos = 0;
  const auto inicio = Relogio::now();
  bool ok = false;
  {
    plataformas::SessaoRest sessao(conector.ConfiguracaoPadrao(nullptr));
    plataformas::PaginacaoLink paginas(servidor.BaseUrl(), plataformas::Recurso("/orders.json"));
    std::vector<plataformas::ItemLido> itens;
    const plataformas::Falha falha{"", "Pedidos", "Lista de pedidos recusada.", "Lista.", ""};
    ok = conector.LePaginas(
        sessao, paginas, [](const integracao::JsonNode& raiz) { return raiz["orders"]; }, falha,
        itens);
    lidos = itens.size();
  }
  const double s = std::chrono::duration<double>(Relogio::now() - inicio).count();
  const long pico = PicoKb();
  std::printf(
      "%3zu MB of %s: %s, %zu entries, %.2f s, peak RSS %ld MB (%ld MB before: %.1fx the reply)\n",
      megas, Descricao(forma), ok ? "read" : "refused", lidos, s, pico >> 10, antes >> 10,
      static_cast<double>(pico - antes) * 1024 / static_cast<double>(bytes));
}

// The process's peak resident memory since the last ReiniciaPico (VmHWM), in KB.
long PicoDesdeReinicio() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char linha[256];
  long kb = 0;
  while (std::fgets(linha, sizeof linha, status))
    if (std::sscanf(linha, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(status);
  return kb;
}

// Starts the peak again from the memory resident now, so that copies made to set the
// bench up do not hide the peak of what it measures.
void ReiniciaPico() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

// The CPU time of the calling thread (the fake store's thread not counted).
double CpuDaThread() {
  rusage uso{};
  getrusage(RUSAGE_THREAD, &uso);
  return static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
         static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

// A refusal of `bytes` that makes masking work hard: a value under four rounds of percent
// escapes and a secret-named member, over and over.
std::string CorpoRecusado(std::size_t bytes) {
  const std::string item = R"({"x":"%2525252541"},{"key":"a"})";
  std::string corpo = "[" + item;
  corpo.reserve(bytes + item.size() + 4);
  while (corpo.size() + item.size() + 2 < bytes) corpo += "," + item;
  return corpo + "]";
}

// The store's own credential, as a Shopify session carries it in a header of its own.
constexpr const char* kTokenLoja = "shpat_0123456789abcdef0123456789abcdef";

// A product refused with HTTP 400 and `recusa`, `token` the store's credential: the request
// as the kit sends it (Executa: the reply read and parsed), then its report (Julga: the "E"
// line and the event). The line printed begins with `nome`.
void MedeRecusaDe(const std::string& nome, const std::string& recusa, const std::string& token) {
  erpteste::Home home("bench_resposta");
  fakes::FakePlatformServer servidor;
  const std::size_t bytes = recusa.size();
  servidor.On("PUT", "/products/1.json", {400, recusa});
  Conector conector;
  conector.FEnderECommerce = servidor.BaseUrl();
  ReiniciaPico();
  const long antes = PicoDesdeReinicio();
  double leitura = 0;
  double relato = 0;
  const auto inicio = Relogio::now();
  {
    plataformas::ConfiguracaoRest configuracao = conector.ConfiguracaoPadrao(nullptr);
    configuracao.segredos = {token};
    plataformas::SessaoRest sessao(configuracao);
    const net::Json corpo = {{"product", {{"id", 1}, {"title", "Camiseta"}}}};
    const plataformas::Falha falha{"1", "Envio de Produto",
                                   "Não foi possível enviar o produto 1 na API.",
                                   "Nao foi possivel enviar o produto 1 na API.", ""};
    const double cpu0 = CpuDaThread();
    sessao.Executa(net::HttpMethod::Put, plataformas::Recurso("/products/1.json"), &corpo);
    const double cpu1 = CpuDaThread();
    conector.Julga(sessao, {200}, falha);
    relato = CpuDaThread() - cpu1;
    leitura = cpu1 - cpu0;
  }
  const double s = std::chrono::duration<double>(Relogio::now() - inicio).count();
  const long pico = PicoDesdeReinicio();
  std::printf(
      "%s refused (400): read %.2f s CPU, report %.2f s CPU (goal < 2 s), %.2f s in all, "
      "peak RSS %ld MB (%ld MB resident before: %.1fx the reply)\n",
      nome.c_str(), leitura, relato, s, pico >> 10, antes >> 10,
      static_cast<double>(pico - antes) * 1024 / static_cast<double>(bytes));
}

void MedeRecusa(std::size_t megas) {
  char nome[32];
  std::snprintf(nome, sizeof nome, "%3zu MB", megas);
  MedeRecusaDe(nome, CorpoRecusado(megas << 20), kTokenLoja);
}

// A session token of 4 KB, as some stores issue them.
std::string TokenLongo() {
  constexpr std::string_view kBase64 =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string token = "eyJ";
  for (std::uint32_t n = 12345; token.size() < 4096;) {
    n = n * 1103515245u + 12345u;
    token += kBase64[(n >> 16) % kBase64.size()];
  }
  return token;
}

// `pedaco` over and over, `bytes` of it.
std::string Repetido(const std::string& pedaco, std::size_t bytes) {
  std::string texto;
  texto.reserve(bytes + pedaco.size());
  while (texto.size() < bytes) texto += pedaco;
  texto.resize(bytes);
  return texto;
}

// A 4 KB token and refusals of `megas` MB that make its search work hard: its first letter
// over and over, its start over and over (as written and percent-encoded), the usual
// refusal; each through the kit's request and report steps, then net::MaskSecretsStart
// and net::MaskSecrets alone on the first letter with the token registered.
void MedeToken(const char* qual, const std::string& token, std::size_t megas) {
  const std::size_t bytes = megas << 20;
  std::string inicioEscapado;
  for (char c : token.substr(0, token.size() - 1)) {
    char unidade[4];
    std::snprintf(unidade, sizeof unidade, "%%%02X", static_cast<unsigned char>(c));
    inicioEscapado += unidade;
  }
  const std::pair<const char*, std::string> recusas[] = {
      {"its first letter", std::string(bytes, token[0])},
      {"its start", Repetido(token.substr(0, token.size() - 1), bytes)},
      {"its start percent-encoded", Repetido(inicioEscapado, bytes)},
      {"the usual refusal", CorpoRecusado(bytes)},
  };
  for (const auto& [forma, recusa] : recusas) {
    char nome[128];
    std::snprintf(nome, sizeof nome, "%s, %zu MB of %s", qual, megas, forma);
    MedeRecusaDe(nome, recusa, token);
  }
  net::RegisterSecretValue(token);
  const std::string letras(bytes, token[0]);
  const std::string_view partes[] = {letras};
  const double cpu0 = CpuDaThread();
  const std::size_t inicio = net::MaskSecretsStart(partes, 8192).size();
  const double cpu1 = CpuDaThread();
  const std::size_t todo = net::MaskSecrets(letras).size();
  std::printf(
      "%s registered, %zu MB of its first letter: MaskSecretsStart %.2f s CPU (%zu bytes), "
      "MaskSecrets %.2f s CPU (%zu bytes)\n",
      qual, megas, cpu1 - cpu0, inicio, CpuDaThread() - cpu1, todo);
}

void MedeTokenLongo(std::size_t megas) {
  MedeToken("4 KB token", TokenLongo(), megas);
}

// The same with a token of 4 KB of one letter and another at its end: each place of a
// text of that letter begins all but its last character.
void MedeTokenDeUmaLetra(std::size_t megas) {
  MedeToken("4 KB token aaa...ab", std::string(4095, 'a') + "b", megas);
}

// net::MaskSecrets alone on `megas` MB of the refusal's text, the store's token registered.
void MedeMascara(std::size_t megas) {
  net::RegisterSecretValue(kTokenLoja);
  const std::string texto = CorpoRecusado(megas << 20);
  const long antes = PicoKb();
  const double cpu0 = CpuDaThread();
  const std::string mascarado = net::MaskSecrets(texto);
  const double cpu = CpuDaThread() - cpu0;
  const long pico = PicoKb();
  std::printf(
      "%3zu MB masked: %.2f s CPU, %zu bytes out, peak RSS %ld MB (%ld MB before: %+ld MB)\n",
      megas, cpu, mascarado.size(), pico >> 10, antes >> 10, (pico - antes) >> 10);
}

// Runs `mede` in a child process, so that its peak is its own.
void MedeEmFilho(std::size_t megas, void (*mede)(std::size_t)) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    mede(megas);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) std::printf("%3zu MB: ended by signal %d\n", megas, WTERMSIG(status));
}

// The postal-code look-up answered with one object of very many members, the state and
// the city code at its end.
void MedeCep(double megas) {
  fakes::FakePlatformServer servidor;
  const auto bytes = static_cast<std::size_t>(megas * (1 << 20));
  std::string corpo = R"({"cep":"01001-000")";
  corpo.reserve(bytes + 64);
  for (std::size_t i = 0; corpo.size() < bytes; ++i)
    corpo += ",\"k" + std::to_string(i) + "\":\"x\"";
  corpo += R"(,"uf":"sp","ibge":"3550308"})";
  servidor.On("GET", "/ws/{cep}/json/", {200, corpo});
  integracao::SetViaCepBaseUrl(servidor.BaseUrl());
  std::string uf, ibge;
  const double antes = bench::MaximoResidente();
  const bench::Medida m = bench::Mede([&] { integracao::BuscaCEP("01001000", uf, "", ibge, 0); });
  std::printf(
      "postal-code look-up, one wide object of %zu bytes: UF %s IBGE %s, %.3f s (%.3f s CPU), "
      "peak RSS %.0f MB (%.0f MB before)\n",
      corpo.size(), uf.c_str(), ibge.c_str(), m.segundos, m.processador, bench::MaximoResidente(),
      antes);
}

class Magento : public TMagentoREST {
 public:
  using TMagentoREST::MensagemRetorno;
  using TMagentoREST::Rest;
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
};

// A Magento 2 order list answered 400 with a list of small objects: the error text taken
// from the reply (the reply read and its message looked up), then the whole list step
// (its "E" line and event).
void MedeMagento400(std::size_t megas) {
  erpteste::Home home("bench_resposta_m2e");
  const erpteste::BaseErp base =
      erpteste::Cria(erpteste::Tipo::FirebirdEmbarcado, "bench_resposta_m2e");
  base.GravaJovIni(home.Pasta());
  fakes::FakePlatformServer loja;
  std::string corpo = R"({"message":"Pedido recusado","parameters":[{"a":1})";
  corpo.reserve((megas << 20) + 16);
  while (corpo.size() < (megas << 20)) corpo += R"(,{"a":1})";
  corpo += "]}";
  loja.On("POST", "/rest/V1/integration/admin/token", {200, "\"t0ken\""});
  loja.On("GET", "/rest/default/V1/orders", {400, corpo});
  home.GravaConfiguracao("[OPCAO]\r\nOpcao=12\r\n[Site]\r\nEndereco=" + loja.BaseUrl() +
                         "\r\nUsuario=u\r\nSenha=s\r\nStatusPedido=pending\r\n"
                         "Data=06/03/2024\r\n");
  Magento conector;
  if (!conector.Prepara()) {
    std::printf("Magento 2: not prepared\n");
    return;
  }
  const double antes = bench::MaximoResidente();
  std::string mensagem;
  const bench::Medida leitura = bench::Mede([&] {
    plataformas::SessaoRest sessao(conector.Rest());
    sessao.Executa(net::HttpMethod::Get, plataformas::Recurso("/rest/default/V1/orders"));
    mensagem = conector.MensagemRetorno(sessao).value_or("").substr(0, 40);
  });
  const double picoLeitura = bench::MaximoResidente();
  bool ok = true;
  const bench::Medida passo = bench::Mede([&] { ok = conector.Importa(); });
  std::printf(
      "Magento 2 order list answered 400 with %zu bytes of small members (%.0f MB before):\n"
      "  error text \"%s...\": %.2f s (%.2f s CPU), peak RSS %.0f MB (%.1fx the reply)\n"
      "  whole list step (%s): %.2f s (%.2f s CPU), peak RSS %.0f MB (%.1fx the reply)\n",
      corpo.size(), antes, mensagem.c_str(), leitura.segundos, leitura.processador, picoLeitura,
      (picoLeitura - antes) * (1 << 20) / static_cast<double>(corpo.size()),
      ok ? "read" : "failed, as it should", passo.segundos, passo.processador,
      bench::MaximoResidente(),
      (bench::MaximoResidente() - antes) * (1 << 20) / static_cast<double>(corpo.size()));
}

class TrayCorp : public TTrayCorp {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Produtos() { return EnviaProdutos(); }
};

// A Tray Corp products pass of five new variants of product 1001 whose distribution
// centre (it goes into each variant's body as a number) has an id of `megas` MiB of '['.
void MedeTrayCorp(std::size_t megas) {
  erpteste::Home home("bench_resposta_tc");
  const erpteste::BaseErp base =
      erpteste::Cria(erpteste::Tipo::FirebirdEmbarcado, "bench_resposta_tc");
  base.GravaJovIni(home.Pasta());
  {
    const auto conexao = base.Conecta();
    erpteste::VinculaItens(*conexao);
    for (const char* sql : {
             "ALTER TABLE PRODUTO_ECOM_001 ADD TITULO VARCHAR(100)",
             "ALTER TABLE PRODUTO_ECOM_001 ADD DETALHE VARCHAR(200)",
             "ALTER TABLE PRODUTO_ECOM_001 ADD INTEGRA_MARKET VARCHAR(1)",
             "ALTER TABLE ETQ_PROD_001 ADD ID_ECOM VARCHAR(15)",
             "UPDATE PRODUTO_ECOM_001 SET TITULO = 'Camiseta Básica', DETALHE = 'Gola', "
             "INTEGRA_MARKET = 'S' WHERE CODIGO = '1001'",
             "UPDATE ETQ_PROD_001 SET ID_ECOM = '31' WHERE CODIGO = '01'",
             "INSERT INTO FAIXA_ITEN_001 (FAIXA, TAMANHO, POSICAO) VALUES ('01', 'G', 3)",
             "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) "
             "VALUES ('1001', '002', 'P', '01', 'S', 4)",
             "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) "
             "VALUES ('1001', '001', 'G', '01', 'S', 6)",
             "UPDATE PA_ITEN_001 SET ID_ECOM = NULL, MD5 = NULL",
         })
      erpteste::Executa(*conexao, sql);
  }
  fakes::FakePlatformServer loja;
  const std::string api = "/web_api";
  const std::string id(megas << 20, '[');
  loja.On("GET", api + "/centrosdistribuicao", {200, R"([{"id": ")" + id + R"("}])"});
  loja.On("GET", api + "/fabricantes", {200, "[]"});
  loja.On("POST", api + "/produtos", {201, "9001", "text/plain"});
  home.GravaConfiguracao("[OPCAO]\r\nOpcao=15\r\n[Site]\r\nEndereco=" + loja.BaseUrl() + api +
                         "\r\nUsuario=dHJheWNvcnA6c2VncmVkbw==\r\nStatusPedido=\r\nData=" +
                         rtl::DateToStr(rtl::Date()) +
                         "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nProdutos=S\r\n"
                         "Categorias=N\r\nSalvarExcecao=S\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n");
  TrayCorp conector;
  const double antes = bench::MaximoResidente();
  bool ok = false;
  linhas = maiorLinha = 0;
  const bench::Medida m = bench::Mede([&] { ok = conector.Prepara() && conector.Produtos(); });
  std::size_t criados = 0;
  for (const auto& r : loja.Requests())
    criados += r.method == "POST" && r.path == api + "/produtos";
  std::printf(
      "Tray Corp products pass, distribution-centre id of %zu MiB of '[': %s, %zu variants "
      "created, %.2f s (%.2f s CPU), peak RSS %.0f MB (%.0f MB before), %zu log lines, the "
      "longest %zu bytes (goal: < 1 s CPU, no line over 64 KiB)\n",
      megas, ok ? "done" : "failed", criados, m.segundos, m.processador, bench::MaximoResidente(),
      antes, linhas, maiorLinha);
}

// "cep", "cep:5", "m2e", "m2e:20": those cases, with their size when given; false for the
// list cases.
bool OutroCaso(const std::string& caso) {
  const std::size_t doisPontos = caso.find(':');
  const std::string nome = caso.substr(0, doisPontos);
  const char* tamanho = doisPontos == std::string::npos ? nullptr : caso.c_str() + doisPontos + 1;
  if (nome == "cep")
    MedeCep(tamanho ? std::strtod(tamanho, nullptr) : 1.8);
  else if (nome == "m2e")
    MedeMagento400(tamanho ? std::strtoul(tamanho, nullptr, 10) : 60);
  else if (nome.rfind("tc", 0) == 0 && nome.size() > 2)
    MedeTrayCorp(std::strtoul(nome.c_str() + 2, nullptr, 10));
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0));
  integracao::SetServiceLogWriter([](const std::string& m, const std::string& t) {
    maiorLinha = std::max(maiorLinha, m.size() + t.size() + 1);
    ++linhas;
    if (m.find("Log do E-Commerce") == std::string::npos)
      std::printf("  log %s %.200s (%zu bytes)\n", t.c_str(), m.c_str(), m.size());
  });
  std::vector<std::string> tamanhos(argv + 1, argv + argc);
  if (tamanhos.empty()) tamanhos = {"2", "20"};
  for (const std::string& tamanho : tamanhos) {
    const char letra = tamanho.empty() ? ' ' : tamanho[0];
    if ((letra == 'r' || letra == 'm') && tamanho.rfind("m2e", 0) != 0) {
      MedeEmFilho(std::strtoul(tamanho.c_str() + 1, nullptr, 10),
                  letra == 'r' ? MedeRecusa : MedeMascara);
      continue;
    }
    if (letra == 'k' || letra == 'u') {
      MedeEmFilho(std::strtoul(tamanho.c_str() + 1, nullptr, 10),
                  letra == 'k' ? MedeTokenLongo : MedeTokenDeUmaLetra);
      continue;
    }
    const Forma forma = letra == 'p'   ? Forma::Pedidos
                        : letra == 'o' ? Forma::Objeto
                        : letra == 'c' ? Forma::Colisao
                        : letra == 'n' ? Forma::Aleatorio
                        : letra == 'i' ? Forma::Inteiros
                        : letra == 'x' ? Forma::Bytes1252
                                       : Forma::Zeros;
    const std::size_t megas =
        std::strtoul(tamanho.c_str() + (forma == Forma::Zeros ? 0 : 1), nullptr, 10);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      if (!OutroCaso(tamanho)) Mede(megas, forma);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) std::printf("%3zu MB: ended by signal %d\n", megas, WTERMSIG(status));
  }
  return 0;
}
