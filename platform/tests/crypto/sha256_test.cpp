/*
 * Compares sha256_hex with the published digests for an empty, a short, a 56-byte and a
 * million-byte input.
 */
#include "crypto/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_platform::crypto {
namespace {

TEST(Sha256, HexDigestsMatchTheStandardVectors) {
    struct Case {
        std::string input;
        std::string_view hex;
    };
    // With the padding byte and the 8-byte length, 56 bytes come to 65, one more than a block, so
    // padding spills into a second. A million bytes fill exactly 15625 blocks.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // Traces the digest, since the input can be a million characters long.
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(sha256_hex(c.input), c.hex);
    }
}

} // namespace
} // namespace tarvex_platform::crypto
