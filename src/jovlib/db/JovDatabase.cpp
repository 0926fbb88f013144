/*
 * Implements the connection: each opening turns its plain properties into a driver parameter list
 * and mapping rules, then creates a driver connection and keeps it in driver_. Statements go
 * through Run, which connects on demand and, under AutoCommit, commits each statement or rolls it
 * back. Transaction calls are forwarded to the driver, while savepoints_ records the savepoints
 * set on it, innermost last; every commit, rollback, open or close empties it. Two process-wide
 * atomics let a stopping process see whether an attach is running and refuse new ones.
 */
#include "jovlib/db/JovDatabase.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovTransaction.h"
#include "jovlib/sql/MachineIdentity.h"
#include "rtl/Strings.h"

namespace db {

namespace {

constexpr int kFirebirdExecTimeoutMs = 60000;
constexpr int kOtherExecTimeoutMs = 30000;

}  // namespace

TJovCustomDatabase::TJovCustomDatabase() = default;

TJovCustomDatabase::~TJovCustomDatabase() {
  // Unbinds only transactions that still point at this connection, so one bound to another
  // connection keeps it.
  for (auto* t : {transaction_, updateTransaction_}) {
    if (t && t->Connection() == this) t->SetConnection(nullptr);
  }
  if (driver_) driver_->Close();
}

void TJovCustomDatabase::SetDatabaseName(const std::string& v) {
  databaseName_ = v;
  // A blank name is stored but leaves HostName and Database as they were.
  if (rtl::Trim(v).empty()) return;
  // Splits at the first colon: "srv:C:\db\x.fdb" gives host "srv" and database "C:\db\x.fdb";
  // under SQLite the whole name is the database and the host is cleared.
  auto colon = v.find(':');
  if (colon != std::string::npos && driverName_ != "SQLite") {
    hostName_ = v.substr(0, colon);
    database_ = rtl::Trim(v.substr(colon + 1));
  } else {
    database_ = v;
    hostName_.clear();
  }
}

void TJovCustomDatabase::SetGravaLog(bool v) {
  gravaLog_ = v;
  if (!v) {
    dadosGravaLog_.reset();
    return;
  }
  // A record that already has a machine name is kept as is; only a missing record or an empty name
  // triggers the lookup below.
  if (dadosGravaLog_ && rtl::Trim(dadosGravaLog_->NmMaquina).empty()) return;
  if (!dadosGravaLog_) dadosGravaLog_ = std::make_unique<TJovGravaLog>();
  dadosGravaLog_->NmMaquina = sql::NomeComputador();
  dadosGravaLog_->NrIP = sql::IPLocal();
}

namespace {

std::atomic<int> conexoesEmCurso{0};
std::atomic<bool> conexoesRecusadas{false};

// Counts an attach while it runs.
class ConexaoEmCurso {
 public:
  ConexaoEmCurso() { ++conexoesEmCurso; }
  ~ConexaoEmCurso() { --conexoesEmCurso; }
  ConexaoEmCurso(const ConexaoEmCurso&) = delete;
  ConexaoEmCurso& operator=(const ConexaoEmCurso&) = delete;
};

}  // namespace

bool ConectandoAgora() {
  return conexoesEmCurso.load() > 0;
}

void RecusaConexoes() {
  conexoesRecusadas = true;
}

bool TJovCustomDatabase::Connected() const {
  return driver_ && driver_->Connected();
}

void TJovCustomDatabase::SetConnected(bool v) {
  // Every open or close forgets the recorded savepoints; closing also turns tracing off and drops
  // the driver.
  savepoints_.clear();
  if (!v) {
    gravaLog_ = false;
    if (driver_) driver_->Close();
    driver_.reset();
    return;
  }
  mapRules_.clear();
  ownMapRules_ = false;
  BuildParams();
  InstallMapRules();
  // Parameters and mapping rules are rebuilt even when already connected; only then does an open
  // connection return.
  if (Connected()) return;
  // Kept in a local and stored only after Open succeeds, so a failed attach leaves driver_
  // untouched.
  auto driver = drivers::CreateConnection(driverName_);
  {
    // Counted before the refusal check, so a stopper that calls RecusaConexoes and then
    // ConectandoAgora either sees this attach or has it refused; the destructor lowers the count
    // when Open throws too.
    ConexaoEmCurso conectando;
    if (conexoesRecusadas)
      throw DatabaseError("A conexão à base " + rtl::Trim(database_) +
                          " não foi aberta: o processo está parando");
    driver->Open(params_);
  }
  // The statement cache setting carries over to each new driver.
  driver->SetStatementCache(statementCache_);
  driver_ = std::move(driver);
}

void TJovCustomDatabase::BuildParams() {
  params_.clear();
  auto add = [this](const char* name, const std::string& value) {
    params_.push_back(std::string(name) + "=" + value);
  };
  const std::string host = rtl::Trim(hostName_);
  if (!host.empty()) add("Server", host);
  add("Database", rtl::Trim(database_));
  if (!rtl::Trim(user_).empty()) add("User_name", rtl::Trim(user_));
  if (!rtl::Trim(password_).empty()) add("Password", rtl::Trim(password_));
  if (port_ != 0) add("Port", std::to_string(port_));
  if (driverName_ == "Ora") add("AuthMode", "NORMAL");
  if (driverName_ == "FB") {
    if (!host.empty()) add("Protocol", "TCPIP");
    add("PageSize", "4096");
    // Nothing is sent while lock waits are on.
    if (!lockWait_) add("LockWait", "No");
  }
}

void TJovCustomDatabase::InstallMapRules() {
  // Other drivers keep the rules SetConnected cleared, with OwnMapRules false.
  if (driverName_ != "FB" && driverName_ != "Ora" && driverName_ != "PG") return;
  mapRules_ = MapRulesFor(driverName_);
  ownMapRules_ = true;
}

void TJovCustomDatabase::SetTransaction(TJovCustomTransaction* t) {
  transaction_ = t;
  if (t && !t->Connection()) t->SetConnection(this);
}

void TJovCustomDatabase::SetUpdateTransaction(TJovCustomTransaction* t) {
  updateTransaction_ = t;
  if (t && !t->Connection()) t->SetConnection(this);
}

void TJovCustomDatabase::GetDatabase(TJovCustomDatabase* source) {
  if (!source) throw DatabaseError("Conexão pai não existe.");
  // Closed first because the copied properties take effect only at the next opening.
  if (Connected()) Close();
  driverName_ = source->driverName_;
  // Splits by the driver name copied just above; the parts are then overwritten by the source's
  // own, which may have been set directly.
  SetDatabaseName(source->databaseName_);
  database_ = source->database_;
  hostName_ = source->hostName_;
  port_ = source->port_;
  user_ = source->user_;
  password_ = source->password_;
  try {
    Open();
  } catch (const std::exception& e) {
    // Any failure is rethrown as a DatabaseError with this prefix, so its category becomes Other
    // and its code empty.
    throw DatabaseError(std::string("Erro ao abrir a base \r") + e.what());
  }
}

int TJovCustomDatabase::ExecTimeoutMs() const {
  // Zero or a negative setting falls back to the driver's standard, e.g. 60000 for FB.
  if (execTimeoutMs_ > 0) return execTimeoutMs_;
  return driverName_ == "FB" ? kFirebirdExecTimeoutMs : kOtherExecTimeoutMs;
}

drivers::Connection& TJovCustomDatabase::Driver() {
  if (!Connected()) Open();
  return *driver_;
}

const TransactionOptions& TJovCustomDatabase::ActiveOptions() const {
  return transaction_ ? transaction_->Options() : txOptions_;
}

template <class Work>
auto TJovCustomDatabase::Run(Work work) -> decltype(work(std::declval<drivers::Connection&>())) {
  drivers::Connection& driver = Driver();
  // Without AutoCommit the work runs on the open transaction and savepoints are left alone.
  if (!ActiveOptions().AutoCommit) return work(driver);
  // With AutoCommit each statement ends its transaction, so no savepoint survives it.
  savepoints_.clear();
  try {
    auto result = work(driver);
    driver.Commit();
    return result;
  } catch (...) {
    // A DatabaseError from the rollback is swallowed; throw then rethrows the statement's own
    // exception.
    try {
      driver.Rollback();
    } catch (const DatabaseError&) {
      // the statement's own error is the one to report
    }
    throw;
  }
}

drivers::Result TJovCustomDatabase::Execute(const std::string& sql,
                                            const std::vector<drivers::BindParam>& params,
                                            int timeoutMs) {
  return Run([&](drivers::Connection& driver) { return driver.Execute(sql, params, timeoutMs); });
}

std::vector<int64_t> TJovCustomDatabase::ExecuteBatch(
    const std::vector<drivers::BatchStatement>& batch, int timeoutMs, bool countRows) {
  return Run([&](drivers::Connection& driver) {
    return driver.ExecuteBatch(batch, timeoutMs, countRows);
  });
}

void TJovCustomDatabase::SetStatementCache(bool on) {
  statementCache_ = on;
  if (driver_) driver_->SetStatementCache(on);
}

bool TJovCustomDatabase::InTransaction() const {
  return Connected() && driver_->InTransaction();
}

void TJovCustomDatabase::StartTransaction() {
  Driver().StartTransaction();
}

void TJovCustomDatabase::Commit() {
  savepoints_.clear();
  if (Connected()) driver_->Commit();
}

void TJovCustomDatabase::CommitRetaining() {
  savepoints_.clear();
  if (Connected()) driver_->CommitRetaining();
}

void TJovCustomDatabase::Rollback() {
  savepoints_.clear();
  if (Connected()) driver_->Rollback();
}

void TJovCustomDatabase::RollbackRetaining() {
  savepoints_.clear();
  if (Connected()) driver_->RollbackRetaining();
}

void TJovCustomDatabase::Savepoint(const std::string& name) {
  Driver().Savepoint(name);
  savepoints_.push_back(name);
}

void TJovCustomDatabase::RollbackToSavepoint(const std::string& name) {
  Driver().RollbackToSavepoint(name);
  // Savepoints set after it are gone; it stays.
  auto it = std::find(savepoints_.rbegin(), savepoints_.rend(), name);
  // Erasing from it.base() keeps the match: [a,b,c] rolled back to b leaves [a,b]. An unrecorded
  // name changes nothing.
  if (it != savepoints_.rend()) savepoints_.erase(it.base(), savepoints_.end());
}

void TJovCustomDatabase::ReleaseSavepoint(const std::string& name) {
  Driver().ReleaseSavepoint(name);
  SavepointReleased(name);
}

void TJovCustomDatabase::SavepointReleased(const std::string& name) {
  // Releasing a savepoint releases those set after it too.
  auto it = std::find(savepoints_.rbegin(), savepoints_.rend(), name);
  // std::prev(it.base()) is the match itself, so it goes too: [a,b,c] released at b leaves [a].
  if (it != savepoints_.rend()) savepoints_.erase(std::prev(it.base()), savepoints_.end());
}

bool TJovCustomDatabase::HasSavepoint(const std::string& name) const {
  return std::find(savepoints_.begin(), savepoints_.end(), name) != savepoints_.end();
}

}  // namespace db
