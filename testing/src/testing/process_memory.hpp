#pragma once

#include <sys/types.h>

#include <cstdint>

namespace tarvex_testing {

/// What /proc says of a process's memory.
struct ProcessMemory {
    std::uint64_t resident = 0;
    /// Resident heap, stacks and other memory no file backs.
    std::uint64_t anonymous = 0;
    /// Resident pages of mapped files: code, read-only data.
    std::uint64_t file = 0;
    std::uint64_t threads = 0;
    /// The most it was resident at once.
    std::uint64_t peak = 0;
};

/// The memory of process `pid` now; zeros where the system does not say.
[[nodiscard]] ProcessMemory process_memory(pid_t pid);

/// Bytes of this process resident in memory now; 0 where the system does not say.
[[nodiscard]] std::uint64_t resident_bytes();

/// The most bytes resident at once since the last `reset_peak_resident_bytes` (or the start).
[[nodiscard]] std::uint64_t peak_resident_bytes();

/// Starts a new peak at what is resident now; false where the system does not allow it, and
/// then the peak stays the process's whole-life one.
bool reset_peak_resident_bytes();

/// Heap bytes handed out and not yet freed, by every thread. Unlike the resident size this
/// leaves out memory a sanitizer holds back after it was freed.
[[nodiscard]] std::uint64_t heap_bytes_in_use();

} // namespace tarvex_testing
