/*
 * Checks the error texts of script operations and the capability check that stands in front of
 * them. The first test works on the error types alone. The others build isolates through the
 * harness and run operations as scripts, once with no grants and once as the main isolate, which
 * holds them all. For a checked operation the order is fixed: arguments are converted, then the
 * capability is tested, and only then is the request itself examined.
 */
#include "api_ops/op_frame.hpp"

#include "api_ops/ops_harness.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_engine::api_ops {
namespace {

using testing_support::OpsHarness;
using testing_support::TestIsolate;

using OpFrameTest = OpsHarness;

TEST(OpErrors, EachTypeShowsItsTextAndThrowsAPlainError) {
    const NotCapable missing{"panes"};
    EXPECT_EQ(missing.text(), "tarvex: this package did not request the 'panes' capability");
    // Wrapping the same refusal in different error types must not alter its text, so a script
    // reads one message whichever operation refused it.
    EXPECT_EQ(StoreOpError(missing).message, missing.text());
    EXPECT_EQ(PaneCallError{missing}.text(), missing.text());
    EXPECT_EQ(PaneCallError{PaneOpError{"no pane named 'x'"}}.text(), "tarvex: no pane named 'x'");
    EXPECT_EQ(StyledEchoError{StyledEchoError::Invalid{"bad colour"}}.text(), "tarvex: bad colour");
    EXPECT_EQ(StyledEchoError{PaneOpError{"p"}}.text(), "tarvex: p");
    // A StoreOpError already carries the "tarvex: " prefix and passes through unchanged, whereas
    // the pane, echo and user automation errors above and below hold bare text and gain the prefix
    // in `text()`.
    EXPECT_EQ(AutomationOpError{StoreOpError("tarvex: unknown interop root id 3")}.text(),
              "tarvex: unknown interop root id 3");
    EXPECT_EQ(AutomationOpError{missing}.text(), missing.text());
    EXPECT_EQ(UserAutomationError{"name is empty"}.text(), "tarvex: name is empty");
    const auto thrown = as_op_error(PaneCallError{missing});
    EXPECT_EQ(thrown.error_class, tarvex_jsrt::ops::ErrorClass::Error);
    EXPECT_EQ(thrown.message, missing.text());
    EXPECT_EQ(grant_name(Grant::ChangeDisplay), "change-display");
    EXPECT_EQ(grant_name(Grant::InteropRead), "interop:read");
    EXPECT_EQ(grant_name(Grant::GmcpSend), "gmcp-send");
}

// A package without grants gets each operation's capability message, and nothing is queued.
TEST_F(OpFrameTest, APackageWithoutGrantsIsRefusedByEveryCheckedOperation) {
    TestIsolate& bare = make_isolate(package("acme", "tools"));
    // Resolving a creator needs no grant. It yields 0, the id that many calls below pass as their
    // first argument.
    ASSERT_EQ(eval(bare, "ops.op_tarvex_interop_resolve_creator('{\"kind\":\"user\"}')"), "0");
    const std::string read = "Error: tarvex: this package did not request the 'interop:read' "
                             "capability";
    const std::string write = "Error: tarvex: this package did not request the "
                              "'interop:write' capability";
    const std::string gmcp = "Error: tarvex: this package did not request the 'gmcp-send' "
                             "capability";
    struct Case {
        std::string_view call;
        std::string expected;
    };
    // Unwatching or unsubscribing id 0 is refused for the missing grant although nothing was ever
    // registered, so the check comes before any lookup. In the last case converting the name runs
    // the script's own `toString`, and the RangeError it throws reaches the caller unchanged.
    const Case kCases[] = {
        {"ops.op_tarvex_store_get(0, 'a')", read},
        {"ops.op_tarvex_store_get_tagged(0, 'a')", read},
        {"ops.op_tarvex_store_keys(0, '')", read},
        {"ops.op_tarvex_store_previous_get(0, 'a')", read},
        {"ops.op_tarvex_store_previous_get_tagged(0, 'a')", read},
        {"ops.op_tarvex_store_previous_keys(0, '')", read},
        {"ops.op_tarvex_store_watch('user', 'a', () => {}, false)", read},
        {"ops.op_tarvex_store_unwatch(0)", read},
        {"ops.op_tarvex_store_bind('user', 'a')", read},
        {"ops.op_tarvex_on('sys:receive', () => {})", read},
        {"ops.op_tarvex_off('sys:receive', 0)", read},
        {"ops.op_tarvex_store_set(0, 'a', '1')", write},
        {"ops.op_tarvex_emit(2147483648, 'null')", write},
        {"ops.op_tarvex_procedure_post(0, 'p', 'null')", write},
        {"ops.op_tarvex_procedure_on(0, 'p', () => {})", write},
        {"ops.op_tarvex_gmcp_enabled()",
         "Error: tarvex: this package did not request the 'interop-read' capability"},
        {"ops.op_tarvex_gmcp_send('Char.Vitals', null)", gmcp},
        // The capability is checked before the name.
        {"ops.op_tarvex_gmcp_send('Char Vitals', null)", gmcp},
        {"ops.op_tarvex_gmcp_enable_module('IRE.Rift', 1)", gmcp},
        {"ops.op_tarvex_gmcp_disable_module('IRE.Rift')", gmcp},
        {"ops.op_tarvex_gmcp_merge_keys(['Char.Defences'])", gmcp},
        // Arguments are converted first: a bad one wins over the missing grant.
        {"ops.op_tarvex_store_get('zero', 'a')", "TypeError: expected u32"},
        {"ops.op_tarvex_gmcp_enable_module('IRE.Rift', 'x')", "TypeError: expected i32"},
        {"ops.op_tarvex_gmcp_merge_keys('Char')",
         "TypeError: invalid type; expected: array, got: string"},
        {"ops.op_tarvex_store_watch('user', 'a', 5, false)", "TypeError: expected Function"},
        {"ops.op_tarvex_gmcp_send({ toString() { throw new RangeError('own') } }, null)",
         "RangeError: own"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(bare, c.call), c.expected);
    }
    // A refused call must leave no trace: no queued action, no store watch and no event
    // subscriber. Note that `take_actions` also empties the queue.
    EXPECT_TRUE(take_actions().empty());
    EXPECT_TRUE(state_->store.watches.empty());
    EXPECT_TRUE(subscribers_->empty());
}

TEST_F(OpFrameTest, TheMainIsolatePassesEveryCheckAndEachIsolateHasItsOwnDataFolder) {
    TestIsolate& main = make_isolate();
    TestIsolate& other = make_isolate(package("acme", "tools"));
    // Passing the check shows as the operation's own answer, here false, in place of a capability
    // error.
    EXPECT_EQ(eval(main, "ops.op_tarvex_gmcp_enabled()"), "false");
    EXPECT_EQ(eval(main, "ops.op_tarvex_store_bind('user', 'a')"), "0");
    // The harness names each data folder after the number of isolates that already exist, so
    // creation order decides: the main isolate gets 0 and the package 1. The package has no grants
    // and still gets an answer, so this operation asks for none.
    EXPECT_EQ(eval(main, "ops.op_tarvex_data_dir()"), (home_.path() / "data" / "0").string());
    EXPECT_EQ(eval(other, "ops.op_tarvex_data_dir()"), (home_.path() / "data" / "1").string());
}

} // namespace
} // namespace tarvex_engine::api_ops
