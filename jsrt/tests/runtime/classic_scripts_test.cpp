/*
 * Exercises compiling, running and calling plain scripts, as opposed to modules, on a real runtime
 * that the fixture builds afresh for each test. Source text goes through compile_script, the
 * compiled script through run_script, and values from C++ enter by set_global or as arguments of
 * call_function. Failures come back as return values, so each test asserts that the result failed
 * before it reads the error text.
 */
#include "runtime/classic_scripts.hpp"

#include "harness.hpp"
#include "testing/matchers.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <v8.h>

namespace tarvex_jsrt::runtime {
namespace {

using tarvex_testing::HasError;

class ClassicScriptsTest : public ::testing::Test {
protected:
    boost::asio::io_context io_;
    std::unique_ptr<Runtime> runtime_ = testing::make_runtime(io_);
};

TEST_F(ClassicScriptsTest, InlineBodiesRunWithTheUserApiInScopeAndKeepTheirLines) {
    testing::run(*runtime_, "globalThis.__tarvex_user_api = { send(x) { return 'sent ' + x; } };"
                            "globalThis.matches = ['line', 'orc'];");
    const std::string source = inline_body_source("send(matches[1])");
    // find gives the first hit, so 38 characters of wrapper come before the body and none of them
    // spells "send".
    EXPECT_EQ(source.find("send"), 38u);
    auto script = compile_script(*runtime_, source);
    ASSERT_TRUE(script);
    EXPECT_EQ(run_script(*runtime_, *script), "sent orc");
    // Compiled once, run again with another `matches`.
    {
        testing::Entered entered(*runtime_);
        ASSERT_TRUE(set_global(*runtime_, "matches", testing::evaluate(entered, "['x', 'troll']")));
    }
    // matches[1] is looked up at run time, so the script that gave 'orc' now gives 'troll'.
    EXPECT_EQ(run_script(*runtime_, *script), "sent troll");

    auto failing = compile_script(*runtime_, inline_body_source("undefinedThing()"), "alias.js");
    ASSERT_TRUE(failing);
    auto failed = run_script(*runtime_, *failing);
    ASSERT_FALSE(failed);
    // Position 2:1 means the wrapper fills exactly one line: the body starts at column 1 of the
    // second.
    EXPECT_EQ(event_loop::display_text(failed.error()),
              "Uncaught ReferenceError: undefinedThing is not defined\n    at alias.js:2:1");
}

TEST_F(ClassicScriptsTest, CompileErrorsNameTheResourceAndLine) {
    struct Case {
        std::string_view source;
        std::optional<std::string> resource;
        std::string_view expected;
    };
    const Case kCases[] = {
        {"let = ;", "trigger.js",
         "Failed to compile script: trigger.js:1 Uncaught SyntaxError: Unexpected token ';'"},
        {"\n\n)", std::nullopt,
         "Failed to compile script: [unknown script]:3 Uncaught SyntaxError: Unexpected token ')'"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.source);
        auto compiled = compile_script(*runtime_, c.source, c.resource);
        ASSERT_FALSE(compiled);
        EXPECT_EQ(compiled.error().full_text(), c.expected);
    }
}

TEST_F(ClassicScriptsTest, CallsFunctionsWithAnUndefinedReceiver) {
    testing::Entered entered(*runtime_);
    // Strict mode matters here: a sloppy function would see the global object in place of an
    // undefined `this`.
    v8::Local<v8::Value> function = testing::evaluate(
        entered,
        "globalThis.seen = []; (function (a, b) { 'use strict';"
        " seen.push(String(this), a + b); Promise.resolve().then(() => seen.push('m')); })");
    ASSERT_TRUE(function->IsFunction());
    v8::Local<v8::Value> arguments[] = {v8::Integer::New(runtime_->isolate(), 2),
                                        v8::Integer::New(runtime_->isolate(), 3)};
    ASSERT_TRUE(call_function(*runtime_, function.As<v8::Function>(), arguments));
    // The microtask ran before the call returned.
    EXPECT_EQ(
        *v8::String::Utf8Value(runtime_->isolate(), testing::evaluate(entered, "seen.join(',')")),
        std::string("undefined,5,m"));
    v8::Local<v8::Value> thrower = testing::evaluate(entered, "() => { throw new Error('no'); }");
    auto called = call_function(*runtime_, thrower.As<v8::Function>(), {});
    ASSERT_FALSE(called);
    EXPECT_TRUE(event_loop::display_text(called.error()).starts_with("Uncaught Error: no"));
}

TEST_F(ClassicScriptsTest, SettingAFrozenGlobalFails) {
    // A property defined with only a value is neither writable nor configurable, so assignment
    // cannot replace the 1.
    testing::run(*runtime_, "Object.defineProperty(globalThis, 'fixed', { value: 1 })");
    testing::Entered entered(*runtime_);
    EXPECT_THAT(set_global(*runtime_, "fixed", v8::Integer::New(runtime_->isolate(), 2)),
                HasError("cannot set global fixed"));
}

} // namespace
} // namespace tarvex_jsrt::runtime
