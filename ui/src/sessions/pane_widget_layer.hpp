#pragma once

#include "app/session_records.hpp"
#include "element/element.hpp"
#include "extension/widget_message.hpp"
#include "render/render_context.hpp"
#include "sessions/session_message.hpp"

#include <optional>

namespace tarvex_ui::sessions {

using tarvex_core::session::runtime::PaneId;

/// The script widgets mounted over one pane of a session, layered in registry order: those
/// with no target or target 0 on the main pane, those targeting `pane` elsewhere; disabled
/// ones are left out. An empty column when there are none. Their messages are turned into
/// runtime actions as they are emitted (`handle_widget_message`).
[[nodiscard]] tarvex_toolkit::element::Element<SessionMessage>
pane_widget_layer(const app::SessionRecord& record, PaneId pane, bool main_pane);

/// Where a widget message of a session goes: the session's id, its runtime channel (none while
/// the runtime is not ready) and its editor and map view registries.
struct WidgetMessageRoute {
    SessionId session = 0;
    std::optional<tarvex_core::session::runtime::RuntimeSender> runtime_tx;
    tarvex_widgets::render::WidgetRegistries registries;
};

/// Turns one widget message into what the session does: a callback, or an edit with an
/// `onChange`, is queued on the runtime channel; editor actions and map view messages change
/// the GUI-side state; those answer the session's redraw message. A default Markdown link
/// answers the session's link click, so it passes the link-trust and consent checks.
[[nodiscard]] SessionMessage
handle_widget_message(const WidgetMessageRoute& route,
                      tarvex_widgets::extension::WidgetMessage message);

} // namespace tarvex_ui::sessions
