#include "typings/typings_resources.hpp"

#include "resources/embedded_table.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <vector>

extern "C" const TarvexEmbeddedEntry tarvex_core_typings[];
extern "C" const std::uint64_t tarvex_core_typings_count;

namespace tarvex_records::typings {
namespace {

struct TypingsSets {
    std::vector<TypingsFile> api;
    std::vector<TypingsFile> runtime;
    std::vector<TypingsFile> node;
};

// Each embedded name starts with its set ("api/", "runtime/", "node/"); the rest is the path.
TypingsSets split_embedded_files() {
    TypingsSets sets;
    for (const auto& [name, contents] : tarvex_platform::resources::embedded_table_files(
             tarvex_core_typings, tarvex_core_typings_count)) {
        const std::size_t slash = name.find('/');
        const std::string_view set = name.substr(0, slash);
        const TypingsFile file{.path = name.substr(slash + 1), .contents = contents};
        if (set == "api") {
            sets.api.push_back(file);
        } else if (set == "runtime") {
            sets.runtime.push_back(file);
        } else if (set == "node") {
            sets.node.push_back(file);
        }
    }
    return sets;
}

const TypingsSets& typings_sets() {
    static const TypingsSets sets = split_embedded_files();
    return sets;
}

// FNV-1a: enough to notice any change in the sets; nothing here needs collision resistance.
class Digest {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            state_ ^= static_cast<unsigned char>(c);
            state_ *= kPrime;
        }
    }
    // A path and its contents, framed by their lengths so that no two sets digest alike.
    void add_file(const TypingsFile& file) {
        add(fmt::format("{}:{}:", file.path.size(), file.contents.size()));
        add(file.path);
        add(file.contents);
    }
    std::uint64_t value() const { return state_; }

private:
    static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325;
    static constexpr std::uint64_t kPrime = 0x100000001b3;
    std::uint64_t state_ = kOffsetBasis;
};

std::string make_marker() {
    Digest digest;
    for (const TypingsFile& file : runtime_typings())
        digest.add_file(file);
    digest.add("|");
    for (const TypingsFile& file : node_typings())
        digest.add_file(file);
    return fmt::format("{} types, @types/node {}, {:016x}", kRuntimeTypingsFolder,
                       TARVEX_NODE_TYPES_VERSION, digest.value());
}

} // namespace

std::span<const TypingsFile> api_typings() { return typings_sets().api; }

std::span<const TypingsFile> runtime_typings() { return typings_sets().runtime; }

std::span<const TypingsFile> node_typings() { return typings_sets().node; }

const std::string& runtime_types_marker() {
    static const std::string marker = make_marker();
    return marker;
}

} // namespace tarvex_records::typings
