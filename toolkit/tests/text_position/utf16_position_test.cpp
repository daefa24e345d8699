#include "text_position/utf16_position.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace tarvex_toolkit::text_position {
namespace {

// "aé€😀b": one, two, three and four bytes, the last a surrogate pair in UTF-16.
constexpr std::string_view kMixed = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"
                                    "b";

TEST(Utf16Position, ConvertsByteOffsetsAndUtf16IndexesBothWays) {
    const struct {
        std::string_view text;
        std::size_t offset;
        std::size_t index;
    } cases[] = {
        {"", 0, 0},
        {"plain", 0, 0},
        {"plain", 3, 3},
        {"plain", 5, 5},
        {kMixed, 1, 1},
        {kMixed, 3, 2},
        {kMixed, 6, 3},
        {kMixed, 10, 5},
        {kMixed, 11, 6},
        // Ill-formed bytes count one unit each.
        {"a\xff\xc3z", 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(utf16_index(c.text, c.offset), c.index);
        EXPECT_EQ(byte_offset(c.text, c.index), c.offset);
    }
}

TEST(Utf16Position, SnapsPositionsInsideACharacterToItsStart) {
    const struct {
        std::size_t offset;
        std::size_t index;
    } inside[] = {{2, 1}, {4, 2}, {5, 2}, {7, 3}, {9, 3}, {40, 6}};
    for (const auto& c : inside) {
        EXPECT_EQ(utf16_index(kMixed, c.offset), c.index) << c.offset;
    }
    // Between the surrogates, and past the end.
    EXPECT_EQ(byte_offset(kMixed, 4), 6u);
    EXPECT_EQ(byte_offset(kMixed, 40), kMixed.size());
}

} // namespace
} // namespace tarvex_toolkit::text_position
