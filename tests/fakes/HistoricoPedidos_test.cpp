/*
 * Checks paging and counting on 5 old orders and 3 new ones with ids 100 to 107, covering a
 * timestamp filter, both boundary dates, an empty filter and a page past the end.
 */
#include "fakes/HistoricoPedidos.h"

#include <gtest/gtest.h>

namespace fakes {
namespace {

std::vector<long long> Ids(const std::vector<PedidoHistorico>& pedidos) {
  std::vector<long long> ids;
  for (const auto& p : pedidos) ids.push_back(p.id);
  return ids;
}

TEST(HistoricoPedidos, PagesOfTheOrdersOnOrAfterADateNewestFirst) {
  const HistoricoPedidos h(5, 3, "2024-01-10", "2026-12-14", 100);
  bool mais = false;
  // The timestamp is cut to its day, so the window holds the 3 new orders. A page of 2 leaves one
  // behind, so mais is true.
  EXPECT_EQ(Ids(h.Pagina("2026-12-04T00:00:00Z", 0, 2, &mais)), (std::vector<long long>{107, 106}));
  EXPECT_TRUE(mais);
  EXPECT_EQ(Ids(h.Pagina("2026-12-04", 2, 2, &mais)), (std::vector<long long>{105}));
  EXPECT_FALSE(mais);
  // Start 9 is clamped to the window's end of 3, giving an empty page.
  EXPECT_TRUE(h.Pagina("2026-12-04", 9, 2, &mais).empty());
  EXPECT_EQ(h.Quantos("2026-12-14"), 3u);
  EXPECT_EQ(h.Quantos("2026-12-15"), 0u);
  EXPECT_EQ(h.Quantos("2024-01-10"), 8u);
  EXPECT_EQ(h.Quantos(""), 8u);
  // With no date, all 8 orders count, and from position 6 only the two oldest remain.
  const auto todos = h.Pagina("", 6, 10, &mais);
  EXPECT_EQ(Ids(todos), (std::vector<long long>{101, 100}));
  EXPECT_EQ(todos[0].data, "2024-01-10");
  EXPECT_FALSE(mais);
}

}  // namespace
}  // namespace fakes
