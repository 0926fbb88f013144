#pragma once
// A store's order history for scale tests and benchmarks: many old orders and a few new
// ones, listed newest first and filtered by date as a store's order list is.
#include <cstddef>
#include <string>
#include <vector>

namespace fakes {

struct PedidoHistorico {
  long long id;
  std::string data;  // "yyyy-mm-dd"
};

class HistoricoPedidos {
 public:
  // `antigos` orders on `dataAntiga`, then `novos` on `dataNova` ("yyyy-mm-dd"); ids rise
  // with time from `primeiroId`.
  HistoricoPedidos(int antigos, int novos, const std::string& dataAntiga,
                   const std::string& dataNova, long long primeiroId = 1);

  // Up to `limite` orders from position `inicio` of those dated on or after `desde` (its
  // first 10 characters, "yyyy-mm-dd"; empty: every order), newest first. `mais`: whether
  // more follow.
  std::vector<PedidoHistorico> Pagina(const std::string& desde, std::size_t inicio,
                                      std::size_t limite, bool* mais = nullptr) const;
  // How many orders are dated on or after `desde`.
  std::size_t Quantos(const std::string& desde) const;

 private:
  std::vector<PedidoHistorico> pedidos_;  // newest first
};

}  // namespace fakes
