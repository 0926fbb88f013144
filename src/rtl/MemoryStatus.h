#pragma once
// Memory figures of the process and the machine, and the trim of the process's heap.
#include <string_view>

namespace rtl {

// Bytes the allocator has handed out (small and mapped blocks), in whole KiB.
long long ProgramMemoryKiB();
// The machine's available memory (MemAvailable) in whole MiB; 0 when unknown.
long long AvailableMemoryMiB();
// MemAvailable of a /proc/meminfo text, in KiB.
bool ParseMemAvailableKiB(std::string_view meminfo, long long& kib);
// Gives free heap pages back to the system.
void TrimProcessMemory();
// Keeps freed memory in the process until TrimProcessMemory, so that one query's rows
// after another reuse pages already mapped instead of faulting in fresh ones.
void KeepFreedMemoryUntilTrim();

}  // namespace rtl
