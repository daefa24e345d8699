#pragma once

#include <boost/asio/cancellation_signal.hpp>

namespace tarvex_toolkit::runner {

/// Cancels what waits on `signal`. Kept out of files that include Qt, whose `emit` keyword
/// is a macro that would eat the signal's member of the same name.
void cancel_terminally(boost::asio::cancellation_signal& signal);

} // namespace tarvex_toolkit::runner
