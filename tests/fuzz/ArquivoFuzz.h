#pragma once
// The file a fuzzer hands to a reader that takes a path: in memory when the machine has
// /dev/shm, removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fuzz {

inline std::string& Arquivo() {
  static std::string nome;
  return nome;
}

// Names the file; call once from LLVMFuzzerInitialize.
inline void PreparaArquivo(const std::string& extensao) {
  Arquivo() = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/jov-fuzz-" +
              std::to_string(getpid()) + extensao;
  std::atexit([] { std::remove(Arquivo().c_str()); });
}

// Writes the input to the file; its name.
inline const std::string& GravaArquivo(const uint8_t* data, size_t size) {
  std::ofstream out(Arquivo(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return Arquivo();
}

}  // namespace fuzz
