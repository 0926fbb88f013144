#pragma once
// Wall time and the processor time this process spent, for the benches.
#include <sys/resource.h>

#include <chrono>
#include <functional>

namespace bench {

// The processor time this process spent so far (user and system), in seconds.
inline double Processador() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(uso.ru_utime) + s(uso.ru_stime);
}

// The largest resident set of this process so far, in MB.
inline double MaximoResidente() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return static_cast<double>(uso.ru_maxrss) / 1024;
}

// Wall time and the client's own processor time of one run.
struct Medida {
  double segundos = 1e9, processador = 0;
};

inline Medida Mede(const std::function<void()>& f) {
  const double cpu = Processador();
  const auto inicio = std::chrono::steady_clock::now();
  f();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count(),
          Processador() - cpu};
}

}  // namespace bench
