#include "uuid/uuid.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tarvex_platform::uuid {
namespace {

using tarvex_testing::HasError;

constexpr std::string_view kCanonical = "0123abcd-4567-89ef-0a1b-c2d3e4f5a6b7";

TEST(Uuid, ReadsEveryAcceptedFormAsOneValueAndWritesLowerCaseHyphenated) {
    const std::string_view forms[] = {
        kCanonical,
        "0123ABCD-4567-89EF-0A1B-C2D3E4F5A6B7",
        "0123abcd456789ef0a1bc2d3e4f5a6b7",
        "{0123abcd-4567-89ef-0a1b-c2d3e4f5a6b7}",
        "urn:uuid:0123abcd-4567-89ef-0a1b-c2d3e4f5a6b7",
        "URN:UUID:0123abcd456789ef0a1bc2d3e4f5a6b7",
    };
    for (std::string_view form : forms) {
        SCOPED_TRACE(form);
        auto uuid = parse_uuid(form);
        ASSERT_TRUE(uuid.has_value()) << uuid.error().message();
        EXPECT_EQ(format_uuid(*uuid), kCanonical);
    }
    EXPECT_EQ(parse_uuid(kCanonical)->bytes[0], 0x01);
    EXPECT_EQ(parse_uuid(kCanonical)->bytes[15], 0xb7);
}

TEST(Uuid, RefusesMalformedTextWithTheReason) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    const Case cases[] = {
        {"", "invalid length: expected 32 hex digits or the 36-character hyphenated form, "
             "found 0"},
        {"0123abcd-4567-89ef-0a1b-c2d3e4f5a6b", "invalid length"},
        {"0123abcd_4567-89ef-0a1b-c2d3e4f5a6b7",
         "invalid group separator: expected `-` at position 9, found `_`"},
        {"0123abcg-4567-89ef-0a1b-c2d3e4f5a6b7",
         "invalid character: expected a hex digit, found `g` at position 8"},
        {"{0123abcd-4567-89ef-0a1b-c2d3e4f5a6b7", "invalid length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(parse_uuid(c.text), HasError(std::string(c.message)));
    }
}

TEST(Uuid, OrdersAsItsTextDoes) {
    const std::set<Uuid> ids = {*parse_uuid("ffffffff-0000-0000-0000-000000000000"),
                                *parse_uuid("00000000-0000-0000-0000-000000000001")};
    EXPECT_EQ(format_uuid(*ids.begin()), "00000000-0000-0000-0000-000000000001");
}

TEST(UuidJson, ReadsFromTextAndTreeAndNamesTheFault) {
    auto read = json::from_text<Uuid>("\"0123ABCD456789EF0A1BC2D3E4F5A6B7\"");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(json::to_text(*read).value(), "\"" + std::string(kCanonical) + "\"");
    EXPECT_THAT(json::from_text<Uuid>("\"nope\""),
                HasError("invalid length: expected 32 hex digits or the 36-character hyphenated "
                         "form, found 4 at line 1 column 6"));
    EXPECT_THAT(json::from_text<Uuid>("7"), HasError("invalid type: integer `7`"));
    EXPECT_THAT(json::from_value<Uuid>(json::parse("12").value()),
                HasError("invalid type: integer `12`, expected a UUID string"));
    EXPECT_EQ(
        json::from_value<Uuid>(json::parse("\"" + std::string(kCanonical) + "\"").value()).value(),
        *read);
}

TEST(Uuid, RandomOnesAreVersionFourAndDistinct) {
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid uuid = random_uuid_v4();
        const std::string text = format_uuid(uuid);
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos) << text;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 1000U);
}

} // namespace
} // namespace tarvex_platform::uuid
