/*
 * Drives the script engine directly on the test's own thread, through EngineHarness, with no
 * runtime thread between. A test builds the engine, compiles bodies into an isolate, runs them by
 * the index it got back and compares the outcome as text. Others look at echoed lines, poll
 * errors, the recorded log or the count of live isolates. Modules and environment variables must
 * be in place before build(), which also polls until loading is over. A rebuild within one test
 * resets `engine_` first, so that the old engine is gone before the new one exists.
 */
#include "engine.hpp"

#include "engine_harness.hpp"
#include "session/registry/session_registry.hpp"
#include "v8_process/v8_platform.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarvex_engine {

using tarvex_core::session::runtime::CallbackArgument;
using tarvex_core::session::runtime::DispatchOutcome;
using tarvex_core::session::runtime::ScriptCallEnd;
using tarvex_records::terminal_text::SharedText;
namespace registry = tarvex_core::session::registry;
namespace {

using tarvex_testing::HasError;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::EngineHarness;
using testing_support::write_file;

using EngineTest = EngineHarness;

// Wraps the matches in the shared, read-only list the engine's calls take. items({}) is an empty
// list, not a null pointer.
std::shared_ptr<const std::vector<CallbackArgument>> items(std::vector<CallbackArgument> list) {
    return std::make_shared<const std::vector<CallbackArgument>>(std::move(list));
}

// Folds the possible ends of a call into one string to compare. "failed: " means the engine
// refused the call, "threw: " that the script ran and threw; a returned text comes back bare, and
// any other end reads "finished".
std::string returned_text(const tarvex_platform::Result<ScriptCallEnd>& end) {
    if (!end) return "failed: " + end.error().full_text();
    if (const auto* text = std::get_if<ScriptCallEnd::ReturnedText>(&end->value)) return text->text;
    if (const auto* threw = std::get_if<ScriptCallEnd::Threw>(&end->value))
        return "threw: " + threw->text;
    return "finished";
}

// A default-constructed id stands for the main isolate. kGone names a package that no test here
// installs, so calls with it exercise the missing-isolate paths.
const tarvex_records::automations::IsolateId kMain{};
const tarvex_records::automations::IsolateId kGone{tarvex_records::automations::IsolateId::Package{
    SharedText("o"), SharedText("n"), SharedText("1.0.0")}};

TEST_F(EngineTest, InlineBodiesCompileOnceAndRunInsideTheUserApiWithTheirMatches) {
    build(config());
    auto first = engine_->add_script(kMain, "'say ' + matches[1] + ' as ' + matches.who");
    auto second = engine_->add_script(kMain, "typeof getDataDir");
    auto empty = engine_->add_script(kMain, "");
    auto throws = engine_->add_script(kMain, "throw new Error('boom')");
    ASSERT_TRUE(first && second && empty && throws);
    // Indexes count up from 0 in the order of adding, and an empty body takes one like the others.
    EXPECT_EQ(*first, 0u);
    EXPECT_EQ(*second, 1u);
    EXPECT_EQ(*empty, 2u);

    // The whole match comes first, then group 1, "there", which also bears the name `who`. So
    // matches[1] and matches.who give the same text, and the body's last expression becomes its
    // result.
    const auto matches = items({{"hi there", std::nullopt}, {"there", "who"}});
    EXPECT_EQ(returned_text(engine_->run_compiled_body({kMain, *first, matches, 0})),
              "say there as there");
    // A free name resolves against the user API before the global object.
    EXPECT_EQ(returned_text(engine_->run_compiled_body({kMain, *second, matches, 0})), "function");
    // An empty body has no value to return, which is an end of its own and not an error.
    EXPECT_EQ(returned_text(engine_->run_compiled_body({kMain, *empty, matches, 0})), "finished");
    EXPECT_EQ(returned_text(engine_->run_compiled_body({kMain, *throws, matches, 0})),
              "threw: Error: boom");
    // Four bodies were added, 0 to 3, so 9 does not exist. The refusal comes back as an error and
    // nothing is run.
    EXPECT_EQ(returned_text(engine_->run_compiled_body({kMain, 9, matches, 0})),
              "failed: Script 9 not found");
    // Functions are numbered apart from compiled bodies: script 0 exists here, function 0 does
    // not.
    EXPECT_EQ(returned_text(engine_->call_function({kMain, 0, matches, 0})),
              "failed: Function 0 not found");
}

TEST_F(EngineTest, TypeScriptBodiesLoseTheirTypesAndTheirErrorsNameTheBodysOwnLines) {
    build(config());
    // The last line is the result: twice(21) gives "say 42", after the annotations and the `as`
    // cast are stripped.
    auto typed = engine_->add_typescript(
        kMain, "const twice = (n: number): string => `say ${n * 2}`;\ntwice(21 as number)");
    ASSERT_THAT(typed, tarvex_testing::IsOk());
    EXPECT_EQ(returned_text(engine_->run_compiled_body({kMain, *typed, items({}), 0})), "say 42");
    EXPECT_THAT(engine_->add_typescript(kMain, "let ok = 1;\nconst n: number = ;"),
                HasError("script body:2:"));
}

TEST_F(EngineTest, CompileErrorsNameTheWrappedLineAndMissingIsolatesAreRefused) {
    build(config());
    EXPECT_THAT(engine_->add_script(kMain, "let = ;"),
                HasError("Failed to compile script: [unknown script]:2 SyntaxError"));
    EXPECT_THAT(engine_->add_script(kMain, "ok();\n)"), HasError("[unknown script]:3 SyntaxError"));
    EXPECT_THAT(engine_->add_script(kGone, "1"),
                HasError("Isolate Package { owner: \"o\", name: \"n\", version: \"1.0.0\" } not "
                         "found"));

    engine_->set_capture(kMain, true);
    EXPECT_TRUE(engine_->capture(kMain));
    engine_->set_capture(kMain, false);
    EXPECT_FALSE(engine_->capture(kMain));
    // Setting the flag for a missing isolate is ignored without an error, and reading it gives
    // false.
    engine_->set_capture(kGone, true);
    EXPECT_FALSE(engine_->capture(kGone));
}

// An idle session without scripts keeps no isolate: the main one is made by the first call
// into it, with the capture flag it was given meanwhile; a server with a module has it at once.
TEST_F(EngineTest, TheMainIsolateIsMadeWithTheBuildOnlyWhenItHasModulesToRun) {
    // The count is taken for the whole process, so the checks compare with this starting value
    // instead of with zero.
    const int before = tarvex_jsrt::v8_process::live_isolates();
    build(config());
    EXPECT_EQ(tarvex_jsrt::v8_process::live_isolates(), before);
    // Asking for listeners, like setting or reading the capture flag below, must not bring the
    // isolate into being.
    EXPECT_FALSE(engine_->has_listeners("sys:send"));
    engine_->set_capture(kMain, true);
    EXPECT_TRUE(engine_->capture(kMain));
    EXPECT_EQ(tarvex_jsrt::v8_process::live_isolates(), before);

    auto body = engine_->add_script(kMain, "typeof getDataDir");
    ASSERT_THAT(body, tarvex_testing::IsOk());
    // Compiling a body is the first call that needs the isolate. The capture flag set before it
    // existed must carry over.
    EXPECT_EQ(tarvex_jsrt::v8_process::live_isolates(), before + 1);
    EXPECT_TRUE(engine_->capture(kMain));
    EXPECT_EQ(returned_text(engine_->run_compiled_body({kMain, *body, items({}), 0})), "function");
    engine_.reset();
    EXPECT_EQ(tarvex_jsrt::v8_process::live_isolates(), before);

    // Written before build(), since the presence of a module decides whether the isolate is made
    // at once.
    write_file(server_folder() / "modules" / "hello.js", "globalThis.said = 'hello';\n");
    build(config());
    EXPECT_EQ(tarvex_jsrt::v8_process::live_isolates(), before + 1);
    // Reads the global the module set, which shows that modules and inline bodies share the main
    // isolate and that the module had run when build() returned.
    auto said = engine_->add_script(kMain, "globalThis.said");
    ASSERT_THAT(said, tarvex_testing::IsOk());
    EXPECT_EQ(returned_text(engine_->run_compiled_body({kMain, *said, items({}), 0})), "hello");
}

TEST_F(EngineTest, AnUnsetParameterReadsUndefinedAndMapperOpsRefuseWithoutAMapper) {
    build(config());
    // Collects three results into one string: an unset parameter read as undefined, an empty area
    // list, and the message thrown by a lookup that needs a mapper. Only the last of them throws,
    // so the body catches it there.
    auto body = engine_->add_script(
        kMain, "const ops = [String(__tarvex_param_get('tarvex://a/b', 'k'))];\n"
               "ops.push(mapper.areas.length);\n"
               "try { mapper.getAreaById([1, 2]) } catch (e) { ops.push(e.message) }\n"
               "ops.join(' | ')");
    ASSERT_TRUE(body);
    EXPECT_EQ(returned_text(engine_->run_compiled_body({kMain, *body, items({}), 0})),
              "undefined | 0 | Mapper not enabled in this session");
}

TEST_F(EngineTest, ModuleSetsSurviveOddNamesStallsAndRunawayCodeAndTheSessionRunsOn) {
    struct Case {
        std::string file;
        std::string code;
        std::string echoed;
    };
    // A file name with an apostrophe has to load like any other. stall.js awaits a promise that
    // never settles while its interval keeps the event loop busy; spin.js never gives control back
    // at all. Both must end at the deadline with the same kind of notice.
    const Case cases[] = {
        {"it's.js", "setTimeout(() => { throw new Error('apostrophe ran'); }, 0);",
         "Loaded 1 script module."},
        {"stall.js", "setInterval(() => {}, 20);\nawait new Promise(() => {});",
         "[packages] failed to load modules \u2014 failed to evaluate tarvex module set: "},
        {"spin.js", "for (;;) {}",
         "[packages] failed to load modules \u2014 failed to evaluate tarvex module set: "},
    };
    EngineConfig quick = config();
    // Shorter than the usual five seconds, as two of the cases run into it, and well inside the
    // ten seconds that build() allows for loading.
    quick.module_set_deadline = std::chrono::milliseconds(1500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Removes the previous case's module, so each build sees just one.
        std::filesystem::remove_all(server_folder() / "modules");
        write_file(server_folder() / "modules" / c.file, c.code);
        engine_.reset();
        // The runtime state outlives the engine, and so do its pending lines. Without dropping
        // them, echoed() would also return the notice of the case before and the size check would
        // fail.
        std::ignore = state_->output.take_pending();
        build(quick);
        const std::vector<std::string> lines = echoed();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], HasSubstr(c.echoed));
        if (c.file != "it's.js") {
            EXPECT_THAT(lines[0], HasSubstr("timed out"));
        }
        // The main isolate must still run code after its module set was cut off, even in the
        // middle of an endless loop.
        auto body = engine_->add_script(kMain, "'still here'");
        ASSERT_TRUE(body);
        EXPECT_EQ(returned_text(engine_->run_compiled_body({kMain, *body, items({}), 0})),
                  "still here");
    }
}

TEST_F(EngineTest, AModuleWhoseTopLevelThrowsShowsOnlyAsTheFailedLoad) {
    write_file(server_folder() / "modules" / "bad.js", "const hp = null;\nhp.value;\n");
    build(config());
    // One notice, its cause and the place on the lines after it.
    EXPECT_THAT(
        echoed(),
        ElementsAre(StartsWith("[packages] failed to load modules \u2014 failed to evaluate "
                               "tarvex module set: Uncaught TypeError: "),
                    HasSubstr("bad.js:2:4")));
    // The polls after it find the failure already told, not an uncaught error to show again.
    EXPECT_FALSE(poll_until([&] { return !errors_.empty(); }, std::chrono::milliseconds(300)))
        << errors_[0];
}

TEST_F(EngineTest, ATimerThrowingInATypeScriptModuleShowsTheErrorWithTheAuthorsLines) {
    write_file(server_folder() / "modules" / "a.ts",
               "interface Hp {\n  value: number;\n}\nconst hp: Hp = { value: 1 };\n"
               "setTimeout(() => {\n  throw new Error('boom ' + hp.value);\n}, 10);\n");
    build(config());
    ASSERT_TRUE(poll_until([&] { return !errors_.empty(); }));
    EXPECT_THAT(errors_[0], HasSubstr("a.ts \u2014 uncaught Error:\n  boom 1\n  at a.ts:6:9"));
    // The due timer woke the run loop's waker, on this thread, rather than waiting to be polled.
    io_.poll();
    EXPECT_GE(wakes_, 1);
}

TEST_F(EngineTest, EventsAreCataloguedByProducerAndGoNowhereWithoutSubscribers) {
    build(config());
    EXPECT_FALSE(engine_->has_listeners("sys:receive"));
    // Nobody listens, so nothing is returned for delivery, but the producer is still noted. It is
    // the part before the colon in lower case: "Sys:Receive" is catalogued under "sys", while
    // "plain" has no colon and adds no producer.
    EXPECT_TRUE(engine_->raise_event("Sys:Receive", "{}").empty());
    EXPECT_TRUE(engine_->raise_event("plain", "{}").empty());
    EXPECT_TRUE(state_->catalogue.producers.contains("sys"));
    EXPECT_FALSE(state_->catalogue.producers.contains("plain"));
}

// The instance number the log gave the main isolate of the latest build.
std::string main_instance() {
    // Matches the log line of the harness's session, number 41, up to the instance number.
    constexpr std::string_view kBuilt = "session 41 isolate Main is instance ";
    std::string number;
    for (const std::string& line : testing_support::log_recorder().lines()) {
        const std::size_t at = line.find(kBuilt);
        if (at == std::string::npos) continue;
        const std::string_view rest = std::string_view(line).substr(at + kBuilt.size());
        // find_first_not_of gives npos when the digits run to the end of the line; min turns that
        // into the length of the rest.
        const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
        // The loop goes on after a hit, so a later build's number replaces an earlier one. The
        // result stays empty if no such line was logged.
        if (digits > 0) number = rest.substr(0, digits);
    }
    return number;
}

// Compares whole lines, so the expected text must be the complete message and not a part of it.
bool logged(std::string_view text) {
    for (const std::string& line : testing_support::log_recorder().lines())
        if (line == text) return true;
    return false;
}

TEST_F(EngineTest, CallbacksIntoARebuiltOrVanishedIsolateCallNothing) {
    // Installs the recorder before the first build; otherwise the line with the first instance
    // number would be missed.
    testing_support::log_recorder();
    // A session without modules makes its main isolate with the first call into it.
    build(config());
    ASSERT_THAT(engine_->add_script(kMain, "0"), tarvex_testing::IsOk());
    const std::string before = main_instance();
    // The rebuild gives the main isolate a new instance number, which is what makes callbacks
    // minted by the first one stale.
    engine_.reset();
    build(config());
    ASSERT_THAT(engine_->add_script(kMain, "0"), tarvex_testing::IsOk());
    const std::string after = main_instance();
    // Checked here because std::stoull throws on an empty string.
    ASSERT_FALSE(before.empty());
    ASSERT_NE(before, after);

    // Mind the order of the numbers: a link callback takes the instance before the link's id, a
    // widget callback takes the widget's id before the instance.
    EXPECT_TRUE(std::holds_alternative<DispatchOutcome::Continue>(
        engine_->call_link_callback(kMain, std::stoull(before), 0, {}).value));
    EXPECT_TRUE(logged("Dropping link callback into Main: minted by isolate instance " + before +
                       ", live instance is " + after + " (the line outlived an engine rebuild)"));
    EXPECT_TRUE(std::holds_alternative<DispatchOutcome::Continue>(
        engine_->call_widget_callback(kMain, 0, std::stoull(before), {}).value));
    EXPECT_TRUE(logged("Dropping widget callback into Main: minted by isolate instance " + before +
                       ", live instance is " + after + " (widget outlived an engine rebuild)"));
    EXPECT_TRUE(std::holds_alternative<DispatchOutcome::Continue>(
        engine_->call_link_callback(kGone, 1, 0, {}).value));
    EXPECT_TRUE(logged("Dropping link callback into Package { owner: \"o\", name: \"n\", "
                       "version: \"1.0.0\" }: the isolate no longer exists (the line outlived "
                       "its package)"));
    // The live instance with no such link: nothing to call, nothing to say.
    EXPECT_TRUE(std::holds_alternative<DispatchOutcome::Continue>(
        engine_->call_link_callback(kMain, std::stoull(after), 5, {}).value));
    // Unlike a link into a missing package, which is dropped with a log line and lets dispatch
    // continue, a widget callback into one ends in an error.
    const DispatchOutcome gone = engine_->call_widget_callback(kGone, 0, 1, {});
    ASSERT_TRUE(std::holds_alternative<DispatchOutcome::Error>(gone.value));
}

TEST_F(EngineTest, TheInspectorEnvironmentVariableRegistersTheBoundLoopbackAddress) {
    ::setenv("TARVEX_SCRIPT_INSPECTOR", "", 1);
    // The variable has to be set by now, since it takes effect while the engine is built. The port
    // in the registry is the one actually bound, hence not zero.
    build(config());
    const auto address = registry::inspector_registry_lookup(state_->id);
    ASSERT_TRUE(address.has_value());
    EXPECT_TRUE(address->address().is_loopback());
    EXPECT_NE(address->port(), 0);

    ::unsetenv("TARVEX_SCRIPT_INSPECTOR");
    // The old engine goes first. With the variable unset, the new build must leave no address for
    // the session, neither a fresh one nor that of the engine before.
    engine_.reset();
    build(config());
    EXPECT_FALSE(registry::inspector_registry_lookup(state_->id).has_value());
}

} // namespace
} // namespace tarvex_engine
