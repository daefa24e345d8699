#include "automations/creator.hpp"

#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::automations {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

tarvex_platform::Result<Creator> read_creator(std::string_view text) {
    json::Reader reader(text);
    auto creator = creator_deserialize(reader);
    if (!creator) return creator;
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return creator;
}

TEST(CreatorJson, ReadsEachKindWithMembersInAnyOrder) {
    struct Case {
        std::string_view text;
        Creator expected;
    };
    const Case cases[] = {
        {R"({"kind": "user"})", Creator{}},
        {R"({"referrer": "x", "kind": "user", "kind2": 1})", Creator{}},
        {R"({"kind": "module", "referrer": "file:///m/main.ts"})",
         Creator{Creator::Module{"file:///m/main.ts"}}},
        {R"({"kind": "package", "name": "mapper", "owner": "ada", "version": "1.2.0",
             "extra": {"a": [1]}})",
         Creator{Creator::Package{"ada", "mapper", "1.2.0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto creator = read_creator(c.text);
        ASSERT_THAT(creator, IsOk());
        EXPECT_EQ(*creator, c.expected);
    }
}

TEST(CreatorJson, FailuresAreTheReadersErrorsWithTheirPlace) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    constexpr Case kCases[] = {
        {R"({"kind": "package", "name": "m"})", "missing field `owner` at line 1 column 32"},
        {R"({"kind": "package", "owner": "a", "version": "1"})", "missing field `name`"},
        {R"({"kind": "User"})",
         "unknown variant `User`, expected one of `user`, `module`, `package`"},
        {R"({})", "missing field `kind`"},
        {R"({"kind": "module"})", "missing field `referrer`"},
        {R"({"kind": "module", "referrer": 5})", "invalid type: integer `5`, expected a string"},
        {R"({"kind": "package", "owner": "a", "owner": "b", "name": "n", "version": "1"})",
         "duplicate field `owner`"},
        {R"({"kind": "user", "kind": "user"})", "duplicate field `kind`"},
        {R"({"kind": 1})", "invalid type: integer `1`"},
        {R"(["user"])", "invalid type: sequence, expected internally tagged enum Creator"},
        {R"({"kind": "user"} x)", "trailing characters"},
        {R"({"kind": "user")", "EOF while parsing"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(read_creator(c.text), HasError(c.error));
    }
}

TEST(CreatorJson, WrittenCreatorsReadBackFromTextAndTree) {
    for (const Creator& creator : {Creator{}, Creator{Creator::Module{"m.ts"}},
                                   Creator{Creator::Package{"ada", "mapper", "1.0.0-beta"}}}) {
        auto text = json::to_text(creator, {.layout = json::Layout::Compact});
        ASSERT_THAT(text, IsOk());
        SCOPED_TRACE(*text);
        EXPECT_EQ(json::from_text<Creator>(*text), creator);
        EXPECT_EQ(json::from_value<Creator>(json::parse(*text).value()), creator);
    }
    EXPECT_EQ(
        json::to_text(Creator{Creator::Package{"o", "n", "v"}}, {.layout = json::Layout::Compact}),
        R"({"kind":"package","owner":"o","name":"n","version":"v"})");
}

} // namespace
} // namespace tarvex_records::automations
