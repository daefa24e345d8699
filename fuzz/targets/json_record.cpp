// The field-table record reader, in its object and array forms, over a record with a field of
// every kind the table supports. A record read from text writes out and reads back equal; the
// same text read through a parsed value tree gives the same record; refusals name a place
// inside the text.
#include "json/codec.hpp"
#include "json/enum_text.hpp"
#include "json/record.hpp"
#include "support/check.hpp"
#include "support/json_checks.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_records {

namespace json = tarvex_platform::json;

enum class Shade { Light, Dark, Unset };

// Taking Tag<Shade> makes this namespace an associated one for argument-dependent lookup, so an
// unqualified call finds the table beside its type. The json_fields overloads below are placed the
// same way.
constexpr auto json_variants(json::Tag<Shade>) {
    return json::variants<Shade>(
        {{Shade::Light, "Light"}, {Shade::Dark, "Dark"}, {Shade::Unset, "Unset"}});
}

struct Inner {
    std::string label;
    std::optional<std::int32_t> weight;

    // Needed by Everything's defaulted comparison, which compares the Inner values held in
    // `parts`.
    bool operator==(const Inner&) const = default;
};

constexpr auto json_fields(json::Tag<Inner>) {
    return json::record("Inner", json::field("label", &Inner::label),
                        json::field("weight", &Inner::weight).or_default().omit_none());
}

// The integer members differ in width and sign, so each has its own limits: `small` ends at 255,
// while `large` takes negative numbers and `count` does not.
struct Everything {
    std::string name;
    std::uint8_t small = 0;
    std::int64_t large = 0;
    std::uint64_t count = 0;
    double ratio = 0;
    bool flag = false;
    std::optional<std::string> note;
    std::vector<std::uint16_t> ports;
    std::map<std::string, Inner> parts;
    Shade shade = Shade::Unset;
    json::Value extra;

    bool operator==(const Everything&) const = default;
};

// A member added to Everything must be listed here too. One left out would keep its initializer in
// each record read, and the equality checks would pass without exercising it.
constexpr auto json_fields(json::Tag<Everything>) {
    using E = Everything;
    // `name` is the one field with no modifier. `note` has omit_none alone, while Inner's `weight`
    // combines it with or_default, so both ways of declaring an optional are covered.
    return json::record(
        "Everything", json::field("name", &E::name), json::field("small", &E::small).or_default(),
        json::field("large", &E::large).or_default(), json::field("count", &E::count).or_default(),
        json::field("ratio", &E::ratio).or_default(), json::field("flag", &E::flag).or_default(),
        json::field("note", &E::note).omit_none(), json::field("ports", &E::ports).or_default(),
        json::field("parts", &E::parts).or_default(), json::field("shade", &E::shade).or_default(),
        json::field("extra", &E::extra).or_default());
}

} // namespace fuzz_records

namespace {

namespace json = tarvex_platform::json;
using fuzz_records::Everything;
using tarvex_fuzz::fail;
using tarvex_fuzz::require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto from_text = json::from_text<Everything>(text);
    auto tree = json::parse(text);
    // Refused text ends here once its error position is checked; whether `tree` parsed plays no
    // part.
    if (!from_text) {
        tarvex_fuzz::require_position_inside(from_text.error(), text);
        return 0;
    }
    // The tree is compared only when the plain parse succeeded too. If it did not, the run goes on
    // to the writing checks with the record from text.
    if (tree) {
        auto from_tree = json::from_value<Everything>(*tree);
        if (!from_tree) {
            fail(std::source_location::current(),
                 "a record read from text does not read from its value tree: {}",
                 from_tree.error().message());
        }
        require(*from_tree == *from_text, "text and value tree read as the same record");
    }
    // Each layout starts from the same `from_text`, so a failure in one does not depend on what
    // the other wrote.
    for (const json::Layout layout : {json::Layout::Compact, json::Layout::Pretty}) {
        auto written = json::to_text(*from_text, {.layout = layout});
        require(written.has_value(), "a record read from text writes out");
        auto again = json::from_text<Everything>(*written);
        if (!again) {
            fail(std::source_location::current(), "written record {} does not read back: {}",
                 *written, again.error().message());
        }
        // Equality is between records, not texts: the written form may differ from the input in
        // spacing or member order and still pass.
        require(*again == *from_text, "a written record reads back equal");
    }
    return 0;
}
