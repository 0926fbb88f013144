/*
 * Looks up a postal code on ViaCEP and returns its state code and IBGE code, logging every
 * outcome. The address and both time-outs are globals under one mutex: BuscaCEP copies them under
 * the lock and runs the request without it. A nil reply, a non-object and a missing "ibge" member
 * each end in their own log line. Any exception is logged rather than passed on.
 */
#include "integracao/untBuscaCEP.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <utility>

#include "integracao/JsonNode.h"
#include "integracao/LogServico.h"
#include "integracao/UntFuncoes.h"
#include "net/HttpRequest.h"
#include "net/Json.h"
#include "rtl/Strings.h"

namespace integracao {

namespace {

std::mutex gUrlMutex;
std::string gBaseUrl = kViaCepEndereco;
// A lookup that does not answer must not hold up the pass.
std::chrono::milliseconds gTempoConexao = std::chrono::seconds(10);
std::chrono::milliseconds gTempoTotal = std::chrono::seconds(20);

std::string BaseUrl() {
  std::lock_guard lock(gUrlMutex);
  return gBaseUrl;
}

// Both values are read under one lock, so a concurrent SetViaCepTimeouts cannot hand out one old
// value and one new.
std::pair<std::chrono::milliseconds, std::chrono::milliseconds> TemposLimite() {
  std::lock_guard lock(gUrlMutex);
  return {gTempoConexao, gTempoTotal};
}

// Each code point past ASCII becomes one '?', so "Sé" gives "S?".
std::string SoAscii(const std::string& texto) {
  std::string out;
  for (char32_t c : rtl::ToU32(texto)) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// A member's text with every character past ASCII as '?'; "" when absent.
std::string Texto(const JsonNode& membro) {
  return membro.IsNil() ? "" : SoAscii(membro.Text());
}

}  // namespace

void SetViaCepBaseUrl(std::string url) {
  std::lock_guard lock(gUrlMutex);
  gBaseUrl = std::move(url);
}

void SetViaCepTimeouts(std::chrono::milliseconds conexao, std::chrono::milliseconds total) {
  std::lock_guard lock(gUrlMutex);
  gTempoConexao = conexao;
  gTempoTotal = total;
}

void BuscaCEP(const std::string& CEP, std::string& UF, const std::string& ProxyHost,
              std::string& IBGE, int ProxyPort) {
  // IBGE is cleared first, so every return below leaves it empty unless the code is found, while
  // UF is left alone.
  IBGE.clear();
  std::string cep = rtl::Trim(CEP);
  const std::string endereco = BaseUrl();
  if (endereco.empty()) {
    LogServico("Consulta do CEP " + cep + " desligada nas configurações", "I");
    return;
  }
  try {
    net::HttpClient client(endereco);
    if (!rtl::Trim(ProxyHost).empty() && ProxyPort > 0) client.SetProxy(ProxyHost, ProxyPort);
    auto [tempoConexao, tempoTotal] = TemposLimite();
    client.SetConnectTimeout(tempoConexao);
    client.SetTimeout(tempoTotal);
    net::HttpRequest request(client);
    request.SetResource("/ws/{cep}/json/");
    request.AddUrlSegment("cep", cep);
    LogServico("Consultando CEP: " + cep + " no serviço ViaCEP", "I");
    const net::HttpResponse& response = request.Execute();
    const JsonNode objeto = LeJson(response.Content());
    // LeJson gives nil for a reply it cannot read, such as an HTML error page.
    if (objeto.IsNil()) {
      LogServico("Erro no Retorno na Consulta do CEP, está vazio, no serviço ViaCEP", "E");
      return;
    }
    // This is thrown to the outer handler, so a JSON array is logged as a lookup error.
    if (!objeto.IsObject()) throw net::JsonError("a resposta não é um objeto JSON");
    try {
      // The presence of "ibge" alone decides, and a reply like {"erro": true} lacks it.
      if (!objeto["ibge"].IsNil()) {
        UF = rtl::UpperCase(TiraAspas(Texto(objeto["uf"]), true));
        IBGE = TiraAspas(Texto(objeto["ibge"]), true);
        LogServico("CEP encontrado : " + cep + " no serviço ViaCEP", "I");
      } else {
        LogServico("Não encontrou o CEP: " + cep + " no serviço ViaCEP", "I");
      }
    } catch (const std::exception& e) {
      LogServico(std::string("Erro no Campo do Retorno do IBGE do CEP(ViaCEP) : ") + e.what(), "E");
    }
  } catch (const std::exception& e) {
    LogServico(std::string("Erro na Consulta do CEP(ViaCEP): ") + e.what(), "E");
  }
}

}  // namespace integracao
