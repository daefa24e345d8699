#pragma once

#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/runtime/automation/registry_runner.hpp"
#include "session/runtime/dispatch/dispatcher.hpp"
#include "session/runtime/dispatch/test_script_engine.hpp"
#include "session/runtime/follow_ups.hpp"
#include "session/runtime/test_lines.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::testing_support {

// A session's runtime state dispatched on this test's io_context, with the default script
// engine and automations; the GUI's end of the output channel is kept here.
class RuntimeStateTest : public ::testing::Test {
protected:
    RuntimeStateTest() : state_(make_state()) {}

    SessionRuntimeState make_state() {
        auto [output_tx, output_rx] = tarvex_platform::channel::make_bounded<SessionOutput>(64);
        auto [runtime_tx, runtime_rx] = tarvex_platform::channel::make_unbounded<RuntimeAction>();
        output_rx_.emplace(std::move(output_rx));
        return SessionRuntimeState{
            .id = 3,
            .server_name = SharedText("ice"),
            .character_name = SharedText("Ayla"),
            .home = home_.path(),
            .runtime_rx = std::move(runtime_rx),
            .runtime_tx = std::move(runtime_tx),
            .output_tx = std::move(output_tx),
            .executor = io_.get_executor(),
            .logging_enabled = false,
            .command_separator = SharedText(";"),
            .raw_line_prefix = SharedText("\\"),
        };
    }

    DispatchOutcome dispatch(RuntimeAction action) {
        std::optional<DispatchOutcome> outcome;
        boost::asio::co_spawn(io_, dispatch_runtime_message(state_, std::move(action)),
                              [&](std::exception_ptr failure, DispatchOutcome answer) {
                                  if (failure) std::rethrow_exception(failure);
                                  outcome = std::move(answer);
                              });
        EXPECT_TRUE(
            tarvex_testing::run_until(io_, kDispatchWait, [&] { return outcome.has_value(); }));
        return std::move(*outcome);
    }

    /// Dispatches `action`, then what it queued and answered, what each brings before the rest,
    /// as the run loop does; answers a reload or a close that ended it, else the last outcome.
    DispatchOutcome run_with_follow_ups(RuntimeAction action) {
        FollowUpStack follow_ups;
        DispatchOutcome outcome = dispatch(std::move(action));
        while (true) {
            DispatchOutcome last = outcome;
            if (const auto end = take_outcome(state_, std::move(outcome), follow_ups)) {
                if (*end == RunEnd::Reload) return {DispatchOutcome::Reload{}};
                return {DispatchOutcome::Close{}};
            }
            if (follow_ups.empty()) return last;
            outcome = dispatch(follow_ups.take());
        }
    }

    /// Dispatches what was queued by the last dispatch, as the run loop does right after it.
    void run_queued() {
        while (!state_.script_actions.empty()) {
            RuntimeAction next = std::move(state_.script_actions.front());
            state_.script_actions.pop_front();
            (void)dispatch(std::move(next));
        }
    }

    /// Dispatches what a connection reported, and what that queued, until `done` holds.
    bool run_session_until(const std::function<bool()>& done) {
        return tarvex_testing::run_until(io_, kDispatchWait, [&] {
            while (auto action = state_.runtime_rx.try_receive())
                (void)run_with_follow_ups(std::move(*action));
            return done();
        });
    }

    /// Connects to a server on 127.0.0.1 and dispatches until the connection is up.
    bool connect_to(std::uint16_t port) {
        (void)dispatch(action::Connect{
            .host = SharedText("127.0.0.1"), .masks = {}, .on_connect = {}, .port = port});
        return run_session_until([&] { return state_.connected; });
    }

    /// What the GUI was told since the last call, with the session it came from.
    std::vector<SessionOutput> received() {
        std::vector<SessionOutput> outputs;
        while (auto output = output_rx_->try_receive())
            outputs.push_back(std::move(*output));
        return outputs;
    }

    /// What the GUI was told since the last call.
    std::vector<SessionEvent> events() {
        std::vector<SessionEvent> told;
        for (SessionOutput& output : received())
            told.push_back(std::move(output.event));
        return told;
    }

    static constexpr std::chrono::seconds kDispatchWait{10};
    boost::asio::io_context io_;
    tarvex_testing::TempDir home_;
    std::optional<tarvex_platform::channel::MpscReceiver<SessionOutput>> output_rx_;
    SessionRuntimeState state_;
};

// The runtime state with the registry runner and a test script engine.
class ArmsTest : public RuntimeStateTest {
protected:
    ArmsTest() {
        auto engine = std::make_unique<TestScriptEngine>();
        engine_ = engine.get();
        state_.scripts = std::move(engine);
        state_.automations = automation::make_registry_runner(state_);
    }

    automation::AutomationRegistry& registry() { return *automation::find_registry(state_); }

    TestScriptEngine* engine_ = nullptr;
};

/// The texts of the main-pane lines in a list of updates.
inline std::vector<std::string> shown(const std::vector<BufferUpdate>& updates) {
    std::vector<std::string> texts;
    for (const BufferUpdate& update : updates) {
        if (update.kind == BufferUpdateKind::Append) texts.push_back(update.line->text);
    }
    return texts;
}

/// An outcome as a short text: "continue", "echo <text>", "error <text>", "follow-ups N".
inline std::string describe(const DispatchOutcome& outcome) {
    if (const auto* echo = std::get_if<DispatchOutcome::Echo>(&outcome.value))
        return "echo " + echo->text.str();
    if (const auto* error = std::get_if<DispatchOutcome::Error>(&outcome.value))
        return "error " + error->error.short_text();
    if (const auto* follow = std::get_if<DispatchOutcome::FollowUps>(&outcome.value))
        return "follow-ups " + std::to_string(follow->actions.size());
    if (std::holds_alternative<DispatchOutcome::Continue>(outcome.value)) return "continue";
    return "other";
}

} // namespace tarvex_core::session::runtime::testing_support
