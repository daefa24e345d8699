/*
 * Checks GMCP names and the actions that outbound calls put on the session's queue.
 * validate_gmcp_name trims a name and either returns it or gives an error that quotes it, and the
 * script operations hold the names they are given to the same rule before they queue an action.
 * The queue test turns the actions into short texts, so that one ordered list shows the order, the
 * trimming and the isolate that asked.
 */
#include "api_ops/gmcp_ops.hpp"

#include "api_ops/ops_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::action_if;
using tarvex_core::session::runtime::RuntimeAction;
namespace action = tarvex_core::session::runtime::action;
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::OpsHarness;
using testing_support::TestIsolate;

using GmcpOpsTest = OpsHarness;

TEST(GmcpName, TrimmedNamesPassAndBadOnesAreQuotedInTheMessage) {
    // The no-break space U+00A0 is trimmed like a plain space.
    EXPECT_EQ(validate_gmcp_name("  Char.Vitals\u00a0"), "Char.Vitals");
    EXPECT_EQ(validate_gmcp_name("IRE.Rift"), "IRE.Rift");
    const std::string tail =
        " is not a valid GMCP name (non-empty, no whitespace or control characters)";
    struct Case {
        std::string_view name;
        std::string shown;
    };
    // Names are quoted after trimming, so three spaces show as an empty pair of quotes. A tab, a
    // double quote and the control character 0x7f are escaped in the message, while the line
    // separator U+2028 makes the name invalid but is printed as it is.
    const Case kCases[] = {
        {"Char Vitals", R"("Char Vitals")"},
        {"   ", R"("")"},
        {"", R"("")"},
        {"Char\tVitals", R"("Char\tVitals")"},
        {"Char\u2028Vitals", "\"Char\u2028Vitals\""},
        {"A\x7f", R"("A\u{7f}")"},
        {"Say \"x\"", R"("Say \"x\"")"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validate_gmcp_name(c.name).error(), "tarvex: " + c.shown + tail);
    }
}

TEST_F(GmcpOpsTest, OutboundCallsQueueOneActionWithTheTrimmedNames) {
    TestIsolate& main = make_isolate();
    TestIsolate& tools = make_isolate(package("acme", "tools"), [] {
        tarvex_records::script_packages::TarvexCapabilities grants;
        grants.gmcp_send = true;
        grants.interop_read = true;
        return grants;
    }());
    EXPECT_EQ(eval(tools, "ops.op_tarvex_gmcp_enabled()"), "false");
    // The flag is read at the time of the call: an isolate made while it was off sees the change.
    state_->gmcp.enabled.set(true);
    EXPECT_EQ(eval(tools, "ops.op_tarvex_gmcp_enabled()"), "true");

    // A script null means no data, shown as a dash below, while the string 'null' is data and is
    // passed on as text.
    EXPECT_EQ(eval(main, "ops.op_tarvex_gmcp_send(' Char.Items.Inv ', null)"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_gmcp_send('Char.Items.Inv', 'null')"), "undefined");
    // Version 0 is queued as version 1, and 3 goes through unchanged.
    EXPECT_EQ(eval(tools, "ops.op_tarvex_gmcp_enable_module('IRE.Rift', 0)"), "undefined");
    EXPECT_EQ(eval(tools, "ops.op_tarvex_gmcp_enable_module('IRE.Rift', 3)"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_gmcp_disable_module('IRE.Rift ')"), "undefined");
    // An empty key list queues nothing, so the seven outbound calls leave six actions.
    EXPECT_EQ(eval(main, "ops.op_tarvex_gmcp_merge_keys([])"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_gmcp_merge_keys([' Char.Defences', 'Room.Info'])"),
              "undefined");
    std::vector<std::string> queued;
    for (const RuntimeAction& action : take_actions()) {
        if (const auto* send = action_if<action::GmcpSend>(action)) {
            queued.push_back("send " + send->package.str() +
                             (send->data ? " " + send->data->str() : std::string(" -")));
        } else if (const auto* enable = action_if<action::GmcpEnableModule>(action)) {
            queued.push_back("enable " + enable->module.str() + " " +
                             std::to_string(enable->version) + " " +
                             tarvex_records::automations::isolate_id_display(enable->isolate));
        } else if (const auto* disable = action_if<action::GmcpDisableModule>(action)) {
            queued.push_back("disable " + disable->module.str() + " " +
                             tarvex_records::automations::isolate_id_display(disable->isolate));
        } else if (const auto* merge = action_if<action::GmcpMergeKeys>(action)) {
            std::string keys = "merge";
            for (const std::string& key : *merge->keys)
                keys += " " + key;
            queued.push_back(keys);
        }
    }
    const std::string tools_id = R"(Package { owner: "acme", name: "tools", version: "1.0.0" })";
    EXPECT_THAT(queued,
                ElementsAre("send Char.Items.Inv -", "send Char.Items.Inv null",
                            "enable IRE.Rift 1 " + tools_id, "enable IRE.Rift 3 " + tools_id,
                            "disable IRE.Rift Main", "merge Char.Defences Room.Info"));
}

TEST_F(GmcpOpsTest, ABadNameQueuesNothingNotEvenTheGoodNamesBeforeIt) {
    TestIsolate& main = make_isolate();
    // The whole array is checked before an action is queued. Queueing name by name would merge
    // Char.Defences although the script was told that the call failed.
    EXPECT_EQ(eval(main, "ops.op_tarvex_gmcp_merge_keys(['Char.Defences', 'Char Vitals'])"),
              "Error: tarvex: \"Char Vitals\" is not a valid GMCP name (non-empty, no whitespace "
              "or control characters)");
    // A number in the array is a TypeError, not a bad name.
    EXPECT_EQ(eval(main, "ops.op_tarvex_gmcp_merge_keys(['Char', 5])"),
              "TypeError: invalid type; expected: string, got: Number");
    EXPECT_EQ(eval(main, "ops.op_tarvex_gmcp_send('   ', null)"),
              "Error: tarvex: \"\" is not a valid GMCP name (non-empty, no whitespace or control "
              "characters)");
    EXPECT_EQ(eval(main, "ops.op_tarvex_gmcp_enable_module('a b', 1)"),
              "Error: tarvex: \"a b\" is not a valid GMCP name (non-empty, no whitespace or "
              "control characters)");
    // One check covers the four refused calls above, since nothing has drained the queue in
    // between.
    EXPECT_THAT(take_actions(), IsEmpty());
}

} // namespace
} // namespace tarvex_engine::api_ops
