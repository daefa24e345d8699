#pragma once

#include "error/error.hpp"
#include "session/runtime/origin.hpp"
#include "session/runtime/runtime_action.hpp"
#include "session/styled_line.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    /// With `Ready` only: the first error of this poll; later ones of the same poll are dropped.
    std::optional<tarvex_platform::Error> error;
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
    virtual void set_current_line(std::weak_ptr<const StyledLine> line) = 0;
    /// Sets the capture flag of `isolate`'s operation state; nothing when it is gone.
    virtual void set_capture(const IsolateId& isolate, bool captured) = 0;
};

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
    void set_current_line(std::weak_ptr<const StyledLine> /*line*/) override {}
    void set_capture(const IsolateId& /*isolate*/, bool /*captured*/) override {}
};

} // namespace tarvex_core::session::runtime
