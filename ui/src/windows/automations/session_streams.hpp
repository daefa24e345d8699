#pragma once

#include "sessions/session_records.hpp"
#include "subscription/subscription.hpp"
#include "windows/automations/message.hpp"

#include <chrono>

namespace tarvex_ui::windows::automations {

/// How long a stream waits before it looks for a session that has not registered yet.
inline constexpr std::chrono::milliseconds kSessionLookupRetry{150};

/// The runtime aliases and triggers of `session`: every batch of notices it sends. A receiver
/// that fell behind subscribes again, so the session sends it the full list anew.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
runtime_automation_stream(sessions::SessionId session);

/// The session's store snapshots while subscribed; the session builds them only while some
/// window listens. One that fell behind goes on with the newest.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
store_snapshot_stream(sessions::SessionId session);

/// What each script build of `session` loaded and left out, starting with the last build's when
/// there was one.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
packages_built_stream(sessions::SessionId session);

} // namespace tarvex_ui::windows::automations
