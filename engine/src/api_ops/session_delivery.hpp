#pragma once

#include "api_ops/op_frame.hpp"

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::SessionId;

/// Hands `action` to session `target`: the calling session's action queue, or another live
/// session's runtime channel (which never waits). An unknown session or one whose runtime has
/// ended drops the action with a warning; the caller is never told.
void deliver_session_action(OpState& state, SessionId target, RuntimeAction action);

/// Nothing when `target` is the calling session or the isolate may reach other sessions.
[[nodiscard]] std::expected<void, NotCapable> check_reach(OpState& state, SessionId target);

} // namespace tarvex_engine::api_ops
