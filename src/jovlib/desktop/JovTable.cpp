/*
 * Builds the SQL of a dataset bound to one table by name. Open selects every column ordered by the
 * key fields, while ApplyPost and ApplyDelete each run a fresh query on the same database, aimed
 * at the row by its key values. Each table, schema and column name passes Identificador before it
 * goes into the SQL text.
 */
#include "jovlib/desktop/JovTable.h"

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/drivers/Driver.h"
#include "rtl/Strings.h"

namespace desktop {
namespace {

// Returns its argument unchanged when it is a plain identifier; otherwise raises DatabaseError
// naming it.
const std::string& Identificador(const std::string& nome) {
  if (!db::drivers::IsPlainIdentifier(nome))
    throw db::DatabaseError("Nome inválido de tabela ou coluna: " + nome);
  return nome;
}

}  // namespace

std::string LimpaIndice(const std::string& nomes) {
  std::string t = rtl::Trim(nomes);
  // Trims first, then drops the last four characters when they read " ASC" in any case, so "A;B
  // ASC  " gives "A;B". " ASC" trims to "ASC", which is too short, so the untrimmed input comes
  // back.
  if (rtl::Length(t) > 4 && rtl::UpperCase(rtl::RightStr(t, 4)) == " ASC")
    return rtl::LeftStr(t, rtl::Length(t) - 4);
  return nomes;
}

void TJovCustomTable::SetDatabase(db::TJovCustomDatabase* database) {
  db::TJovQuery::SetDatabase(database);
  if (!database) return;
  // A blank or whitespace-only user gives no schema, even on "Ora".
  schemaName_ = !rtl::Trim(database->User()).empty() && database->DriverName() == "Ora"
                    ? database->User()
                    : std::string();
}

std::vector<std::string> TJovCustomTable::KeyFields() const {
  std::vector<std::string> out;
  for (const std::string& n : rtl::Split(indexFieldNames_, ';'))
    if (!rtl::Trim(n).empty()) out.push_back(rtl::Trim(n));
  return out;
}

std::string TJovCustomTable::QualifiedName() const {
  std::string tabela = Identificador(tableName_);
  return schemaName_.empty() ? tabela : Identificador(schemaName_) + "." + tabela;
}

void TJovCustomTable::Open() {
  // Rewrites the stored index names, so IndexFieldNames shows them without " ASC" afterwards. The
  // table name is checked before the SQL is replaced.
  indexFieldNames_ = LimpaIndice(indexFieldNames_);
  std::string tabela = QualifiedName();
  std::string ordem;
  for (const std::string& campo : KeyFields())
    ordem += (ordem.empty() ? " ORDER BY " : ", ") + Identificador(campo);
  SQL().Clear();
  SQL().Add("SELECT * FROM " + tabela + ordem);
  db::TJovQuery::Open();
}

void TJovCustomTable::KeyCondition(db::TJovQuery& q, const data::Row& row) const {
  std::vector<std::string> chaves = KeyFields();
  if (chaves.empty())
    throw db::DatabaseError("A tabela " + tableName_ + " não tem campos-chave (IndexFieldNames).");
  std::string where;
  std::vector<std::pair<std::string, int>> valores;
  for (size_t k = 0; k < chaves.size(); ++k) {
    const int c = FieldByName(chaves[k]).Index();
    // A null key value cannot match with "=", so it becomes " IS NULL" with no placeholder. Its
    // name is still recorded, which is why the binding below looks each one up with FindParam and
    // skips a miss.
    const std::string nome = "K" + std::to_string(k);
    where += (where.empty() ? " WHERE " : " AND ") + Identificador(chaves[k]) +
             (data::IsNull(row[static_cast<size_t>(c)]) ? " IS NULL" : " = :" + nome);
    valores.emplace_back(nome, c);
  }
  q.SQL().Add(where);
  for (const auto& [nome, c] : valores)
    if (db::Param* p = q.Params().FindParam(nome)) {
      p->SetDataType(FieldDefs()[static_cast<size_t>(c)].DataType);
      p->SetValue(row[static_cast<size_t>(c)]);
    }
}

void TJovCustomTable::Run(db::TJovQuery& q, const std::string& what) {
  q.ExecSQL();
  if (q.RowsAffected() == 0)
    throw db::DatabaseError(what + " " + tableName_ + ": o registro não existe mais na tabela.");
}

void TJovCustomTable::ApplyPost(const data::Row* old, const data::Row& row) {
  const data::FieldDefs& defs = FieldDefs();
  db::TJovQuery q;
  q.SetDatabase(Database());
  std::string colunas, valores;
  std::vector<size_t> ligados;
  for (size_t c = 0; c < defs.size(); ++c) {
    // An insert leaves null columns to their defaults; an update sets what changed.
    bool grava = old ? (*old)[c] != row[c] : !data::IsNull(row[c]);
    if (!grava) continue;
    const std::string nome = Identificador(defs[c].Name);
    // Parameters are named by column position (:C0, :C2 and so on), so they cannot clash with the
    // :K names that KeyCondition adds.
    const std::string param = ":C" + std::to_string(c);
    if (old)
      colunas += (colunas.empty() ? "" : ", ") + nome + " = " + param;
    else {
      colunas += (colunas.empty() ? "" : ", ") + nome;
      valores += (valores.empty() ? "" : ", ") + param;
    }
    ligados.push_back(c);
  }
  // An update that changed no column runs nothing. An insert with every column null still runs, as
  // DEFAULT VALUES.
  if (old && colunas.empty()) return;
  if (old) {
    q.SQL().Add("UPDATE " + QualifiedName() + " SET " + colunas);
  } else if (colunas.empty()) {
    q.SQL().Add("INSERT INTO " + QualifiedName() + " DEFAULT VALUES");
  } else {
    q.SQL().Add("INSERT INTO " + QualifiedName() + " (" + colunas + ")");
    q.SQL().Add("VALUES (" + valores + ")");
  }
  for (size_t c : ligados) {
    db::Param& p = q.ParamByName("C" + std::to_string(c));
    p.SetDataType(defs[c].DataType);
    p.SetValue(row[c]);
  }
  if (!old) return Run(q, "Inclusão em");
  // The WHERE is built from the old row, so an edit that changes the key still finds the stored
  // record.
  KeyCondition(q, *old);
  Run(q, "Alteração de");
}

void TJovCustomTable::ApplyDelete(const data::Row& row) {
  db::TJovQuery q;
  q.SetDatabase(Database());
  q.SQL().Add("DELETE FROM " + QualifiedName());
  KeyCondition(q, row);
  Run(q, "Exclusão de");
}

void TJovTable::Append() {
  Last();
  db::TJovQuery::Append();
}

}  // namespace desktop
