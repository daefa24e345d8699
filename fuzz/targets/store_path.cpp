// Store key paths, the one grammar of every path a script gives the session store. Any bytes
// are read safely. For well-formed text, as scripts hand it over: a path that parses is shown
// as a text that parses back to the same segments, and showing it again changes nothing; a
// refusal is one well-formed line with the path prefix; joining keeps the depth limit. Any
// list of well-formed segments (up to the depth limit) survives being shown and parsed; the
// empty segment has no path.
#include "api_ops/store_path.hpp"

#include "session/runtime/store/store_path.hpp"
#include "support/check.hpp"
#include "support/input_reader.hpp"
#include "text/utf8.hpp"

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace api_ops = tarvex_engine::api_ops;
namespace store = tarvex_core::session::runtime::store;
namespace text = tarvex_platform::text;
using tarvex_fuzz::require;

constexpr std::string_view kRefusal = "tarvex: invalid store path: ";

void check_refusal(const std::string& message) {
    require(message.starts_with(kRefusal), "a refusal names the store path");
    if (!text::is_valid_utf8(message)) {
        tarvex_fuzz::fail(std::source_location::current(),
                          "a refusal is UTF-8 whatever the path held: {}",
                          text::to_valid_utf8_lossy(message));
    }
    require(message.find('\n') == std::string::npos, "a refusal is one line");
}

void check_round_trip(const store::StorePath& path) {
    const std::string shown = store::store_path_display(path);
    auto again = api_ops::parse_store_key_path(shown);
    require(again.has_value(), "a shown path parses");
    require(*again == path, "a shown path parses to the same segments");
    require(store::store_path_display(*again) == shown, "showing a path again changes nothing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex_fuzz::InputReader input(data, size);
    const std::uint8_t mode = input.byte();
    if ((mode & 1) == 0) {
        // Any bytes are read safely; scripts hand over well-formed text only, which the rest
        // of the checks hold for.
        const std::string_view bytes = input.rest();
        if (auto raw = api_ops::parse_store_key_path(bytes); !raw) {
            require(raw.error().starts_with(kRefusal), "a refusal names the store path");
        }
        const std::string written = text::to_valid_utf8_lossy(bytes);
        auto parsed = api_ops::parse_store_key_path(written);
        if (!parsed) {
            check_refusal(parsed.error());
            return 0;
        }
        require(parsed->size() <= api_ops::kMaxStorePathDepth, "a path keeps the depth limit");
        check_round_trip(*parsed);
        // Joined under a prefix of the remaining depth, or refused for it.
        const std::vector<std::string> prefix(mode >> 1, "root");
        auto joined = api_ops::join_root_path(prefix, written);
        if (prefix.size() + parsed->size() > api_ops::kMaxStorePathDepth) {
            require(!joined, "a join past the depth limit is refused");
            check_refusal(joined.error());
        } else {
            require(joined && joined->size() == prefix.size() + parsed->size(),
                    "a join holds the prefix and the path");
        }
        return 0;
    }
    // Segments of any well-formed text but the empty one, which no path names.
    store::StorePath segments;
    while (!input.empty() && segments.size() < api_ops::kMaxStorePathDepth) {
        std::string segment = text::to_valid_utf8_lossy(input.text_until('\0'));
        if (!segment.empty()) segments.push_back(std::move(segment));
    }
    check_round_trip(segments);
    for (const std::string& segment : segments) {
        const std::string quoted = api_ops::quote_store_text(segment);
        require(text::is_valid_utf8(quoted) && quoted.find('\n') == std::string::npos,
                "quoted text is one well-formed line");
    }
    return 0;
}
