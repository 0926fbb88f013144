#pragma once
// Test pieces of the receivables import: spreadsheets as the payment services send them
// (written with libxlsxwriter), a temp folder, and the ERP rows they match.
#include <string>
#include <variant>
#include <vector>

namespace db {
class TJovDatabase;
}

namespace configurador::teste {

struct Dia {
  int ano, mes, dia;
};
using Valor = std::variant<std::monostate, std::string, double, Dia>;
using Folha = std::vector<std::vector<Valor>>;

inline Valor T(const char* s) {
  return std::string(s);
}

// Writes a workbook with one sheet: texts, numbers and date cells; raises on failure.
void GravaXlsx(const std::string& arquivo, const Folha& linhas);

// A temp folder, removed with its files.
class Pasta {
 public:
  Pasta();
  ~Pasta();
  std::string Arquivo(const std::string& nome) const { return pasta_ + "/" + nome; }

 private:
  std::string pasta_;
};

// MoIP: id, description, instalment, instalments, paid, gross, fee, date, payment, order,
// order key. Order M-1002 has two open titles, M-9999 none; the last row is a payment.
Folha FolhaMoIP();
// Pagar.me: date, -, id, proposed date, method, instalment, status, ..., fee, amount,
// chargeback amount, order key (amounts in hundredths).
Folha FolhaPagarMe();
// Yapay: date, -, id, description, order number, amount, ..., instalment (column 11).
Folha FolhaYapay();

// Orders, open titles, the bank account "CX1", the history "01", account classes and
// natures the sheets above match (company "_001"), committed.
void PreparaTitulos(db::TJovDatabase& conexao);

}  // namespace configurador::teste
