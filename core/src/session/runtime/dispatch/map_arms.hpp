#pragma once

// Map arms.

#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

namespace tarvex_core::session::runtime::dispatch {
} // namespace tarvex_core::session::runtime::dispatch
