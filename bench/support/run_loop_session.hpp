#pragma once

#include "session/runtime/session_runtime_state.hpp"
#include "terminal_text/shared_text.hpp"

#include <boost/asio/io_context.hpp>

#include <cstddef>
#include <span>
#include <thread>
#include <utility>

namespace tarvex_bench {

/// A session runtime state on its own io_context, fed by hand and run to its `Close`, while a
/// GUI stand-in thread drains the bounded output channel. The connection handle is not
/// started, so its generation is the one received lines carry and commands get the
/// not-connected warning. Destroying it drops the output channel, then joins the GUI thread,
/// so leaving a benchmark loop early is safe.
class RunLoopSession {
public:
    RunLoopSession();
    RunLoopSession(const RunLoopSession&) = delete;
    RunLoopSession& operator=(const RunLoopSession&) = delete;

    [[nodiscard]] tarvex_core::session::runtime::SessionRuntimeState& state() { return state_; }

    /// Queues `lines` as received, a flush after every `lines_per_chunk` of them, then `Close`.
    void queue_lines(std::span<const tarvex_core::session::SharedLine> lines,
                     std::size_t lines_per_chunk);
    /// Runs the session loop until it has handled `Close`; may be called again after more
    /// actions were queued.
    void run();

private:
    using OutputChannel = std::pair<
        tarvex_platform::channel::BoundedSender<tarvex_core::session::runtime::SessionOutput>,
        tarvex_platform::channel::MpscReceiver<tarvex_core::session::runtime::SessionOutput>>;
    using RuntimeChannel = std::pair<
        tarvex_core::session::runtime::RuntimeSender,
        tarvex_platform::channel::MpscReceiver<tarvex_core::session::runtime::RuntimeAction>>;
    RunLoopSession(OutputChannel output, RuntimeChannel runtime);

    boost::asio::io_context io_{1};
    // Declared before the state, so it is joined after the state has dropped the output sender.
    std::jthread gui_;
    tarvex_core::session::runtime::SessionRuntimeState state_;
};

} // namespace tarvex_bench
