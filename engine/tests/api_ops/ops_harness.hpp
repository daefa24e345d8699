#pragma once

#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "convert/strings.hpp"
#include "engine_harness.hpp"
#include "extensions.hpp"
#include "runtime/runtime.hpp"
#include "session/registry/session_registry.hpp"
#include "session/runtime/session_runtime_state.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <v8.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tarvex_engine::testing_support {

using tarvex_core::session::StyledLine;
using tarvex_core::session::runtime::action_if;
using tarvex_core::session::runtime::HomeIsolateMap;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::script_session;
using tarvex_core::session::runtime::ScriptSession;
using tarvex_core::session::runtime::SessionId;
using tarvex_core::session::runtime::SessionOutput;
using tarvex_core::session::runtime::SessionRuntimeState;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace registry = tarvex_core::session::registry;

// Scripts reach every op as `ops.<name>`; `t(f)` gives f's result as text, or the thrown
// error as "<class>: <message>".
inline constexpr std::string_view kTestOpsEntry = R"js(import * as all from "ext:core/ops";
globalThis.ops = all;
globalThis.t = (f) => {
  try {
    const value = f();
    return value === undefined ? "undefined" : value === null ? "null" : String(value);
  } catch (e) {
    return e instanceof Error ? e.constructor.name + ": " + e.message : "threw " + String(e);
  }
};
)js";

/// Interns the user's creator: id 0 in a fresh isolate.
inline constexpr std::string_view kUserCreator =
    R"(ops.op_tarvex_interop_resolve_creator('{"kind":"user"}'))";

/// What a package that shares state, events and procedures is granted.
// The error a script sees for an operation whose capability its package did not request.
inline std::string missing(std::string_view item) {
    return "Error: tarvex: this package did not request the '" + std::string(item) + "' capability";
}

inline tarvex_records::script_packages::TarvexCapabilities interop_grants() {
    tarvex_records::script_packages::TarvexCapabilities grants;
    grants.interop_read = true;
    grants.interop_write = true;
    return grants;
}

/// Another live session of the process, registered for the test's life; what is sent to it
/// waits on its runtime channel.
class OtherSession {
public:
    OtherSession(SessionId id, const tarvex_platform::channel::BoundedSender<SessionOutput>& output)
        : id_(id) {
        auto [tx, rx] = tarvex_platform::channel::make_unbounded<RuntimeAction>();
        rx_.emplace(std::move(rx));
        registry::session_registry_register(
            id, std::make_shared<const registry::SessionHandle>(
                    registry::SessionHandle{.server_name = SharedText("ice"),
                                            .character_name = SharedText("Bo"),
                                            .character_subtext = SharedText(),
                                            .runtime_tx = std::move(tx),
                                            .output_tx = output,
                                            .id = id}));
    }
    ~OtherSession() { registry::session_registry_unregister(id_); }
    OtherSession(const OtherSession&) = delete;
    OtherSession& operator=(const OtherSession&) = delete;

    /// Takes what was sent to the session so far.
    std::vector<RuntimeAction> take() {
        std::vector<RuntimeAction> taken;
        while (auto action = rx_->try_receive())
            taken.push_back(std::move(*action));
        return taken;
    }
    /// Ends the session's runtime: its channel closes.
    void close() { rx_->close(); }

private:
    SessionId id_;
    std::optional<tarvex_platform::channel::MpscReceiver<RuntimeAction>> rx_;
};

/// One isolate built with the real `tarvex_ops` extension over the harness's session.
struct TestIsolate {
    tarvex_records::automations::IsolateId id;
    std::unique_ptr<tarvex_jsrt::runtime::Runtime> runtime;
    CallbackTable callbacks;
};

/// A session's runtime state and the shared cells of one script build, with isolates made on
/// demand; op calls run as scripts, deliveries are called as the dispatcher calls them.
class OpsHarness : public ::testing::Test {
protected:
    OpsHarness() {
        state_.emplace(test_runtime_state(io_, home_.path(), output_rx_, 64));
        (void)log_recorder();
    }

    ~OpsHarness() override {
        isolates_.clear();
        state_.reset();
    }

    static tarvex_records::automations::IsolateId package(std::string owner, std::string name,
                                                          std::string version = "1.0.0") {
        return {tarvex_records::automations::IsolateId::Package{SharedText(std::move(owner)),
                                                                SharedText(std::move(name)),
                                                                SharedText(std::move(version))}};
    }

    /// A new isolate of the current build; the main isolate holds every grant.
    TestIsolate& make_isolate(
        tarvex_records::automations::IsolateId id = {},
        std::optional<tarvex_records::script_packages::TarvexCapabilities> grants = std::nullopt,
        std::shared_ptr<const InteropReach> reach = nullptr) {
        EngineSharedHandles shared{
            .session_id = state_->id,
            .session = std::make_shared<const ScriptSession>(script_session(*state_)),
            .current_line = current_line_,
            .event_subscribers = subscribers_,
            .singleton_keys = singletons_,
            .home_isolates = homes_,
            .entries = {.ops_source = std::string(kTestOpsEntry), .mapper_source = "export {};"},
            .extension_factory = extension_factory_,
            .secrets = secrets_,
        };
        const bool main =
            std::holds_alternative<tarvex_records::automations::IsolateId::Main>(id.value);
        IsolateExtensions built = build_script_extensions(
            shared, id,
            grants.value_or(main ? all_grants()
                                 : tarvex_records::script_packages::TarvexCapabilities{}),
            home_.path() / "data" / std::to_string(isolates_.size()), std::move(reach));
        auto runtime = tarvex_jsrt::runtime::Runtime::create(
            {.role = tarvex_jsrt::runtime::RuntimeRole::UserMain,
             .extensions = std::move(built.extensions),
             .io = &io_});
        EXPECT_TRUE(runtime.has_value()) << (runtime ? "" : runtime.error().full_text());
        isolates_.push_back(std::make_unique<TestIsolate>(
            TestIsolate{std::move(id), std::move(*runtime), std::move(built.callbacks)}));
        return *isolates_.back();
    }

    /// A new build of the session's scripts: new shared cells and no isolates, as after a
    /// reload (the runtime's own reset of the session cells is the caller's).
    void rebuild() {
        isolates_.clear();
        subscribers_ = std::make_shared<EventSubscriberMap::element_type>();
        singletons_ = std::make_shared<SingletonKeys::element_type>();
        homes_ = std::make_shared<HomeIsolateMap>();
    }

    /// The completion value of `code` as text; a script error as "script error".
    static std::string run(TestIsolate& isolate, std::string_view code) {
        auto done = isolate.runtime->execute_script("", code);
        return done ? *done : std::string("script error");
    }

    /// `t(() => expression)`: the value, or "<class>: <message>".
    static std::string eval(TestIsolate& isolate, std::string_view expression) {
        return run(isolate, "t(() => (" + std::string(expression) + "))");
    }

    /// Takes the actions scripts queued so far.
    std::vector<RuntimeAction> take_actions() {
        std::vector<RuntimeAction> taken(state_->script_actions.begin(),
                                         state_->script_actions.end());
        state_->script_actions.clear();
        return taken;
    }

    TestIsolate* find_isolate(const tarvex_records::automations::IsolateId& id) {
        for (auto& isolate : isolates_)
            if (isolate->id == id) return isolate.get();
        return nullptr;
    }

    /// Calls a queued script callback as the dispatcher does: the depth set for the call and
    /// restored afterwards, one object with each field under its position and its name.
    /// Returns false when its isolate or function is gone.
    bool deliver(const action::RunScriptCallback& call) {
        TestIsolate* target = find_isolate(call.isolate);
        if (target == nullptr) return false;
        tarvex_jsrt::runtime::Runtime& runtime = *target->runtime;
        v8::Isolate* isolate = runtime.isolate();
        v8::Isolate::Scope isolate_scope(isolate);
        v8::HandleScope handles(isolate);
        v8::Local<v8::Context> context = runtime.context();
        v8::Context::Scope context_scope(context);
        v8::TryCatch try_catch(isolate);
        v8::Local<v8::Function> function;
        if (!target->callbacks->get(isolate, call.callback_id).ToLocal(&function)) return false;
        v8::Local<v8::Object> argument = v8::Object::New(isolate);
        std::size_t position = 0;
        for (const auto& [value, name] : *call.payload) {
            v8::Local<v8::String> text =
                tarvex_jsrt::convert::make_string(isolate, value).ToLocalChecked();
            argument->Set(context, v8::Integer::New(isolate, static_cast<int>(position++)), text)
                .Check();
            if (name)
                argument
                    ->Set(context,
                          tarvex_jsrt::convert::make_string(isolate, *name).ToLocalChecked(), text)
                    .Check();
        }
        std::uint32_t before = 0;
        {
            auto depth = runtime.op_state().borrow_mut<CallDepth>();
            before = (*depth)->value;
            (*depth)->value = call.depth;
        }
        v8::Local<v8::Value> arg = argument;
        std::ignore = function->Call(context, v8::Undefined(isolate), 1, &arg);
        auto restore = runtime.op_state().borrow_mut<CallDepth>();
        (*restore)->value = before;
        return true;
    }

    /// Sets the isolate's delivery depth, as the dispatcher does around a call.
    static void set_depth(TestIsolate& isolate, std::uint32_t depth) {
        auto held = isolate.runtime->op_state().borrow_mut<CallDepth>();
        ASSERT_TRUE(held);
        (*held)->value = depth;
    }

    /// Delivers queued callbacks, and what they queue, until none is left or `limit` ran.
    int deliver_all(int limit = 1000) {
        int delivered = 0;
        while (delivered < limit) {
            std::vector<RuntimeAction> actions = take_actions();
            bool any = false;
            for (RuntimeAction& action : actions) {
                if (const auto* call = action_if<action::RunScriptCallback>(action)) {
                    any = true;
                    if (deliver(*call)) ++delivered;
                } else {
                    state_->script_actions.push_back(std::move(action));
                }
            }
            if (!any) break;
        }
        return delivered;
    }

    /// The texts of the echo actions queued so far, taking them.
    std::vector<std::string> take_echoes() {
        std::vector<std::string> texts;
        for (RuntimeAction& action : take_actions()) {
            if (const auto* echo = action_if<action::Echo>(action))
                texts.push_back(echo->text.str());
        }
        return texts;
    }

    /// Log lines written since the test began that contain `part`.
    [[nodiscard]] std::vector<std::string> logged(std::string_view part) const {
        std::vector<std::string> found;
        const std::vector<std::string> lines = log_recorder().lines();
        for (std::size_t i = log_start_; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos) found.push_back(lines[i]);
        return found;
    }

    boost::asio::io_context io_{1};
    tarvex_testing::TempDir home_;
    std::optional<tarvex_platform::channel::MpscReceiver<SessionOutput>> output_rx_;
    std::optional<SessionRuntimeState> state_;
    CurrentLineCell current_line_ = std::make_shared<std::weak_ptr<const StyledLine>>();
    EventSubscriberMap subscribers_ = std::make_shared<EventSubscriberMap::element_type>();
    SingletonKeys singletons_ = std::make_shared<SingletonKeys::element_type>();
    HomeIsolateTable homes_ = std::make_shared<HomeIsolateMap>();
    /// Where isolates made from now on read secret parameters; none: the fallback file only.
    SecretStore secrets_{};
    std::vector<std::unique_ptr<TestIsolate>> isolates_;
    /// Further extensions of every isolate made after it is set.
    ExtensionFactory extension_factory_{};
    std::size_t log_start_ = log_recorder().lines().size();
};

} // namespace tarvex_engine::testing_support
