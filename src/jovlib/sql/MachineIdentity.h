#pragma once
// The machine's identity as SQL log lines show it.
#include <string>

struct ifaddrs;

namespace sql {

// The host name; empty when it cannot be read.
std::string NomeComputador();
// The first IPv4 address of an interface that is up and not a loopback; empty when none.
std::string IPLocal();
// The same choice over an interface list as getifaddrs gives it.
std::string PrimeiroIPv4(const ifaddrs* list);

}  // namespace sql
