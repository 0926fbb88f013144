#include "jovlib/desktop/JovTable.h"

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/drivers/Driver.h"
#include "rtl/Strings.h"

namespace desktop {
namespace {

const std::string& Identificador(const std::string& nome) {
  if (!db::drivers::IsPlainIdentifier(nome))
    throw db::DatabaseError("Nome inválido de tabela ou coluna: " + nome);
  return nome;
}

}  // namespace

std::string LimpaIndice(const std::string& nomes) {
  std::string t = rtl::Trim(nomes);
  if (rtl::Length(t) > 4 && rtl::UpperCase(rtl::RightStr(t, 4)) == " ASC")
    return rtl::LeftStr(t, rtl::Length(t) - 4);
  return nomes;
}

void TJovCustomTable::SetDatabase(db::TJovCustomDatabase* database) {
  db::TJovQuery::SetDatabase(database);
  if (!database) return;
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

void TJovCustomTable::Open() {
  indexFieldNames_ = LimpaIndice(indexFieldNames_);
  std::string tabela = Identificador(tableName_);
  if (!schemaName_.empty()) tabela = Identificador(schemaName_) + "." + tabela;
  std::string ordem;
  for (const std::string& campo : KeyFields())
    ordem += (ordem.empty() ? " ORDER BY " : ", ") + Identificador(campo);
  SQL().Clear();
  SQL().Add("SELECT * FROM " + tabela + ordem);
  db::TJovQuery::Open();
}

void TJovTable::Append() {
  Last();
  db::TJovQuery::Append();
}

}  // namespace desktop
