#include "testing/process_memory.hpp"

#include <malloc.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count; its header does not ship with every compiler.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace tarvex_testing {
namespace {

constexpr std::uint64_t kKibibyte = 1024;

// The number of a "Name:   1234 kB" line of a /proc status file.
std::uint64_t status_number(const std::string& file, std::string_view name) {
    std::ifstream status(file);
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':')
            continue;
        return std::stoull(line.substr(name.size() + 1));
    }
    return 0;
}

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::uint64_t status_bytes(std::string_view name) {
    return status_number("/proc/self/status", name) * kKibibyte;
}

} // namespace

std::uint64_t resident_bytes() { return status_bytes("VmRSS"); }

ProcessMemory process_memory(pid_t pid) {
    const std::string file = "/proc/" + std::to_string(pid) + "/status";
    return {.resident = status_number(file, "VmRSS") * kKibibyte,
            .anonymous = status_number(file, "RssAnon") * kKibibyte,
            .file = status_number(file, "RssFile") * kKibibyte,
            .threads = status_number(file, "Threads"),
            .peak = status_number(file, "VmHWM") * kKibibyte};
}

std::uint64_t peak_resident_bytes() { return status_bytes("VmHWM"); }

bool reset_peak_resident_bytes() {
    // "5" resets the high-water mark (Linux 4.0 and later).
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    clear_refs.flush();
    return static_cast<bool>(clear_refs);
}

std::uint64_t heap_bytes_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace tarvex_testing
