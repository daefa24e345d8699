#include "record_files/secret_fallback.hpp"

#include "files/write_file_atomic.hpp"
#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::record_files {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

TEST(SecretFallbackHex, EncodesLowerCaseAndDecodesEitherCase) {
    EXPECT_EQ(hex_encode_lower(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
    EXPECT_EQ(hex_encode_lower(""), "");
    struct Case {
        std::string_view text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", std::string()},   {"000fA0Ff", std::string("\x00\x0f\xa0\xff", 4)},
        {"abc", std::nullopt}, {"0g", std::nullopt},
        {"0 ", std::nullopt},  {"-1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hex_decode(c.text), c.bytes);
    }
}

TEST(SecretFallbackScrambling, XorsWithTheKeyRepeatingEvery32Bytes) {
    const FallbackKey key;
    EXPECT_EQ(fallback_text_encode("", key), "");
    // Scrambling a secret made of the key's own bytes gives zeros, from byte 32 on again.
    const std::string twice = key.text() + key.text().substr(0, 3);
    EXPECT_EQ(fallback_text_encode(twice, key), std::string(70, '0'));
    EXPECT_EQ(fallback_text_encode("\x01", key), hex_encode_lower(std::string(1, 't' ^ 1)));

    for (std::string_view secret :
         {"", "pw", "a password longer than the thirty-two byte key", "Grüße \xf0\x9f\x94\x91"}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(fallback_text_decode(fallback_text_encode(secret, key), key), secret);
    }
}

TEST(SecretFallbackScrambling, TellsTextThatIsNotHexFromBytesThatAreNotUtf8) {
    const FallbackKey key;
    EXPECT_EQ(fallback_text_unscramble("abc", key).error(), UnscrambleFailure::NotHex);
    EXPECT_EQ(fallback_text_unscramble("zz", key).error(), UnscrambleFailure::NotHex);
    const std::string not_utf8 = hex_encode_lower(std::string(1, static_cast<char>('t' ^ 0xff)));
    EXPECT_EQ(fallback_text_unscramble(not_utf8, key).error(), UnscrambleFailure::NotUtf8);
    EXPECT_EQ(fallback_text_decode(not_utf8, key), std::nullopt);
    EXPECT_EQ(fallback_text_decode(fallback_text_encode("pw", key).substr(0, 3), key),
              std::nullopt);
    EXPECT_EQ(fallback_text_decode("", key), "") << "an empty file is an empty secret";
}

TEST(SecretFallbackKey, IsThirtyTwoPrintableAsciiCharactersAndChangesTheText) {
    EXPECT_TRUE(FallbackKey().is_built_in());
    EXPECT_EQ(FallbackKey().text().size(), 32U);
    EXPECT_THAT(FallbackKey::from_text("short"),
                HasError("invalid secret fallback key: expected 32 characters, found 5 bytes"));
    EXPECT_THAT(FallbackKey::from_text(std::string(31, 'a') + "\n"),
                HasError("only printable ASCII characters"));
    EXPECT_THAT(FallbackKey::from_text(std::string(30, 'a') + "é"),
                HasError("only printable ASCII characters"));
    const FallbackKey own = FallbackKey::from_text(std::string(32, 'k')).value();
    EXPECT_FALSE(own.is_built_in());
    EXPECT_NE(fallback_text_encode("pw", own), fallback_text_encode("pw", FallbackKey()));
    EXPECT_EQ(fallback_text_decode(fallback_text_encode("pw", own), own), "pw");
}

TEST(SecretFallbackJson, WritesOneCompactObject) {
    EXPECT_EQ(string_map_to_json({}), "{}");
    EXPECT_EQ(string_map_to_json({{"a", "b"}}), R"({"a":"b"})");
    EXPECT_EQ(string_map_to_json({{"q\"", "line\n"}, {"z", ""}}), R"({"q\"":"line\n","z":""})");
}

TEST(SecretFallbackTrim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {" ab cd\n", "ab cd"},
        {"\u00a0\u3000ab\u2029", "ab"},
        {"ab\u200b", "ab\u200b"}, // a zero-width space is not white space
        {"\xff ", "\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trim_white_space(c.text), c.trimmed);
    }
}

TEST(SecretFallbackFile, IsReplacedWholeAndReadableByTheOwnerOnly) {
    fixtures::ServerHome home;
    const std::filesystem::path file = home.home() / ".secret";
    fixtures::ServerHome::write(file, "a much longer earlier content");
    std::filesystem::permissions(file, std::filesystem::perms::all);
    ASSERT_THAT(write_fallback_file(file, "pw", FallbackKey()), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(file), fallback_text_encode("pw", FallbackKey()));
    EXPECT_EQ(std::filesystem::status(file).permissions(), tarvex_platform::files::kOwnerOnlyMode);
    EXPECT_THAT(write_fallback_file(home.home() / "missing" / ".secret", "pw", FallbackKey()),
                HasError("write "));
}

} // namespace
} // namespace tarvex_records::record_files
