#include "runner/stream_cancellation.hpp"

namespace tarvex_toolkit::runner {

void cancel_terminally(boost::asio::cancellation_signal& signal) {
    signal.emit(boost::asio::cancellation_type::terminal);
}

} // namespace tarvex_toolkit::runner
