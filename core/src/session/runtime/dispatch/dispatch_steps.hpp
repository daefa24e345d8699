#pragma once

#include "error/error.hpp"
#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

namespace tarvex_core::session::runtime::dispatch {

using tarvex_platform::Error;
using tarvex_platform::Result;

/// The outcome of a step that either worked or failed in the runtime itself.
[[nodiscard]] DispatchOutcome outcome_of(Result<void> result);

/// Raises the platform event `name` to the listening scripts: `FollowUps` with one callback
/// action per listener, or `Continue` when nobody listens (never an empty list).
[[nodiscard]] DispatchOutcome raise_script_event(SessionRuntimeState& state, std::string_view name,
                                                 std::string payload);

/// Whether commands from `isolate` may not go to the game (a sandboxed package without
/// "send", or one no longer running); a refusal is shown and logged, throttled, naming the
/// package and `what` tried to send. The main isolate is never refused.
[[nodiscard]] bool refuse_send(SessionRuntimeState& state, const IsolateId& isolate,
                               std::string_view what);

/// A compact JSON object with one text member, e.g. {"command":"look"}.
[[nodiscard]] std::string json_text_object(std::string_view key, std::string_view value);

/// The payload of events that carry no data.
inline constexpr std::string_view kEmptyPayload = "{}";

} // namespace tarvex_core::session::runtime::dispatch
