#include "session/runtime/dispatch/command_arms.hpp"

#include "session/runtime/automation/command_pieces.hpp"
#include "session/runtime/dispatch/dispatch_steps.hpp"
#include "session/runtime/runtime_output.hpp"
#include "terminal_text/color.hpp"

#include <span>
#include <utility>

namespace tarvex_core::session::runtime::dispatch {

namespace {

// The echoes go to the GUI with the turn's other output: the run loop flushes when it goes
// idle, at a chunk's end and at the storm threshold, whatever the number of commands sent.
void send_lines(SessionRuntimeState& state, std::string_view text,
                std::span<const std::string> masks) {
    // An empty separator cuts at line feeds alone.
    for (const std::string_view line : automation::split_input_commands(text, ""))
        runtime_send_line(state, line, masks);
}

DispatchOutcome command_error(const Error& error) {
    return {DispatchOutcome::Echo{SharedText("Error processing command " + error.short_text())}};
}

} // namespace

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CommandInput input) {
    if (input.link_isolate && refuse_send(state, *input.link_isolate, "a link")) {
        co_return DispatchOutcome{};
    }
    const std::string_view text = input.text.view();
    // While the server echoes for us the line is a secret: it goes to the game as typed, cut
    // at nothing but line feeds, and no alias, script event or catalogue sample sees it.
    if (state.password_mode) {
        send_lines(state, text, {});
        co_return DispatchOutcome{};
    }
    const std::string_view prefix = state.raw_line_prefix.view();
    if (!prefix.empty() && text.starts_with(prefix)) {
        send_lines(state, text.substr(prefix.size()), {});
        co_return DispatchOutcome{};
    }
    if (text.starts_with('=')) {
        auto processed =
            state.automations->process_command(SharedText(text.substr(1)), state.script_actions);
        if (!processed) co_return command_error(processed.error());
        co_return DispatchOutcome{};
    }
    DispatchOutcome::FollowUps commands;
    for (const std::string_view command :
         automation::split_input_commands(text, state.command_separator.view())) {
        commands.actions.emplace_back(action::ProcessCommand{SharedText(command)});
    }
    co_return DispatchOutcome{std::move(commands)};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::ProcessCommand command) {
    state.scripts->set_capture(IsolateId{}, false);
    auto processed = state.automations->process_command(command.text, state.script_actions);
    if (!processed) co_return command_error(processed.error());
    // While the server echoes for us the line is a secret: no script event or catalogue
    // sample may carry it.
    if (state.password_mode) co_return DispatchOutcome{};
    co_return raise_script_event(state, "sys:send",
                                 json_text_object("command", command.text.view()));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SendUnlessCaptured send) {
    if (!send.captured || !send.captured->load()) send_lines(state, send.text.view(), {});
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SendRaw send) {
    send_lines(state, send.text.view(), {});
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SendMasked send) {
    std::span<const std::string> masks;
    if (send.masks) masks = *send.masks;
    send_lines(state, send.text.view(), masks);
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Echo echo) {
    if (echo.notice) {
        state.output.echo_notice(echo.text.view(), tarvex_records::terminal_text::Color::Echo{});
    } else {
        runtime_echo_text(state, echo.text.view());
    }
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::EchoStyled echo) {
    if (echo.lines) state.output.echo_lines(*echo.lines);
    co_return DispatchOutcome{};
}

} // namespace tarvex_core::session::runtime::dispatch
