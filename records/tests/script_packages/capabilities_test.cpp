#include "script_packages/capabilities.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_testing::HasError;

tarvex_platform::Result<TarvexCapabilities> read_block(std::string_view text) {
    json::Reader reader(text);
    auto capabilities = capabilities_from_json(reader);
    if (!capabilities) return capabilities;
    if (auto end = reader.finish(); !end) return std::unexpected(end.error());
    return capabilities;
}

std::string write_compact(const TarvexCapabilities& capabilities) {
    json::Writer writer({.layout = json::Layout::Compact});
    write_capabilities_block(writer, capabilities);
    return std::move(writer).finish().value();
}

TEST(CapabilitiesFromJson, ReadsListsIntoFlags) {
    struct Case {
        std::string_view name;
        std::string_view text;
        TarvexCapabilities expected;
    };
    const Case kCases[] = {
        {"empty object", "{}", {}},
        {"padding and capitals count",
         R"({"automations": ["  aliases ", "TRIGGERS"]})",
         {.aliases = true, .triggers = true}},
        {"keys are case-sensitive", R"({"Automations": ["aliases"]})", {}},
        {"mapper write grants reading too",
         R"({"mapper": ["write"]})",
         {.mapper_read = true, .mapper_write = true}},
        {"mapper read alone", R"({"mapper": ["read"]})", {.mapper_read = true}},
        {"events subscribe is interop read",
         R"({"events": ["subscribe"]})",
         {.interop_read = true}},
        {"events emit is interop write", R"({"events": ["emit"]})", {.interop_write = true}},
        {"interop write", R"({"interop": ["write"], "events": []})", {.interop_write = true}},
        {"send-direct misspelt sets nothing", R"({"session": ["send_direct", "senddirect"]})", {}},
        {"send-direct in capitals is not send",
         R"({"session": ["SEND-DIRECT"]})",
         {.send_direct = true}},
        {"unknown key with any value is skipped",
         R"({"x": {"a": [1, {"b": 2}]}, "gmcp": ["send"]})",
         {.gmcp_send = true}},
        {"unknown names are ignored", R"({"panes": ["open", "create"]})", {.panes = true}},
        {"array form", R"([["aliases"], ["echo"]])", {.aliases = true, .echo = true}},
        {"every family",
         R"({"automations": ["aliases", "triggers"],
             "session": ["send", "send-direct", "echo", "reach-others"],
             "mapper": ["write"], "display": ["change"], "widgets": ["create"],
             "interop": ["read", "write"], "panes": ["create"], "gmcp": ["send"]})",
         {true, true, true, true, true, true, true, true, true, true, true, true, true, true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto capabilities = read_block(c.text);
        ASSERT_TRUE(capabilities.has_value()) << capabilities.error().full_text();
        EXPECT_EQ(*capabilities, c.expected);
    }
}

TEST(CapabilitiesFromJson, RefusesMalformedBlocks) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    constexpr Case kCases[] = {
        {"null", "invalid type: null, expected struct TarvexCapabilitiesWire at line 1"},
        {"\"send\"", "expected struct TarvexCapabilitiesWire"},
        {R"({"panes": null})", "invalid type: null, expected a sequence"},
        {R"({"panes": ["create"], "panes": []})", "duplicate field `panes`"},
        {R"({"gmcp": [1]})", "invalid type: integer `1`, expected a string"},
        {"[[], [], [], [], [], [], [], [], [], []]", "trailing characters"},
        {R"({"gmcp": ["send"])", "EOF while parsing"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(read_block(c.text), HasError(std::string(c.message)));
    }
}

TEST(CapabilitiesToWire, GivesCanonicalListsInFlagOrder) {
    EXPECT_EQ(capabilities_to_wire({}), TarvexCapabilitiesWire{});

    const TarvexCapabilitiesWire both_mapper =
        capabilities_to_wire({.mapper_read = true, .mapper_write = true});
    EXPECT_EQ(both_mapper.mapper, std::vector<std::string>{"write"});

    const TarvexCapabilitiesWire interop = capabilities_to_wire({.interop_read = true});
    EXPECT_EQ(interop.interop, std::vector<std::string>{"read"});
    EXPECT_EQ(interop.events, std::vector<std::string>{"subscribe"});

    const TarvexCapabilitiesWire session = capabilities_to_wire(
        {.send = true, .send_direct = true, .echo = true, .reach_others = true});
    EXPECT_EQ(session.session,
              (std::vector<std::string>{"send", "send-direct", "echo", "reach-others"}));
}

TEST(CapabilitiesToWire, EachFlagSurvivesTheRoundTripExceptWriteWithoutRead) {
    for (const CapabilityFlag& entry : kCapabilityFlags) {
        SCOPED_TRACE(entry.name);
        TarvexCapabilities flags;
        flags.*entry.flag = true;
        TarvexCapabilities expected = flags;
        if (entry.flag == &TarvexCapabilities::mapper_write) expected.mapper_read = true;
        EXPECT_EQ(capabilities_from_wire(capabilities_to_wire(flags)), expected);
    }
}

TEST(WriteCapabilitiesBlock, LeavesOutEmptyLists) {
    EXPECT_EQ(write_compact({}), "{}");
    EXPECT_EQ(write_compact({.echo = true}), R"({"session":["echo"]})");
    EXPECT_EQ(write_compact({.aliases = true, .mapper_read = true, .interop_write = true}),
              R"({"automations":["aliases"],"mapper":["read"],"interop":["write"],)"
              R"("events":["emit"]})");
}

TEST(CapabilitiesCodec, ReadsFromATree) {
    auto tree = json::parse(R"({"widgets": ["create"], "other": 1})");
    ASSERT_TRUE(tree.has_value());
    auto capabilities = json::from_value<TarvexCapabilities>(*tree);
    ASSERT_TRUE(capabilities.has_value()) << capabilities.error().full_text();
    EXPECT_EQ(*capabilities, TarvexCapabilities{.widgets = true});
}

} // namespace
} // namespace tarvex_records::script_packages
