// The order-status look-up of the first tab and the window's REST objects.
#include <QComboBox>
#include <QLineEdit>
#include <exception>
#include <map>
#include <vector>

#include "configurador/CamposPlataforma.h"
#include "configurador/CursorEspera.h"
#include "configurador/TfmConfiguraEC.h"
#include "integracao/JsonNode.h"
#include "integracao/LogServico.h"
#include "integracao/UntFuncoes.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "rtl/Strings.h"

namespace {

// Platforms whose statuses come from these fixed lists; BuscaStatus fills the list from here and
// makes no request for them.
const std::map<int, std::vector<const char*>> kStatusFixos = {
    {0,
     {"status.paid", "status.payment_refused", "status.waiting_shipment", "status.shipped",
      "status.delivered", "status.canceled"}},
    {7,
     {"any", "pending", "processing", "on-hold", "completed", "cancelled", "refunded", "failed ",
      "trash"}},
    {13,
     {"authorized", "pending", "paid", "partially_paid", "refunded", "voided", "partially_refunded",
      "any", "unpaid"}},
    {14,
     {"waiting-for-sellers-confirmation", "payment-pending", "payment-approved",
      "ready-for-handling", "handling", "invoiced", "canceled"}},
};

// Page size used in the paged URLs; a page that returns fewer than this many entries ends the
// paging.
constexpr int kPagina = 50;

std::string Le(const integracao::JsonNode& valor, const char* caminho) {
  return integracao::LeCampoJSON(valor, caminho);
}

// The elements of the array at `caminho` of the reply ("" for the reply itself).
std::vector<integracao::JsonNode> Elementos(const integracao::JsonNode& json,
                                            const std::string& caminho) {
  // Walks a dotted path one key at a time, so "retorno.situacoes" reads
  // json["retorno"]["situacoes"]; a missing step stops the walk, and anything that is not an array
  // gives an empty list.
  std::vector<integracao::JsonNode> saida;
  integracao::JsonNode atual = json;
  size_t inicio = 0;
  while (inicio < caminho.size() && !atual.IsNil()) {
    size_t ponto = caminho.find('.', inicio);
    // When no dot is left the length is npos, which takes the rest of the path.
    atual = atual[caminho.substr(inicio, ponto == std::string::npos ? ponto : ponto - inicio)];
    inicio = ponto == std::string::npos ? caminho.size() : ponto + 1;
  }
  if (atual.IsArray())
    for (const net::Json& e : atual.Value()) saida.push_back(atual.Child(e));
  return saida;
}

}  // namespace

// A new client is made on each call; the proxy is set only when both an address and a port above
// zero are given.
void TfmConfiguraEC::CriaObjetosREST() {
  FRESTClient = std::make_unique<net::HttpClient>();
  FRESTClient->SetPause(std::chrono::milliseconds(500));
  const std::string proxy = rtl::Trim(edtProxyEndereco->text().toStdString());
  const int porta = rtl::StrToIntDef(rtl::Trim(edtProxyPorta->text().toStdString()), 0);
  if (!proxy.empty() && porta > 0) FRESTClient->SetProxy(proxy, porta);
  // Cleared first, so parameters of a platform chosen earlier never reach a request of another.
  FParamFixos.clear();
  const std::string usuario = EdtUsuario->text().toStdString();
  switch (Plataforma()) {
    case 10:
      // The flag true sends the value as a query parameter; false sends it as a header.
      FParamFixos.push_back({true, "apikey", usuario});
      break;
    case 15:
      FParamFixos.push_back({false, "Authorization", "Basic " + usuario});
      break;
    case 18:
      FParamFixos.push_back({false, "X-Api-Auth-User", usuario});
      FParamFixos.push_back({false, "X-Api-Auth-Secret", EdtSenha->text().toStdString()});
      break;
    default:
      break;
  }
}

// The base URL is the endpoint typed plus `caminho`; each call replaces the previous request, and
// kMetodos.at throws std::out_of_range for a method not listed.
const net::HttpResponse& TfmConfiguraEC::ExecutaRequisicao(const std::string& metodo,
                                                           const std::string& caminho,
                                                           const net::Json* corpo,
                                                           bool semAutorizacao) {
  static const std::map<std::string, net::HttpMethod> kMetodos = {
      {"POST", net::HttpMethod::Post},
      {"PUT", net::HttpMethod::Put},
      {"GET", net::HttpMethod::Get},
      {"DELETE", net::HttpMethod::Delete},
      {"PATCH", net::HttpMethod::Patch}};
  FRESTClient->SetBaseUrl(EdtEndereco->text().toStdString() + caminho);
  FRESTRequest = std::make_unique<net::HttpRequest>(*FRESTClient);
  FRESTRequest->SetMethod(kMetodos.at(metodo));
  for (const ParametroFixo& p : FParamFixos) {
    if (p.consulta)
      FRESTRequest->AddQueryParameter(p.nome, p.valor);
    else
      FRESTRequest->AddHeader(p.nome, p.valor);
  }
  // A body is sent only for POST and PUT; other methods ignore `corpo`.
  if ((metodo == "POST" || metodo == "PUT") && corpo) FRESTRequest->SetJsonBody(*corpo);
  // Platform 16 sends the token from its login; the login itself passes semAutorizacao so no token
  // is sent with it.
  if (Plataforma() == 16 && !semAutorizacao) FRESTRequest->AddHeader("Authorization", FToken);
  return FRESTRequest->Execute();
}

// False when no request has been made, otherwise compares the status of the latest request only.
bool TfmConfiguraEC::StatusRetorno(int codigo) const {
  return FRESTRequest && FRESTRequest->Response().StatusCode() == codigo;
}

void TfmConfiguraEC::LiberaObjetosREST() {
  // The request goes first, as it was built on the client.
  FRESTRequest.reset();
  FRESTClient.reset();
}

// The list is filled anew; the status chosen stays until the person picks another, as it
// decides which orders the service imports.
void TfmConfiguraEC::btnBuscarStatusClick() {
  const QString escolhido = edtStatusPed->currentText();
  // The guard restores the chosen status when the method leaves, even if BuscaStatus ends with an
  // exception.
  struct Mantem {
    QComboBox* combo;
    QString texto;
    ~Mantem() { MantemStatus(combo, texto); }
  } mantem{edtStatusPed, escolhido};
  BuscaStatus();
}

void TfmConfiguraEC::MantemStatus(QComboBox* combo, const QString& texto) {
  // An id saved alone ("6") is the entry that starts with it ("6 - Em aberto").
  int i = combo->findText(texto);
  // A blank text is not searched by prefix, since every entry would match " - ".
  if (i < 0 && !texto.trimmed().isEmpty())
    i = combo->findText(texto.trimmed() + " - ", Qt::MatchStartsWith);
  // An index of -1 leaves nothing selected, and the saved text is kept as typed text so a status
  // missing from the new list is not lost.
  combo->setCurrentIndex(i);
  if (i < 0) combo->setEditText(texto);
}

void TfmConfiguraEC::BuscaStatus() {
  CursorEspera espera;
  // The list is emptied first, so an unsupported platform ends with an empty list.
  edtStatusPed->clear();
  const int p = Plataforma();
  if (auto fixos = kStatusFixos.find(p); fixos != kStatusFixos.end()) {
    for (const char* s : fixos->second) edtStatusPed->addItem(s);
    return;
  }
  // Only these platforms are read over REST; any other leaves the list empty.
  if (p != 9 && p != 10 && p != 11 && p != 15 && p != 16 && p != 18) return;
  CriaObjetosREST();
  struct Libera {
    TfmConfiguraEC* janela;
    ~Libera() { janela->LiberaObjetosREST(); }
  } libera{this};
  if (p == 18) {  // no handler of its own: failures go to the error report
    BuscaStatusWeb(p, espera);
    return;
  }
  try {
    BuscaStatusWeb(p, espera);
  } catch (const std::exception& e) {
    // The wait cursor is ended before the message, which shows the exception text.
    espera.Termina();
    Mensagem(QString("Não foi possível buscar os status do pedido. ") +
                 (p == 11 ? "Execeção " : "Exceção ") + QString::fromStdString(e.what()),
             true);
  }
}

// Adds the statuses read from the platform; false after a reply that is not 200 (told).
bool TfmConfiguraEC::PaginaStatus(const std::string& metodo, const std::string& caminho,
                                  const std::string& lista, const char* id, const char* nome,
                                  CursorEspera& espera, int* lidos) {
  const net::HttpResponse& resposta = ExecutaRequisicao(metodo, caminho, nullptr);
  if (!StatusRetorno(200)) {
    espera.Termina();
    Mensagem("Não foi possível buscar os status do pedido. Retorno " +
                 QString::fromStdString(resposta.Content()),
             true);
    return false;
  }
  // The reply is parsed and its array found at `lista`; "" takes the reply itself as the array.
  const std::vector<integracao::JsonNode> elementos =
      Elementos(integracao::LeJson(resposta.Content()), lista);
  for (const integracao::JsonNode& e : elementos) {
    // With an id the entry reads "id - name", as "6 - Em aberto", which is the form MantemStatus
    // looks up by prefix.
    std::string texto = id ? Le(e, id) + " - " + Le(e, nome) : Le(e, nome);
    edtStatusPed->addItem(QString::fromStdString(texto));
  }
  // Reports how many entries this page gave, which the callers compare with kPagina to decide
  // whether to ask for another.
  if (lidos) *lidos = static_cast<int>(elementos.size());
  return true;
}

void TfmConfiguraEC::BuscaStatusWeb(int p, CursorEspera& espera) {
  const std::string usuario = EdtUsuario->text().toStdString();
  int lidos = 0;
  switch (p) {
    case 9:
      // Pages are numbered from 1: with 120 statuses, pages 1 and 2 give 50 each, page 3 gives 20
      // and the loop stops.
      for (int n = 1;; ++n) {
        if (!PaginaStatus("GET",
                          "/orders/statuses?access_token=" + edtToken->text().toStdString() +
                              "&page=" + std::to_string(n) + "&limit=50",
                          "OrderStatuses", nullptr, "OrderStatus.status", espera, &lidos) ||
            lidos != kPagina)
          break;
      }
      break;
    case 10:
      PaginaStatus("GET", "/v2/situacao/Vendas/json/?apikey=" + usuario, "retorno.situacoes",
                   "situacao.id", "situacao.nome", espera, nullptr);
      break;
    case 11:
      // This platform pages by offset, 0, 50, 100, and stops on a short page or a failed reply.
      for (int n = 0;; n += kPagina) {
        if (!PaginaStatus("GET",
                          "/situacao?chave_api=" + usuario +
                              "&chave_aplicacao=" + EdtSenha->text().toStdString() +
                              "&limit=50&offset=" + std::to_string(n),
                          "objects", "id", "nome", espera, &lidos) ||
            lidos != kPagina)
          break;
      }
      break;
    case 15:
      PaginaStatus("GET", "/situacoesPedido", "", "situacaoPedidoId", "nome", espera, nullptr);
      break;
    case 16:
      BuscaStatusIderis(espera);
      break;
    case 18:
      PaginaStatus("GET", "/statuses", "", "order_status_id", "name", espera, nullptr);
      break;
    default:
      break;
  }
}

void TfmConfiguraEC::BuscaStatusIderis(CursorEspera& espera) {
  try {
    net::Json corpo = {{"login_token", EdtUsuario->text().toStdString()}};
    // Login exceptions are only logged as errors; the person sees no message for them.
    ExecutaRequisicao("POST", "/Login", &corpo, true);
  } catch (const std::exception& e) {
    integracao::LogServico(std::string("Não foi possível conectar na API. Exceção ") + e.what(),
                           "E");
    return;
  }
  const net::HttpResponse& resposta = FRESTRequest->Response();
  // The login's reply may carry the token whatever it is: told by its status and size alone.
  if (!StatusRetorno(200)) {
    espera.Termina();
    Mensagem("Não foi possível gerar o token. Retorno " +
                 QString::fromStdString(
                     integracao::ResumoResposta(resposta.StatusCode(), resposta.Content().size())),
             true);
    return;
  }
  FToken.clear();
  // The token is the reply body with every double quote removed, so "\"abc\"" gives abc;
  // ExecutaRequisicao then sends it on each request.
  for (char c : resposta.Content())
    if (c != '"') FToken += c;
  int lidos = 0;
  // Status pages by offset like platform 11; exceptions here reach the handler in BuscaStatus.
  for (int n = 0;; n += kPagina) {
    if (!PaginaStatus("GET", "/Status?offset=" + std::to_string(n) + "&limit=50", "result", nullptr,
                      "descricao", espera, &lidos) ||
        lidos != kPagina)
      break;
  }
}
