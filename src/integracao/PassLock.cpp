#include "integracao/PassLock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "jovlib/data/FieldConvert.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovDatabase.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace integracao {

namespace {

// Advisory lock classes ("JOV" and a kind), so that other users of advisory locks in the
// same database do not meet ours.
constexpr int32_t kClassePassagem = 0x4A4F5600;
constexpr int32_t kClasseChave = 0x4A4F5601;

// Firebird's answers when another transaction holds the row (lock conflict, update
// conflict, deadlock) or inserted the same key first.
bool LinhaOcupada(const db::DatabaseError& e) {
  static const char* const codigos[] = {"335544336", "335544345", "335544451",
                                        "335544665", "335544349", "335544878"};
  for (const char* codigo : codigos)
    if (e.Code() == codigo) return true;
  return false;
}

bool Firebird(const db::TJovDatabase& conexao) {
  return conexao.DriverName() == "FB";
}

bool ExisteTabelaTrava(db::TJovDatabase& conexao) {
  auto r =
      conexao.Execute("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'JOV_TRAVA'", {}, 0);
  return !r.Rows.empty();
}

// The lock table, created on a short connection of its own when absent; two creators at
// once are fine: the one that loses finds the other's table.
void CriaTabelaTrava(db::TJovDatabase& modelo) {
  db::TJovDatabase conexao;
  conexao.TxOptions().AutoCommit = true;
  conexao.GetDatabase(&modelo);
  if (ExisteTabelaTrava(conexao)) return;
  try {
    conexao.Execute("CREATE TABLE JOV_TRAVA (CHAVE VARCHAR(40) NOT NULL PRIMARY KEY)", {}, 0);
  } catch (const db::DatabaseError&) {
    if (!ExisteTabelaTrava(conexao)) throw;
  }
}

// Writes the row; a connection that waits for locks waits `esperaMs` at most (0: no
// limit), then fails with a time-out.
void TravaLinha(db::TJovDatabase& conexao, const std::string& chave, int esperaMs = 0) {
  conexao.Execute("UPDATE OR INSERT INTO JOV_TRAVA (CHAVE) VALUES (:CHAVE) MATCHING (CHAVE)",
                  {{"CHAVE", chave, data::FieldType::String}}, esperaMs);
}

// A stable 32-bit hash (FNV-1a): every program that locks a key computes the same number.
uint32_t Hash(const std::string& texto) {
  uint32_t h = 2166136261u;
  for (unsigned char c : texto) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

PassLock::PassLock() = default;

PassLock::~PassLock() {
  try {
    if (conexao_) conexao_->Close();
  } catch (...) {
    // Closing the connection releases the lock in any case.
  }
}

PassLock::Result PassLock::LockFolder(const std::string& pasta) {
  folder_.emplace(rtl::IncludeTrailingPathDelimiter(pasta) + kArquivoTrava);
  if (folder_->Held()) return Result::Held;
  error_ = folder_->Error();
  folder_.reset();
  return error_.empty() ? Result::Busy : Result::Failed;
}

PassLock::Result PassLock::LockErp(db::TJovDatabase& modelo, int plataforma) {
  if (modelo.DriverName() != "FB" && modelo.DriverName() != "PG") return Result::Held;
  try {
    auto conexao = std::make_unique<db::TJovDatabase>();
    conexao->SetLockWait(false);
    if (Firebird(modelo)) {
      CriaTabelaTrava(modelo);
      conexao->GetDatabase(&modelo);
      try {
        TravaLinha(*conexao, "EXECUCAO_" + std::to_string(plataforma));
      } catch (const db::DatabaseError& e) {
        if (LinhaOcupada(e)) return Result::Busy;
        throw;
      }
    } else {
      conexao->TxOptions().AutoCommit = true;
      conexao->GetDatabase(&modelo);
      auto r = conexao->Execute(
          "SELECT CASE WHEN pg_try_advisory_lock(CAST(:CLASSE AS INTEGER), "
          "CAST(:CHAVE AS INTEGER)) THEN 1 ELSE 0 END",
          {{"CLASSE", int64_t{kClassePassagem}, data::FieldType::Integer},
           {"CHAVE", int64_t{plataforma}, data::FieldType::Integer}},
          0);
      if (r.Rows.empty() || data::ValueToLargeInt(r.Rows[0][0], rtl::DefaultFormatSettings()) != 1)
        return Result::Busy;
    }
    conexao_ = std::move(conexao);
    return Result::Held;
  } catch (const std::exception& e) {
    error_ = e.what();
    return Result::Failed;
  }
}

namespace {

std::string Duracao(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

// One try at the key's lock, waiting up to `esperaMs` where the connection waits for
// locks: false when another connection holds it.
bool TentaChave(db::TJovDatabase& conexao, uint32_t hash, int esperaMs) {
  if (!Firebird(conexao)) {
    auto r = conexao.Execute(
        "SELECT CASE WHEN pg_try_advisory_xact_lock(CAST(:CLASSE AS INTEGER), "
        "CAST(:CHAVE AS INTEGER)) THEN 1 ELSE 0 END",
        {{"CLASSE", int64_t{kClasseChave}, data::FieldType::Integer},
         {"CHAVE", int64_t{static_cast<int32_t>(hash)}, data::FieldType::Integer}},
        0);
    return !r.Rows.empty() &&
           data::ValueToLargeInt(r.Rows[0][0], rtl::DefaultFormatSettings()) == 1;
  }
  // A bounded set of rows: keys that share one only wait for each other.
  try {
    TravaLinha(conexao, "CHAVE_" + std::to_string(hash % 4096), esperaMs);
    return true;
  } catch (const db::DatabaseError& e) {
    if (LinhaOcupada(e) || e.TimedOut()) return false;
    throw;
  }
}

}  // namespace

void LockKeyInTransaction(db::TJovDatabase& conexao, const std::string& chave,
                          std::chrono::milliseconds espera) {
  if (!Firebird(conexao) && conexao.DriverName() != "PG") return;
  if (Firebird(conexao) && !ExisteTabelaTrava(conexao)) CriaTabelaTrava(conexao);
  const uint32_t hash = Hash(chave);
  using Clock = std::chrono::steady_clock;
  const auto limite = Clock::now() + espera;
  auto resta = [&] {
    return static_cast<int>(std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now()).count()));
  };
  for (int tentativa = 1; !TentaChave(conexao, hash, resta()); ++tentativa) {
    if (Clock::now() >= limite)
      throw db::DatabaseError("Outra conexão mantém a trava de " + chave + " há mais de " +
                                  Duracao(espera) + "; tenta de novo na próxima passagem",
                              {}, db::ErrorCategory::Timeout);
    // The holder ends in milliseconds as a rule: short sleeps first.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(tentativa, 50)));
  }
}

}  // namespace integracao
