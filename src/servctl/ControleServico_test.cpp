// The helper's commands against a fake system: what it writes, which systemctl commands it
// runs and in which order, and what it refuses before touching anything.
#include "servctl/ControleServico.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "rtl/Files.h"

namespace servctl {
namespace {

// An in-memory system. local and pacote stand for the two unit folders, chamadas records each
// systemctl call as its arguments joined by spaces, and falhas sets the status a given call
// returns.
struct SistemaFalso : Sistema {
  std::map<std::string, std::string> local;   // /etc/systemd/system
  std::map<std::string, std::string> pacote;  // /lib/systemd/system
  std::vector<std::string> chamadas;          // "daemon-reload", "enable x.service", ...
  std::map<std::string, int> falhas;          // a command's status when not 0

  int Systemctl(const std::vector<std::string>& a) override {
    std::string c;
    for (const std::string& p : a) c += (c.empty() ? "" : " ") + p;
    chamadas.push_back(c);
    // A call not listed in falhas succeeds.
    return falhas.count(c) ? falhas[c] : 0;
  }
  std::optional<std::string> LeUnidade(const std::string& u) override {
    // The administrator's folder is read first, so a local file hides a packaged one of the same
    // name.
    if (auto t = LeUnidadeLocal(u)) return t;
    if (pacote.count(u)) return pacote[u];
    return {};
  }
  std::optional<std::string> LeUnidadeLocal(const std::string& u) override {
    if (local.count(u)) return local[u];
    return {};
  }
  // Writes and removals always succeed here, so only systemctl can fail.
  bool GravaUnidade(const std::string& u, const std::string& t) override {
    local[u] = t;
    return true;
  }
  bool RemoveUnidade(const std::string& u) override {
    local.erase(u);
    return true;
  }
  // Every program passes the safety check, so tests reach the later steps without real files.
  std::string ProgramaInseguro(const std::string&) override { return {}; }
};

// A missing golden file fails the test and yields empty text.
std::string Golden(const std::string& nome) {
  std::string texto;
  EXPECT_TRUE(rtl::ReadFileText(std::string(JOV_GOLDEN_DIR) + "/" + nome, texto)) << nome;
  return texto;
}

// The same names as the packaged unit, so its text can be compared with the packaged file.
const Servico kPadrao{"jovsync", "JovServicoECommerce", "/usr/bin/jovsync",
                      "/var/lib/jovsync/prog"};
// Runs /usr/bin/jovsync, so RodaJovsync accepts it. It lacks kMarca, so Nossa does not.
const std::string kJovsyncPacote = "[Service]\nExecStart=/usr/bin/jovsync --home /x\n";
// Runs another program, so iniciar, parar and agenda-criar refuse it.
const std::string kOutroPacote = "[Service]\nExecStart=/usr/sbin/sshd -D\n";

TEST(TextosUnidade, MatchTheGoldenFiles) {
  EXPECT_EQ(TextoUnidade(kPadrao), Golden("jovsync.service"));
  // The display name's '%' must come out doubled, and the dash is kept as UTF-8.
  EXPECT_EQ(TextoUnidade({"loja2", "Loja 2 – 100% online", "/opt/jov/bin/jovsync", "/srv/loja2"}),
            Golden("loja2.service"));
  EXPECT_EQ(TextoTimerReinicio("JovServECommerce", "03:30"),
            Golden("JovServECommerce-reinicio.timer"));
  EXPECT_EQ(TextoServicoReinicio("JovServECommerce"), Golden("JovServECommerce-reinicio.service"));
}

// The installed unit is the packaged one: only the header comment differs for the
// packaged names, so hardening added there reaches installs made from the window.
TEST(TextosUnidade, DefaultInstallIsThePackagedUnit) {
  std::string pacote;
  ASSERT_TRUE(rtl::ReadFileText(JOV_UNIT_FILE, pacote));
  // Drops the packaged file's header up to the first line starting with "[", just as TextoUnidade
  // skips it.
  pacote.erase(0, pacote.find("\n[") + 1);
  EXPECT_EQ(TextoUnidade(kPadrao),
            std::string(kMarca) + ": the jovsync service jovsync\n" + pacote);
}

TEST(NomesHostis, AreRefusedBeforeAnythingIsTouched) {
  // Each name breaks the rule in its own way: an option-like or empty name, a blank, separator,
  // path or shell character, a control or NUL byte, a non-ASCII letter, 65 bytes, a leading "." or
  // "_", or the reserved suffix.
  const std::vector<std::string> servicos = {"",          "-",
                                             "--now",     "-x",
                                             "a b",       "a;b",
                                             "a/b",       "../etc/passwd",
                                             "a.service", "a@b",
                                             "$(id)",     "`id`",
                                             "a\nb",      std::string("a\0b", 3),
                                             "serviço",   std::string(65, 'a'),
                                             "*",         "a'b",
                                             "a\"b",      "a\\b",
                                             ".hidden",   "_x",
                                             "a-reinicio"};
  for (const std::string& nome : servicos) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"instalar", nome, "Jov", "/usr/bin/jovsync", "/var/lib/j"},
          {"desinstalar", nome},
          {"iniciar", nome},
          {"parar", nome},
          {"agenda-criar", nome, "03:00"},
          {"agenda-hora", nome, "03:00"},
          {"agenda-excluir", nome},
          {"agenda-ativar", nome},
          {"agenda-desativar", nome}}) {
      SistemaFalso s;
      // A marked jovsync unit under each name means no later check would refuse, so a kUso can
      // come only from the name check.
      s.local[nome + ".service"] = std::string(kMarca) + "\n" + kJovsyncPacote;
      EXPECT_EQ(Executa(args, s).status, kUso) << args[0] << " [" << nome << "]";
      // The refusal came before any systemctl call or file change.
      EXPECT_TRUE(s.chamadas.empty()) << nome;
      EXPECT_EQ(s.local.size(), 1u) << nome;
    }
  }
  EXPECT_TRUE(NomeServicoValido("JovServECommerce"));
  EXPECT_TRUE(NomeServicoValido("jov_sync-2"));
  // 64 bytes is exactly the limit.
  EXPECT_TRUE(NomeServicoValido(std::string(64, 'a')));
}

TEST(NomesHostis, DisplayNamesPathsAndHours) {
  struct Caso {
    // An empty field takes the valid value, so each row tests only the fields it sets.
    std::string exibicao, programa, pasta, hora;
  };
  const Caso validos{"Jov Serviço – E-Commerce 100%", "/usr/bin/jovsync", "/var/lib/jovsync/prog",
                     "23:59"};
  // The first eleven rows test the display name alone. The later rows each set a bad program,
  // folder and hour together.
  const std::vector<Caso> hostis = {
      {"a\nExecStartPre=/bin/sh -c id", "", "", ""},
      {"a\r", "", "", ""},
      {"a\\", "", "", ""},
      {"a\tb", "", "", ""},
      {"\x7f", "", "", ""},
      {"\xff", "", "", ""},
      {"\xc0\xaf", "", "", ""},      // overlong "/"
      {"\xed\xa0\x80", "", "", ""},  // a surrogate
      {"\xe2\x80", "", "", ""},      // cut short
      {"", "", "", ""},
      {std::string(101, 'x'), "", "", ""},
      {"", "bin/jovsync", "var/lib/j", "24:00"},
      {"", "/usr/bin/../bin/jovsync", "/var/lib/../../etc", "12:60"},
      {"", "/usr/bin/jovsync x", "/var/lib/jov sync", "1:30"},
      {"", "/usr/bin/jovsync;id", "/var/%h", "12:3a"},
      {"", "/usr/bin/sh", "/var/lib/./j", "12-30"},
      {"", "/a//jovsync", "/", "12:300"},
      {"", "/usr/bin/jovsync\n", "/var/lib/j\n", " 12:30"},
  };
  for (const Caso& c : hostis) {
    // Rows that set a program get the valid display name. The all-empty row keeps "" to test an
    // empty display name.
    const std::string exibicao =
        c.exibicao.empty() && !c.programa.empty() ? validos.exibicao : c.exibicao;
    const std::string programa = c.programa.empty() ? validos.programa : c.programa;
    const std::string pasta = c.pasta.empty() ? validos.pasta : c.pasta;
    const std::string hora = c.hora.empty() ? validos.hora : c.hora;
    SistemaFalso s;
    // Only the display-name rows are checked directly against NomeExibicaoValido.
    if (c.programa.empty()) {
      EXPECT_FALSE(NomeExibicaoValido(exibicao)) << exibicao;
    }
    EXPECT_EQ(Executa({"instalar", "jovsync", exibicao, programa, pasta}, s).status, kUso)
        << exibicao << " " << programa << " " << pasta;
    // With a valid hour, agenda-criar passes every check and is refused because the fake has no
    // jovsync.service. A bad hour stops it earlier with kUso.
    EXPECT_EQ(Executa({"agenda-criar", "jovsync", hora}, s).status,
              c.hora.empty() ? kRecusado : kUso)
        << hora;
    EXPECT_TRUE(s.chamadas.empty());
    EXPECT_TRUE(s.local.empty());
  }
  // Each kind of value alone is refused where it is wrong.
  SistemaFalso s;
  // One bad value among valid ones: a program not ending in "/jovsync".
  EXPECT_EQ(
      Executa({"instalar", "jovsync", validos.exibicao, "/usr/bin/jovsync2", validos.pasta}, s)
          .status,
      kUso);
  // A folder with a blank in it.
  EXPECT_EQ(Executa({"instalar", "jovsync", validos.exibicao, validos.programa, "/var/lib/j k"}, s)
                .status,
            kUso);
  // All valid, so this install writes jovsync.service into the fake.
  EXPECT_EQ(
      Executa({"instalar", "jovsync", validos.exibicao, validos.programa, validos.pasta}, s).status,
      kOk);
  EXPECT_EQ(Executa({}, s).status, kUso);
  EXPECT_EQ(Executa({"reboot", "jovsync"}, s).status, kUso);
  // The right command with one argument too many.
  EXPECT_EQ(Executa({"iniciar", "jovsync", "extra"}, s).status, kUso);
  // A refusal quoting what it was given stays one line.
  EXPECT_EQ(Executa({"reboot\n\x1b[2J", "jovsync"}, s).mensagem,
            "comando desconhecido: reboot\\n\\x1b[2J");
}

TEST(Instalar, WritesTheUnitReloadsAndEnables) {
  SistemaFalso s;
  // The trailing slash on the folder is dropped, so the unit matches the same golden file as
  // TextoUnidade given "/srv/loja2".
  Resultado r = Executa(
      {"instalar", "loja2", "Loja 2 – 100% online", "/opt/jov/bin/jovsync", "/srv/loja2/"}, s);
  EXPECT_EQ(r.status, kOk) << r.mensagem;
  EXPECT_EQ(s.local["loja2.service"], Golden("loja2.service"));
  // Enabling does not start the service.
  EXPECT_EQ(s.chamadas, (std::vector<std::string>{"daemon-reload", "enable loja2.service"}));
}

TEST(Instalar, RefusesAnExistingUnitAndReportsAFailedEnable) {
  SistemaFalso s;
  s.pacote["ssh.service"] = kOutroPacote;
  // ssh.service exists only in the package folder, yet it blocks the install.
  EXPECT_EQ(Executa({"instalar", "ssh", "x", "/usr/bin/jovsync", "/var/lib/j"}, s).status,
            kRecusado);
  EXPECT_TRUE(s.local.empty());
  EXPECT_TRUE(s.chamadas.empty());

  // With enable failing, the unit written by the step before it stays in the fake. Only the status
  // and message report the failure.
  s.falhas["enable jov.service"] = 1;
  Resultado r = Executa({"instalar", "jov", "x", "/usr/bin/jovsync", "/var/lib/j"}, s);
  EXPECT_EQ(r.status, kSystemctl);
  EXPECT_EQ(r.mensagem, "systemctl enable jov.service terminou com o status 1");
}

TEST(Desinstalar, RemovesOnlyUnitsItWrote) {
  SistemaFalso s;
  s.pacote["jovsync.service"] = kJovsyncPacote;  // the package's own unit
  s.local["outro.service"] = kJovsyncPacote;     // written by someone else
  // jovsync is only packaged, outro lacks kMarca and nenhum is missing, so all three are refused.
  for (const char* nome : {"jovsync", "outro", "nenhum"})
    EXPECT_EQ(Executa({"desinstalar", nome}, s).status, kRecusado) << nome;
  EXPECT_TRUE(s.chamadas.empty());

  ASSERT_EQ(Executa({"instalar", "loja2", "L", "/opt/jovsync", "/srv/l"}, s).status, kOk);
  s.chamadas.clear();
  EXPECT_EQ(Executa({"desinstalar", "loja2"}, s).status, kOk);
  EXPECT_FALSE(s.local.count("loja2.service"));
  // Removing the file is not a systemctl call, so only two calls appear.
  EXPECT_EQ(s.chamadas, (std::vector<std::string>{"disable --now loja2.service", "daemon-reload"}));
}

TEST(IniciarParar, ActOnJovsyncUnitsOnly) {
  SistemaFalso s;
  s.pacote["jovsync.service"] = kJovsyncPacote;
  s.pacote["ssh.service"] = kOutroPacote;
  EXPECT_EQ(Executa({"iniciar", "jovsync"}, s).status, kOk);
  EXPECT_EQ(Executa({"parar", "jovsync"}, s).status, kOk);
  // ssh.service runs sshd, not jovsync.
  EXPECT_EQ(Executa({"parar", "ssh"}, s).status, kRecusado);
  EXPECT_EQ(Executa({"iniciar", "nenhum"}, s).status, kRecusado);
  EXPECT_EQ(s.chamadas,
            (std::vector<std::string>{"start jovsync.service", "stop jovsync.service"}));
  s.falhas["start jovsync.service"] = 3;
  // A failing start is reported as kSystemctl.
  EXPECT_EQ(Executa({"iniciar", "jovsync"}, s).status, kSystemctl);
}

TEST(Agenda, CreateChangeSwitchAndDelete) {
  SistemaFalso s;
  s.pacote["JovServECommerce.service"] = kJovsyncPacote;
  EXPECT_EQ(Executa({"agenda-criar", "JovServECommerce", "03:30"}, s).status, kOk);
  EXPECT_EQ(s.local["JovServECommerce-reinicio.timer"], Golden("JovServECommerce-reinicio.timer"));
  EXPECT_EQ(s.local["JovServECommerce-reinicio.service"],
            Golden("JovServECommerce-reinicio.service"));
  EXPECT_EQ(Executa({"agenda-hora", "JovServECommerce", "22:05"}, s).status, kOk);
  EXPECT_NE(s.local["JovServECommerce-reinicio.timer"].find("OnCalendar=*-*-* 22:05:00\n"),
            std::string::npos);
  EXPECT_EQ(Executa({"agenda-desativar", "JovServECommerce"}, s).status, kOk);
  EXPECT_EQ(Executa({"agenda-ativar", "JovServECommerce"}, s).status, kOk);
  EXPECT_EQ(Executa({"agenda-excluir", "JovServECommerce"}, s).status, kOk);
  EXPECT_TRUE(s.local.empty());
  // These are the calls of agenda-criar, agenda-hora, agenda-desativar and agenda-ativar in turn,
  // then agenda-excluir, which disables the timer before its files go and systemd reloads.
  EXPECT_EQ(s.chamadas, (std::vector<std::string>{
                            "daemon-reload", "enable --now JovServECommerce-reinicio.timer",
                            "daemon-reload", "try-restart JovServECommerce-reinicio.timer",
                            "disable --now JovServECommerce-reinicio.timer",
                            "enable --now JovServECommerce-reinicio.timer",
                            "disable --now JovServECommerce-reinicio.timer", "daemon-reload"}));
  // Deleting what is not there is done; changing it is not.
  s.chamadas.clear();
  // Neither file remains, so deleting again succeeds without a call, while changing a schedule
  // that is gone is refused.
  EXPECT_EQ(Executa({"agenda-excluir", "JovServECommerce"}, s).status, kOk);
  EXPECT_EQ(Executa({"agenda-ativar", "JovServECommerce"}, s).status, kRecusado);
  EXPECT_EQ(Executa({"agenda-hora", "JovServECommerce", "01:00"}, s).status, kRecusado);
  EXPECT_TRUE(s.chamadas.empty());
}

TEST(Agenda, LeavesTimersItDidNotWriteAndNeedsAJovsyncService) {
  SistemaFalso s;
  // backup runs jovsync, but its restart timer was written by someone else.
  s.pacote["backup.service"] = kJovsyncPacote;
  s.local["backup-reinicio.timer"] = "[Timer]\nOnCalendar=daily\n";
  s.pacote["ssh.service"] = kOutroPacote;
  // Refused because the timer exists without kMarca; it is never overwritten.
  EXPECT_EQ(Executa({"agenda-criar", "backup", "03:00"}, s).status, kRecusado);
  EXPECT_EQ(Executa({"agenda-excluir", "backup"}, s).status, kRecusado);
  // A timer without kMarca is not this helper's to switch off.
  EXPECT_EQ(Executa({"agenda-desativar", "backup"}, s).status, kRecusado);
  EXPECT_EQ(Executa({"agenda-criar", "ssh", "03:00"}, s).status, kRecusado);
  // The foreign timer is still there and no systemctl call was made.
  EXPECT_EQ(s.local.size(), 1u);
  EXPECT_TRUE(s.chamadas.empty());
}

}  // namespace
}  // namespace servctl
