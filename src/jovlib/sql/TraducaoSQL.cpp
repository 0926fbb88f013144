#include "jovlib/sql/TraducaoSQL.h"

#include <mutex>
#include <optional>
#include <unordered_map>

#include "jovlib/sql/TraduzSQL.h"

namespace sql {

namespace {

// Translations shared by every query of the process, so a statement run once per record by
// a new query object is translated once. Oracle is left out: there a translation may read
// the table's columns, which can change.
class TraducoesComuns {
 public:
  static bool Aceita(const std::string& driver) { return driver.find("Ora") == std::string::npos; }

  std::optional<std::string> Busca(const std::string& chave) {
    std::lock_guard lock(mutex_);
    auto it = traducoes_.find(chave);
    if (it == traducoes_.end()) return std::nullopt;
    return it->second;
  }

  void Guarda(std::string chave, const std::string& traducao) {
    std::lock_guard lock(mutex_);
    // Bounded: statements built with values inline would otherwise grow it for ever.
    if (traducoes_.size() >= kMaximo) traducoes_.clear();
    traducoes_.emplace(std::move(chave), traducao);
  }

 private:
  static constexpr std::size_t kMaximo = 1024;
  std::mutex mutex_;
  std::unordered_map<std::string, std::string> traducoes_;
};

TraducoesComuns& Comuns() {
  static TraducoesComuns comuns;
  return comuns;
}

std::string TraduzComum(const std::string& sql, const std::string& driver,
                        const ColumnLookup& columns) {
  if (!TraducoesComuns::Aceita(driver)) return TraduzSQL(sql, driver, columns);
  std::string chave = driver + '\n' + sql;
  if (auto achada = Comuns().Busca(chave)) return *achada;
  std::string traducao = TraduzSQL(sql, driver, columns);
  Comuns().Guarda(std::move(chave), traducao);
  return traducao;
}

}  // namespace

std::string TraducaoSQL::Traduz(const std::string& sql, const std::string& driver,
                                const ColumnLookup& columns) {
  if (filled_ && sql == original_ && driver == driver_) return anterior_;
  std::string translated = TraduzComum(sql, driver, columns);
  original_ = sql;
  anterior_ = translated;
  driver_ = driver;
  filled_ = true;
  return translated;
}

}  // namespace sql
