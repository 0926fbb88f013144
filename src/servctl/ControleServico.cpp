/*
 * Carries out the helper's commands. Executa looks the first argument up in a fixed table, checks
 * the argument count, the service name and, where one is taken, the hour, and only then hands the
 * arguments to that command's handler. Handlers read unit files through Sistema to decide whether
 * a unit may be touched: some refuse units without kMarca, others units that do not run jovsync.
 * They then run their writes, removals and systemctl calls through Passos, which stops at the
 * first failure without undoing earlier steps. Every refusal goes through Falha, so quoted outside
 * text stays on one line.
 */
#include "servctl/ControleServico.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "rtl/EscapeControlChars.h"
#include "servctl/UnidadeModelo.h"

namespace servctl {
namespace {

// ASCII letters and digits only. A byte of a multibyte character never matches, whether char is
// signed or not.
bool Letra(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Well-formed UTF-8 without overlong forms, surrogates or values above U+10FFFF.
bool Utf8Valido(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    // The lead byte gives n, the number of continuation bytes: 110xxxxx gives 1, 1110xxxx gives 2
    // and 11110xxx gives 3. A stray continuation byte 10xxxxxx, or 0xF8 and above, fails at once.
    if (c >= 0x80) {
      if ((c >> 5) == 0x6)
        n = 1;
      else if ((c >> 4) == 0xE)
        n = 2;
      else if ((c >> 3) == 0x1E)
        n = 3;
      else
        return false;
    }
    // The whole sequence must fit, with its last byte at i + n. For "abc\xC3", i is 3, n is 1 and
    // the size is 4, so it fails here. For n of 0 this never triggers, as i < size.
    if (i + n >= s.size()) return false;
    // Keeps the lead byte's payload bits: a mask of 0x1F, 0x0F or 0x07 for n of 1, 2 or 3. For "ç"
    // (C3 A7) v starts at 0x03, then (0x03 << 6) | 0x27 gives 0xE7.
    unsigned v = n == 0 ? c : c & (0x3F >> n);
    for (size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      v = (v << 6) | (d & 0x3F);
    }
    // kMinimo holds the smallest value each length may encode. C0 AF decodes to 0x2F, below 0x80,
    // so the overlong "/" fails. Leads F5 to F7 pass the length test above but decode above
    // 0x10FFFF.
    static const unsigned kMinimo[] = {0, 0x80, 0x800, 0x10000};
    if (v < kMinimo[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// A service's own unit name. NomeServicoValido refuses names ending in "-reinicio", so this can
// never equal another service's restart unit; for example, "x-reinicio.service" is
// ServicoReinicio("x").
std::string Unidade(const std::string& nome) {
  return nome + ".service";
}
std::string Timer(const std::string& nome) {
  return nome + "-reinicio.timer";
}
std::string ServicoReinicio(const std::string& nome) {
  return nome + "-reinicio.service";
}

// A missing unit is never counted as written by this helper. Only text beginning with kMarca is.
bool Nossa(const std::optional<std::string>& texto) {
  return texto && std::string_view(*texto).starts_with(kMarca);
}

// Whether the first ExecStart line of a unit runs a program named jovsync.
bool RodaJovsync(const std::optional<std::string>& texto) {
  if (!texto) return false;
  std::istringstream linhas(*texto);
  for (std::string linha; std::getline(linhas, linha);) {
    // Keys are matched from the start of the line, so an indented ExecStart= line is skipped.
    if (!linha.starts_with("ExecStart=")) continue;
    // The program word ends at the first space. With no space, find gives npos and substr runs to
    // the end of the line.
    std::string programa = linha.substr(10, linha.find(' ', 10) - 10);
    // Strips systemd's ExecStart prefixes, so "-/usr/bin/jovsync" still counts.
    while (!programa.empty() && std::string_view("@-:+!").find(programa[0]) != std::string::npos)
      programa.erase(0, 1);
    // Only the first ExecStart= line decides; later ones are never read.
    return programa == "jovsync" || programa.ends_with("/jovsync");
  }
  return false;
}

// Drops trailing slashes but keeps a lone "/". "/srv/loja2/" becomes "/srv/loja2", which
// CaminhoValido would otherwise refuse for the "//" its appended slash makes.
std::string SemBarraFinal(std::string pasta) {
  while (pasta.size() > 1 && pasta.back() == '/') pasta.pop_back();
  return pasta;
}

// Why `caminho` and the folders above it are not root's alone; empty when they are.
std::string PastasInseguras(const std::string& caminho) {
  // Walks from the whole path up to "/". For "/usr/bin/jovsync" it checks "/usr/bin/jovsync",
  // "/usr/bin", "/usr" and then "/". rfind from fim - 1 finds the slash that ends the next shorter
  // prefix.
  for (size_t fim = caminho.size(); fim != std::string::npos; fim = caminho.rfind('/', fim - 1)) {
    const std::string parte = fim == 0 ? "/" : caminho.substr(0, fim);
    struct stat st;
    // stat follows links, so each prefix is judged by what it points to. A part that cannot be
    // read ends the walk with its error text.
    if (::stat(parte.c_str(), &st) != 0) return parte + ": " + std::strerror(errno);
    if (st.st_uid != 0) return parte + " pertence ao usuário " + std::to_string(st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return parte + " pode ser alterado por outros usuários";
    // At fim 0 the root has just been checked. Stopping here keeps rfind from being called with
    // fim - 1 wrapping around.
    if (fim == 0) break;
  }
  return {};
}

// The message is one line whatever outside text (a name, a path) it quotes.
Resultado Falha(int status, const std::string& mensagem) {
  return {status, rtl::EscapeControlChars(mensagem)};
}

// Runs systemctl; a failure names the command and its status.
Resultado Systemctl(Sistema& s, const std::vector<std::string>& argumentos) {
  const int r = s.Systemctl(argumentos);
  if (r == 0) return {};
  std::string comando = "systemctl";
  for (const std::string& a : argumentos) comando += " " + a;
  // For example: "systemctl enable jov.service terminou com o status 1".
  return Falha(kSystemctl, comando + " terminou com o status " + std::to_string(r));
}

// Runs the steps in order, stopping at the first failure.
Resultado Passos(std::initializer_list<std::function<Resultado()>> passos) {
  // Steps run in list order. The failed step's Resultado is returned, and steps already done stay
  // done. The callers' lambdas capture by reference, which holds because every step runs before
  // Passos returns.
  for (const auto& passo : passos) {
    Resultado r = passo();
    if (r.status != kOk) return r;
  }
  return {};
}

Resultado Grava(Sistema& s, const std::string& unidade, const std::string& texto) {
  if (s.GravaUnidade(unidade, texto)) return {};
  return Falha(kArquivo, "não foi possível gravar a unidade " + unidade);
}

Resultado Remove(Sistema& s, const std::string& unidade) {
  if (s.RemoveUnidade(unidade)) return {};
  return Falha(kArquivo, "não foi possível remover a unidade " + unidade);
}

// a[1] to a[4] exist because Executa checked the count of 5 first. The folder loses its trailing
// slashes before it is checked or written.
Resultado Instala(const std::vector<std::string>& a, Sistema& s) {
  Servico sv{a[1], a[2], a[3], SemBarraFinal(a[4])};
  if (!NomeExibicaoValido(sv.exibicao)) return Falha(kUso, "nome de exibição inválido");
  if (!CaminhoValido(sv.programa) || !sv.programa.ends_with("/jovsync"))
    return Falha(kUso, "o programa deve ser um caminho absoluto terminado em /jovsync");
  if (!CaminhoValido(sv.pasta)) return Falha(kUso, "pasta inválida");
  // On the real system Sistema answers this with ProgramaInseguro below; every check here runs
  // before anything is written.
  if (std::string motivo = s.ProgramaInseguro(sv.programa); !motivo.empty())
    return Falha(kRecusado, "o programa " + sv.programa + " não é confiável: " + motivo);
  const std::string unidade = Unidade(sv.nome);
  // LeUnidade searches every unit folder, so a packaged unit of that name blocks the install as
  // much as an administrator's one.
  if (s.LeUnidade(unidade)) return Falha(kRecusado, "a unidade " + unidade + " já existe");
  // daemon-reload runs after the file is written so that systemd knows the unit before it is
  // enabled. The unit is enabled but not started.
  return Passos({[&] { return Grava(s, unidade, TextoUnidade(sv)); },
                 [&] { return Systemctl(s, {"daemon-reload"}); },
                 [&] {
                   return Systemctl(s, {"enable", unidade});
                 }});
}

Resultado Desinstala(const std::vector<std::string>& a, Sistema& s) {
  const std::string unidade = Unidade(a[1]);
  // Only a file in the administrator's folder that starts with kMarca may be removed. The
  // package's own unit, and units written by others, are refused.
  if (!Nossa(s.LeUnidadeLocal(unidade)))
    return Falha(kRecusado, "a unidade " + unidade + " não foi instalada pelo configurador");
  // The unit is stopped and disabled while its file still exists; then the file is removed and
  // systemd reloaded.
  return Passos({[&] {
                   return Systemctl(s, {"disable", "--now", unidade});
                 },
                 [&] { return Remove(s, unidade); },
                 [&] { return Systemctl(s, {"daemon-reload"}); }});
}

Resultado Controla(const std::vector<std::string>& a, Sistema& s) {
  const std::string unidade = Unidade(a[1]);
  // The unit may sit in any unit folder but must run jovsync.
  if (!RodaJovsync(s.LeUnidade(unidade)))
    return Falha(kRecusado, "a unidade " + unidade + " não existe ou não executa o jovsync");
  // The table maps only "iniciar" and "parar" to this handler, so any other word here means stop.
  return Systemctl(s, {a[0] == "iniciar" ? "start" : "stop", unidade});
}

Resultado AgendaCria(const std::vector<std::string>& a, Sistema& s) {
  const std::string& nome = a[1];
  if (!RodaJovsync(s.LeUnidade(Unidade(nome))))
    return Falha(kRecusado, "a unidade " + Unidade(nome) + " não existe ou não executa o jovsync");
  // An existing timer or restart service is overwritten only when it carries kMarca, so creating a
  // schedule twice rewrites it.
  for (const std::string& u : {Timer(nome), ServicoReinicio(nome)}) {
    auto texto = s.LeUnidade(u);
    if (texto && !Nossa(texto)) return Falha(kRecusado, "a unidade " + u + " já existe");
  }
  // The restart service is written before the timer whose Unit= names it. The timer is then
  // enabled and started in one call.
  return Passos({[&] { return Grava(s, ServicoReinicio(nome), TextoServicoReinicio(nome)); },
                 [&] { return Grava(s, Timer(nome), TextoTimerReinicio(nome, a[2])); },
                 [&] { return Systemctl(s, {"daemon-reload"}); },
                 [&] {
                   return Systemctl(s, {"enable", "--now", Timer(nome)});
                 }});
}

Resultado AgendaExclui(const std::vector<std::string>& a, Sistema& s) {
  const std::string& nome = a[1];
  // Only the administrator's folder is read. If either file is there without kMarca, nothing is
  // touched.
  auto timer = s.LeUnidadeLocal(Timer(nome));
  auto servico = s.LeUnidadeLocal(ServicoReinicio(nome));
  if ((timer && !Nossa(timer)) || (servico && !Nossa(servico)))
    return Falha(kRecusado, "a agenda de " + nome + " não foi criada pelo configurador");
  // With neither file present there is nothing to do, and the command succeeds without calling
  // systemctl.
  if (!timer && !servico) return {};
  // Each step is skipped when its file is absent, but daemon-reload always runs.
  return Passos({[&] {
                   return timer ? Systemctl(s, {"disable", "--now", Timer(nome)}) : Resultado{};
                 },
                 [&] { return timer ? Remove(s, Timer(nome)) : Resultado{}; },
                 [&] { return servico ? Remove(s, ServicoReinicio(nome)) : Resultado{}; },
                 [&] { return Systemctl(s, {"daemon-reload"}); }});
}

// The remaining task commands act on a timer this helper wrote.
Resultado AgendaMuda(const std::vector<std::string>& a, Sistema& s) {
  const std::string& nome = a[1];
  // agenda-ativar, agenda-desativar and agenda-hora all need this helper's timer in the
  // administrator's folder.
  if (!Nossa(s.LeUnidadeLocal(Timer(nome))))
    return Falha(kRecusado, "a agenda de " + nome + " não existe");
  if (a[0] == "agenda-ativar") return Systemctl(s, {"enable", "--now", Timer(nome)});
  if (a[0] == "agenda-desativar") return Systemctl(s, {"disable", "--now", Timer(nome)});
  // Reaching here means agenda-hora, whose a[2] Executa has already checked with HoraValida.
  // try-restart restarts the timer only if it is running, so a stopped schedule stays stopped.
  return Passos({[&] { return Grava(s, Timer(nome), TextoTimerReinicio(nome, a[2])); },
                 [&] { return Systemctl(s, {"daemon-reload"}); },
                 [&] {
                   return Systemctl(s, {"try-restart", Timer(nome)});
                 }});
}

struct Comando {
  size_t argumentos;  // including the command's own word
  bool hora;          // the last argument is HH:MM
  Resultado (*executa)(const std::vector<std::string>&, Sistema&);
};

// The table is built on the first call. std::less<> lets find take any key type comparable with
// std::string.
const std::map<std::string, Comando, std::less<>>& Comandos() {
  static const std::map<std::string, Comando, std::less<>> comandos = {
      {"instalar", {5, false, Instala}},
      {"desinstalar", {2, false, Desinstala}},
      {"iniciar", {2, false, Controla}},
      {"parar", {2, false, Controla}},
      {"agenda-criar", {3, true, AgendaCria}},
      {"agenda-hora", {3, true, AgendaMuda}},
      {"agenda-excluir", {2, false, AgendaExclui}},
      {"agenda-ativar", {2, false, AgendaMuda}},
      {"agenda-desativar", {2, false, AgendaMuda}}};
  return comandos;
}

}  // namespace

bool NomeServicoValido(std::string_view nome) {
  // Requiring a letter or digit first keeps names such as "--now" or "-x" from reading as
  // systemctl options. The all_of below refuses ".", "@", "/", blanks and any non-ASCII byte.
  if (nome.empty() || nome.size() > 64 || !Letra(nome[0])) return false;
  // This suffix is reserved for the names Timer and ServicoReinicio build.
  if (nome.ends_with("-reinicio")) return false;
  return std::all_of(nome.begin(), nome.end(),
                     [](char c) { return Letra(c) || c == '_' || c == '-'; });
}

bool NomeExibicaoValido(std::string_view nome) {
  if (nome.empty() || nome.size() > 100 || !Utf8Valido(nome)) return false;
  // Bytes are compared as unsigned, so UTF-8 bytes of 0x80 and above pass. A newline is refused,
  // so the name cannot add lines to the Description= it fills, as "a\nExecStartPre=..." would.
  return std::none_of(nome.begin(), nome.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == '\\';
  });
}

bool CaminhoValido(std::string_view caminho) {
  // "/" alone is too short and is refused.
  if (caminho.size() < 2 || caminho.size() > 255 || caminho[0] != '/') return false;
  // '%', blanks, ';' and quotes are outside the allowed set, so "/var/%h" and "/usr/bin/jovsync x"
  // fail.
  for (char c : caminho)
    if (!Letra(c) && std::string_view("_.+-/").find(c) == std::string_view::npos) return false;
  std::string texto(caminho);
  // The appended slash lets one search also catch parts at the end. "/var/lib/.." becomes
  // "/var/lib/../" and is found, and a trailing slash becomes "//".
  texto += '/';
  for (std::string_view parte : {"//", "/./", "/../"})
    if (texto.find(parte) != std::string::npos) return false;
  return true;
}

std::string ProgramaInseguro(const std::string& caminho) {
  char resolvido[PATH_MAX];
  // realpath resolves links and relative parts into resolvido, which must hold PATH_MAX bytes. A
  // path that cannot be resolved returns its error text.
  if (!::realpath(caminho.c_str(), resolvido)) return caminho + ": " + std::strerror(errno);
  struct stat st;
  if (::stat(resolvido, &st) != 0 || !S_ISREG(st.st_mode))
    return caminho + " não é um arquivo comum";
  // The folders along the path as given and along the resolved path must both pass. This covers a
  // link on the way as well as the real file's own folders.
  if (std::string motivo = PastasInseguras(caminho); !motivo.empty()) return motivo;
  return PastasInseguras(resolvido);
}

bool HoraValida(std::string_view hora) {
  if (hora.size() != 5 || hora[2] != ':') return false;
  for (size_t i : {0u, 1u, 3u, 4u})
    if (hora[i] < '0' || hora[i] > '9') return false;
  // The hour must be below 24 and the minutes' tens digit below '6'. "23:59" passes, while "24:00"
  // and "12:60" fail.
  return (hora[0] - '0') * 10 + (hora[1] - '0') < 24 && hora[3] < '6';
}

std::string TextoUnidade(const Servico& servico) {
  std::string descricao;
  // '%' is doubled because systemd reads %-specifiers in unit files, so "100% online" becomes
  // "100%% online".
  for (char c : servico.exibicao) descricao += c == '%' ? std::string("%%") : std::string(1, c);
  const std::pair<std::string_view, std::string> trocas[] = {
      {"Description=", descricao},
      {"ExecStart=", servico.programa + " --home " + servico.pasta},
      {"WorkingDirectory=", servico.pasta},
      {"ReadWritePaths=", servico.pasta}};
  // The marker line comes first so that Nossa later recognises the file.
  std::string texto = std::string(kMarca) + ": the jovsync service " + servico.nome + "\n";
  std::istringstream linhas{std::string(kUnidadeModelo)};
  bool corpo = false;
  for (std::string linha; std::getline(linhas, linha);) {
    // Lines before the first one starting with "[" are skipped; from there on every line is kept,
    // each ending in "\n".
    corpo = corpo || linha.starts_with("[");
    if (!corpo) continue;  // the packaged file's own header
    // A line starting with one of these keys is replaced whole, every time it appears. Other lines
    // are copied unchanged.
    for (const auto& [chave, valor] : trocas)
      if (linha.starts_with(chave)) linha = std::string(chave) + valor;
    texto += linha + "\n";
  }
  return texto;
}

std::string TextoTimerReinicio(const std::string& nome, const std::string& hora) {
  // OnCalendar "*-*-* HH:MM:00" fires every day, so "03:30" gives "*-*-* 03:30:00". The hour goes
  // in as given; Executa checks it with HoraValida before any command writes it.
  return std::string(kMarca) + ": daily restart of " + nome +
         ".service\n"
         "[Unit]\n"
         "Description=Reinício diário de " +
         nome +
         ".service\n"
         "\n"
         "[Timer]\n"
         "OnCalendar=*-*-* " +
         hora +
         ":00\n"
         "Unit=" +
         ServicoReinicio(nome) +
         "\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

std::string TextoServicoReinicio(const std::string& nome) {
  const std::string unidade = Unidade(nome);
  // A one-shot service whose ExecStart lines run in order: stop the unit, wait 60 seconds, then
  // start it.
  return std::string(kMarca) + ": daily restart of " + unidade +
         "\n"
         "[Unit]\n"
         "Description=Reinício diário de " +
         unidade +
         "\n"
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
         "ExecStart=/usr/bin/systemctl stop " +
         unidade +
         "\n"
         "ExecStart=/usr/bin/sleep 60\n"
         "ExecStart=/usr/bin/systemctl start " +
         unidade + "\n";
}

Resultado Executa(const std::vector<std::string>& argumentos, Sistema& sistema) {
  if (argumentos.empty()) return Falha(kUso, "falta o comando");
  auto it = Comandos().find(argumentos[0]);
  if (it == Comandos().end()) return Falha(kUso, "comando desconhecido: " + argumentos[0]);
  const Comando& c = it->second;
  // The count is checked before anything is indexed, so argumentos[1], and the handlers' a[2] to
  // a[4], exist for what follows.
  if (argumentos.size() != c.argumentos) return Falha(kUso, "número de argumentos errado");
  if (!NomeServicoValido(argumentos[1])) return Falha(kUso, "nome de serviço inválido");
  // The hour is always the last argument of the commands that take one.
  if (c.hora && !HoraValida(argumentos.back())) return Falha(kUso, "hora inválida");
  return c.executa(argumentos, sistema);
}

}  // namespace servctl
