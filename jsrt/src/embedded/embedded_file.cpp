/*
 * Answers requests for built-in files from a resource table linked in under C names. Name lookup
 * and the full listing each keep their own function-local static index, built once on first call,
 * so sorting one leaves the build order of the other intact.
 */
#include "embedded/embedded_file.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" const TarvexEmbeddedEntry tarvex_jsrt_resources[];
extern "C" const std::uint64_t tarvex_jsrt_resources_count;

namespace tarvex_jsrt::embedded {
namespace {

std::vector<EmbeddedFile> make_index() {
    return tarvex_platform::resources::embedded_table_files(tarvex_jsrt_resources,
                                                            tarvex_jsrt_resources_count);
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
    // The search stops at the first name not less than the requested one: with a and c stored, b
    // lands on c and is refused here.
    if (found == files.end() || found->name != name) return std::nullopt;
    return found->contents;
}

std::span<const EmbeddedFile> embedded_files() {
    static const std::vector<EmbeddedFile> in_build_order = make_index();
    return in_build_order;
}

} // namespace tarvex_jsrt::embedded
