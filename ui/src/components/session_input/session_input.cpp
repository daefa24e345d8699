/*
 * Turns the input line's messages into changes of its state and commands for the runtime or the
 * text widget. Submitted lines and hotkeys go to the runtime at once, or wait in a bounded queue
 * until the owner has a runtime and calls for the queue to be sent. History browsing and word
 * completion both rewrite the line, and each must be reset when the text changes for another
 * reason, or the next key press would continue from a stale position. Password mode keeps lines
 * out of the history, turns completion off and clears the line when it ends.
 */
#include "components/session_input/session_input.hpp"

#include "components/session_input/completion.hpp"
#include "logging/log.hpp"
#include "task/send.hpp"
#include "terminal_text/utf8_text.hpp"
#include "variant/overloaded.hpp"

#include <iterator>
#include <utility>
#include <vector>

namespace tarvex_ui::components::session_input {
namespace {

namespace logging = tarvex_platform::logging;
namespace action = tarvex_core::session::runtime::action;
namespace message = input_message;
using tarvex_records::settings::CommandInputBehavior;
using tarvex_toolkit::task::Command;

constexpr logging::Target kLog{"tarvex_ui::components::session_input"};

// The actions travel as one batch in their given order. The callback captures only the session id,
// so it does not rely on the input still existing when the send fails.
Command send_input(SessionId session, const RuntimeSender& runtime,
                   std::vector<RuntimeAction> sent) {
    return tarvex_toolkit::task::send_to(
        std::string(kSendInputTask), runtime, std::move(sent), [session] {
            logging::error(kLog, "failed to send input to session {}: runtime channel closed",
                           session);
        });
}

/// Until the runtime is ready, what the user typed waits instead of being lost.
Command send_or_queue(SessionInput& input, const InputContext& context, RuntimeAction sent) {
    if (context.runtime) return send_input(context.session, *context.runtime, {std::move(sent)});
    // A full queue refuses the new action and keeps the older ones, so what is sent later is an
    // unbroken start of what the user did.
    if (input.queued.size() >= kMaxQueuedActions) {
        logging::warn(kLog,
                      "dropping input for session {}: {} actions already wait for the runtime",
                      context.session, input.queued.size());
        return {};
    }
    input.queued.push_back(std::move(sent));
    return {};
}

// Drops the text together with the marks that describe it; the history entries and the queue stay.
void clear_line(SessionInput& input) {
    input.input_text.clear();
    input.kept_sent = false;
    input.completion.reset();
    input.history_cursor.reset();
}

Command show_history_entry(SessionInput& input, std::size_t cursor) {
    input.history_cursor = cursor;
    input.input_text = input.history[cursor];
    input.kept_sent = false;
    input.completion.reset();
    // With the whole entry selected, typing replaces it.
    return tarvex_toolkit::task::select_all(input.input_id);
}

Command submit(SessionInput& input, const InputContext& context) {
    // Has to run while the line still holds the text. The push takes its own copy, so the command
    // below can still be built from the line.
    if (!input.password_mode) history_push(input, input.input_text);
    tarvex_records::terminal_text::SharedText command(input.input_text);
    Command select;
    // A password left selected in the line would be shown in the clear once the mode ends.
    if (context.behavior == CommandInputBehavior::Clear || input.password_mode) {
        clear_line(input);
    } else {
        select = tarvex_toolkit::task::select_all(input.input_id);
        // Marks the text as already sent, so that entering password mode can drop it instead of
        // leaving it in front of the password.
        input.kept_sent = true;
    }
    Command task = send_or_queue(input, context, action::CommandInput{std::move(command)});
    task.append(std::move(select));
    return task;
}

Command history_previous(SessionInput& input) {
    if (input.history.empty()) return {};
    // Index 0 is the newest entry. With two entries the first call shows 0, the second shows 1,
    // and a third finds 2 out of range and leaves the line as it is.
    const std::size_t cursor = input.history_cursor ? *input.history_cursor + 1 : 0;
    if (cursor >= input.history.size()) return {};
    return show_history_entry(input, cursor);
}

Command history_next(SessionInput& input) {
    if (input.history_cursor) {
        const std::size_t cursor = *input.history_cursor;
        if (cursor > 0) return show_history_entry(input, cursor - 1);
        // Stepping past the newest entry ends browsing with an empty line; text typed before
        // browsing is not brought back.
        input.history_cursor.reset();
        input.input_text.clear();
        return {};
    }
    if (!input.completion) return {};
    // Leaving a completion keeps the completed text in the history and restores the line.
    std::string text_before = std::move(input.completion->text_before);
    input.completion.reset();
    history_push(input, input.input_text);
    input.input_text = std::move(text_before);
    input.kept_sent = false;
    return {};
}

Command complete(SessionInput& input) {
    if (!input.recent_lines || input.password_mode) return {};
    const std::size_t start = last_word_start(input.input_text);
    // An empty line, or one ending in white space, has no word to complete.
    if (start == input.input_text.size()) return {};
    if (!input.completion) {
        // Saved on the first request only. Later requests keep searching with the original stem,
        // not with the candidate now in the line, and the offered set makes each one move on to
        // another word.
        input.completion = CompletionState{
            .text_before = input.input_text, .stem = input.input_text.substr(start), .offered = {}};
    }
    CompletionState& completion = *input.completion;
    std::optional<std::string> candidate =
        find_completion(*input.recent_lines, completion_query(completion.stem), completion.offered);
    // With no further candidate, the line keeps the one offered last.
    if (!candidate) return {};
    completion.offered.insert(*candidate);
    input.kept_sent = false;
    // Replaces the whole last word, so the candidate's own letter case wins. For "kill gob" the
    // start is 5, and "goblin" gives "kill goblin" with 8 to 11 selected, which is the part the
    // user did not type.
    input.input_text.resize(start);
    input.input_text += *candidate;
    if (candidate->size() <= completion.stem.size()) return {};
    return tarvex_toolkit::task::select_range(input.input_id, start + completion.stem.size(),
                                              start + candidate->size());
}

} // namespace

SessionInput make_session_input(std::string input_id,
                                std::shared_ptr<terminal_buffer::TerminalBuffer> recent_lines) {
    SessionInput input;
    input.input_id = std::move(input_id);
    input.recent_lines = std::move(recent_lines);
    return input;
}

void set_password_mode(SessionInput& input, PasswordMode mode) {
    const bool on = mode == PasswordMode::On;
    // A repeated notice of the same mode must not wipe what is being typed.
    if (input.password_mode == on) return;
    input.password_mode = on;
    if (on) {
        // Only text that was already sent is dropped. Unsent text stays, as it may be the
        // beginning of the password.
        if (input.kept_sent) input.input_text.clear();
        input.kept_sent = false;
        input.completion.reset();
        input.history_cursor.reset();
        return;
    }
    // Whatever is in the line may be a password, so it goes before the line is shown in the clear.
    clear_line(input);
}

void history_push(SessionInput& input, std::string text) {
    // A blank line is not recorded and leaves the history cursor where it is.
    if (tarvex_platform::text::trim_white_space(text).empty()) return;
    // An earlier copy is removed first, so a repeated line moves to the front instead of appearing
    // twice.
    std::erase(input.history, text);
    input.history.push_front(std::move(text));
    while (input.history.size() > input.history_limit) {
        input.history.pop_back();
    }
    input.history_cursor.reset();
}

Command session_input_update(SessionInput& input, InputMessage message,
                             const InputContext& context) {
    return std::visit(tarvex_platform::variant::Overloaded{
                          [&](message::TextChanged& changed) -> Command {
                              input.input_text = std::move(changed.text);
                              input.kept_sent = false;
                              input.completion.reset();
                              // An edit ends browsing, so the next step back starts at the newest
                              // entry again.
                              input.history_cursor.reset();
                              return {};
                          },
                          [&](message::Submit&) { return submit(input, context); },
                          [&](message::HotkeyPressed& pressed) {
                              return send_or_queue(input, context,
                                                   action::HotkeyPressed{pressed.hotkey_id});
                          },
                          [&](message::HistoryPrevious&) { return history_previous(input); },
                          [&](message::HistoryNext&) { return history_next(input); },
                          [&](message::Complete&) { return complete(input); },
                          [&](message::FocusLost&) -> Command {
                              if (context.behavior == CommandInputBehavior::SelectAllClearOnBlur) {
                                  clear_line(input);
                              }
                              return {};
                          },
                      },
                      message);
}

Command send_queued_input(SessionInput& input, SessionId session, const RuntimeSender& runtime) {
    if (input.queued.empty()) return {};
    std::vector<RuntimeAction> queued(std::make_move_iterator(input.queued.begin()),
                                      std::make_move_iterator(input.queued.end()));
    // Emptied before the command is handed back, so a second call does not send the same actions
    // twice.
    input.queued.clear();
    return send_input(session, runtime, std::move(queued));
}

} // namespace tarvex_ui::components::session_input
