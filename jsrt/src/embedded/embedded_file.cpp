#include "embedded/embedded_file.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

// The table the build generates (cmake/Embed.cmake); the layout must match what it writes.
extern "C" {
struct TarvexEmbeddedEntry {
    const char* name;
    std::uint64_t name_size;
    const unsigned char* data;
    std::uint64_t size;
};
extern const TarvexEmbeddedEntry tarvex_jsrt_resources[];
extern const std::uint64_t tarvex_jsrt_resources_count;
}

namespace tarvex_jsrt::embedded {
namespace {

std::vector<EmbeddedFile> make_index() {
    std::vector<EmbeddedFile> files;
    files.reserve(tarvex_jsrt_resources_count);
    for (std::uint64_t i = 0; i < tarvex_jsrt_resources_count; ++i) {
        const TarvexEmbeddedEntry& entry = tarvex_jsrt_resources[i];
        files.push_back(
            {.name = std::string_view(entry.name, entry.name_size),
             .contents = std::string_view(reinterpret_cast<const char*>(entry.data), entry.size)});
    }
    return files;
}

// Sorted by name for lookup; built on first use, read-only afterwards.
const std::vector<EmbeddedFile>& sorted_index() {
    static const std::vector<EmbeddedFile> sorted = [] {
        std::vector<EmbeddedFile> files = make_index();
        std::ranges::sort(files, {}, &EmbeddedFile::name);
        return files;
    }();
    return sorted;
}

} // namespace

std::optional<std::string_view> embedded_file(std::string_view name) {
    const std::vector<EmbeddedFile>& files = sorted_index();
    const auto found = std::ranges::lower_bound(files, name, {}, &EmbeddedFile::name);
    if (found == files.end() || found->name != name) return std::nullopt;
    return found->contents;
}

std::span<const EmbeddedFile> embedded_files() {
    static const std::vector<EmbeddedFile> in_build_order = make_index();
    return in_build_order;
}

} // namespace tarvex_jsrt::embedded
