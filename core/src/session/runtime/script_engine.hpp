#pragma once

#include "error/error.hpp"
#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/origin.hpp"
#include "session/runtime/runtime_action.hpp"
#include "session/styled_line.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvex_core::session::runtime {

/// What one poll of the session's script event loops found.
struct EventLoopPoll {
    enum class State {
        /// No isolate was ready, or every polled one is still waiting.
        Pending,
        /// At least one isolate's event loop made progress.
        Ready,
    };
    State state = State::Pending;
    /// With `Ready` only: the first error of this poll; later ones of the same poll are logged
    /// as warnings naming their isolate.
    std::optional<tarvex_platform::Error> error;
};

/// One call of an automation's script body or of a script function.
struct ScriptCall {
    IsolateId isolate{};
    /// The body's number in the isolate's compiled bodies, or the function's in its functions.
    std::uint64_t index = 0;
    /// What the script sees as `matches`: group 0 first, or the named items of a delivery.
    std::shared_ptr<const std::vector<CallbackArgument>> matches{};
    /// How deep the chain of callbacks is; events the call emits are one deeper.
    std::uint32_t depth = 0;
};

/// How a script call that ran ended.
struct ScriptCallEnd {
    /// Returned something other than a string primitive.
    struct Finished {};
    /// Returned a string: a command the caller runs through the aliases one level deeper.
    struct ReturnedText {
        std::string text;
    };
    /// Threw: the thrown value as the script language turns it into a string, or
    /// "[unknown error]" when that fails.
    struct Threw {
        std::string text;
    };
    std::variant<Finished, ReturnedText, Threw> value = Finished{};
};

/// The modifier keys held at a link click.
struct LinkModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

/// The session's scripts as the run loop and the dispatcher see them. One engine serves one
/// script generation: a reload drops it and builds the next. It lives on the session's runtime
/// thread and is called only there; script code runs only inside these calls, never on the
/// matching or delivery path.
class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;

    /// Polls the event loop of every isolate woken since the last poll, once each.
    [[nodiscard]] virtual EventLoopPoll poll_event_loop() = 0;
    /// The text shown to the user for an error a poll reported (the uncaught exception and its
    /// stack for a script failure).
    [[nodiscard]] virtual std::string format_exception(const tarvex_platform::Error& error) = 0;

    /// Whether any script function listens to the platform event `name`.
    [[nodiscard]] virtual bool has_listeners(std::string_view name) const = 0;
    /// One callback action per script function listening to the platform event `name`; the
    /// payload is a compact JSON text. Runs no script code itself.
    [[nodiscard]] virtual std::vector<RuntimeAction> raise_event(std::string_view name,
                                                                 std::string payload) = 0;

    /// Points the scripts' current line at `line`, or at nothing; the engine never keeps the
    /// line alive.
    virtual void set_current_line(const SharedLine& line) = 0;
    /// Sets the capture flag of `isolate`'s operation state; nothing when it is gone.
    virtual void set_capture(const IsolateId& isolate, bool captured) = 0;
    /// The capture flag of `isolate`'s operation state; false when it is gone or never set.
    [[nodiscard]] virtual bool capture(const IsolateId& isolate) const = 0;
    /// Why commands from `isolate`'s automations and links may not be sent (a sandboxed package
    /// without the "send" capability, or a package the engine does not run), or nothing when
    /// they may.
    [[nodiscard]] virtual std::optional<std::string>
    send_refusal(const IsolateId& /*isolate*/) const {
        return std::nullopt;
    }

    /// Compiles `body` in `isolate` with the user API in scope; the number of the compiled
    /// body, or the compile error.
    [[nodiscard]] virtual tarvex_platform::Result<std::uint64_t>
    add_script(const IsolateId& isolate, std::string_view body) = 0;
    /// As `add_script` for a TypeScript body: its types are stripped first. An engine without
    /// TypeScript compiles the body as it is.
    [[nodiscard]] virtual tarvex_platform::Result<std::uint64_t>
    add_typescript(const IsolateId& isolate, std::string_view body) {
        return add_script(isolate, body);
    }
    /// Runs a compiled body with the captures as the global `matches`. Fails with "Isolate {}
    /// not found" or "Script {} not found"; a thrown exception is an end, not a failure.
    [[nodiscard]] virtual tarvex_platform::Result<ScriptCallEnd>
    run_compiled_body(const ScriptCall& call) = 0;
    /// Calls a script function with the captures as its one argument. Fails with "Isolate {}
    /// not found" or "Function {} not found".
    [[nodiscard]] virtual tarvex_platform::Result<ScriptCallEnd>
    call_function(const ScriptCall& call) = 0;
    /// Calls a widget's callback with `args` when `instance` is the isolate's live instance
    /// (otherwise `Continue` and a logged warning); `Error` when the isolate does not exist.
    [[nodiscard]] virtual DispatchOutcome
    call_widget_callback(const IsolateId& isolate, std::uint64_t callback, std::uint64_t instance,
                         std::span<const std::string> args) = 0;
    /// Calls a link's callback with the modifiers; `Echo` with the thrown text, otherwise
    /// `Continue` (also, with a logged warning, when the isolate is gone or was rebuilt).
    [[nodiscard]] virtual DispatchOutcome call_link_callback(const IsolateId& isolate,
                                                             std::uint64_t instance,
                                                             std::uint64_t callback,
                                                             LinkModifiers modifiers) = 0;

    /// Stops the scripts' work still waiting on the loop (their async operations), ahead of
    /// dropping the engine: no answer reaches a script any more. The work itself ends on the
    /// loop soon after; `has_work_in_flight` tells when.
    virtual void cancel_work() {}
    /// Whether work the scripts started still runs on the loop; the engine is dropped once it
    /// does not, so nothing of it reaches isolates that are gone.
    [[nodiscard]] virtual bool has_work_in_flight() const { return false; }
    /// Whether packages are still loading: the polls move them on, and the start's summary
    /// comes once the last has loaded or failed.
    [[nodiscard]] virtual bool loading() const { return false; }
    /// Takes `action` to queue once the packages have loaded, behind what they queued; gives
    /// it back to queue now when none is loading.
    [[nodiscard]] virtual std::optional<RuntimeAction> after_loading(RuntimeAction action) {
        return action;
    }
};

/// The failure of a call into an isolate the engine does not have.
[[nodiscard]] tarvex_platform::Error isolate_not_found(const IsolateId& isolate);

/// The send refusal for `isolate` when the engine does not run it: none for the main isolate.
[[nodiscard]] std::optional<std::string> package_not_running(const IsolateId& isolate);

/// A session without scripts: nothing listens, nothing is ever ready.
class NoScriptEngine final : public ScriptEngine {
public:
    [[nodiscard]] EventLoopPoll poll_event_loop() override { return {}; }
    [[nodiscard]] std::string format_exception(const tarvex_platform::Error& error) override {
        return error.short_text();
    }
    [[nodiscard]] bool has_listeners(std::string_view /*name*/) const override { return false; }
    [[nodiscard]] std::vector<RuntimeAction> raise_event(std::string_view /*name*/,
                                                         std::string /*payload*/) override {
        return {};
    }
    void set_current_line(const SharedLine& /*line*/) override {}
    void set_capture(const IsolateId& /*isolate*/, bool /*captured*/) override {}
    [[nodiscard]] bool capture(const IsolateId& /*isolate*/) const override { return false; }
    [[nodiscard]] tarvex_platform::Result<std::uint64_t>
    add_script(const IsolateId& isolate, std::string_view /*body*/) override {
        return std::unexpected(isolate_not_found(isolate));
    }
    [[nodiscard]] tarvex_platform::Result<ScriptCallEnd>
    run_compiled_body(const ScriptCall& call) override {
        return std::unexpected(isolate_not_found(call.isolate));
    }
    [[nodiscard]] tarvex_platform::Result<ScriptCallEnd>
    call_function(const ScriptCall& call) override {
        return std::unexpected(isolate_not_found(call.isolate));
    }
    [[nodiscard]] DispatchOutcome
    call_widget_callback(const IsolateId& isolate, std::uint64_t /*callback*/,
                         std::uint64_t /*instance*/,
                         std::span<const std::string> /*args*/) override {
        return {DispatchOutcome::Error{isolate_not_found(isolate)}};
    }
    [[nodiscard]] DispatchOutcome call_link_callback(const IsolateId& isolate,
                                                     std::uint64_t instance, std::uint64_t callback,
                                                     LinkModifiers modifiers) override;
    [[nodiscard]] std::optional<std::string> send_refusal(const IsolateId& isolate) const override {
        return package_not_running(isolate);
    }
};

} // namespace tarvex_core::session::runtime
