/*
 * Builds an in-memory order list, newest first, and answers date-windowed counts and pages by
 * binary search. The constructor fills the vector from the highest id down, so Quantos can find
 * the window as a prefix and Pagina can slice that prefix.
 */
#include "fakes/HistoricoPedidos.h"

#include <algorithm>

namespace fakes {

HistoricoPedidos::HistoricoPedidos(int antigos, int novos, const std::string& dataAntiga,
                                   const std::string& dataNova, long long primeiroId) {
  const long long total = static_cast<long long>(antigos) + novos;
  pedidos_.reserve(static_cast<std::size_t>(total));
  // Counting down puts the highest id first. With antigos=5, novos=3 and primeiroId=100, the list
  // is 107,106,105 on dataNova, then 104 down to 100 on dataAntiga.
  for (long long i = total - 1; i >= 0; --i)
    pedidos_.push_back({primeiroId + i, i >= antigos ? dataNova : dataAntiga});
}

std::size_t HistoricoPedidos::Quantos(const std::string& desde) const {
  if (desde.empty()) return pedidos_.size();
  // Only the day is compared: "2026-12-04T00:00:00Z" becomes "2026-12-04", and "yyyy-mm-dd"
  // strings compare as dates.
  const std::string dia = desde.substr(0, 10);
  // Newest first: the orders of the window are a prefix of the list.
  const auto fim = std::partition_point(pedidos_.begin(), pedidos_.end(),
                                        [&](const PedidoHistorico& p) { return p.data >= dia; });
  return static_cast<std::size_t>(fim - pedidos_.begin());
}

std::vector<PedidoHistorico> HistoricoPedidos::Pagina(const std::string& desde, std::size_t inicio,
                                                      std::size_t limite, bool* mais) const {
  const std::size_t quantos = Quantos(desde);
  // If quantos is 3, inicio is 2 and limite is 2, then de is 2, ate is 3 and mais is false. An
  // inicio past the window gives an empty page.
  const std::size_t de = std::min(inicio, quantos);
  const std::size_t ate = std::min(quantos, de + limite);
  if (mais) *mais = ate < quantos;
  return {pedidos_.begin() + static_cast<std::ptrdiff_t>(de),
          pedidos_.begin() + static_cast<std::ptrdiff_t>(ate)};
}

}  // namespace fakes
