/*
 * Runs find_metadata_block over a table of texts and compares the byte range it returns, or
 * nullopt, with the expected one.
 */
#include "markdown/metadata_block.hpp"

#include <gtest/gtest.h>

namespace tarvex_toolkit::markdown {
namespace {

TEST(MetadataBlock, IsFoundOnlyWhenFencedAtTheVeryStart) {
    struct Case {
        std::string_view text;
        std::optional<ByteRange> block;
    };
    // A range runs through the closing fence and its line ending: in the first row 4 + 9 + 4 bytes
    // give 17, and the body stays outside.
    const Case cases[] = {
        {"---\ntitle: x\n---\nbody", ByteRange{0, 17}},
        {"---\ntitle: x\n...\n", ByteRange{0, 17}},
        {"+++\na = 1\n+++", ByteRange{0, 13}},
        {"---  \r\nt: x\r\n--- \r\nrest", ByteRange{0, 19}},
        {"---\n\nt: x\n---\n", std::nullopt},
        {"---\ntitle: x\n", std::nullopt},
        {"+++\na = 1\n---\n", std::nullopt},
        {" ---\nt: x\n---\n", std::nullopt},
        {"----\nt: x\n----\n", std::nullopt},
        {"# Title\n---\nt: x\n---\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(find_metadata_block(c.text), c.block);
    }
}

} // namespace
} // namespace tarvex_toolkit::markdown
