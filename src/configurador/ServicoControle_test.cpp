// The service tab against a fake systemd: the window's commands go through the real
// helper logic (servctl::Executa) over a fake system whose systemctl changes a fake
// service manager, so what the window asks is what the helper accepts.
#include "configurador/ServicoControle.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <algorithm>
#include <map>
#include <set>

#include "configurador/ConfiguradorTeste.h"
#include "rtl/Files.h"
#include "servctl/ControleServico.h"
#include "servico/FakeServiceBackend.h"

using configurador::OperacaoAgenda;
using configurador::ResultadoAjudante;
using configurador::teste::Ambiente;

namespace {

// The path the window is given as the service's program; a unit whose ExecStart is this path
// counts as this folder's own service, and any other path counts as a copy installed elsewhere.
constexpr const char* kPrograma = "/opt/jov/bin/jovsync";

// systemd as the helper sees it: unit files, and systemctl acting on the manager's world.
struct SystemdFalso : servctl::Sistema {
  // Each FakeServiceBackend made by CriaGerenciador gets this same world, so a state changed
  // through the helper's systemctl is what the window reads next.
  std::shared_ptr<FakeServiceWorld> mundo = std::make_shared<FakeServiceWorld>();
  // Unit file name to the text the helper wrote; Recarrega turns these into units, and
  // RemoveUnidade erases them.
  std::map<std::string, std::string> arquivos;
  std::map<std::string, bool> timers;  // enabled
  // Keyed by the arguments joined with single spaces, as in "start jovsync.service"; a match
  // returns that status before anything else is changed.
  std::map<std::string, int> falhas;   // systemctl command -> status

  int Systemctl(const std::vector<std::string>& a) override {
    std::string c;
    for (const std::string& p : a) c += (c.empty() ? "" : " ") + p;
    if (falhas.count(c)) return falhas[c];
    // The unit is taken as the last argument, so "disable --now x.service" still acts on
    // x.service.
    const std::string& unidade = a.back();
    // The reload runs first, so the world matches the files before any timer or service change
    // below; "daemon-reload" is not a timer and not a start or stop, so nothing else happens for
    // it.
    if (a[0] == "daemon-reload") Recarrega();
    if (unidade.ends_with(".timer")) {
      if (a[0] == "enable") timers[unidade] = true;
      if (a[0] == "disable") timers[unidade] = false;
    } else if (a[0] == "start") {
      mundo->Unit(unidade).entry.status.activeState = "active";
    } else if (a[0] == "stop" || (a[0] == "disable" && a[1] == "--now")) {
      mundo->Unit(unidade).entry.status.activeState = "inactive";
    }
    return 0;
  }
  // The units the helper wrote appear and disappear with their files.
  void Recarrega() {
    // Only units this fake made from files are dropped when their file is gone; units a test added
    // itself stay.
    std::erase_if(mundo->units, [this](const FakeUnit& u) {
      return criadas.count(u.entry.name) && !arquivos.count(u.entry.name);
    });
    for (const auto& [nome, texto] : arquivos) {
      // Timers and the restart task's own service never become units, so only the main service
      // shows in the manager.
      if (!nome.ends_with(".service") || nome.ends_with("-reinicio.service")) continue;
      // A unit already made is kept as it is, so a reload does not reset its state to inactive.
      if (criadas.count(nome) &&
          std::any_of(mundo->units.begin(), mundo->units.end(),
                      [&](const FakeUnit& u) { return u.entry.name == nome; }))
        continue;
      // Reads the text after "\n<chave>=" up to the first character of `fim`: find points at the
      // newline, and size + 2 skips the newline, the key and the '='. With fim " \n",
      // "\nExecStart=/opt/jov/bin/jovsync --x\n" gives "/opt/jov/bin/jovsync".
      auto valor = [&texto](const std::string& chave, const char* fim) {
        size_t i = texto.find("\n" + chave + "=") + chave.size() + 2;
        return texto.substr(i, texto.find_first_of(fim, i) - i);
      };
      mundo->units.push_back(
          MakeFakeUnit(nome, valor("Description", "\n"), valor("ExecStart", " \n"), "inactive"));
      criadas.insert(nome);
    }
  }
  // Names of units made from files, which keeps Recarrega from removing or rebuilding units a test
  // added itself.
  std::set<std::string> criadas;
  // A unit of the world with no file here reads as a one-line [Service] holding its program, so
  // the helper can see services installed from other folders; otherwise the file written here is
  // read.
  std::optional<std::string> LeUnidade(const std::string& u) override {
    for (const FakeUnit& f : mundo->units)
      if (f.entry.name == u && !arquivos.count(u))
        return "[Service]\nExecStart=" + f.config.execStartPath + "\n";
    return LeUnidadeLocal(u);
  }
  std::optional<std::string> LeUnidadeLocal(const std::string& u) override {
    if (arquivos.count(u)) return arquivos[u];
    return {};
  }
  bool GravaUnidade(const std::string& u, const std::string& t) override {
    arquivos[u] = t;
    return true;
  }
  bool RemoveUnidade(const std::string& u) override {
    arquivos.erase(u);
    return true;
  }
  std::string ProgramaInseguro(const std::string&) override { return {}; }
};

class ServicoTeste : public ::testing::Test {
 protected:
  // Every test starts with the window wired to the fake systemd through Liga.
  ServicoTeste() : ambiente_("servico", false) { Liga(*ambiente_.janela); }

  void Liga(TfmConfiguraEC& j) {
    j.ProgramaServico = kPrograma;
    j.CriaGerenciador = [this] { return std::make_unique<FakeServiceBackend>(systemd_.mundo); };
    // Each argument list is recorded; a nonzero recusa_ answers as a refused pkexec with that
    // status and the helper never runs, otherwise the real helper logic runs against the fake
    // system.
    j.ExecutaAjudante = [this](const std::vector<std::string>& argumentos) {
      chamadas_.push_back(argumentos);
      if (recusa_) return ResultadoAjudante{recusa_, true, "Request dismissed"};
      servctl::Resultado r = servctl::Executa(argumentos, systemd_);
      return ResultadoAjudante{r.status, true, r.mensagem};
    };
  }
  TfmConfiguraEC& Janela() { return *ambiente_.janela; }
  QString Mensagem() { return ambiente_.mensagens.Ultima(); }
  // The commands enabled, in the order Instalar, Desinstalar, Iniciar, Parar.
  std::string Habilitados() {
    std::string s;
    for (QPushButton* b : {Janela().btnServInstala, Janela().btnServDesinstala,
                           Janela().btnServInicia, Janela().btnServParar})
      s += b->isEnabled() ? "1" : "0";
    return s;
  }
  void Unidade(const std::string& nome, const std::string& exibicao, const std::string& programa,
               const std::string& estado, const std::string& congelado = "running") {
    systemd_.mundo->units.push_back(MakeFakeUnit(nome, exibicao, programa, estado));
    // The freezer state is set after creation, so a case can be active and paused at the same
    // time.
    systemd_.mundo->units.back().entry.status.freezerState = congelado;
  }

  Ambiente ambiente_;
  SystemdFalso systemd_;
  std::vector<std::vector<std::string>> chamadas_;
  // 0 lets the helper run; 126 or 127 makes every helper call act as a refused authorization.
  int recusa_ = 0;
};

TEST_F(ServicoTeste, StateDecidesTextAndCommands) {
  struct Caso {
    const char* ativo;
    const char* congelado;
    const char* texto;
    const char* habilitados;
  };
  const Caso casos[] = {
      {"inactive", "running", "Serviço Parado", "0110"},
      {"failed", "running", "Serviço Parado", "0110"},
      {"activating", "running", "Serviço Iniciando", "0000"},
      {"deactivating", "running", "Serviço Parando", "0000"},
      {"active", "running", "Serviço Executando", "0001"},
      {"active", "thawing", "Serviço tentando Continuar", "0000"},
      {"active", "freezing", "Serviço Pausando", "0000"},
      {"active", "frozen", "Serviço Pausado", "0000"},
      {"maintenance", "running", "Serviço não Instalado", "1000"},
      {nullptr, nullptr, "Serviço não Instalado", "1000"},
  };
  for (const Caso& c : casos) {
    // The world is emptied for each case, so the null case has no unit at all.
    systemd_.mundo->units.clear();
    if (c.ativo) Unidade("jovsync.service", "Jov", "/outro/jovsync", c.ativo, c.congelado);
    Janela().edtNomeServico->setText("jovsync");
    // A service of this name from another folder reads as installed elsewhere, unless
    // its state is looked up by name: here the program is this folder's.
    if (c.ativo) systemd_.mundo->units.back().config.execStartPath = kPrograma;
    EXPECT_EQ(Janela().StatusServico(), c.texto) << c.texto;
    EXPECT_EQ(Janela().LStatus->text().toStdString(), c.texto);
    EXPECT_EQ(Habilitados(), c.habilitados) << c.texto;
  }
  // Without systemd: said once, in Portuguese, and every command disabled.
  systemd_.mundo->reachable = false;
  const size_t antes = ambiente_.mensagens.Lista.size();
  for (int visita = 0; visita < 3; ++visita) {
    // Leaving the tab and coming back to tab 4 refreshes the state; three visits must still add
    // only one message, as checked below.
    Janela().PCConfigura->setCurrentIndex(0);
    Janela().PCConfigura->setCurrentIndex(4);
    EXPECT_EQ(Janela().LStatus->text(), "Controle do serviço indisponível (sem systemd)");
    EXPECT_EQ(Habilitados(), "0000");
  }
  ASSERT_EQ(ambiente_.mensagens.Lista.size(), antes + 1);
  EXPECT_TRUE(Mensagem().startsWith("O controle do serviço precisa do systemd"))
      << Mensagem().toStdString();
  // Once systemd answers again, the state is read normally with no unit present.
  systemd_.mundo->reachable = true;
  EXPECT_EQ(Janela().StatusServico(), "Serviço não Instalado");
  EXPECT_EQ(Habilitados(), "1000");
}

TEST_F(ServicoTeste, FindsTheServiceOfThisFolderUnderItsOwnName) {
  // The unit has a name other than the one typed but runs this folder's program, so FormCreate
  // takes its names and locks both fields.
  Unidade("loja2.service", "Loja Dois", kPrograma, "active");
  Janela().FormCreate();
  EXPECT_EQ(Janela().edtNomeServico->text(), "loja2");
  EXPECT_EQ(Janela().edtNomeExibicao->text(), "Loja Dois");
  EXPECT_FALSE(Janela().edtNomeServico->isEnabled());
  EXPECT_FALSE(Janela().edtNomeExibicao->isEnabled());
  Janela().PCConfigura->setCurrentIndex(4);
  EXPECT_EQ(Janela().LStatus->text(), "Serviço Executando");
  // Removed outside the window: the names can be typed again.
  systemd_.mundo->units.clear();
  EXPECT_EQ(Janela().StatusServico(), "Serviço não Instalado");
  EXPECT_TRUE(Janela().edtNomeServico->isEnabled());
}

TEST_F(ServicoTeste, ASecondCopyIsInstalledUnderANewName) {
  // The default name is taken by a unit from another folder, so install is offered but refused
  // with a message and no helper call.
  Unidade("jovsync.service", "Jov", "/outra/pasta/jovsync", "active");
  Janela().FormCreate();
  EXPECT_EQ(Janela().StatusServico(), "Serviço já está instalado");
  EXPECT_EQ(Habilitados(), "1000");
  Janela().btnServInstala->click();
  EXPECT_EQ(Mensagem(), "Serviço já está instalado");
  EXPECT_TRUE(chamadas_.empty());

  Janela().edtNomeServico->setText("loja2");
  Janela().btnServInstala->click();
  ASSERT_EQ(chamadas_.size(), 1u);
  std::string pasta = rtl::ProgramFolder();
  // The folder sent to the helper is ProgramFolder with its last character dropped.
  pasta.pop_back();
  // The helper receives the command, the name, a fixed service identifier, the program and the
  // folder, in that order.
  EXPECT_EQ(chamadas_[0], (std::vector<std::string>{"instalar", "loja2", "JovServicoECommerce",
                                                    kPrograma, pasta}));
  EXPECT_EQ(Mensagem(), "Status do Serviço : Serviço Parado");
  EXPECT_FALSE(Janela().edtNomeServico->isEnabled());
  // The other folder's unit keeps running after the new copy is installed.
  EXPECT_EQ(systemd_.mundo->Unit("jovsync.service").entry.status.activeState, "active");
}

TEST_F(ServicoTeste, InstallStartStopUninstall) {
  Janela().FormCreate();
  // The button is forced on with an empty name so the click reaches the check that both names are
  // filled.
  Janela().edtNomeServico->setText("");
  Janela().btnServInstala->setEnabled(true);
  Janela().btnServInstala->click();
  EXPECT_EQ(Mensagem(), "Preencher o nome do serviço e nome de exibição.");
  EXPECT_TRUE(chamadas_.empty());

  Janela().edtNomeServico->setText("jovsync");
  EXPECT_EQ(Janela().StatusServico(), "Serviço não Instalado");
  Janela().btnServInstala->click();
  EXPECT_EQ(Mensagem(), "Status do Serviço : Serviço Parado");
  EXPECT_EQ(Habilitados(), "0110");
  EXPECT_NE(systemd_.arquivos["jovsync.service"].find("ExecStart=/opt/jov/bin/jovsync"),
            std::string::npos);

  Janela().btnServInicia->click();
  EXPECT_EQ(Mensagem(), "Status do Serviço : Serviço Executando");
  // The handler is called directly, since its button is off while running; uninstalling a running
  // service is refused.
  Janela().btnServDesinstalaClick();
  EXPECT_EQ(Mensagem(), "Serviço não está instalado ou parado");
  Janela().btnServParar->click();
  EXPECT_EQ(Mensagem(), "Status do Serviço : Serviço Parado");
  Janela().btnServDesinstala->click();
  EXPECT_EQ(Mensagem(), "Status do Serviço : Serviço não Instalado");
  EXPECT_TRUE(Janela().edtNomeServico->isEnabled());
  // Uninstalling removes every file the helper wrote, restart task included.
  EXPECT_TRUE(systemd_.arquivos.empty());

  std::vector<std::string> comandos;
  // Each call is reduced to its command and service name.
  for (const auto& c : chamadas_) comandos.push_back(c[0] + " " + c[1]);
  EXPECT_EQ(comandos, (std::vector<std::string>{"instalar jovsync", "iniciar jovsync",
                                                "parar jovsync", "desinstalar jovsync"}));
}

TEST_F(ServicoTeste, RefusedElevationAndFailedCommandsAreReported) {
  Janela().FormCreate();
  // Both pkexec refusal statuses give the same message, and the state read afterwards still shows
  // no service.
  for (int status : {126, 127}) {
    recusa_ = status;
    Janela().btnServInstala->click();
    EXPECT_EQ(Mensagem(),
              "A autorização para instalar o serviço foi recusada; nada foi alterado."
              "\n\nStatus do Serviço : Serviço não Instalado");
  }
  recusa_ = 0;
  Janela().btnServInstala->click();
  // The failing systemctl status is passed up through the helper's error text into the window's
  // message.
  systemd_.falhas["start jovsync.service"] = 1;
  Janela().btnServInicia->click();
  EXPECT_EQ(Mensagem(),
            "Erro ao tentar iniciar o serviço\nsystemctl start jovsync.service terminou "
            "com o status 1\n\nStatus do Serviço : Serviço Parado");

  // iniciou false stands for pkexec itself failing to start, a different message from a refusal.
  Janela().ExecutaAjudante = [](const std::vector<std::string>&) {
    return ResultadoAjudante{0, false, "No such file or directory"};
  };
  Janela().btnServInicia->click();
  EXPECT_TRUE(Mensagem().startsWith("Não foi possível executar o pkexec para iniciar o serviço"));
}

TEST_F(ServicoTeste, HostileNamesNeverReachTheHelper) {
  Janela().FormCreate();
  // Each name is rejected by the window before any helper call; the handler is called directly so
  // the button state does not matter.
  for (const char* nome : {"x; rm -rf /", "--now", "../../etc/x", "a.service", "$(id)", "a b"}) {
    Janela().edtNomeServico->setText(nome);
    Janela().btnServInstalaClick();
    EXPECT_TRUE(Mensagem().startsWith("O nome do serviço aceita apenas")) << nome;
  }
  Janela().edtNomeServico->setText("ok");
  // The display name holds a backslash and an n, not a newline, and is still rejected.
  Janela().edtNomeExibicao->setText("a\\nExecStartPre=/bin/sh");
  Janela().btnServInstalaClick();
  EXPECT_TRUE(Mensagem().startsWith("O nome de exibição")) << Mensagem().toStdString();
  EXPECT_TRUE(chamadas_.empty());
}

TEST_F(ServicoTeste, RestartTaskFollowsSavesAndTheService) {
  Janela().FormCreate();
  Janela().btnServInstala->click();
  // The install call is dropped so only the calls made for the task are compared.
  chamadas_.clear();
  auto& j = Janela();
  j.edtHoraReinicio->setTime(QTime(3, 30));
  j.cbReinicia->setChecked(true);
  j.SincronizaAgenda();  // created while the service is stopped: disabled at once
  EXPECT_TRUE(j.FbAgenda);
  EXPECT_EQ(j.FsHoraInicio, "03:30");
  // The task exists with its time in the file but its timer stays disabled while the service is
  // stopped.
  EXPECT_FALSE(systemd_.timers["jovsync-reinicio.timer"]);
  EXPECT_NE(systemd_.arquivos["jovsync-reinicio.timer"].find("OnCalendar=*-*-* 03:30:00"),
            std::string::npos);

  // Starting the service also enables the timer; the call order below shows the task is activated
  // before the service starts.
  j.btnServInicia->click();
  EXPECT_TRUE(systemd_.timers["jovsync-reinicio.timer"]);
  j.edtHoraReinicio->setTime(QTime(22, 5));
  j.SincronizaAgenda();
  EXPECT_EQ(j.FsHoraInicio, "22:05");
  j.btnServParar->click();
  EXPECT_FALSE(systemd_.timers["jovsync-reinicio.timer"]);
  j.cbReinicia->setChecked(false);
  j.SincronizaAgenda();
  EXPECT_FALSE(j.FbAgenda);
  EXPECT_FALSE(systemd_.arquivos.count("jovsync-reinicio.timer"));

  std::vector<std::string> comandos;
  // A call with three arguments keeps the third, so {"agenda-criar", "jovsync", "03:30"} becomes
  // "agenda-criar 03:30".
  for (const auto& c : chamadas_) comandos.push_back(c.front() + (c.size() == 3 ? " " + c[2] : ""));
  EXPECT_EQ(comandos, (std::vector<std::string>{"agenda-criar 03:30", "agenda-desativar",
                                                "agenda-ativar", "iniciar", "agenda-hora 22:05",
                                                "agenda-desativar", "parar", "agenda-excluir"}));
  // Without an active task, start and stop leave it alone.
  chamadas_.clear();
  // The task was deleted above, so starting the service makes only the "iniciar" call.
  j.btnServInicia->click();
  EXPECT_EQ(chamadas_.size(), 1u);
}

TEST_F(ServicoTeste, ARefusedTaskChangeIsTriedAgainAtTheNextSave) {
  Janela().FormCreate();
  Janela().btnServInstala->click();
  auto& j = Janela();
  j.cbReinicia->setChecked(true);
  recusa_ = 126;
  // Creating the task is refused, so FbAgenda stays false and the message says nothing changed.
  j.SincronizaAgenda();
  EXPECT_FALSE(j.FbAgenda);
  EXPECT_EQ(Mensagem(),
            "A autorização para criar a agenda de reinício do serviço foi recusada; nada foi "
            "alterado.");
  // A refused task step stops the start before the service is touched.
  j.FbAgenda = true;
  const size_t antes = chamadas_.size();
  j.btnServInicia->click();
  EXPECT_EQ(chamadas_.size(), antes + 1);
  EXPECT_EQ(chamadas_.back()[0], "agenda-ativar");
  // The next save sees the task missing and creates it again now that authorization is given.
  j.FbAgenda = false;
  recusa_ = 0;
  j.SincronizaAgenda();
  EXPECT_TRUE(j.FbAgenda);
  EXPECT_TRUE(systemd_.arquivos.count("jovsync-reinicio.timer"));
}

TEST_F(ServicoTeste, RemindersToSave) {
  auto& j = Janela();
  // The time edit is set to the saved time, so only the checkbox differs from what was saved.
  j.edtHoraReinicio->setTime(QTime::fromString(QString::fromStdString(j.FsHoraInicio), "HH:mm"));
  j.cbReinicia->click();
  EXPECT_EQ(Mensagem(), "É necessário clicar em gravar para alteração tenha efeito.");
  const size_t n = ambiente_.mensagens.Lista.size();
  // Going back to the saved check state and the saved time adds no reminder.
  j.cbReinicia->click();  // back to the saved state
  j.edtHrReinicioExit();  // same time as saved
  EXPECT_EQ(ambiente_.mensagens.Lista.size(), n);
  j.edtHoraReinicio->setTime(QTime(5, 0));
  j.edtHrReinicioExit();
  EXPECT_EQ(ambiente_.mensagens.Lista.size(), n + 1);
}

// A save through the window with the ERP: the file says the task is on and the task exists.
TEST(ServicoGravacao, SavingCreatesTheTask) {
  Ambiente a("servico_grava");
  std::vector<std::vector<std::string>> chamadas;
  // Every helper call succeeds, since a default ResultadoAjudante has status 0 and iniciou true.
  a.janela->ExecutaAjudante = [&chamadas](const std::vector<std::string>& argumentos) {
    chamadas.push_back(argumentos);
    return ResultadoAjudante{};
  };
  a.janela->FormCreate();
  a.janela->cbReinicia->setChecked(true);
  a.janela->edtHoraReinicio->setTime(QTime(4, 15));
  ASSERT_TRUE(a.janela->Grava());
  EXPECT_EQ(a.mensagens.Ultima(), "Arquivo gravado");
  EXPECT_NE(a.LeINI().find("Ativa=S"), std::string::npos);
  ASSERT_FALSE(chamadas.empty());
  // The save creates the task with the service name and the time chosen in the window.
  EXPECT_EQ(chamadas[0], (std::vector<std::string>{"agenda-criar", "jovsync", "04:15"}));
  EXPECT_TRUE(a.janela->FbAgenda);
}

}  // namespace
