// The service tab: finding the service, its state, install, uninstall, start, stop and the
// daily restart task, each privileged step through the helper.
#include "configurador/ServicoControle.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>

#include "configurador/CursorEspera.h"
#include "configurador/TfmConfiguraEC.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"
#include "servctl/ControleServico.h"
#include "servico/TServiceManager.h"

namespace configurador {

// Runs the helper JOV_SERVCTL through pkexec, passing each argument as its own process argument,
// and waits for it. If pkexec cannot start at all, for instance when it is missing, iniciou is
// false and Qt's error text is kept.
ResultadoAjudante ExecutaComPkexec(const std::vector<std::string>& argumentos) {
  QStringList lista{QStringLiteral(JOV_SERVCTL)};
  for (const std::string& a : argumentos) lista << QString::fromStdString(a);
  QProcess processo;
  processo.start(QStringLiteral("pkexec"), lista);
  ResultadoAjudante r;
  if (!processo.waitForStarted()) {
    r.iniciou = false;
    r.erro = processo.errorString().toStdString();
    return r;
  }
  // Closing stdin lets a helper that reads input see its end instead of waiting.
  processo.closeWriteChannel();
  // -1 waits without a time limit, covering however long the authorization prompt stays open.
  processo.waitForFinished(-1);
  // A crash has no exit code, so it is reported as status 128.
  r.status = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : 128;
  r.erro = QString::fromUtf8(processo.readAllStandardError()).trimmed().toStdString();
  return r;
}

ExecutorAjudante& ExecutorPadrao() {
  // Function-local static returned by reference: assigning to it changes the executor for every
  // later call.
  static ExecutorAjudante executor = ExecutaComPkexec;
  return executor;
}

FabricaGerenciador& FabricaPadrao() {
  // Same pattern for the service manager back end, systemd by default.
  static FabricaGerenciador fabrica = MakeSystemdBackend;
  return fabrica;
}

// Empty text means success. The checks run in order: not started, status 0, 126 or 127 read as a
// refused authorization, then any other status. Example: status 1 with no stderr gives "Erro ao
// tentar <acao>\nstatus 1".
std::string FalhaAjudante(const ResultadoAjudante& r, const std::string& acao) {
  if (!r.iniciou)
    return "Não foi possível executar o pkexec para " + acao + ":\n" + r.erro +
           "\nInstale o pacote pkexec.";
  if (r.status == 0) return {};
  if (r.status == 126 || r.status == 127)
    return "A autorização para " + acao + " foi recusada; nada foi alterado.";
  return "Erro ao tentar " + acao + "\n" +
         (r.erro.empty() ? "status " + std::to_string(r.status) : r.erro);
}

std::string NomeSemSufixo(const std::string& unidade) {
  // ".service" is eight characters long: "jovsync.service" gives "jovsync", and other names stay
  // as they are.
  return unidade.ends_with(".service") ? unidade.substr(0, unidade.size() - 8) : unidade;
}

}  // namespace configurador

using configurador::OperacaoAgenda;

namespace {

// These texts are both what LStatus shows and the states the handlers compare against, so changing
// one changes the comparisons.
constexpr const char* kNaoInstalado = "Serviço não Instalado";
constexpr const char* kJaInstalado = "Serviço já está instalado";
constexpr const char* kParado = "Serviço Parado";
constexpr const char* kSemSystemd = "Controle do serviço indisponível (sem systemd)";

std::string Texto(const QLineEdit* e) {
  return rtl::Trim(e->text().toStdString());
}

const char* TextoEstado(TServiceState estado) {
  // A value outside the seven listed falls through to kNaoInstalado.
  switch (estado) {
    case TServiceState::ssStopped:
      return kParado;
    case TServiceState::ssStartPending:
      return "Serviço Iniciando";
    case TServiceState::ssStopPending:
      return "Serviço Parando";
    case TServiceState::ssRunning:
      return "Serviço Executando";
    case TServiceState::ssContinuePending:
      return "Serviço tentando Continuar";
    case TServiceState::ssPausePending:
      return "Serviço Pausando";
    case TServiceState::ssPaused:
      return "Serviço Pausado";
  }
  return kNaoInstalado;
}

}  // namespace

void TfmConfiguraEC::IniciaServico() {
  edtNomeExibicao->setText("JovServicoECommerce");
  edtNomeServico->setText("jovsync");  // the packaged unit's name
  try {
    // May replace the default names with those of the unit already installed for this program.
    LocalizaServico();
  } catch (const std::exception&) {
    // No service manager to ask: the service tab says so when it is shown.
  }
}

// Returns true only when a service with the typed name exists but does not run this folder's
// ProgramaServico. If this program's own unit is found, its names are copied in, the edits are
// locked and the result is false. If it is not found, the edits are unlocked and the typed name is
// tried.
bool TfmConfiguraEC::LocalizaServico() {
  TServiceManager gerenciador(CriaGerenciador());
  gerenciador.SetActive(true);
  try {
    TServiceInfo& proprio = gerenciador.GetBinaryPathByName(ProgramaServico);
    // The edit holds the name without .service.
    edtNomeServico->setText(
        QString::fromStdString(configurador::NomeSemSufixo(proprio.ServiceName())));
    edtNomeExibicao->setText(QString::fromStdString(proprio.DisplayName()));
    edtNomeServico->setEnabled(false);
    edtNomeExibicao->setEnabled(false);
    return false;
  } catch (const rtl::Exception&) {
    // Not installed from this folder (any more), or the look-up failed: the typed name.
    edtNomeServico->setEnabled(true);
    edtNomeExibicao->setEnabled(true);
  }
  const std::string nome = Texto(edtNomeServico);
  // A blank name leaves nothing to look up.
  if (nome.empty()) return false;
  try {
    gerenciador.GetServiceByName(nome);
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

std::string TfmConfiguraEC::StatusServico() {
  // All four buttons start disabled; LeEstadoServico enables only those that fit the state it
  // finds.
  for (QPushButton* b : {btnServInstala, btnServDesinstala, btnServInicia, btnServParar})
    b->setEnabled(false);
  if (!GerenciadorDisponivel()) {
    LStatus->setText(kSemSystemd);
    return kSemSystemd;
  }
  std::string resposta = "Problema ao ler status do Serviço";
  try {
    resposta = LeEstadoServico();
  } catch (...) {
    LStatus->setText(QString::fromStdString(resposta));
    throw;
  }
  LStatus->setText(QString::fromStdString(resposta));
  return resposta;
}

bool TfmConfiguraEC::GerenciadorDisponivel() {
  // Activating a manager is the probe: it throws when no service manager answers.
  try {
    TServiceManager gerenciador(CriaGerenciador());
    gerenciador.SetActive(true);
    return true;
  } catch (const std::exception& e) {
    // Told once: the tab is visited again and again.
    if (!FAvisouSemSystemd)
      Mensagem(QString::fromStdString(
                   "O controle do serviço precisa do systemd, e o gerenciador de serviços do "
                   "systemd não respondeu nesta máquina (" +
                   std::string(e.what()) +
                   "). Instalar, Desinstalar, Iniciar e Parar ficam desabilitados; o serviço "
                   "pode ser controlado com systemctl onde o systemd estiver em execução."),
               true);
    // Set after the first failure so the message appears only once per window.
    FAvisouSemSystemd = true;
    return false;
  }
}

std::string TfmConfiguraEC::LeEstadoServico() {
  // Another service already uses the typed name; install stays enabled so that its click reports
  // the clash.
  if (LocalizaServico()) {
    btnServInstala->setEnabled(true);
    return kJaInstalado;
  }
  TServiceManager gerenciador(CriaGerenciador());
  gerenciador.SetActive(true);
  std::string resposta = kNaoInstalado;
  try {
    resposta = TextoEstado(gerenciador.GetServiceByName(Texto(edtNomeServico)).State());
  } catch (const rtl::Exception&) {
    // No service of that name, or a state outside the known ones.
  }
  // Stopped allows uninstall and start, running allows stop, and not installed allows install;
  // pending and paused states leave all four disabled.
  if (resposta == kParado) {
    btnServDesinstala->setEnabled(true);
    btnServInicia->setEnabled(true);
  } else if (resposta == "Serviço Executando") {
    btnServParar->setEnabled(true);
  } else if (resposta == kNaoInstalado) {
    btnServInstala->setEnabled(true);
  }
  return resposta;
}

void TfmConfiguraEC::ConcluiComando(const configurador::ResultadoAjudante& r,
                                    const std::string& acao, CursorEspera& espera) {
  // The status is read while the wait cursor still shows, and the cursor ends before the message
  // box.
  const std::string status = StatusServico();
  espera.Termina();
  const std::string falha = configurador::FalhaAjudante(r, acao);
  const std::string linha = "Status do Serviço : " + status;
  // A failure comes first, followed by the fresh status line.
  Mensagem(QString::fromStdString(falha.empty() ? linha : falha + "\n\n" + linha));
}

void TfmConfiguraEC::btnServInstalaClick() {
  const std::string nome = Texto(edtNomeServico);
  const std::string exibicao = Texto(edtNomeExibicao);
  if (nome.empty() || exibicao.empty()) {
    Mensagem("Preencher o nome do serviço e nome de exibição.", true);
    return;
  }
  // Installing needs the not-installed state; any other state, the kJaInstalado clash included, is
  // refused.
  if (StatusServico() != kNaoInstalado) {
    Mensagem(kJaInstalado);
    return;
  }
  if (!servctl::NomeServicoValido(nome)) {
    Mensagem(
        "O nome do serviço aceita apenas letras, números, \"_\" e \"-\" (até 64), "
        "começando por letra ou número.",
        true);
    return;
  }
  if (!servctl::NomeExibicaoValido(exibicao)) {
    Mensagem(
        "O nome de exibição não pode ter barra invertida nem caracteres de controle "
        "(até 100).",
        true);
    return;
  }
  std::string pasta = rtl::ProgramFolder();
  // Trailing slash dropped except for the root: "/a/b/" becomes "/a/b", and "/" stays.
  if (pasta.size() > 1 && pasta.back() == '/') pasta.pop_back();
  CursorEspera espera;
  // Passed as name, display name, ProgramaServico and folder.
  auto r = ExecutaAjudante({"instalar", nome, exibicao, ProgramaServico, pasta});
  ConcluiComando(r, "instalar o serviço", espera);
}

void TfmConfiguraEC::btnServDesinstalaClick() {
  // Only a stopped service can be uninstalled.
  if (StatusServico() != kParado) {
    Mensagem("Serviço não está instalado ou parado");
    return;
  }
  // With a saved restart task, the box is unchecked so that it differs from FbAgenda.
  // cbAgendaClick then tells the user to save, and SincronizaAgenda deletes the task on that save.
  if (FbAgenda && cbReinicia->isChecked()) {
    cbReinicia->setChecked(false);
    cbAgendaClick();
  }
  CursorEspera espera;
  auto r = ExecutaAjudante({"desinstalar", Texto(edtNomeServico)});
  // Unlocked whether or not the helper succeeded; ConcluiComando's status refresh runs
  // LocalizaServico again, which locks them if this program's unit is still found.
  edtNomeServico->setEnabled(true);
  edtNomeExibicao->setEnabled(true);
  ConcluiComando(r, "desinstalar o serviço", espera);
}

void TfmConfiguraEC::AcaoServico(bool iniciar) {
  const std::string palavra = iniciar ? "iniciar" : "parar";
  try {
    CursorEspera espera;
    // The restart task follows the service, so that a stopped service stays stopped.
    if (!AgendaReinicio(iniciar ? OperacaoAgenda::Ativar : OperacaoAgenda::Desativar)) {
      // A failed task change stops the action here, after AgendaReinicio has shown its message;
      // only the status is refreshed.
      StatusServico();
      return;
    }
    auto r = ExecutaAjudante({palavra, Texto(edtNomeServico)});
    ConcluiComando(r, palavra + " o serviço", espera);
  } catch (const std::exception& e) {
    // Errors outside the helper's result, such as a failing status read, end up here.
    Mensagem(QString::fromStdString("Erro ao tentar " + palavra + " o serviço \r" + e.what()));
  }
}

bool TfmConfiguraEC::AgendaReinicio(OperacaoAgenda operacao) {
  // Creating and deleting always run. Changing the hour, activating and deactivating run only when
  // a task is saved (FbAgenda); otherwise they count as done.
  const bool sempre = operacao == OperacaoAgenda::Criar || operacao == OperacaoAgenda::Excluir;
  if (!sempre && !FbAgenda) return true;
  const std::string nome = Texto(edtNomeServico);
  const std::string hora = edtHoraReinicio->time().toString("HH:mm").toStdString();
  struct Passo {
    const char* comando;
    const char* acao;
    bool hora;
  };
  static const Passo kPassos[] = {
      {"agenda-criar", "criar a agenda de reinício do serviço", true},
      {"agenda-excluir", "excluir a agenda de reinício do serviço", false},
      {"agenda-hora", "alterar a hora de reinício do serviço", true},
      {"agenda-ativar", "ativar a agenda de reinício do serviço", false},
      {"agenda-desativar", "desativar a agenda de reinício do serviço", false}};
  // The enum's integer value indexes kPassos, so the rows must follow the order of the enum's
  // values.
  const Passo& passo = kPassos[static_cast<int>(operacao)];
  std::vector<std::string> argumentos{passo.comando, nome};
  // Only creating and changing the hour pass the time, as HH:mm.
  if (passo.hora) argumentos.push_back(hora);
  // The stopped check below reads LStatus, the text left by the last status read, not a fresh
  // state.
  std::string falha = configurador::FalhaAjudante(ExecutaAjudante(argumentos), passo.acao);
  // A task made for a stopped service waits until the service is started.
  if (falha.empty() && operacao == OperacaoAgenda::Criar && LStatus->text() == kParado)
    falha = configurador::FalhaAjudante(ExecutaAjudante({"agenda-desativar", nome}),
                                        "desativar a agenda de reinício do serviço");
  if (!falha.empty()) Mensagem(QString::fromStdString(falha));
  return falha.empty();
}

void TfmConfiguraEC::SincronizaAgenda() {
  const bool caixa = cbReinicia->isChecked();
  const std::string hora = edtHoraReinicio->time().toString("HH:mm").toStdString();
  // What failed stays different from the saved state, so the next save tries again.
  if (caixa != FbAgenda) {
    // Box and saved state differ, so the task is created or deleted. Example: the box checked at
    // 08:00 with no task saved creates one, then records FbAgenda true and FsHoraInicio "08:00".
    // If the helper fails, both stay as they were and the next save tries again.
    if (AgendaReinicio(caixa ? OperacaoAgenda::Criar : OperacaoAgenda::Excluir)) {
      FbAgenda = caixa;
      FsHoraInicio = hora;
    }
  } else if (hora != FsHoraInicio && AgendaReinicio(OperacaoAgenda::MudarHora)) {
    FsHoraInicio = hora;
  }
}

void TfmConfiguraEC::cbAgendaClick() {
  // Only warns; the change takes effect through SincronizaAgenda on save.
  if (cbReinicia->isChecked() != FbAgenda)
    Mensagem("É necessário clicar em gravar para alteração tenha efeito.", true);
}

void TfmConfiguraEC::edtHrReinicioExit() {
  if (edtHoraReinicio->time().toString("HH:mm").toStdString() != FsHoraInicio)
    Mensagem("É necessário clicar em gravar para alteração tenha efeito.", true);
}

void TfmConfiguraEC::LigaSinaisServicoELog() {
  // Each service button calls its handler through Protegido.
  const std::pair<QPushButton*, void (TfmConfiguraEC::*)()> comandos[] = {
      {btnServInstala, &TfmConfiguraEC::btnServInstalaClick},
      {btnServDesinstala, &TfmConfiguraEC::btnServDesinstalaClick},
      {btnServInicia, &TfmConfiguraEC::btnServIniciaClick},
      {btnServParar, &TfmConfiguraEC::btnServPararClick}};
  for (auto [botao, metodo] : comandos)
    connect(botao, &QPushButton::clicked, this,
            [this, metodo] { Protegido([this, metodo] { (this->*metodo)(); }); });
  connect(cbReinicia, &QCheckBox::clicked, this, [this] { cbAgendaClick(); });
  connect(edtHoraReinicio, &QTimeEdit::editingFinished, this, [this] { edtHrReinicioExit(); });
  connect(PCConfigura, &QTabWidget::currentChanged, this, [this](int indice) {
    // The status is refreshed only when the newly shown tab contains LStatus.
    if (PCConfigura->widget(indice)->isAncestorOf(LStatus)) Protegido([this] { StatusServico(); });
  });
  // The log reloads on a new date, a click on the errors box and every timer tick.
  const auto recarrega = [this] { Protegido([this] { CarregaLog(); }); };
  connect(DTPDtLog, &QDateEdit::dateChanged, this, recarrega);
  connect(CBErros, &QCheckBox::clicked, this, recarrega);
  connect(Timer1, &QTimer::timeout, this, recarrega);
  connect(CBMonitora, &QCheckBox::clicked, this,
          [this] { Protegido([this] { CBMonitoraClick(); }); });
}
