#include "process/free_heap.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#endif

namespace tarvex_platform::process {

void return_free_heap_pages() {
#if defined(__GLIBC__)
    // The heaps give back only what lies above their last block in use on their own; freed
    // pages between blocks in use stay resident until asked for.
    malloc_trim(0);
#endif
}

namespace {

#if defined(__linux__)
struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::string permissions;
    std::string path;
    std::uint64_t anonymous_kb = 0;
};

// A header line of /proc/self/smaps ("start-end perms offset device inode path"); none for a
// field line ("Rss:  12 kB").
std::optional<Mapping> mapping_header(const std::string& line) {
    std::istringstream fields(line);
    std::string range;
    Mapping mapping;
    std::string offset;
    std::string device;
    std::string inode;
    fields >> range >> mapping.permissions >> offset >> device >> inode >> mapping.path;
    const std::size_t dash = range.find('-');
    if (dash == std::string::npos || mapping.permissions.size() != 4) return std::nullopt;
    const char* digits = range.data();
    auto [middle, start_failed] = std::from_chars(digits, digits + dash, mapping.start, 16);
    auto [last, end_failed] =
        std::from_chars(digits + dash + 1, digits + range.size(), mapping.end, 16);
    if (start_failed != std::errc() || end_failed != std::errc() || middle != digits + dash ||
        last != digits + range.size()) {
        return std::nullopt;
    }
    return mapping;
}

// Pages of a private mapping of a file that is not writable and holds no copy of its own
// (relocated data mapped read-only holds copies) are the file's own bytes, so the system can
// always read them back.
bool holds_only_file_pages(const Mapping& mapping) {
    const bool read_only = mapping.permissions == "r-xp" || mapping.permissions == "r--p";
    return read_only && mapping.path.starts_with('/') && mapping.anonymous_kb == 0;
}

void drop(const Mapping& mapping) {
    if (!holds_only_file_pages(mapping)) return;
    // A failure leaves the pages resident, which is what not asking would have done.
    (void)madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start,
                  MADV_DONTNEED);
}
#endif

} // namespace

void drop_read_only_file_pages() {
#if defined(__linux__)
    std::ifstream smaps("/proc/self/smaps");
    std::optional<Mapping> current;
    for (std::string line; std::getline(smaps, line);) {
        if (line.starts_with("Anonymous:")) {
            if (current) current->anonymous_kb = std::stoull(line.substr(line.find(':') + 1));
            continue;
        }
        std::optional<Mapping> next = mapping_header(line);
        if (!next) continue;
        if (current) drop(*current);
        current = std::move(next);
    }
    if (current) drop(*current);
#endif
}

} // namespace tarvex_platform::process
