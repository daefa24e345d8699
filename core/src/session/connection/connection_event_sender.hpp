#pragma once

#include <functional>

namespace tarvex_core::session::connection {

// Only named here: holding or passing a sender needs no event's shape, so a change to the
// events reaches only the code that makes or reads them.
struct ConnectionEvent;

/// Hands an event to the session runtime, typically by a send on its runtime channel; false
/// when the runtime no longer receives (its channel is closed). Copies are further senders of
/// the same channel, and dropping the last one is what a runtime channel sees as "closed".
/// Called on the session's runtime thread.
using ConnectionEventSender = std::function<bool(ConnectionEvent)>;

} // namespace tarvex_core::session::connection
