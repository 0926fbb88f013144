// The grid's column choices stored in the ERP per form, user and grid.
#include <QSettings>

#include "jovlib/db/JovQuery.h"
#include "jovlib/db/drivers/Driver.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "jovlib/desktop/Mensagens.h"
#include "rtl/Strings.h"

namespace desktop {
namespace {

// The class name of a form without its namespace.
std::string NomeClasse(const QObject* objeto) {
  // Example: "ns::TFormX" gives "TFormX"; a name without "::" is returned whole.
  std::string nome = objeto->metaObject()->className();
  size_t p = nome.rfind("::");
  return p == std::string::npos ? nome : nome.substr(p + 2);
}

}  // namespace

std::string TJovDBGrid::UsuarioERP() {
  // An unset key yields an empty user, which makes GravaOpcoesColunas skip saving.
  QSettings settings(QStringLiteral("Venda"), QStringLiteral("Parametros"));
  return settings.value(QStringLiteral("Usuario")).toString().toStdString();
}

// Replaces each {name} with a table from ARQLOCAL: either the exact name, or a name matching
// NAME_% (LIKE's _ is any one character) whose length is the name's plus 4. Example: "ABC" gives a
// 7-character match such as "ABC_001". DESCENDING takes the highest match. With no database, the
// braces are replaced by troca.
std::string TJovDBGrid::TraduzTabelas(const std::string& texto) {
  std::string out = texto;
  size_t inicio = 0;
  // Not reset between pairs: a name without rows takes the previous pair's table.
  std::string troca;
  while ((inicio = out.find('{', inicio)) != std::string::npos) {
    size_t fim = out.find('}', inicio);
    // An unclosed '{' ends the scan and leaves the rest of the text as it is.
    if (fim == std::string::npos) break;
    std::string nome = rtl::Trim(out.substr(inicio + 1, fim - inicio - 1));
    if (!nome.empty() && vBase) {
      db::TJovQuery q;
      q.SetDatabase(vBase);
      q.SQL().Add("SELECT ARQUIVO FROM ARQLOCAL");
      q.SQL().Add("WHERE (ARQUIVO LIKE :PREFIXO");
      q.SQL().Add("AND UDF_LEN(ARQUIVO) = :TAMANHO) ");
      q.SQL().Add("OR (ARQUIVO = :NOME) ");
      q.SQL().Add("ORDER BY ARQUIVO DESCENDING ");
      q.ParamByName("PREFIXO").SetAsString(rtl::AnsiUpperCase(nome) + "_%");
      q.ParamByName("TAMANHO").SetAsInteger(rtl::Length(nome) + 4);
      q.ParamByName("NOME").SetAsString(nome);
      q.Open();
      if (!q.IsEmpty()) troca = rtl::Trim(q.FieldByName("ARQUIVO").AsString());
    }
    out = out.substr(0, inicio) + troca + out.substr(fim + 1);
    // Moves past the inserted text so that braces inside it are not scanned again.
    inicio += troca.size();
  }
  return out;
}

// Saves the comma-terminated list of visible field names per form class, user and grid objectName,
// as a delete followed by an insert, then CommitRetaining. It returns quietly without a database,
// user or resolved table.
void TJovDBGrid::GravaOpcoesColunas() {
  try {
    std::string usuario = UsuarioERP();
    if (!vBase || usuario.empty()) return;
    std::string tabela = TraduzTabelas("{OPCOES_USUARIO}");
    // The table name is pasted into the SQL, so only a plain identifier is accepted.
    if (rtl::Trim(tabela).empty() || !db::drivers::IsPlainIdentifier(tabela)) return;
    std::string valor;
    for (const ColunaGrade& c : Colunas())
      if (c.Visivel) valor += c.Campo + ",";
    const std::string tela = window() ? NomeClasse(window()) : std::string();
    const std::string componente = objectName().toStdString();

    db::TJovQuery q;
    q.SetDatabase(vBase);
    q.SQL().Add("DELETE FROM " + tabela);
    q.SQL().Add("WHERE TELA     = :TELA");
    q.SQL().Add("AND USUARIO    = :USUARIO");
    q.SQL().Add("AND COMPONENTE = :COMPONENTE");
    q.ParamByName("TELA").SetAsString(tela);
    q.ParamByName("USUARIO").SetAsString(usuario);
    q.ParamByName("COMPONENTE").SetAsString(componente);
    q.ExecSQL();
    q.SQL().Clear();
    q.SQL().Add("INSERT INTO " + tabela + " (TELA, USUARIO, COMPONENTE, VALOR) VALUES ( ");
    q.SQL().Add(":TELA, :USUARIO, :COMPONENTE, :VALOR)");
    q.ParamByName("TELA").SetAsString(tela);
    q.ParamByName("USUARIO").SetAsString(usuario);
    q.ParamByName("COMPONENTE").SetAsString(componente);
    // rtl::Copy is 1-based, so this keeps at most the first 1024 characters.
    q.ParamByName("VALOR").SetAsString(rtl::Copy(valor, 1, 1024));
    q.ExecSQL();
    vBase->CommitRetaining();
  } catch (const std::exception& e) {
    MostraMensagem(this, QMessageBox::Critical, window()->windowTitle(),
                   QString::fromStdString(e.what()));
  }
}

}  // namespace desktop
