#pragma once

#include "channel/mpsc.hpp"
#include "sessions/session_params.hpp"
#include "subscription/subscription.hpp"

#include <cstddef>

namespace tarvex_ui::sessions {

using tarvex_core::session::runtime::SessionEvent;
using tarvex_core::session::runtime::SessionOutput;

/// How far a session's runtime may run ahead of the GUI, in events.
inline constexpr std::size_t kSessionOutputCapacity = 1024;

/// Starts the session: makes its output channel and puts the open row "Loading session..."
/// in it, starts its runtime thread (listed for joining at exit) and registers it. The
/// receiver yields the runtime's events until the runtime and the registry entry are gone.
/// When no thread can be started the session shows why and stays unregistered.
[[nodiscard]] tarvex_platform::channel::MpscReceiver<SessionOutput>
session_stream_start(const SharedSessionParams& params);

/// The session's events while subscribed; the runtime starts when the subscription does.
/// Keyed by the session id, so asking again for the same session starts nothing new.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<SessionEvent>
session_subscription(SharedSessionParams params);

} // namespace tarvex_ui::sessions
