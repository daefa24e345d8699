#pragma once

#include "automations/hotkeys.hpp"
#include "channel/unbounded.hpp"
#include "session/line_operation.hpp"
#include "session/runtime/buffer_update.hpp"
#include "session/runtime/runtime_action.hpp"

#include <cstdint>
#include <variant>

namespace tarvex_core::session::runtime {

/// A live session's id, handed out by the GUI; not reused while the program runs.
using SessionId = std::uint32_t;

using RuntimeSender = tarvex_platform::channel::UnboundedSender<RuntimeAction>;

namespace event {

/// Once per run of the run loop, after its start-up flush: the GUI answers with the server's
/// stored automations and the settings, through this sender.
struct RuntimeReady {
    RuntimeSender runtime_tx;
};
struct Connected {};
struct Disconnected {};
struct OutputBatch {
    SharedBufferUpdates updates;
};
struct HotkeysCleared {};
struct HotkeyAdded {
    tarvex_records::automations::HotkeyDefinition definition;
    /// What the GUI's `HotkeyPressed` names the hotkey by.
    std::uint64_t hotkey_id = 0;
};
struct HotkeyRemoved {
    std::uint64_t hotkey_id = 0;
};
struct LineEdited {
    std::uint64_t line_number = 0;
    LineOperation op;
};
using MapRoom = action::MapRoom;
using MapAreaUsed = action::MapAreaUsed;
using MapRescueOffer = action::MapRescueOffer;
using MapAreaNotice = action::MapAreaNotice;
struct PaneOpened {
    PaneEntry pane;
    PaneId reference_pane = kMainPaneId;
    SplitDirection direction = SplitDirection::Right;
    PaneSize size;
};
struct PaneRemoved {
    PaneId pane = kMainPaneId;
};
struct PaneUpdated {
    PaneEntry pane;
};
/// A store commit refreshed a widget binding; wakes the GUI to redraw bound widgets.
struct StoreChanged {};
/// The server started (true) or stopped echoing what is typed: the input line masks its text
/// and keeps it out of history and completion while on. Sent on changes only; a new
/// connection and a disconnect end the mode without this event.
struct PasswordModeChanged {
    bool on = false;
};

} // namespace event

/// The kinds of `SessionEvent`.
using SessionEventKinds =
    std::variant<event::RuntimeReady, event::Connected, event::Disconnected, event::OutputBatch,
                 event::HotkeysCleared, event::HotkeyAdded, event::HotkeyRemoved, event::LineEdited,
                 event::MapRoom, event::MapAreaUsed, event::MapRescueOffer, event::MapAreaNotice,
                 event::PaneOpened, event::PaneRemoved, event::PaneUpdated, event::StoreChanged,
                 event::PasswordModeChanged>;

/// What a session's runtime tells the GUI: a variant of the kinds above, copied, moved and
/// destroyed by functions compiled once in its source file rather than in every user.
struct SessionEvent : SessionEventKinds {
    using SessionEventKinds::SessionEventKinds;
    using SessionEventKinds::operator=;

    SessionEvent() = default;
    SessionEvent(const SessionEvent& other);
    SessionEvent(SessionEvent&& other) noexcept;
    SessionEvent& operator=(const SessionEvent& other);
    SessionEvent& operator=(SessionEvent&& other) noexcept;
    ~SessionEvent();
};

/// An event on the session output channel, with the session it comes from.
struct SessionOutput {
    SessionId session;
    SessionEvent event;
};

} // namespace tarvex_core::session::runtime
