// The JSON reader into a value tree: whatever it accepts writes out and reads back as the same
// tree in both layouts, and whatever it refuses is refused at a place inside the text.
#include "json/codec.hpp"
#include "support/check.hpp"
#include "support/json_checks.hpp"
#include "text/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

namespace json = tarvex_platform::json;
using tarvex_fuzz::fail;
using tarvex_fuzz::require;

void require_round_trip(const json::Value& value, json::Layout layout) {
    auto written = json::to_text(value, {.layout = layout});
    require(written.has_value(), "a value read from text writes out");
    require(tarvex_platform::text::is_valid_utf8(*written), "written JSON is valid UTF-8");
    auto again = json::parse(*written);
    if (!again) {
        fail(std::source_location::current(), "written text {} does not read back: {}", *written,
             again.error().message());
    }
    if (!(*again == value)) {
        fail(std::source_location::current(), "written text {} reads back as another value",
             *written);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto strict = json::parse(text);
    auto lenient = json::parse(text, {.duplicate_keys = json::DuplicateKeys::KeepLast});
    json::Reader skipper(text);
    auto skipped = skipper.skip_value();
    if (skipped) skipped = skipper.finish();

    if (!strict) {
        tarvex_fuzz::require_position_inside(strict.error(), text);
        if (!lenient) tarvex_fuzz::require_position_inside(lenient.error(), text);
        if (!skipped) tarvex_fuzz::require_position_inside(skipped.error(), text);
        // A skip checks the syntax a parse checks; only the nesting budget and the range of
        // numbers are the parse's alone.
        if (!lenient) {
            const std::string_view refusal = lenient.error().message();
            if (!refusal.starts_with("recursion limit exceeded") &&
                !refusal.starts_with("number out of range")) {
                require(!skipped.has_value(), "a document with a syntax error is not skipped");
            }
        }
        return 0;
    }
    require(lenient.has_value() && *lenient == *strict,
            "a document without repeated keys reads the same with either key rule");
    require(skipped.has_value(), "a document that parses can be skipped");
    require_round_trip(*strict, json::Layout::Compact);
    require_round_trip(*strict, json::Layout::Pretty);
    return 0;
}
