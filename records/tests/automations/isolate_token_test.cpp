#include "automations/isolate_token.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::automations {
namespace {

using tarvex_records::terminal_text::SharedText;

IsolateId package(std::string_view owner, std::string_view name, std::string_view version) {
    return IsolateId{IsolateId::Package{terminal_text::SharedText(owner),
                                        terminal_text::SharedText(name),
                                        terminal_text::SharedText(version)}};
}

TEST(IsolateToken, ParsesTheInstanceAndTheIsolate) {
    struct Case {
        std::string_view name;
        std::string text;
        std::optional<IsolateToken> expected;
    };
    const IsolateId main{};
    const Case cases[] = {
        {"main", "7\x1fmain", IsolateToken{7, main}},
        {"package",
         "7\x1fpkg\x1f"
         "ada\x1fmapper\x1f"
         "1.2.0",
         IsolateToken{7, package("ada", "mapper", "1.2.0")}},
        {"empty version",
         "7\x1fpkg\x1f"
         "ada\x1fmapper\x1f",
         IsolateToken{7, package("ada", "mapper", "")}},
        {"extra pieces", "9\x1fpkg\x1fo\x1fn\x1fv\x1fmore",
         IsolateToken{9, package("o", "n", "v")}},
        {"three pieces",
         "7\x1fpkg\x1f"
         "ada\x1fmapper",
         IsolateToken{7, main}},
        {"other kind", "7\x1fwhatever", IsolateToken{7, main}},
        {"plus sign", "+42\x1fmain", IsolateToken{42, main}},
        {"largest", "18446744073709551615\x1fmain", IsolateToken{18446744073709551615u, main}},
        {"letter first", "x7\x1fmain", std::nullopt},
        {"no separator", "7", std::nullopt},
        {"2^64", "18446744073709551616\x1fmain", std::nullopt},
        {"minus", "-1\x1fmain", std::nullopt},
        {"sign only", "+\x1fmain", std::nullopt},
        {"empty head", "\x1fmain", std::nullopt},
        {"instance zero", "0\x1fpkg\x1fo\x1fn\x1fv", std::nullopt},
        {"blank", " 7\x1fmain", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_isolate_token(c.text), c.expected);
    }
}

TEST(IsolateToken, TextReadsBackToTheSameToken) {
    for (const IsolateToken& token :
         {IsolateToken{1, IsolateId{}}, IsolateToken{300, package("ada", "mapper", "2.0.0")},
          IsolateToken{5, package("", "", "")}}) {
        EXPECT_EQ(parse_isolate_token(isolate_token_text(token)), token);
    }
    EXPECT_EQ(isolate_token_text({12, package("o", "n", "v")}), "12\x1fpkg\x1fo\x1fn\x1fv");
    EXPECT_EQ(isolate_token_text({3, IsolateId{}}), "3\x1fmain");
}

TEST(IsolateId, PrintsForLogLines) {
    EXPECT_EQ(isolate_id_display(IsolateId{}), "Main");
    EXPECT_EQ(isolate_id_display(package("ada", "map\"per", "1.0")),
              R"(Package { owner: "ada", name: "map\"per", version: "1.0" })");
}

} // namespace
} // namespace tarvex_records::automations
