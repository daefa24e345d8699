/*
 * Runs the script callbacks of automations, deliveries, widgets and links, and turns the way they
 * end into a dispatch outcome. The two automation arms share `run_automation_script`, which
 * handles the capture flag around the call and leaves the result to `finish_script_call`. A
 * returned text is cut into commands for the aliases, whose actions land on `state.script_actions`
 * and not in the outcome. Widget and link callbacks skip these steps, since the script engine
 * answers their outcome itself.
 */
#include "session/runtime/dispatch/script_arms.hpp"

#include "logging/log.hpp"
#include "session/registry/session_registry.hpp"
#include "session/runtime/automation/command_pieces.hpp"
#include "session/runtime/automation/registry_runner.hpp"
#include "session/runtime/automation/run_automations.hpp"
#include "session/runtime/dispatch/dispatch_steps.hpp"
#include "variant/overloaded.hpp"

#include <string>
#include <utility>

namespace tarvex_core::session::runtime::dispatch {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime::dispatch"};

// These prefixes mark a failed call or a failed returned command. The text of a throw is echoed
// without them.
constexpr std::string_view kCompiledBodyError = "JavaScript Error: ";
constexpr std::string_view kFunctionError = "Error in Javascript Function: ";

using tarvex_platform::variant::Overloaded;

DispatchOutcome echo(std::string text) {
    return {DispatchOutcome::Echo{SharedText(std::move(text))}};
}

// A returned command is cut at line feeds only: the command separator is left alone, since the
// text may carry what the game sent (a capture), which must never add a command.
tarvex_platform::Result<void> run_returned_command(SessionRuntimeState& state,
                                                   std::string_view text, std::uint32_t depth) {
    // Looked up once for the whole text. Without a registry, `state.automations` takes the
    // commands.
    automation::AutomationRegistry* registry = automation::find_registry(state);
    for (const std::string_view command : automation::split_input_commands(text, "")) {
        // The depth grows by one for each return: a callback run at depth 0 hands its lines to the
        // registry at depth 1.
        auto ran = registry ? automation::registry_process_command(*registry, state.script_actions,
                                                                   command, depth + 1)
                            : state.automations->process_command(SharedText(command),
                                                                 state.script_actions);
        // The first failure skips the remaining lines; lines processed before it keep their
        // effect.
        if (!ran) return ran;
    }
    return {};
}

// Selects both the engine call and the error prefix in `run_automation_script`.
enum class ScriptBody { Compiled, Function };

// Runs an automation's script with the alias's capture flag raised first, so a body that says
// nothing consumes its command; the flag it leaves decides.
DispatchOutcome run_automation_script(SessionRuntimeState& state, const ScriptCall& call,
                                      const SharedFlag& captured, ScriptBody body) {
    state.scripts->set_capture(call.isolate, true);
    // A returned text is also processed within this step, before the capture flag is read.
    DispatchOutcome outcome =
        body == ScriptBody::Compiled
            ? finish_script_call(state, state.scripts->run_compiled_body(call), call.isolate,
                                 call.depth, kCompiledBodyError)
            : finish_script_call(state, state.scripts->call_function(call), call.isolate,
                                 call.depth, kFunctionError);
    // `captured` may be null when no command waits for the answer. It is only raised here, never
    // lowered, and the outcome plays no part: after a throw, too, the flag as it stands decides.
    if (captured && state.scripts->capture(call.isolate)) captured->store(true);
    return outcome;
}

} // namespace

DispatchOutcome finish_script_call(SessionRuntimeState& state,
                                   tarvex_platform::Result<ScriptCallEnd> end,
                                   const IsolateId& isolate, std::uint32_t depth,
                                   std::string_view error_prefix) {
    // Must come before the visit, because a failed result holds no `ScriptCallEnd`.
    if (!end) return echo(std::string(error_prefix) + end.error().short_text());
    return std::visit(Overloaded{
                          [](ScriptCallEnd::Finished) { return DispatchOutcome{}; },
                          [](ScriptCallEnd::Threw& threw) { return echo(std::move(threw.text)); },
                          [&](ScriptCallEnd::ReturnedText& returned) {
                              // Asked before the text is cut, so a refusal covers all of its lines
                              // and none of them runs.
                              if (refuse_send(state, isolate, "a callback's command")) {
                                  return DispatchOutcome{};
                              }
                              // The commands are views into `returned.text`, which stays alive in
                              // `end` until this function returns.
                              auto ran = run_returned_command(state, returned.text, depth);
                              if (!ran)
                                  return echo(std::string(error_prefix) + ran.error().short_text());
                              return DispatchOutcome{};
                          },
                      },
                      end->value);
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RunMatchCallback call) {
    // `captured` is passed by reference out of `call`, so only the isolate and the matches are
    // moved from it.
    co_return run_automation_script(
        state, {std::move(call.isolate), call.callback_id, std::move(call.matches), call.depth},
        call.captured, ScriptBody::Compiled);
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RunScriptCallback call) {
    co_return run_automation_script(
        state, {std::move(call.isolate), call.callback_id, std::move(call.payload), call.depth},
        call.captured, ScriptBody::Function);
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CallScriptFunction call) {
    // Stays empty when the action carries no arguments; otherwise it borrows them from `call`,
    // which outlives the callback.
    std::span<const std::string> args;
    if (call.args) args = *call.args;
    co_return state.scripts->call_widget_callback(call.isolate, call.function.id, call.token_number,
                                                  args);
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::LinkClicked click) {
    // `session_id` names the session whose script made the link. The token and callback numbers
    // belong to that session's scripts, so they are looked up here only on a match.
    if (click.session_id == state.id) {
        co_return state.scripts->call_link_callback(
            click.isolate, click.token_number, click.callback_id,
            {.shift = click.shift, .ctrl = click.ctrl, .alt = click.alt});
    }
    // The click is forwarded with its `session_id` unchanged, so in the owner's runtime the test
    // above matches and the callback runs there.
    const auto owner = registry::session_registry_get(click.session_id);
    if (!owner) {
        logging::warn(kLog, "Dropping link click for session {}: no live runtime",
                      click.session_id);
        co_return DispatchOutcome{};
    }
    // A closed channel means that session is ending; the click has nowhere to go.
    (void)(*owner)->runtime_tx.send(std::move(click));
    co_return DispatchOutcome{};
}

} // namespace tarvex_core::session::runtime::dispatch
