#pragma once
// The query every statement of the system runs through. Statements are written in the
// portable dialect and translated for the connection's driver right before they run;
// `Open` runs a statement whether or not it returns rows, `ExecSQL` one that returns
// none, `TryExecSQL` retries lock conflicts. Failures reach the caller as DatabaseError
// and failed statements are written to the SQL log. The query never commits.
#include <cstdint>
#include <string>
#include <string_view>

#include "jovlib/data/DataSet.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/Params.h"
#include "jovlib/db/SqlText.h"
#include "jovlib/sql/TraducaoSQL.h"

namespace db {

class TJovCustomQuery : public data::DataSet {
 public:
  TJovCustomQuery() = default;
  ~TJovCustomQuery() override;

  TJovCustomDatabase* Database() const { return database_; }
  void SetDatabase(TJovCustomDatabase* database) { database_ = database; }

  // Carried for the owner; nothing here depends on it.
  bool AutoTransacao() const { return autoTransacao_; }
  void SetAutoTransacao(bool v) { autoTransacao_ = v; }
  // ExecSQL and TryExecSQL set the driver's command time-out; off: none.
  bool TempoLimite() const { return tempoLimite_; }
  void SetTempoLimite(bool v) { tempoLimite_ = v; }
  // Deleting the current row through the dataset is silently refused.
  bool BloqueiaDelete() const { return bloqueiaDelete_; }
  void SetBloqueiaDelete(bool v) { bloqueiaDelete_ = v; }
  // Off: Open runs without time-out; on: Open keeps the current one (not on PostgreSQL).
  bool TimeOutOpen() const { return timeOutOpen_; }
  void SetTimeOutOpen(bool v) { timeOutOpen_ = v; }

  SqlText& SQL() { return sql_; }
  const SqlText& SQL() const { return sql_; }
  // The parameters of the current statement text.
  db::Params& Params();
  Param& ParamByName(std::string_view name) { return Params().ParamByName(name); }

  // The command time-out in ms; 0 is none.
  int CommandTimeout() const { return commandTimeoutMs_; }
  void SetCommandTimeout(int ms) { commandTimeoutMs_ = ms; }
  // Rows changed by the last ExecSQL (-1 when unknown).
  int64_t RowsAffected() const { return rowsAffected_; }

 protected:
  // The connection statements run on; raises DatabaseError when none is set.
  TJovCustomDatabase& RequireDatabase() const;
  const std::string& Driver() const { return RequireDatabase().DriverName(); }
  void SetRowsAffected(int64_t n) { rowsAffected_ = n; }

 private:
  TJovCustomDatabase* database_ = nullptr;
  bool autoTransacao_ = true;
  bool tempoLimite_ = true;
  bool bloqueiaDelete_ = true;
  bool timeOutOpen_ = false;
  SqlText sql_;
  db::Params params_;
  uint64_t paramsVersion_ = ~uint64_t{0};
  int commandTimeoutMs_ = 0;
  int64_t rowsAffected_ = -1;
};

class TJovQuery : public TJovCustomQuery {
 public:
  // Executes an UPDATE, INSERT or DELETE (by its first six characters), else opens the
  // rows. Errors: "Erro JovQuery.Open: " + message.
  void Open() override;
  void ExecSQL();
  // ExecSQL that retries up to three times, a second apart, on a time-out, deadlock or
  // lock conflict.
  void TryExecSQL();
  // The statement as ExecSQL would run it now, translated and with the current values,
  // for a StatementBatch.
  drivers::BatchStatement ForBatch();

  // The translation cache: the last statement translated, as written and as translated.
  const std::string& SQLOriginal() const { return traducao_.SQLOriginal(); }
  const std::string& SQLAnterior() const { return traducao_.SQLAnterior(); }
  bool Carregado() const { return carregado_; }

 protected:
  bool BeforeDelete() override { return !BloqueiaDelete(); }

 private:
  void OpenCursor();
  // The statement for the driver; traced to the SQL log when the connection asks for it.
  std::string Translate();
  // Translate for ExecSQL and TryExecSQL: a failure is logged under `what` and raised as
  // DatabaseError before the statement reaches the database.
  std::string TranslateOrFail(const std::string& what);
  int ExecTimeout() const;
  drivers::Result Run(const std::string& sql, int timeoutMs);
  void LoadResult(drivers::Result result);
  void LogFailure(const std::string& message) const;

  sql::TraducaoSQL traducao_;
  bool carregado_ = false;
};

// What ExecSQL does when `sql` failed with `e`: on PostgreSQL outside a savepoint the
// transaction is rolled back (it refuses statements after an error), the failure goes to
// the SQL log, and the answer is the error to raise (a time-out told as a likely deadlock).
DatabaseError ExecSQLFailure(TJovCustomDatabase& db, const std::exception& e,
                             const std::string& sql);

}  // namespace db
