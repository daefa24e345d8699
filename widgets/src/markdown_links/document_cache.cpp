#include "markdown_links/document_cache.hpp"

#include "markdown_links/command_autolinks.hpp"
#include "markdown_links/parser_profile.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

namespace tarvex_widgets::markdown_links {
namespace {

using tarvex_toolkit::markdown::Document;

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// Weak entries, so the cache never keeps a document alive; dead ones are swept whenever the
// map has doubled since the last sweep, which keeps it near the number of live documents.
struct DocumentCache {
    static constexpr std::size_t kFirstSweep = 64;

    std::unordered_map<std::string, std::weak_ptr<const Document>, TextHash, std::equal_to<>>
        entries;
    std::size_t sweep_at = kFirstSweep;

    void sweep() {
        std::erase_if(entries, [](const auto& entry) { return entry.second.expired(); });
        sweep_at = std::max(kFirstSweep, 2 * entries.size());
    }
};

thread_local DocumentCache markdown_document_cache;

std::shared_ptr<const Document> parse_document(std::string_view source) {
    const std::optional<std::string> expanded = expand_command_autolinks(source);
    return tarvex_toolkit::markdown::parse(expanded ? std::string_view(*expanded) : source,
                                           markdown_parser_profile());
}

} // namespace

std::shared_ptr<const Document> intern_markdown_document(std::string_view source) {
    DocumentCache& cache = markdown_document_cache;
    const auto found = cache.entries.find(source);
    if (found != cache.entries.end()) {
        if (auto live = found->second.lock()) return live;
    }
    std::shared_ptr<const Document> document = parse_document(source);
    if (found != cache.entries.end()) {
        found->second = document;
        return document;
    }
    if (cache.entries.size() >= cache.sweep_at) cache.sweep();
    cache.entries.emplace(std::string(source), document);
    return document;
}

} // namespace tarvex_widgets::markdown_links
