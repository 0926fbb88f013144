// Authorising Varejo Online, E-Tray and Nuvemshop: the code comes from the platform's page
// in the system browser, pasted back by the administrator; the token request follows.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "configurador/CamposPlataforma.h"
#include "configurador/CursorEspera.h"
#include "configurador/TfmConfiguraEC.h"
#include "integracao/JsonNode.h"
#include "integracao/LogServico.h"
#include "integracao/UntFuncoes.h"
#include "integracao/ValorDaLoja.h"
#include "jovlib/desktop/Mensagens.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "rtl/Strings.h"

namespace {

// A missing member reads as "", so callers can test the text without checking first.
std::string Campo(const integracao::JsonNode& json, const char* nome) {
  return json[nome].IsNil() ? "" : integracao::LeCampoJSON(json, nome);
}

bool Tem(const integracao::JsonNode& json, const char* nome) {
  return !json[nome].IsNil();
}

// The modal form of the Varejo Online authorisation: the browser shows the platform's
// page; the administrator pastes the address it was sent to (or the code alone).
std::optional<QString> FormularioCodigo(QWidget* pai, const QString& endereco,
                                        const std::function<void(const QString&)>& abre) {
  // The label, edit and buttons are created with the form as parent and go with it when it leaves
  // scope.
  QDialog form(pai);
  form.setWindowTitle("OAuth Web-Login");
  auto* layout = new QVBoxLayout(&form);
  auto* texto = new QLabel(
      "O navegador foi aberto na página de autorização da Varejo Online.\n"
      "Depois de autorizar, copie o endereço para onde o navegador foi redirecionado\n"
      "(ele contém \"code=\") e cole-o abaixo.",
      &form);
  layout->addWidget(texto);
  auto* resposta = new QLineEdit(&form);
  resposta->setObjectName("edtResposta");
  layout->addWidget(resposta);
  auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
  auto* reabre = botoes->addButton("Abrir o navegador de novo", QDialogButtonBox::ActionRole);
  // "Abrir o navegador de novo" opens the same authorisation address again without closing the
  // form.
  QObject::connect(reabre, &QPushButton::clicked, &form, [&] { abre(endereco); });
  QObject::connect(botoes, &QDialogButtonBox::accepted, &form, &QDialog::accept);
  QObject::connect(botoes, &QDialogButtonBox::rejected, &form, &QDialog::reject);
  layout->addWidget(botoes);
  form.resize(520, form.sizeHint().height());
  // Cancel, or OK with only blanks, returns nullopt, and the caller then stops.
  if (form.exec() != QDialog::Accepted || resposta->text().trimmed().isEmpty()) return std::nullopt;
  return resposta->text().trimmed();
}

}  // namespace

std::string TfmConfiguraEC::CodigoDaResposta(const std::string& resposta) {
  auto pos = resposta.find("code=");
  return rtl::Trim(pos == std::string::npos ? resposta : resposta.substr(pos + 5));
}

net::HttpResponse TfmConfiguraEC::RequisicaoAvulsa(const std::string& url, const net::Json& corpo) {
  net::HttpClient cliente(url);
  cliente.SetPause(std::chrono::milliseconds(500));
  // The proxy port is read only when the proxy address is filled; a blank address or an unparsable
  // port gives 0, and then no proxy is set.
  int porta = rtl::StrToIntDef(rtl::Trim(edtProxyEndereco->text().toStdString()).empty()
                                   ? ""
                                   : edtProxyPorta->text().trimmed().toStdString(),
                               0);
  if (porta > 0) cliente.SetProxy(edtProxyEndereco->text().trimmed().toStdString(), porta);
  net::HttpRequest requisicao(cliente);
  requisicao.SetMethod(net::HttpMethod::Post);
  requisicao.SetJsonBody(corpo);
  return requisicao.Execute();
}

// A member that is absent is skipped. The first present member whose value fails its format check
// is reported, and true is returned so the caller changes no field.
bool TfmConfiguraEC::RecusaFormato(
    const integracao::JsonNode& json,
    std::initializer_list<std::pair<const char*, FormatoValor>> membros) {
  for (const auto& [nome, formato] : membros) {
    if (!Tem(json, nome) || formato(Campo(json, nome))) continue;
    Mensagem(QString("A plataforma respondeu %1 fora do formato esperado; nada foi alterado.")
                 .arg(nome));
    return true;
  }
  return false;
}

void TfmConfiguraEC::btnSolAutClick() {
  // Platform 6 goes to Varejo Online, 9 to E-Tray and kNuvemShop to Nuvemshop; any other platform
  // does nothing.
  switch (Plataforma()) {
    case 6:
      AutorizaVarejoOnline();
      break;
    case 9:
      GeraTokenETray();
      break;
    case kNuvemShop:
      GeraTokenNuvemShop();
      break;
    default:
      break;
  }
}

void TfmConfiguraEC::AutorizaVarejoOnline() {
  // Both the client ID and the secret come from the [OAuth] section of the file, not from the
  // window. The flow stops before opening the browser if either is blank.
  if (rtl::Trim(FVarejoClientId).empty() || rtl::Trim(FVarejoClientSecret).empty()) {
    Mensagem(
        "Informe VarejoOnlineClientID e VarejoOnlineClientSecret na seção [OAuth] do "
        "arquivo " +
        QString::fromStdString(FArquivoINI) + ".");
    return;
  }
  const std::string endereco = FVarejoHost + "/apps/oauth/authorization?response_type=code" +
                               "&client_id=" + FVarejoClientId + "&redirect_uri=" + FVarejoRedirect;
  const QString url = QString::fromStdString(endereco);
  AbreNavegador(url);
  // When PedeCodigoAutorizacao is set it supplies the pasted answer instead of the modal form.
  std::optional<QString> resposta = PedeCodigoAutorizacao
                                        ? PedeCodigoAutorizacao(url)
                                        : FormularioCodigo(this, url, AbreNavegador);
  // Closed without a code: nothing to ask a token for.
  if (!resposta) return;
  std::string codigo = CodigoDaResposta(resposta->toStdString());
  if (codigo.empty()) return;
  // The code is shown before the token request, so it stays in the field even if no token comes
  // back.
  edtCodAut->setText(QString::fromStdString(codigo));
  CursorEspera espera;
  net::HttpResponse r =
      RequisicaoAvulsa(FVarejoHost + "/apps/oauth/token", {{"grant_type", "authorization_code"},
                                                           {"client_id", FVarejoClientId},
                                                           {"client_secret", FVarejoClientSecret},
                                                           {"redirect_uri", FVarejoRedirect},
                                                           {"code", codigo}});
  espera.Termina();
  const integracao::JsonNode json = integracao::LeJson(r.Content());
  if (RecusaFormato(json, {{"access_token", integracao::FormatoToken}})) return;
  // A reply without access_token leaves the token field unchanged, and no message is shown.
  if (Tem(json, "access_token"))
    edtToken->setText(QString::fromStdString(Campo(json, "access_token")));
}

void TfmConfiguraEC::GeraTokenETray() {
  CursorEspera espera;
  try {
    // Consumer key and secret come from the user and password edits, and the code from edtCodAut.
    // Any exception from the request or its parsing is turned into the message below.
    net::HttpResponse r = RequisicaoAvulsa(rtl::Trim(EdtEndereco->text().toStdString()) + "/auth",
                                           {{"consumer_key", EdtUsuario->text().toStdString()},
                                            {"consumer_secret", EdtSenha->text().toStdString()},
                                            {"code", edtCodAut->text().toStdString()}});
    espera.Termina();
    const integracao::JsonNode json = integracao::LeJson(r.Content());
    if (RecusaFormato(json, {{"access_token", integracao::FormatoToken},
                             {"refresh_token", integracao::FormatoToken}}))
      return;
    if (Tem(json, "access_token")) {
      edtToken->setText(QString::fromStdString(Campo(json, "access_token")));
      // The refresh token is kept only alongside an access token. It is saved later as the
      // TokenSeg key.
      if (Tem(json, "refresh_token")) FTokenSegTray = Campo(json, "refresh_token");
    }
  } catch (const std::exception& e) {
    espera.Termina();
    Mensagem("Não foi possível buscar o Código de Autorização e o Token. " +
             QString::fromStdString(e.what()));
  }
}

void TfmConfiguraEC::GeraTokenNuvemShop() {
  // For this platform the Client ID is read from the port edit and, below, the client secret from
  // the user edit.
  const std::string clientId = rtl::Trim(edtPorta->text().toStdString());
  if (clientId.empty()) {
    Mensagem("Necessário informar o Client ID gerado no painel da API.");
    return;
  }
  // Without a code it only opens the authorisation page, if the user agrees. The code must then be
  // pasted into edtCodAut and the button pressed again.
  if (edtCodAut->text().trimmed().isEmpty()) {
    if (desktop::Pergunta(this, "NuvemShop",
                          "Necessário informar o Código de Autorização para gerar o Token. \r\n"
                          "Você vai ser redirecionado para página onde deve copiar a seguinte "
                          "tag \"code=\" na URL. \r\n"
                          "Continuar?"))
      AbreNavegador(
          QString::fromStdString(FNuvemHost + "/apps/" + clientId + "/authorize?state=csrf-code"));
    return;
  }
  CursorEspera espera;
  net::HttpResponse r = RequisicaoAvulsa(FNuvemHost + "/apps/authorize/token",
                                         {{"grant_type", "authorization_code"},
                                          {"client_id", clientId},
                                          {"client_secret", EdtUsuario->text().toStdString()},
                                          {"code", rtl::Trim(edtCodAut->text().toStdString())}});
  espera.Termina();
  const integracao::JsonNode json = integracao::LeJson(r.Content());
  // The reply may carry the token whatever it is: told by its status and size alone.
  if (json.IsNil() || r.Content().find("\"error\"") != std::string::npos) {
    Mensagem("Não foi possível gerar o Token. Retorno " +
             QString::fromStdString(integracao::ResumoResposta(r.StatusCode(), r.Content().size())));
    return;
  }
  // Checked only after the error test above, so a reply that names an error never fills the
  // fields.
  if (RecusaFormato(
          json, {{"access_token", integracao::FormatoToken}, {"user_id", integracao::FormatoId}}))
    return;
  if (Tem(json, "access_token"))
    edtToken->setText(QString::fromStdString(Campo(json, "access_token")));
  if (Tem(json, "user_id"))
    edtUsuarioNuvem->setText(QString::fromStdString(Campo(json, "user_id")));
}
