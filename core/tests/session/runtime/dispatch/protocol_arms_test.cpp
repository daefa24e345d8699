#include "session/runtime/dispatch/protocol_arms.hpp"

#include "dispatch_harness.hpp"
#include "json/writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

namespace json = tarvex_platform::json;
using tarvex_testing::GmcpMessage;
using tarvex_testing::TelnetCommand;
using ::testing::ElementsAre;

constexpr std::uint8_t kOptionMsdp = 69;
constexpr std::uint8_t kOptionGmcp = 201;

const Origin kGmcp{Origin::Protocol{ProtocolKind::Gmcp}};
const Origin kMsdp{Origin::Protocol{ProtocolKind::Msdp}};

// The compact JSON the main isolate reads at `path`, "absent" when nothing is there.
std::string stored(const SessionRuntimeState& state, const Origin& origin,
                   std::vector<std::string> path) {
    const auto value = store::store_get_value(state.store, origin, path);
    if (!value) return "absent";
    return *json::to_text(*value, {.layout = json::Layout::Compact});
}

std::vector<std::string> queued_echoes(const ActionQueue& queue) {
    std::vector<std::string> texts;
    for (const RuntimeAction& action : queue) {
        if (const auto* echo = std::get_if<action::Echo>(&action))
            texts.push_back(echo->text.str());
    }
    return texts;
}

class ProtocolArmsTest : public DispatchHarness {};

TEST_F(ProtocolArmsTest, ServerGmcpAndMsdpLandInTheStoreAndCatalogueAndEndWithTheConnection) {
    // Asked for before GMCP is up: requested once it comes on, after the handshake.
    (void)dispatch(action::GmcpEnableModule{SharedText("Char.Skills"), IsolateId{}, 1});
    // Refused while off; the notice shows once however often a script tries.
    (void)dispatch(action::GmcpSend{SharedText("Char.Login"), std::nullopt});
    (void)dispatch(action::GmcpSend{SharedText("Char.Login"), std::nullopt});
    EXPECT_THAT(queued_echoes(state_.script_actions),
                ElementsAre(::testing::StartsWith("GMCP: outbound message dropped")));
    state_.script_actions.clear();

    ASSERT_TRUE(connect());
    server_.negotiate(TelnetCommand::Will, kOptionGmcp);
    server_.send_gmcp("Char.Vitals", R"({"hp":10})");
    server_.negotiate(TelnetCommand::Will, kOptionMsdp);
    server_.send_msdp("ROOM_NAME", "Hall");
    ASSERT_TRUE(run_session_until(
        [&] { return stored(state_, kMsdp, {"ROOM_NAME"}) != "absent" && server_.script_done(); }));

    EXPECT_TRUE(state_.gmcp.enabled.get());
    EXPECT_TRUE(state_.msdp.on);
    EXPECT_EQ(stored(state_, kGmcp, {"Char", "Vitals"}), R"({"hp":10})");
    EXPECT_EQ(stored(state_, kMsdp, {"ROOM_NAME"}), R"("Hall")");
    EXPECT_EQ(state_.catalogue.producers.at("gmcp").state.at("char.vitals").count, 1u);
    EXPECT_EQ(state_.catalogue.producers.at("msdp").state.at("room_name").count, 1u);

    (void)dispatch(action::GmcpSend{SharedText("Char.Login"), SharedText(R"({"name":"Ayla"})")});
    ASSERT_TRUE(run_session_until([&] { return server_.gmcp_messages().size() == 4; }));
    // After the handshake (checked with the connection): the module asked for while GMCP
    // was off, then the script's message.
    const std::vector<GmcpMessage>& sent = server_.gmcp_messages();
    EXPECT_EQ(sent[0].name, "Core.Hello");
    EXPECT_EQ(sent[1].name, "Core.Supports.Set");
    EXPECT_EQ(sent[2], (GmcpMessage{"Core.Supports.Add", R"(["Char 1","Char.Skills 1"])"}));
    EXPECT_EQ(sent[3], (GmcpMessage{"Char.Login", R"({"name":"Ayla"})"}));

    server_.close();
    ASSERT_TRUE(run_session_until([&] { return !state_.connected; }));
    EXPECT_FALSE(state_.gmcp.enabled.get());
    EXPECT_FALSE(state_.msdp.on);
    EXPECT_THAT(engine_->raised,
                ElementsAre("sys:connect {}", "gmcp:ready {}", "msdp:ready {}", "sys:disconnect {}",
                            "gmcp:closed {}", "msdp:closed {}"));
    // What the server published stays readable until the protocol comes on again.
    EXPECT_EQ(stored(state_, kGmcp, {"Char", "Vitals"}), R"({"hp":10})");
}

TEST_F(ProtocolArmsTest, ModuleRequestsFollowTheirEnablersWhileGmcpIsOn) {
    ASSERT_TRUE(connect());
    server_.negotiate(TelnetCommand::Will, kOptionGmcp);
    ASSERT_TRUE(run_session_until([&] { return state_.gmcp.enabled.get(); }));

    const IsolateId package{IsolateId::Package{SharedText("o"), SharedText("p"), SharedText("1")}};
    (void)dispatch(action::GmcpEnableModule{SharedText("IRE.Rift"), IsolateId{}, 2});
    (void)dispatch(action::GmcpEnableModule{SharedText("IRE.Rift"), package, 1});
    (void)dispatch(action::GmcpDisableModule{SharedText("IRE.Rift"), IsolateId{}});
    (void)dispatch(action::GmcpDisableModule{SharedText("IRE.Rift"), package});
    ASSERT_TRUE(run_session_until([&] { return server_.gmcp_messages().size() == 4; }));
    EXPECT_EQ(server_.gmcp_messages()[2],
              (GmcpMessage{"Core.Supports.Add", R"(["IRE 1","IRE.Rift 2"])"}));
    EXPECT_EQ(server_.gmcp_messages()[3], (GmcpMessage{"Core.Supports.Remove", R"(["IRE.Rift"])"}));
}

TEST_F(ProtocolArmsTest, MergeKeysAndBudgetNoticesComeFromTheirActions) {
    (void)dispatch(action::GmcpMergeKeys{
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"Char.Vitals"})});
    (void)dispatch(
        action::GmcpReceived{SharedText("Char.Vitals"), SharedText(R"({"hp":1,"mp":2})")});
    (void)dispatch(action::GmcpReceived{SharedText("Char.Vitals"), SharedText(R"({"hp":3})")});
    EXPECT_EQ(stored(state_, kGmcp, {"Char", "Vitals"}), R"({"hp":3,"mp":2})");

    (void)dispatch(action::GmcpReceived{SharedText("Core.Goodbye"), std::nullopt});
    EXPECT_THAT(queued_echoes(state_.script_actions),
                ElementsAre("GMCP: the server says goodbye."));
}

} // namespace
} // namespace tarvex_core::session::runtime
