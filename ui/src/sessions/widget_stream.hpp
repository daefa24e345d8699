#pragma once

#include "channel/watch.hpp"
#include "session/runtime/session_event.hpp"
#include "subscription/subscription.hpp"

#include <cstdint>
#include <memory>

namespace tarvex_ui::sessions {

using tarvex_core::session::runtime::SessionId;

/// The sending end of a session's widget version signal, shared by the GUI record and the
/// runtime's widget registry, which raises it whenever the published widgets change.
using WidgetVersion = std::shared_ptr<tarvex_platform::channel::WatchSender<std::uint64_t>>;

/// A new widget version signal.
[[nodiscard]] WidgetVersion make_widget_version();

/// One session id each time the session's widgets changed since the last one was taken;
/// changes while the GUI has not caught up fold into one. Ends when the signal closes. Known
/// by the session and the signal, so a new session record starts a new stream.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<SessionId>
script_widget_subscription(SessionId session, WidgetVersion version);

} // namespace tarvex_ui::sessions
