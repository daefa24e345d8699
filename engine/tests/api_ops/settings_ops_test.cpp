/*
 * Runs script expressions in test isolates and checks what the settings, parameter, capture and
 * map-location ops return and what they leave in host state. Each test fills that state (the
 * settings cell, the params file under home_, secrets_ or homes_), makes isolates for the user's
 * scripts or for a package with its grants, and calls ops through eval. Results are compared as
 * text, while host effects are read from state_, the isolate's op_state or the queued runtime
 * actions. The last fixture repeats the secret read against the system credential store and skips
 * itself unless the environment says a service is running.
 */
#include "api_ops/ops_harness.hpp"
#include "credentials/system_credential_store.hpp"
#include "record_files/credential_entries.hpp"
#include "script_packages/package_secrets.hpp"
#include "testing/fake_credential_store.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tarvex_engine {

using tarvex_core::session::runtime::action_if;
using tarvex_core::session::runtime::HomeIsolate;
using tarvex_core::session::runtime::RuntimeAction;
namespace action = tarvex_core::session::runtime::action;
namespace {

class SettingsOpsTest : public testing_support::OpsHarness {
protected:
    // Puts "ops." before the expression and compares JSON text, so null, the text "null" and
    // nested arrays stay distinct. JSON.stringify throws on a BigInt, so results that may hold one
    // are formatted in the script instead.
    std::string json_of(testing_support::TestIsolate& isolate, std::string_view expression) {
        return eval(isolate, "JSON.stringify(ops." + std::string(expression) + ")");
    }

    // Replaces the whole values file, since ofstream truncates: a second call drops the parameters
    // of the first. The temporary stream is closed at the end of the statement, so the text is on
    // disk before the next eval. "ice" is also the name the secret entries below are keyed with.
    void write_params(std::string_view text) {
        const std::filesystem::path folder = home_.path() / "ice";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "tarvex.params.json", std::ios::binary) << text;
    }
};

// The isolate is made before the settings are assigned, so values captured when an isolate starts
// would fail this test; the op has to read the cell at each call.
TEST_F(SettingsOpsTest, SettingsAreACopyOfTheSessionsCellAsItIsNow) {
    testing_support::TestIsolate& main = make_isolate();
    *state_->script_settings =
        tarvex_records::settings::ScriptSettings{.command_separator = ";",
                                                 .raw_line_prefix = "\\",
                                                 .scrollback_length = 500,
                                                 .terminal_font_family = "Mono",
                                                 .terminal_font_size = 12.5F,
                                                 .theme = "Dark"};
    // The palette and the line length are not set yet and have no key in the JSON, while
    // commandInputBehavior was not assigned either and shows its default. 12.5 is exact as a
    // float, so it prints without stray digits.
    EXPECT_EQ(json_of(main, "op_tarvex_get_settings()"),
              R"({"commandSeparator":";","rawLinePrefix":"\\","scrollbackLength":500,)"
              R"("terminalFontFamily":"Mono","terminalFontSize":12.5,"theme":"Dark",)"
              R"("commandInputBehavior":"selectAllClearOnBlur"})");

    // Filling ansi sets its fixed 16 entries, which is the 16 in the joined result below. With
    // both optional parts set, the script now finds keys that the first JSON text lacked.
    tarvex_records::settings::ScriptPalette palette;
    palette.ansi.fill("#101010");
    palette.accent = "#abcdef";
    state_->script_settings->palette = palette;
    state_->script_settings->terminal_line_length = 80;
    EXPECT_EQ(eval(main, "(() => { const s = ops.op_tarvex_get_settings(); s.theme = 'x';"
                         " return [s.terminalLineLength, s.palette.ansi.length,"
                         " s.palette.accent].join(); })()"),
              "80,16,#abcdef");
    // The script above overwrote theme on the object it received. A new call still gives "Dark",
    // so that write reached neither the cell nor later results.
    EXPECT_EQ(eval(main, "ops.op_tarvex_get_settings().theme"), "Dark");
    // Every isolate reads the same settings, without a grant.
    testing_support::TestIsolate& sandboxed = make_isolate(package("acme", "tools"));
    EXPECT_EQ(eval(sandboxed, "ops.op_tarvex_get_settings().terminalLineLength"), "80");
}

TEST_F(SettingsOpsTest, PackagesReadTheirOwnParametersAndTheUserReadsAny) {
    write_params(R"({"tarvex://acme/tools": {"n": 3, "t": "text", "o": {"z": 1, "a": [true]},)"
                 R"( "gone": null}, "tarvex://other/pkg": {"n": 7}})");
    testing_support::TestIsolate& own = make_isolate(package("acme", "tools"));
    testing_support::TestIsolate& main = make_isolate();
    struct Case {
        testing_support::TestIsolate* isolate;
        // Pasted unchanged into the call, so it carries its own JavaScript quotes. The expected
        // value is JSON text, which is why the string parameter is written with quotes and the
        // number without.
        std::string_view args;
        std::string_view value;
    };
    // A script cannot tell a miss from a refusal: a stored null, an absent name, another package's
    // spec and a spec that is no string all give null and no error. The spec is compared with its
    // case, so ACME finds nothing even for acme's own isolate. The object keeps its written key
    // order, z before a.
    const Case cases[] = {
        {&own, "'tarvex://acme/tools', 'n'", "3"},
        {&own, "'tarvex://acme/tools', 't'", R"("text")"},
        {&own, "'tarvex://acme/tools', 'o'", R"({"z":1,"a":[true]})"},
        {&own, "'tarvex://acme/tools', 'gone'", "null"},
        {&own, "'tarvex://acme/tools', 'missing'", "null"},
        {&own, "'tarvex://ACME/tools', 'n'", "null"},
        {&own, "'tarvex://other/pkg', 'n'", "null"},
        {&own, "undefined, 'n'", "null"},
        {&main, "'tarvex://other/pkg', 'n'", "7"},
        {&main, "'tarvex://acme/tools', 'n'", "3"},
        {&main, "5, 'n'", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(json_of(*c.isolate, fmt::format("op_tarvex_param_get({})", c.args)), c.value);
    }
}

// Who may read a secret depends on the home recorded for the package. With HomeIsolate::Own only
// the package's isolate gets it here, and with HomeIsolate::Main the user's isolate does; both
// crossed reads give null.
TEST_F(SettingsOpsTest, SecretParametersAreReadOnlyByTheirOwnPackagesHome) {
    auto store = std::make_shared<tarvex_testing::FakeCredentialStore>();
    for (std::string_view spec : {"tarvex://acme/tools", "tarvex://trusted/kit"}) {
        // The entry is keyed by "ice", the spec and the parameter name. Each secret names its own
        // spec, so a read that picked the wrong package's entry would show in the text.
        ASSERT_TRUE(store->set_password(
            tarvex_records::record_files::package_secret_entry("ice", spec, "token"),
            fmt::format("secret of {}", spec)));
    }
    secrets_ = store;
    homes_->insert("acme", "tools", HomeIsolate::Own);
    homes_->insert("trusted", "kit", HomeIsolate::Main);
    testing_support::TestIsolate& own = make_isolate(package("acme", "tools"));
    testing_support::TestIsolate& main = make_isolate();

    EXPECT_EQ(eval(own, "ops.op_tarvex_param_get('tarvex://acme/tools', 'token')"),
              "secret of tarvex://acme/tools");
    EXPECT_EQ(eval(main, "ops.op_tarvex_param_get('tarvex://trusted/kit', 'token')"),
              "secret of tarvex://trusted/kit");
    // A sandboxed package's secret stays its own, even from the user's scripts.
    EXPECT_EQ(eval(main, "ops.op_tarvex_param_get('tarvex://acme/tools', 'token')"), "null");
    EXPECT_EQ(eval(own, "ops.op_tarvex_param_get('tarvex://trusted/kit', 'token')"), "null");
    // A stored value of the values file comes first.
    write_params(R"({"tarvex://acme/tools": {"token": "plain"}})");
    EXPECT_EQ(eval(own, "ops.op_tarvex_param_get('tarvex://acme/tools', 'token')"), "plain");
}

// The op takes the boolean true and nothing looser: the truthy values 1 and 'true' clear the flag,
// and so does a call with no argument, which the empty value produces.
TEST_F(SettingsOpsTest, OnlyTrueSetsTheCaptureFlag) {
    testing_support::TestIsolate& main = make_isolate();
    struct Case {
        std::string_view value;
        bool captured;
    };
    constexpr Case kCases[] = {
        {"true", true}, {"1", false}, {"'true'", false}, {"false", false}, {"", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        {
            // The flag starts as the opposite of the expected value, so an op that left it alone
            // would fail in every case. The block ends this mutable borrow before the script runs,
            // because the op has to write the same Capture entry.
            auto flag = main.runtime->op_state().borrow_mut<Capture>();
            ASSERT_TRUE(flag);
            (*flag)->value = !c.captured;
        }
        EXPECT_EQ(eval(main, fmt::format("ops.op_tarvex_capture({})", c.value)), "undefined");
        auto flag = main.runtime->op_state().borrow<Capture>();
        ASSERT_TRUE(flag);
        EXPECT_EQ((*flag)->value, c.captured);
    }
}

// A set must be readable by the very next get and must also queue exactly one MapRoom action with
// the same area and room.
TEST_F(SettingsOpsTest, TheMapLocationIsSetAtOnceAndAnnouncedThroughTheRuntime) {
    testing_support::TestIsolate& main = make_isolate();
    EXPECT_EQ(json_of(main, "op_tarvex_mapper_get_current_location()"), "null");
    struct Case {
        std::string_view args;
        std::string_view location;
        std::optional<std::int32_t> room;
    };
    // A missing room and null both mean no room. A fractional room is cut toward zero, so 12.9
    // becomes 12, and negative rooms are kept. Either half may be a BigInt, but a small one reads
    // back as a plain number: 1n returns as 1.
    const Case cases[] = {
        {"[1, 2], 0", "[[1,2],0]", 0},
        {"[1, 2]", "[[1,2],null]", std::nullopt},
        {"[1n, 2], null", "[[1,2],null]", std::nullopt},
        {"[3, 4], 12.9", "[[3,4],12]", 12},
        {"[3, 4], -2", "[[3,4],-2]", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(eval(main, fmt::format("ops.op_tarvex_mapper_set_current_location({})", c.args)),
                  "undefined");
        EXPECT_EQ(json_of(main, "op_tarvex_mapper_get_current_location()"), c.location);
        // Taking the actions also empties the queue, so the count of one belongs to this round's
        // call alone.
        std::vector<RuntimeAction> actions = take_actions();
        ASSERT_EQ(actions.size(), 1U);
        const auto* room = action_if<action::MapRoom>(actions[0]);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->room_number, c.room);
        EXPECT_EQ(room->area, state_->current_location->area);
    }
    // Halves past 2^53 - 1 come back as BigInts and go in again as such.
    EXPECT_EQ(eval(main, "ops.op_tarvex_mapper_set_current_location([2n ** 60n, 2n ** 64n - 1n])"),
              "undefined");
    // The values are joined in the script because JSON.stringify cannot take a BigInt. 2^60 is
    // 1152921504606846976 and 2^64 - 1 is 18446744073709551615; the trailing comma is the null
    // room, which join writes as nothing.
    EXPECT_EQ(eval(main, "(() => { const [[hi, lo], room] ="
                         " ops.op_tarvex_mapper_get_current_location();"
                         " return [typeof hi, hi, lo, room].join(); })()"),
              "bigint,1152921504606846976,18446744073709551615,");
    EXPECT_EQ(eval(main, "ops.op_tarvex_mapper_set_current_location("
                         "ops.op_tarvex_mapper_get_current_location()[0], 5)"),
              "undefined");
    // The first number is the high half of the id. 2^60 is 0x1000000000000000, giving
    // 10000000-0000-0000, and 2^64 - 1 is sixteen f digits, giving ffff-ffffffffffff. The trip
    // through the script lost no bits.
    EXPECT_EQ(format_uuid(state_->current_location->area), "10000000-0000-0000-ffff-ffffffffffff");
}

// The user's isolate sets [7, 8] with room 1 as a baseline. Each call in the table must then fail
// without moving it or queuing an action.
TEST_F(SettingsOpsTest, BadLocationsAndMissingGrantsChangeNothing) {
    tarvex_records::script_packages::TarvexCapabilities read_only;
    read_only.mapper_read = true;
    testing_support::TestIsolate& reader = make_isolate(package("acme", "map"), read_only);
    testing_support::TestIsolate& bare = make_isolate(package("acme", "none"));
    testing_support::TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, "ops.op_tarvex_mapper_set_current_location([7, 8], 1)"), "undefined");
    // Drops the action of the baseline call, so the empty check after the loop speaks only for the
    // failing calls.
    take_actions();
    struct Case {
        testing_support::TestIsolate* isolate;
        std::string_view call;
        std::string_view error;
    };
    // An object with keys 0 and 1 is not taken for an array, and the string '12' is not converted
    // to a room number. The reader isolate holds mapper_read only, so it passes argument reading
    // and is stopped at the write grant.
    const Case cases[] = {
        {&main, "set_current_location([1], 1)", "TypeError: length mismatch, got: 1, expected: 2"},
        {&main, "set_current_location('x', 1)",
         "TypeError: invalid type; expected: array, got: string"},
        {&main, "set_current_location({0: 1, 1: 2}, 1)",
         "TypeError: invalid type; expected: array, got: unknown"},
        {&main, "set_current_location([1, 'a'], 1)",
         "TypeError: invalid type; expected: integer, got: string"},
        {&main, "set_current_location([1, 2], '12')", "TypeError: expected i32"},
        // Arguments are read before the grant is checked.
        {&bare, "set_current_location([1, 2], '12')", "TypeError: expected i32"},
        {&reader, "set_current_location([1, 2], 3)",
         "Error: tarvex: this package did not request the 'mapper-write' capability"},
        {&bare, "get_current_location()",
         "Error: tarvex: this package did not request the 'mapper-read' capability"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // A thrown error comes back from eval as its text, name included, which is how TypeError
        // for bad arguments is told from the plain Error for a missing grant.
        EXPECT_EQ(eval(*c.isolate, "ops.op_tarvex_mapper_" + std::string(c.call)), c.error);
    }
    EXPECT_TRUE(take_actions().empty());
    // Read through the package isolate that has the read grant, so this also shows that the
    // location belongs to the session and not to the isolate that set it.
    EXPECT_EQ(json_of(reader, "op_tarvex_mapper_get_current_location()"), "[[7,8],1]");
}

// Runs only under testing/keyring/with-keyring, against a real Secret Service on a private bus.
class SecretParamsInKeyringSession : public SettingsOpsTest {
protected:
    // The null test has to come first, since a string_view must not be built from a null pointer.
    // Any value but "running" skips, and a skip in SetUp also keeps the test body from running, so
    // no system store is opened.
    void SetUp() override {
        const char* service = std::getenv("TARVEX_TEST_SECRET_SERVICE");
        if (service == nullptr || std::string_view(service) != "running") {
            GTEST_SKIP() << "runs under testing/keyring/with-keyring";
        }
    }
};

TEST_F(SecretParamsInKeyringSession, APackageReadsItsSecretFromTheSystemStore) {
    std::shared_ptr<tarvex_platform::credentials::CredentialStore> store =
        tarvex_platform::credentials::make_system_credential_store(
            {.timeout = std::chrono::seconds(20)});
    // Writes under the same "ice", spec and name that the op uses to look the secret up. The
    // context pairs the store with the home folder, where the fallback file would appear.
    ASSERT_TRUE(tarvex_records::script_packages::package_secret_store(
        tarvex_records::record_files::make_secret_context(*store, home_.path()), "ice",
        "tarvex://acme/tools", "token", "k3y"));
    // Kept by the store, not by the fallback file.
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "ice" /
                                         tarvex_records::script_packages::kPackageSecretsFile));
    // Hands the ops the same store the secret was written to. No home is recorded for the package
    // here, and its own isolate can still read the secret.
    secrets_ = store;
    testing_support::TestIsolate& own = make_isolate(package("acme", "tools"));
    EXPECT_EQ(eval(own, "ops.op_tarvex_param_get('tarvex://acme/tools', 'token')"), "k3y");
    EXPECT_EQ(eval(own, "ops.op_tarvex_param_get('tarvex://acme/tools', 'other')"), "null");
    // The system store lies outside the test's home folder, so the entry has to be removed by
    // hand. The reads above use EXPECT, so a mismatch in them still gets here.
    ASSERT_TRUE(tarvex_records::script_packages::package_secret_delete(
        tarvex_records::record_files::make_secret_context(*store, home_.path()), "ice",
        "tarvex://acme/tools", "token"));
}

} // namespace
} // namespace tarvex_engine
