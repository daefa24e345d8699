/*
 * Checks the SHA-256 digest against known bytes, and that the text hash built from several parts
 * depends on where they divide.
 */
#include "typescript/content_hash.hpp"

#include <gtest/gtest.h>

namespace tarvex_jsrt::typescript {
namespace {

TEST(ContentHash, Sha256MatchesTheStandardTestVector) {
    const Sha256Digest digest = sha256("abc");
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[1], 0x78);
    EXPECT_EQ(digest[31], 0xad);
}

TEST(ContentHash, IsHexAndSeparatesParts) {
    const std::string hash = content_hash({"ab", "c"});
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(hash, content_hash({"ab", "c"}));
    // Both lists join to 'abc', so hashing the bare concatenation would make them equal.
    EXPECT_NE(hash, content_hash({"a", "bc"}));
    EXPECT_NE(hash, content_hash({"abc"}));
}

} // namespace
} // namespace tarvex_jsrt::typescript
