#pragma once

#include "session/runtime/runtime_action.hpp"
#include "session/runtime/session_event.hpp"
#include "settings/settings.hpp"
#include "task/task.hpp"
#include "terminal_buffer/terminal_buffer.hpp"
#include "widgets/hotkey_input/hotkey_bindings.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>

namespace tarvex_ui::components::session_input {

using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::RuntimeSender;
using tarvex_core::session::runtime::SessionId;

/// Commands kept in the history by default.
inline constexpr std::size_t kHistoryLimit = 100;
/// Commands and hotkeys kept while the runtime is not ready yet; more are refused.
inline constexpr std::size_t kMaxQueuedActions = 1024;

/// A completion in progress: what the line held when it started, the word being completed
/// and the candidates already put in.
struct CompletionState {
    std::string text_before{};
    std::string stem{};
    std::unordered_set<std::string> offered{};
};

/// One session's command input line.
struct SessionInput {
    std::string input_text{};
    /// Sent commands, newest first, distinct, at most `history_limit`.
    std::deque<std::string> history{};
    std::optional<CompletionState> completion{};
    /// The session's main pane buffer, the source of completion words. Shared with the
    /// session record, which fills it; GUI thread only.
    std::shared_ptr<terminal_buffer::TerminalBuffer> recent_lines{};
    /// Owned with the input line's text input of the last view, which matches key presses
    /// against it; changed only by the session's updates on the GUI thread.
    std::shared_ptr<widgets::hotkey_input::HotkeyMaps> hotkeys =
        std::make_shared<widgets::hotkey_input::HotkeyMaps>();
    /// The id of the line's text input widget.
    std::string input_id{};
    /// The history entry shown while browsing it.
    std::optional<std::size_t> history_cursor{};
    std::size_t history_limit = kHistoryLimit;
    /// The server asked for a password (it echoes nothing): the line is masked, what is typed
    /// stays out of the history and is not completed, and a submitted line is cleared.
    bool password_mode = false;
    /// The line still holds the last sent command, selected so that Return sends it again;
    /// typing or browsing the history makes it the player's text.
    bool kept_sent = false;
    /// Actions made before the runtime was ready, in order, sent once it is.
    std::deque<RuntimeAction> queued{};
};

namespace input_message {
struct TextChanged {
    std::string text{};
};
struct Submit {};
struct HotkeyPressed {
    std::uint64_t hotkey_id = 0;
};
/// Towards older history entries.
struct HistoryPrevious {};
/// Towards newer history entries.
struct HistoryNext {};
/// Complete the last word from the main pane's recent output.
struct Complete {};
struct FocusLost {};
} // namespace input_message

using InputMessage =
    std::variant<input_message::TextChanged, input_message::Submit, input_message::HotkeyPressed,
                 input_message::HistoryPrevious, input_message::HistoryNext,
                 input_message::Complete, input_message::FocusLost>;

/// What an update needs besides the line: the way to the runtime (none while it is not
/// ready) and the command input setting as it is now.
struct InputContext {
    SessionId session = 0;
    const std::optional<RuntimeSender>& runtime;
    tarvex_records::settings::CommandInputBehavior behavior =
        tarvex_records::settings::CommandInputBehavior::SelectAllClearOnBlur;
};

/// An empty line for a session, its widget named `input_id`.
[[nodiscard]] SessionInput
make_session_input(std::string input_id,
                   std::shared_ptr<terminal_buffer::TerminalBuffer> recent_lines);

/// The name of the tasks that send the line's commands and hotkeys to the runtime.
inline constexpr std::string_view kSendInputTask = "send-input";

/// Applies one message. Commands and hotkeys go to the runtime in the returned task, or wait
/// in `queued` while it is not ready; the task also selects on the line's text input.
[[nodiscard]] tarvex_toolkit::task::Command
session_input_update(SessionInput& input, InputMessage message, const InputContext& context);

/// Puts a sent command at the front of the history, removing an equal older entry and the
/// oldest beyond the limit; a blank text is dropped. Ends history browsing.
void history_push(SessionInput& input, std::string text);

/// Whether the server echoes what is typed (`Off`) or asked for a password (`On`).
enum class PasswordMode { Off, On };

/// Enters or leaves password mode. Leaving it clears the line, so text typed while masked is
/// never shown in the clear; entering it ends a completion and history browsing, and empties
/// a line that only holds the last sent command, which Return would otherwise send as the
/// password. What the player typed since stays.
void set_password_mode(SessionInput& input, PasswordMode mode);

/// The task that sends the actions queued before the runtime was ready, in order; they leave
/// `queued`. A closed channel is logged when the task runs.
[[nodiscard]] tarvex_toolkit::task::Command
send_queued_input(SessionInput& input, SessionId session, const RuntimeSender& runtime);

} // namespace tarvex_ui::components::session_input
