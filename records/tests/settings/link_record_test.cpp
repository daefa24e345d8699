/*
 * Checks how link_wire_from_script_form turns JSON into an optional link: null means no link, a
 * text "send" is preferred, and a "cb" number is the fallback.
 */
#include "settings/link_record.hpp"

#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::settings {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

TEST(LinkScriptForm, ReadsSendBeforeCallbackAndNullAsNoLink) {
    struct Case {
        std::string_view text;
        std::optional<LinkWire> link;
    };
    // A "send" of the wrong type does not end the read: with "send": 5 the callback is still
    // tried. 4294967295 is the largest id that fits in 32 unsigned bits.
    const Case cases[] = {
        {"null", std::nullopt},
        {R"({"send": "look"})", LinkWire{LinkWire::Send{"look"}}},
        {R"({"send": "look", "cb": 1})", LinkWire{LinkWire::Send{"look"}}},
        {R"({"cb": 3, "extra": true})", LinkWire{LinkWire::Callback{3}}},
        {R"({"send": 5, "cb": 4294967295})", LinkWire{LinkWire::Callback{4294967295u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto link = link_wire_from_script_form(json::parse(c.text).value());
        ASSERT_THAT(link, IsOk());
        EXPECT_EQ(*link, c.link);
    }
}

TEST(LinkScriptForm, RefusesValuesThatFitNoShape) {
    // 4294967296 is one past that limit. A null "send" with no "cb" is an error, unlike a null in
    // place of the whole link.
    for (std::string_view text :
         {R"({"cb": -1})", R"({"cb": 4294967296})", R"({"cb": 1.5})", R"({"cb": "1"})",
          R"({"send": null})", R"({})", R"("look")", "[1]"}) {
        SCOPED_TRACE(text);
        EXPECT_THAT(link_wire_from_script_form(json::parse(text).value()),
                    HasError("data did not match any variant of untagged enum LinkWire"));
    }
}

} // namespace
} // namespace tarvex_records::settings
