/*
 * Reports the heap the process holds and the memory the machine has available, and tunes when
 * glibc returns freed heap memory to the system.
 */
#include "rtl/MemoryStatus.h"

#include <malloc.h>

#include <string>

#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace rtl {

long long ProgramMemoryKiB() {
  struct mallinfo2 mi = mallinfo2();
  // mallinfo2 gives bytes: the space in use from the heap plus the space in separately mapped
  // blocks, divided down to whole KiB.
  return static_cast<long long>((mi.uordblks + mi.hblkhd) / 1024);
}

bool ParseMemAvailableKiB(std::string_view meminfo, long long& kib) {
  constexpr std::string_view kKey = "MemAvailable:";
  size_t at = meminfo.find(kKey);
  if (at == std::string_view::npos) return false;
  std::string_view rest = meminfo.substr(at + kKey.size());
  rest = rest.substr(0, rest.find('\n'));
  std::string value = Trim(rest);
  // "8388608 kB" becomes "8388608". The size check leaves a bare "kB" in place, so it fails to
  // parse.
  if (value.size() > 2 && value.ends_with("kB")) value = Trim(value.substr(0, value.size() - 2));
  return TryStrToInt64(value, kib) && kib >= 0;
}

long long AvailableMemoryMiB() {
  std::string text;
  long long kib = 0;
  if (!ReadFileText("/proc/meminfo", text) || !ParseMemAvailableKiB(text, kib)) return 0;
  // 8388608 KiB divided by 1024 gives 8192 MiB.
  return kib / 1024;
}

void TrimProcessMemory() {
  malloc_trim(0);
}

void KeepFreedMemoryUntilTrim() {
  // Freed memory is returned only once 512 MiB sits free at the top of the heap.
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  // The largest the allocator takes; bigger blocks are mapped on their own and given back
  // when freed.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}  // namespace rtl
