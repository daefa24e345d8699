/*
 * Checks the SHA-512 digest in hex and in base64, and the SHA-1 hex digest, against published
 * values.
 */
#include "crypto/sha512.hpp"

#include "text/hex.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_platform::crypto {
namespace {

TEST(Sha512, DigestsMatchTheStandardVectors) {
    EXPECT_EQ(text::hex_lower(sha512("abc")),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    // The base64 encodes the raw 64 digest bytes, not their hex text: the first three, dd af 35,
    // become "3a81". The 64 bytes make 88 characters, ending in "==".
    EXPECT_EQ(sha512_base64("abc"), "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/"
                                    "BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==");
    EXPECT_EQ(
        sha512_base64(std::string(1'000'000, 'a')),
        "5xhIPQznaWROLkLHvBW0Y44fmLE7IEQoVjKoA6+pc+veD/JEh36mCkywQyzld8Mb6wCcXCxJqi5OrbIXrYzAmw==");
}

TEST(Sha1, HexDigestMatchesTheStandardVector) {
    EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

} // namespace
} // namespace tarvex_platform::crypto
