#pragma once

#include "components/session_input/session_input.hpp"
#include "extension/widget_message.hpp"
#include "session/runtime/runtime_action.hpp"
#include "session/runtime/session_event.hpp"
#include "settings/settings.hpp"
#include "widgets/terminal_pane/terminal_pane.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::sessions {

namespace session_message {
/// Something the session shows changed; the views are rebuilt.
struct Redraw {};
/// The main pane's close button; the main window turns it into closing the session.
struct Close {};
struct Input {
    components::session_input::InputMessage message;
};
struct Runtime {
    tarvex_core::session::runtime::SessionEvent event;
};
struct Reload {};
struct Connect {};
struct Disconnect {};
/// The left button was released over the main terminal.
struct FocusInput {};
enum class PageKey { Up, Down };
/// Page Up or Page Down in the input line, which scrolls the main terminal.
struct PageKeyPressed {
    PageKey key = PageKey::Up;
};
struct SettingsChanged {
    tarvex_records::settings::Settings settings;
};
/// A message of a widget the session's scripts mounted over one of its panes.
struct ScriptWidget {
    tarvex_widgets::extension::WidgetMessage message;
};
/// A click on a link in one of the session's terminals.
struct LinkClicked {
    widgets::terminal_pane::TerminalLinkClick click;
};
/// Ctrl+C over a selection in one of the session's terminals: the text to put on the clipboard.
struct CopyText {
    std::string text;
};
struct ConsentTrustHost {
    bool trust = false;
};
struct ConsentTrustAll {
    bool trust = false;
};
struct ConsentAccept {};
struct ConsentCancel {};
struct ExpireNotice {
    std::uint64_t generation = 0;
};
struct DismissNotice {};
/// The server's automations, read off the GUI thread for the runtime's ready report
/// number `generation`.
struct AutomationsLoaded {
    std::uint64_t generation = 0;
    std::vector<tarvex_core::session::runtime::RuntimeAction> actions;
};
/// The connection read off the GUI thread: the action to send, or why there is none.
struct ConnectPrepared {
    std::optional<tarvex_core::session::runtime::action::Connect> connect;
    std::string error;
};
/// A trust grant was written to the server's file; `error` when that failed.
struct TrustPersisted {
    std::optional<std::string> error;
};
/// The browser was asked for `address`; `error` when it could not be started.
struct LinkOpened {
    std::string address;
    std::optional<std::string> error;
};
} // namespace session_message

/// A message of one session in the GUI.
using SessionMessage = std::variant<
    session_message::Redraw, session_message::Close, session_message::Input,
    session_message::Runtime, session_message::Reload, session_message::Connect,
    session_message::Disconnect, session_message::FocusInput, session_message::SettingsChanged,
    session_message::ConsentTrustHost, session_message::ConsentTrustAll,
    session_message::ConsentAccept, session_message::ConsentCancel, session_message::ExpireNotice,
    session_message::DismissNotice, session_message::AutomationsLoaded,
    session_message::ConnectPrepared, session_message::TrustPersisted, session_message::LinkClicked,
    session_message::PageKeyPressed, session_message::LinkOpened, session_message::ScriptWidget,
    session_message::CopyText>;

} // namespace tarvex_ui::sessions
