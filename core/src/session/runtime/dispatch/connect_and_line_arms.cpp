#include "session/runtime/dispatch/connect_and_line_arms.hpp"

#include "logging/log.hpp"
#include "models/settings.hpp"
#include "session/connection/connection.hpp"
#include "session/connection/raw_log.hpp"
#include "session/runtime/dispatch/dispatch_steps.hpp"
#include "session/runtime/runtime_output.hpp"

#include <chrono>
#include <utility>

namespace tarvex_core::session::runtime::dispatch {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime::dispatch"};

connection::ConnectionEventSender connection_sender(const RuntimeSender& runtime_tx) {
    return [runtime_tx](connection::ConnectionEvent event) {
        return runtime_tx.send(runtime_action_from_connection(std::move(event))).has_value();
    };
}

// The login text goes through the aliases like typed input unless it holds secrets, which
// must not reach the echo.
connection::OnConnect on_connect_sender(RuntimeSender runtime_tx, SharedText text,
                                        SharedTexts masks) {
    return
        [runtime_tx = std::move(runtime_tx), text = std::move(text), masks = std::move(masks)]() {
            RuntimeAction action = masks && !masks->empty()
                                       ? RuntimeAction(action::SendMasked{text, masks})
                                       : RuntimeAction(action::CommandInput{text});
            // A closed channel means the session has ended: nobody is left to log in.
            (void)runtime_tx.send(std::move(action));
        };
}

std::optional<std::filesystem::path> raw_log_path_for(const SessionRuntimeState& state) {
    if (!models::settings_load(state.home).logging.log_raw) return std::nullopt;
    auto path =
        connection::raw_log_path(state.home, state.server_name.view(), state.character_name.view(),
                                 std::chrono::system_clock::now());
    if (!path) {
        logging::warn(kLog, "Not writing a raw log: {}", path.error().full_text());
        return std::nullopt;
    }
    return std::move(*path);
}

SharedLine take_processed_line(SessionRuntimeState& state, SharedLine line) {
    state.scripts->set_current_line({});
    return apply_line_operations(state.line_operations, std::move(line));
}

} // namespace

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Connect connect) {
    connection::ConnectionHandle handle(connection_sender(state.runtime_tx), state.raw_capture);
    if (connect.on_connect) {
        handle.set_on_connect(
            on_connect_sender(state.runtime_tx, *connect.on_connect, connect.masks));
    }
    connection::connection_spawn(handle, state.executor,
                                 {.host = connect.host.str(),
                                  .port = connect.port,
                                  .raw_log_path = raw_log_path_for(state),
                                  .line_ended = state.output.received_line_ended()});
    // The new task is already started; replacing the old handle tells its task to stop.
    state.connection = std::move(handle);
    state.connected = false;
    state.password_mode = false;
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Disconnect /*disconnect*/) {
    if (state.connection) state.connection->signal_shutdown();
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::ReceivedLine received) {
    state.output.start_processing(ReceivedText::Line);
    state.scripts->set_current_line(received.line);
    auto triggered = state.automations->process_line(received.line, state.script_actions);
    if (!triggered) {
        // The line is still shown: a broken trigger must not eat the game's output.
        state.script_actions.push_back(action::CommitLine{std::move(received.line)});
        co_return DispatchOutcome{DispatchOutcome::Echo{
            SharedText("Error processing line " + triggered.error().short_text())}};
    }
    if (state.scripts->has_listeners("sys:receive")) {
        for (RuntimeAction& delivery : state.scripts->raise_event(
                 "sys:receive", json_text_object("text", received.line->text))) {
            state.script_actions.push_back(std::move(delivery));
        }
    }
    state.script_actions.push_back(action::CommitLine{std::move(received.line)});
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PartialLine partial) {
    state.output.start_processing(partial.end == connection::PartialLineEnd::PromptMark
                                      ? ReceivedText::Prompt
                                      : ReceivedText::Partial);
    state.scripts->set_current_line(partial.line);
    auto triggered = state.automations->process_partial_line(partial.line, state.script_actions);
    if (triggered) co_return DispatchOutcome{};
    state.script_actions.push_back(action::CommitPartialLine{std::move(partial.line)});
    co_return DispatchOutcome{DispatchOutcome::Echo{
        SharedText("Error processing partial line " + triggered.error().short_text())}};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::EndPartialLine /*end*/) {
    state.output.end_partial_line();
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CommitLine commit) {
    SharedLine line = take_processed_line(state, std::move(commit.line));
    state.output.commit_line(std::move(line), std::exchange(state.line_routing, {}), state.panes);
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CommitPartialLine commit) {
    SharedLine line = take_processed_line(state, std::move(commit.line));
    state.output.commit_partial_line(std::move(line), std::exchange(state.line_routing, {}),
                                     state.panes);
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::EditLine edit) {
    (void)state.output.edit_recent_line(edit.line_number, edit.op);
    SessionEvent edited =
        event::LineEdited{.line_number = edit.line_number, .op = std::move(edit.op)};
    co_return outcome_of(co_await deliver_event(state, std::move(edited)));
}

} // namespace tarvex_core::session::runtime::dispatch
