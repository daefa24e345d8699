/*
 * Checks the text shown for a bound value: the live value of a cell, or the fallback while that
 * value is null, placed into an optional format string. Each table row gets its own cell and
 * binding, so rows do not affect one another.
 */
#include "extension/store_binding_token.hpp"

#include "json/value.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvex_widgets::extension {
namespace {

StoreNode object_node() {
    auto value = tarvex_platform::json::parse(R"({"hp": 7})");
    EXPECT_TRUE(value.has_value());
    return tarvex_core::session::runtime::store::store_node_from_json_value(*value).node;
}

TEST(FormatBoundValue, ShowsTheLiveValueOrTheFallbackWhileItIsNull) {
    struct Case {
        std::string_view label;
        StoreNode value;
        std::optional<StoreNode> fallback;
        std::optional<std::string> format;
        std::string_view shown;
    };
    // Null without a fallback becomes empty text, so '{}%' shows as '%'. false counts as a value
    // and hides the fallback 'none'. In '{{}}' the inner pair is the placeholder, so the outer
    // braces stay and 'v' gives '{v}'. A format without a placeholder shows as it stands and the
    // value is dropped.
    const Case cases[] = {
        {"unpublished, no fallback", StoreNode(), std::nullopt, std::nullopt, ""},
        {"unpublished, format", StoreNode(), std::nullopt, "{}%", "%"},
        {"number in format", StoreNode(std::uint64_t{42}), std::nullopt, "{}%", "42%"},
        {"null shows fallback", StoreNode(), StoreNode(std::int64_t{0}), std::nullopt, "0"},
        {"false is a value", StoreNode(false), StoreNode("none"), std::nullopt, "false"},
        {"string without quotes", StoreNode("north"), std::nullopt, "go {}", "go north"},
        {"true", StoreNode(true), std::nullopt, std::nullopt, "true"},
        {"object as JSON", object_node(), std::nullopt, std::nullopt, R"({"hp":7})"},
        {"placeholder twice", StoreNode(2.5), std::nullopt, "{}/{}", "2.5/2.5"},
        {"no placeholder", StoreNode("x"), std::nullopt, "HP", "HP"},
        {"braces not overlapping", StoreNode("v"), std::nullopt, "{{}}", "{v}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ResolvedBinding binding{
            .format = c.format,
            .fallback = c.fallback,
            .cell = std::make_shared<BindingCell>(std::make_shared<const StoreNode>(c.value))};
        EXPECT_EQ(format_bound_value(binding), c.shown);
    }
}

} // namespace
} // namespace tarvex_widgets::extension
