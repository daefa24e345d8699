#pragma once

#include "session/runtime/pane_registry.hpp"
#include "session/runtime/session_event.hpp"
#include "sessions/session_data.hpp"
#include "sessions/session_message.hpp"
#include "settings/settings.hpp"
#include "subscription/subscription.hpp"
#include "task/task.hpp"
#include "terminal_text/shared_text.hpp"

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <variant>

namespace tarvex_ui::sessions {

using tarvex_core::session::runtime::PaneId;
using tarvex_core::session::runtime::RuntimeSender;
using tarvex_core::session::runtime::SessionEvent;
using tarvex_core::session::runtime::SessionId;
using tarvex_records::settings::AreaId;
using tarvex_records::terminal_text::SharedText;

/// One pane of one session, as window layouts hold it.
struct SessionPaneId {
    SessionId session = 0;
    PaneId pane = tarvex_core::session::runtime::kMainPaneId;
    auto operator<=>(const SessionPaneId&) const = default;
};

/// The runtime's events of one session, as the application subscribes to them.
using SessionStream =
    std::function<tarvex_toolkit::subscription::Subscription<SessionEvent>(SessionId)>;

/// The GUI's record of one open session.
struct SessionRecord {
    SessionId id = 0;
    SharedText server_name;
    /// The way to the session's runtime; none until the runtime reports it is ready.
    std::optional<RuntimeSender> runtime_tx;
    /// The session's event stream; empty while the session has none.
    SessionStream stream;
    /// Buffers, input line, connection state and prompts of an opened session.
    SessionData data{};
    /// Where the session's scripts last put the player; none before they did. A map editor
    /// opened on the session's maps starts there.
    std::optional<tarvex_core::session::runtime::event::MapRoom> location{};
};

/// Every open session, by id.
using SessionRecords = std::map<SessionId, SessionRecord>;

namespace record_message {
/// Close this session.
struct Close {};
/// An event of the session's runtime.
struct Runtime {
    SessionEvent event;
};
/// The session's current map location.
struct Location {
    std::optional<std::int32_t> room_number;
    AreaId area;
};
/// Reload the session's scripts and automations.
struct Reload {};
/// The user's answer to the session's pending map-scope question.
struct MapScopeAnswer {
    bool accepted = false;
};
/// Something the session shows changed; the views are rebuilt.
struct Redraw {};
/// A message of the session's own views and tasks.
struct Session {
    SessionMessage message;
};
} // namespace record_message

/// A message of one session in the GUI.
using SessionRecordMessage =
    std::variant<record_message::Close, record_message::Runtime, record_message::Location,
                 record_message::Reload, record_message::MapScopeAnswer, record_message::Redraw,
                 record_message::Session>;

/// Applies one message to the session's record; the task's messages are for the same session.
/// A ready runtime gives the record its sender; a reload is sent to the runtime (dropped with
/// a warning while the runtime is not ready).
[[nodiscard]] tarvex_toolkit::task::Task<SessionRecordMessage>
session_record_update(SessionRecord& record, SessionRecordMessage message);

/// The name of the task that closes a session's runtime.
inline constexpr std::string_view kCloseSessionTask = "close-session";

/// A session's runtime as the session registry knows it when a close is sent: the way to one
/// that has not reported ready yet. Sending fails when it is not registered (any more).
struct RegisteredRuntime {
    SessionId session = 0;
    [[nodiscard]] bool send(tarvex_core::session::runtime::RuntimeAction action) const;
};

/// Removes the session's record; the command (`kCloseSessionTask`) tells its runtime to close,
/// ready or not. None when there was no such record.
[[nodiscard]] std::optional<tarvex_toolkit::task::Command>
remove_session_record(SessionRecords& sessions, SessionId id);

/// The session's mapper; none for a session without maps.
[[nodiscard]] tarvex_core::session::runtime::SharedMapper
session_mapper(const SessionRecord& record);

/// Wakes the map sync of every session that has a mapper, in id order: the user signed in or
/// out, so cloud maps are to be listed again under the new credential.
void wake_session_mappers(const SessionRecords& sessions);

} // namespace tarvex_ui::sessions
