/*
 * Checks the map from UTF-16 offsets to UTF-8 byte offsets, building one per text and querying
 * each offset up to and including the end.
 */
#include "typescript/utf16_offsets.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tarvex_jsrt::typescript {
namespace {

TEST(Utf16OffsetMap, MapsEachUtf16UnitToTheByteWhereItsCharacterBegins) {
    struct Case {
        const char* label;
        std::string_view text;
        std::vector<std::uint32_t> expected; // byte offset for UTF-16 offsets 0, 1, 2...
    };
    // In the surrogate pair case units 0 and 1 both map to byte 0, and x follows at byte 4.
    const Case kCases[] = {
        {"ascii", "ab", {0, 1, 2}},
        {"two-byte", "a\xC3\xA9z", {0, 1, 3, 4}},              // a é z
        {"three-byte", "\xE2\x82\xAC!", {0, 3, 4}},            // € !
        {"surrogate pair", "\xF0\x9F\x98\x80x", {0, 0, 4, 5}}, // 😀 x, two units
        {"stray byte", "a\xFFz", {0, 1, 2, 3}},                // one U+FFFD
        {"cut sequence", "\xE2\x82z", {0, 2, 3}},              // maximal subpart: one U+FFFD
        {"empty", "", {0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const Utf16OffsetMap map(c.text);
        // The expected list has one extra entry for the end offset: "ab" has 2 units and 3
        // entries.
        EXPECT_EQ(map.utf16_size(), c.expected.size() - 1);
        for (std::uint32_t offset = 0; offset < c.expected.size(); ++offset) {
            EXPECT_EQ(map.to_utf8(offset), c.expected[offset]) << "utf-16 offset " << offset;
        }
        // An offset past the end gives the text's byte length.
        EXPECT_EQ(map.to_utf8(1000), c.text.size());
    }
}

} // namespace
} // namespace tarvex_jsrt::typescript
