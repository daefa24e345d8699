#pragma once

#include "session/runtime/script_engine.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A script engine for tests: its "scripts" are C++ functions registered by number, so a test
// says what a body does (return a command, throw, capture) without a JavaScript runtime.
namespace tarvex_core::session::runtime::testing_support {

class TestScriptEngine final : public ScriptEngine {
public:
    using Body = std::function<ScriptCallEnd(const ScriptCall& call)>;

    /// Compiled bodies and functions, by number; an unknown number fails as the engine would.
    std::map<std::uint64_t, Body> bodies;
    std::map<std::uint64_t, Body> functions;
    /// Isolates that exist; calls into others fail with "Isolate ... not found".
    std::vector<IsolateId> isolates{IsolateId{}};
    /// `add_script` refuses any text containing this, with the error "SyntaxError: <text>".
    std::string refuse_to_compile = "syntax error";
    /// Texts `add_script` compiled, by the number it gave them.
    std::vector<std::string> compiled;
    /// Script events raised, as "name payload".
    std::vector<std::string> raised;
    std::set<std::string> listened{};
    /// Link and widget calls, as "link 7 of 3: shift ctrl" or "widget 4 of 1: a,b".
    std::vector<std::string> callbacks;
    /// Why an isolate may not send, by isolate display text; the rest may.
    std::map<std::string, std::string> send_refusals;

    [[nodiscard]] EventLoopPoll poll_event_loop() override { return {}; }
    [[nodiscard]] std::string format_exception(const tarvex_platform::Error& error) override {
        return error.short_text();
    }
    [[nodiscard]] bool has_listeners(std::string_view name) const override {
        return listened.contains(std::string(name));
    }
    [[nodiscard]] std::vector<RuntimeAction> raise_event(std::string_view name,
                                                         std::string payload) override {
        raised.push_back(std::string(name) + " " + payload);
        if (!has_listeners(name)) return {};
        return {action::Echo{SharedText("heard " + std::string(name))}};
    }
    void set_current_line(const SharedLine& line) override { current_line = line; }
    void set_capture(const IsolateId& isolate, bool captured) override {
        captures[tarvex_records::automations::isolate_id_display(isolate)] = captured;
    }
    [[nodiscard]] bool capture(const IsolateId& isolate) const override {
        const auto found = captures.find(tarvex_records::automations::isolate_id_display(isolate));
        return found != captures.end() && found->second;
    }
    [[nodiscard]] std::optional<std::string> send_refusal(const IsolateId& isolate) const override {
        const auto found =
            send_refusals.find(tarvex_records::automations::isolate_id_display(isolate));
        if (found == send_refusals.end()) return std::nullopt;
        return found->second;
    }
    [[nodiscard]] tarvex_platform::Result<std::uint64_t>
    add_script(const IsolateId& isolate, std::string_view body) override {
        if (!exists(isolate)) return std::unexpected(isolate_not_found(isolate));
        if (body.find(refuse_to_compile) != std::string_view::npos) {
            return std::unexpected(tarvex_platform::Error("SyntaxError: " + std::string(body)));
        }
        compiled.emplace_back(body);
        return compiled.size() - 1;
    }
    [[nodiscard]] tarvex_platform::Result<ScriptCallEnd>
    run_compiled_body(const ScriptCall& call) override {
        return run(bodies, call, "Script");
    }
    [[nodiscard]] tarvex_platform::Result<ScriptCallEnd>
    call_function(const ScriptCall& call) override {
        return run(functions, call, "Function");
    }
    [[nodiscard]] DispatchOutcome call_widget_callback(const IsolateId& isolate,
                                                       std::uint64_t callback,
                                                       std::uint64_t instance,
                                                       std::span<const std::string> args) override {
        if (!exists(isolate)) return {DispatchOutcome::Error{isolate_not_found(isolate)}};
        std::string joined;
        for (const std::string& arg : args)
            joined += (joined.empty() ? "" : ",") + arg;
        callbacks.push_back("widget " + std::to_string(callback) + " of " +
                            std::to_string(instance) + ": " + joined);
        return {};
    }
    [[nodiscard]] DispatchOutcome call_link_callback(const IsolateId& /*isolate*/,
                                                     std::uint64_t instance, std::uint64_t callback,
                                                     LinkModifiers modifiers) override {
        std::string held;
        if (modifiers.shift) held += " shift";
        if (modifiers.ctrl) held += " ctrl";
        if (modifiers.alt) held += " alt";
        callbacks.push_back("link " + std::to_string(callback) + " of " + std::to_string(instance) +
                            ":" + held);
        return {};
    }

    std::weak_ptr<const StyledLine> current_line;
    /// By isolate display text.
    std::map<std::string, bool> captures;

private:
    [[nodiscard]] bool exists(const IsolateId& isolate) const {
        return std::find(isolates.begin(), isolates.end(), isolate) != isolates.end();
    }
    tarvex_platform::Result<ScriptCallEnd> run(std::map<std::uint64_t, Body>& table,
                                               const ScriptCall& call, std::string_view what) {
        if (!exists(call.isolate)) return std::unexpected(isolate_not_found(call.isolate));
        const auto found = table.find(call.index);
        if (found == table.end()) {
            return std::unexpected(tarvex_platform::Error(
                std::string(what) + " " + std::to_string(call.index) + " not found"));
        }
        return found->second(call);
    }
};

} // namespace tarvex_core::session::runtime::testing_support
