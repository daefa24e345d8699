/*
 * Checks the file format that wraps compiled code with an identity, so that a cache is used only
 * by the build that made it. Decoding must return the exact payload for a matching identity, and
 * nothing for a foreign or damaged file.
 */
#include "typescript/code_cache.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarvex_jsrt::typescript {
namespace {

const std::string kIdentity = code_cache_identity("10.2.154.26", "polyfilled", "5.6.3", 8927529);

TEST(CodeCache, DecodesWhatItEncoded) {
    // The explicit length keeps the zero byte at the start; without it the string would end there.
    const std::string payload("\x00\x01binary\xFF payload\n", 18);
    const std::string file = encode_code_cache(kIdentity, payload);
    EXPECT_EQ(decode_code_cache(file, kIdentity), payload);
}

TEST(CodeCache, RefusesFilesForOtherBuildsOrDamaged) {
    const std::string good = encode_code_cache(kIdentity, "some compiled code");
    struct Case {
        const char* label;
        std::function<std::string()> file;
        std::string identity;
    };
    // The first three cases keep the file intact and change one part of the identity; the others
    // keep the identity and change the file.
    const Case kCases[] = {
        {"another engine", [&] { return good; },
         code_cache_identity("10.2.154.27", "polyfilled", "5.6.3", 8927529)},
        {"another compiler", [&] { return good; },
         code_cache_identity("10.2.154.26", "polyfilled", "5.7.0", 8927529)},
        {"another snapshot", [&] { return good; },
         code_cache_identity("10.2.154.26", "default", "5.6.3", 8927529)},
        {"truncated", [&] { return good.substr(0, good.size() - 1); }, kIdentity},
        {"extended", [&] { return good + "x"; }, kIdentity},
        {"flipped payload byte",
         [&] {
             std::string file = good;
             // The last byte belongs to the payload and the length stays the same, so a length
             // check alone would miss this.
             file.back() ^= 0x20;
             return file;
         },
         kIdentity},
        {"empty", [] { return std::string(); }, kIdentity},
        {"garbage", [] { return std::string(100, '\x7f'); }, kIdentity},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(decode_code_cache(c.file(), c.identity).has_value());
    }
}

} // namespace
} // namespace tarvex_jsrt::typescript
