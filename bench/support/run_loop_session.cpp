/*
 * Runs the session loop on the caller's thread over hand-made channels. The public constructor
 * makes the channels and the private one splits their ends between the state and the draining
 * thread; queue_lines then fills the runtime channel and run works it off.
 */
#include "support/run_loop_session.hpp"

#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/connection/connection_event.hpp"
#include "session/runtime/run_loop.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>

#include <exception>

namespace tarvex_bench {
namespace {

namespace channel = tarvex_platform::channel;
namespace connection = tarvex_core::session::connection;
namespace runtime = tarvex_core::session::runtime;

constexpr std::size_t kOutputCapacity = 64;

} // namespace

RunLoopSession::RunLoopSession()
    : RunLoopSession(channel::make_bounded<runtime::SessionOutput>(kOutputCapacity),
                     channel::make_unbounded<runtime::RuntimeAction>()) {}

// Each channel end is moved to its one owner. The draining thread takes the output receiver and
// loops until blocking_receive gives nothing; DoNotOptimize keeps the received values from being
// optimised away.
RunLoopSession::RunLoopSession(OutputChannel output, RuntimeChannel runtime)
    : gui_([rx = std::move(output.second)]() mutable {
          while (auto received = rx.blocking_receive())
              benchmark::DoNotOptimize(received);
      }),
      state_{
          .runtime_rx = std::move(runtime.second),
          .runtime_tx = std::move(runtime.first),
          .output_tx = std::move(output.first),
          .executor = io_.get_executor(),
          .logging_enabled = false,
      } {
    // This has to wait for the constructor body, since it uses the built state's raw_capture. The
    // callback accepts each connection event and drops it.
    state_.connection.emplace([](connection::ConnectionEvent) { return true; }, state_.raw_capture);
}

void RunLoopSession::queue_lines(std::span<const tarvex_core::session::SharedLine> lines,
                                 std::size_t lines_per_chunk) {
    // With 5 lines and 2 per chunk, flushes follow the 2nd and 4th line and the 5th is followed
    // directly by Close. No lines queue just Close; lines_per_chunk must not be zero, as it is a
    // divisor.
    for (std::size_t at = 0; at < lines.size(); ++at) {
        (void)state_.runtime_tx.send(runtime::action::ReceivedLine{lines[at], {}});
        if ((at + 1) % lines_per_chunk == 0)
            (void)state_.runtime_tx.send(runtime::action::FlushOutput{});
    }
    (void)state_.runtime_tx.send(runtime::action::Close{});
}

void RunLoopSession::run() {
    // A run before this one stopped the context.
    io_.restart();
    // The channel's pump keeps the io_context busy after the run has ended.
    boost::asio::co_spawn(io_, runtime::session_run(state_),
                          [this](std::exception_ptr, bool) { io_.stop(); });
    io_.run();
}

} // namespace tarvex_bench
