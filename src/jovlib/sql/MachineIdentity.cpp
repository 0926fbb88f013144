/*
 * Reads this machine's host name and the text of the first IPv4 address on an interface that is up
 * and not loopback. It answers an empty string when a system call fails or nothing matches.
 */
#include "jovlib/sql/MachineIdentity.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <memory>

namespace sql {

std::string NomeComputador() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte less than the zeroed buffer is passed, so a terminator remains even if the name is
  // cut.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string PrimeiroIPv4(const ifaddrs* list) {
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return text;
  }
  return {};
}

std::string IPLocal() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, freeifaddrs);
  return PrimeiroIPv4(list);
}

}  // namespace sql
