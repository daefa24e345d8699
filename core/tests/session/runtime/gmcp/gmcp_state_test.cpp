/*
 * Checks what the GMCP state announces to the server and how it changes when GMCP goes on or off
 * or the scripts reload. The functions return frames instead of sending them, so a test can
 * compare the exact message, with "" for nothing to send. Each module is held by the isolates that
 * enabled it, and its version is remembered apart from them, which is why the order of adds and
 * removes decides what is sent.
 */
#include "session/runtime/gmcp/gmcp_state.hpp"

#include "session/runtime/store/store_node.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime::gmcp {
namespace {

// Two different isolates, so that a module can have two enablers at once.
const IsolateId kMain{};
const IsolateId kPackage{IsolateId::Package{SharedText("o"), SharedText("p"), SharedText("1.0")}};

// The GMCP message inside one frame, after checking the framing; "" for no frame.
std::string message_of(const std::string& frame) {
    if (frame.empty()) return "";
    EXPECT_EQ(frame.substr(0, 3), "\xFF\xFA\xC9");
    EXPECT_EQ(frame.substr(frame.size() - 2), "\xFF\xF0");
    // Five bytes are framing, three in front and two behind: a frame of 12 bytes holds a message
    // of 7.
    return frame.substr(3, frame.size() - 5);
}

TEST(GmcpSupports, AnnouncesOnlyNewModulesAndGrowingVersionsAndTheLastRemoval) {
    enum class Op { Add, Remove };
    struct Step {
        Op op;
        const IsolateId* isolate;
        std::uint32_t version;
        std::string_view sent;
    };
    // Enabling Char.Skills also announces its parent, "Char 1". The first removal is silent
    // because the package still holds the module. A removal with no enabler left is announced
    // again, and the last add asks for version 1 but sends the remembered 2.
    const Step kSteps[] = {
        {Op::Add, &kMain, 1, R"(Core.Supports.Add ["Char 1","Char.Skills 1"])"},
        {Op::Add, &kMain, 1, ""},
        {Op::Add, &kMain, 2, R"(Core.Supports.Add ["Char 1","Char.Skills 2"])"},
        {Op::Add, &kMain, 1, ""}, // the version stays 2
        {Op::Add, &kPackage, 2, ""},
        {Op::Remove, &kMain, 0, ""},
        {Op::Remove, &kPackage, 0, R"(Core.Supports.Remove ["Char.Skills"])"},
        {Op::Remove, &kPackage, 0, R"(Core.Supports.Remove ["Char.Skills"])"},
        {Op::Add, &kMain, 1, R"(Core.Supports.Add ["Char 1","Char.Skills 2"])"},
    };
    GmcpState state = gmcp_runtime_state_new(SharedGmcpEnabled{});
    // Set directly, since while GMCP is off the adds below would return "".
    state.enabled.set(true);
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
        const Step& step = kSteps[i];
        SCOPED_TRACE(i);
        // The removal is spelled in lower case on purpose: it has to find the module, and the
        // message keeps the spelling it was enabled with.
        const std::string frame =
            step.op == Op::Add
                ? gmcp_supports_add(state, *step.isolate, "Char.Skills", step.version)
                : gmcp_supports_remove(state, *step.isolate, "char.skills");
        EXPECT_EQ(message_of(frame), step.sent);
    }
    EXPECT_EQ(gmcp_supports_remove(state, kMain, "Never.Enabled"), "");
}

TEST(GmcpSupports, ModulesEnabledWhileOffAreAnnouncedTogetherWhenGmcpComesOn) {
    GmcpState state = gmcp_runtime_state_new(SharedGmcpEnabled{});
    store::SessionStore store;
    EXPECT_EQ(gmcp_supports_add(state, kMain, "IRE.Rift", 1), "");
    EXPECT_EQ(gmcp_supports_add(state, kPackage, "Char.Skills", 1), "");
    EXPECT_EQ(gmcp_supports_add(state, kMain, "Comm.Channel", 1), "");
    // Taken back while still off, so neither Comm.Channel nor its parent is in the announcement
    // below.
    EXPECT_EQ(gmcp_supports_remove(state, kMain, "comm.channel"), "");

    gmcp_state_enable(state, store);
    EXPECT_TRUE(state.enabled.get());
    // Listed by name, not in the order of enabling: IRE.Rift was enabled first and comes last.
    EXPECT_EQ(message_of(gmcp_send_supported_modules(state)),
              R"(Core.Supports.Add ["Char 1","Char.Skills 1","IRE 1","IRE.Rift 1"])");

    // A parent module's own version is what its children announce for it, listed once.
    EXPECT_EQ(message_of(gmcp_supports_add(state, kMain, "Char", 3)),
              R"(Core.Supports.Add ["Char 3"])");
    EXPECT_EQ(message_of(gmcp_send_supported_modules(state)),
              R"(Core.Supports.Add ["Char 3","Char.Skills 1","IRE 1","IRE.Rift 1"])");
}

TEST(GmcpSupports, AReloadDropsEnablersButKeepsVersions) {
    GmcpState state = gmcp_runtime_state_new(SharedGmcpEnabled{});
    state.enabled.set(true);
    (void)gmcp_supports_add(state, kMain, "Char.Skills", 2);
    gmcp_state_reset_for_reload(state);
    // GMCP is still on, but with no enablers left there is nothing to announce until a script
    // enables a module again.
    EXPECT_EQ(gmcp_send_supported_modules(state), "");
    EXPECT_EQ(message_of(gmcp_supports_add(state, kMain, "Char.Skills", 1)),
              R"(Core.Supports.Add ["Char 1","Char.Skills 2"])");
}

TEST(GmcpState, OnAndOffResetTheRootAndTheCacheAndReportTheChangeOnce) {
    SharedGmcpEnabled flag;
    GmcpState state = gmcp_runtime_state_new(flag);
    store::SessionStore store;
    const Origin gmcp{Origin::Protocol{ProtocolKind::Gmcp}};
    (void)store::store_write(store, gmcp, {"Char"}, tarvex_platform::json::Value(1), kMain, 0);
    state.payload_cache["char.vitals"] = {};

    gmcp_state_enable(state, store);
    EXPECT_TRUE(flag.get()); // the scripts' view of the same cell
    EXPECT_TRUE(state.payload_cache.empty());
    auto root = store::store_get_value(store, gmcp, {});
    ASSERT_TRUE(root);
    EXPECT_EQ(*root, tarvex_platform::json::Value(tarvex_platform::json::Object{}));

    state.payload_cache["char.vitals"] = {};
    // True tells that GMCP was on until now; the second call finds it off and returns false.
    EXPECT_TRUE(gmcp_state_disable(state));
    EXPECT_FALSE(flag.get());
    EXPECT_TRUE(state.payload_cache.empty());
    EXPECT_FALSE(gmcp_state_disable(state));
}

TEST(GmcpState, MergeKeysAreLowerCasedAndNeverRemoved) {
    GmcpState state = gmcp_runtime_state_new(SharedGmcpEnabled{});
    const std::vector<std::string> names{"Char.Vitals", "", "ROOM.Info"};
    gmcp_add_merge_keys(state, names);
    // "char.status" was not passed in: a new state starts with it, and adding names keeps it.
    EXPECT_EQ(state.merge_keys,
              (std::unordered_set<std::string>{"char.status", "char.vitals", "", "room.info"}));
}

TEST(GmcpState, OutboundMessagesWhileOffAreRefusedWithOneNotice) {
    GmcpState state = gmcp_runtime_state_new(SharedGmcpEnabled{});
    const GmcpSendCheck first = gmcp_check_enabled_for_send(state);
    EXPECT_FALSE(first.send);
    EXPECT_EQ(first.notice, std::string(kSendRefusedNotice));
    // Still refused, but silently: the first refusal used up the notice.
    const GmcpSendCheck second = gmcp_check_enabled_for_send(state);
    EXPECT_FALSE(second.send);
    EXPECT_FALSE(second.notice);

    state.enabled.set(true);
    const GmcpSendCheck on = gmcp_check_enabled_for_send(state);
    EXPECT_TRUE(on.send);
    EXPECT_FALSE(on.notice);
}

TEST(GmcpState, StringListsAreCompactJsonArrays) {
    const std::vector<std::string> texts{"IRE 1", "say \"hi\"\\"};
    // The second text is `say "hi"\`; its quotes and its backslash each gain a backslash.
    EXPECT_EQ(json_string_list_text(texts), R"(["IRE 1","say \"hi\"\\"])");
    EXPECT_EQ(json_string_list_text({}), "[]");
}

} // namespace
} // namespace tarvex_core::session::runtime::gmcp
