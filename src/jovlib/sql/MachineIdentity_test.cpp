/*
 * Tests how PrimeiroIPv4 picks an address from hand-built getifaddrs-style lists, and that
 * NomeComputador and IPLocal give sensible values on the machine running the tests.
 */
#include "jovlib/sql/MachineIdentity.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <deque>

namespace sql {
namespace {

// A hand-built interface list.
class Interfaces {
 public:
  // Both deques keep their elements in place when appended to, so the ifa_addr and ifa_next
  // pointers taken here stay valid; a new entry starts value-initialised with a null ifa_next and
  // is then linked from the previous entry, so list order is Add order.
  void Add(const char* name, int family, const char* ip, unsigned flags) {
    sockaddr_in& addr = addrs_.emplace_back();
    addr.sin_family = static_cast<sa_family_t>(family);
    inet_pton(AF_INET, ip, &addr.sin_addr);
    ifaddrs& entry = entries_.emplace_back();
    entry.ifa_name = const_cast<char*>(name);
    entry.ifa_flags = flags;
    entry.ifa_addr = reinterpret_cast<sockaddr*>(&addr);
    if (entries_.size() > 1) entries_[entries_.size() - 2].ifa_next = &entry;
  }
  const ifaddrs* List() const { return entries_.empty() ? nullptr : &entries_.front(); }

 private:
  std::deque<sockaddr_in> addrs_;
  std::deque<ifaddrs> entries_;
};

// Each rejected entry breaks one rule: lo is a loopback, eth0 is not AF_INET, eth1 is not up; eth2
// and eth3 both qualify, and the first in list order wins.
TEST(MachineIdentity, FirstUpNonLoopbackIPv4) {
  Interfaces list;
  list.Add("lo", AF_INET, "127.0.0.1", IFF_UP | IFF_LOOPBACK);
  list.Add("eth0", AF_INET6, "10.0.0.1", IFF_UP);
  list.Add("eth1", AF_INET, "10.0.0.9", 0);
  list.Add("eth2", AF_INET, "192.168.1.20", IFF_UP);
  list.Add("eth3", AF_INET, "192.168.1.30", IFF_UP);
  EXPECT_EQ(PrimeiroIPv4(list.List()), "192.168.1.20");

  Interfaces loopbackOnly;
  loopbackOnly.Add("lo", AF_INET, "127.0.0.1", IFF_UP | IFF_LOOPBACK);
  EXPECT_EQ(PrimeiroIPv4(loopbackOnly.List()), "");
  EXPECT_EQ(PrimeiroIPv4(nullptr), "");
}

TEST(MachineIdentity, ThisMachine) {
  EXPECT_FALSE(NomeComputador().empty());
  const std::string ip = IPLocal();
  in_addr parsed{};
  if (!ip.empty()) {
    EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &parsed), 1) << ip;
    EXPECT_NE(ip.rfind("127.", 0), 0u) << ip;
  }
}

}  // namespace
}  // namespace sql
