#pragma once

#include "event_loop/script_error.hpp"
#include "runtime/drive.hpp"
#include "runtime/runtime.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <v8.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace tarvex_jsrt::testing {

/// A runtime on `io` built from `options`; fails the test when it cannot be built.
inline std::unique_ptr<runtime::Runtime> make_runtime(boost::asio::io_context& io,
                                                      runtime::RuntimeOptions options = {}) {
    options.io = &io;
    auto made = runtime::Runtime::create(std::move(options));
    if (!made) {
        ADD_FAILURE() << "runtime not built: " << made.error().full_text();
        return nullptr;
    }
    return std::move(*made);
}

/// The completion value of `code` as text, or "error: " and the error's display text.
inline std::string run(runtime::Runtime& runtime, std::string_view code) {
    auto result = runtime.execute_script("file:///test.js", code);
    if (!result) return "error: " + event_loop::display_text(result.error());
    return *result;
}

/// A runtime on a loop of its own, for tests that drive the event loop.
class LoopTest : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds kTimeout{10'000};

    /// Runs `code` with a fresh global list `log` to note what happens, drives the loop until
    /// it has no work left, and returns `log.join(' ')`; "error: ..." when the script threw,
    /// "loop error: ..." when a poll failed.
    std::string run_to_end(std::string_view code) {
        // A block keeps each case's declarations apart; the case's first line stays line 2.
        const std::string ran =
            run(*runtime_, "globalThis.log = [];\n{" + std::string(code) + "\n}");
        if (ran.starts_with("error: ")) return ran;
        auto looped = runtime::run_event_loop(*runtime_, io_, kTimeout);
        if (!looped) return "loop error: " + event_loop::display_text(looped.error());
        return run(*runtime_, "log.join(' ')");
    }

    boost::asio::io_context io_;
    std::unique_ptr<runtime::Runtime> runtime_ = make_runtime(io_);
};

/// Enters a runtime's isolate and context for direct V8 calls in a test.
struct Entered {
    explicit Entered(runtime::Runtime& runtime)
        : isolate_scope(runtime.isolate()), handles(runtime.isolate()), context(runtime.context()),
          context_scope(context) {}
    v8::Isolate::Scope isolate_scope;
    v8::HandleScope handles;
    v8::Local<v8::Context> context;
    v8::Context::Scope context_scope;
};

/// Evaluates `code` in the entered context; the test fails on an exception.
inline v8::Local<v8::Value> evaluate(const Entered& entered, std::string_view code) {
    v8::Isolate* isolate = entered.context->GetIsolate();
    v8::TryCatch try_catch(isolate);
    v8::Local<v8::String> source =
        v8::String::NewFromUtf8(isolate, code.data(), v8::NewStringType::kNormal,
                                static_cast<int>(code.size()))
            .ToLocalChecked();
    v8::Local<v8::Value> result;
    v8::Local<v8::Script> script;
    if (!v8::Script::Compile(entered.context, source).ToLocal(&script) ||
        !script->Run(entered.context).ToLocal(&result)) {
        v8::String::Utf8Value text(isolate, try_catch.Exception());
        ADD_FAILURE() << "script threw: " << (*text ? *text : "?") << " in: " << code;
        return v8::Undefined(isolate);
    }
    return result;
}

} // namespace tarvex_jsrt::testing
