#pragma once

#include "element/element.hpp"
#include "extension/widget_message.hpp"
#include "sessions/session_message.hpp"
#include "sessions/session_records.hpp"
#include "task/task.hpp"

namespace tarvex_ui::sessions {

using tarvex_core::session::runtime::PaneId;

/// Which pane a widget layer lies over: the main pane also shows the widgets without a target.
enum class LayerPane { Main, Other };

/// The script widgets mounted over one pane of a session, layered in registry order: those
/// with no target or target 0 on the main pane, those targeting `pane` elsewhere; disabled
/// ones are left out. An empty column when there are none. Their messages come back as the
/// session's `ScriptWidget` (see `handle_widget_message`).
[[nodiscard]] tarvex_toolkit::element::Element<SessionMessage>
pane_widget_layer(const SessionRecord& record, PaneId pane, LayerPane layer);

/// What the session does with one widget message: a callback, or an edit with an `onChange`,
/// comes back as the task that sends it to the runtime (none while the runtime is not ready);
/// editor actions and map view messages change the session's editor and map view registries.
/// A default Markdown link comes back as the session's link click, so it passes the link-trust
/// and consent checks.
[[nodiscard]] tarvex_toolkit::task::Task<SessionMessage>
handle_widget_message(const SessionRecord& record,
                      tarvex_widgets::extension::WidgetMessage message);

} // namespace tarvex_ui::sessions
