#include "ops/async_op.hpp"

#include "runtime/runtime_context.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/system/system_error.hpp>

namespace tarvex_jsrt::ops::detail {

std::string exception_text(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const boost::system::system_error& error) {
        if (error.code() == boost::asio::error::operation_aborted) {
            return "the operation was cancelled";
        }
        return error.what();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "the operation failed";
    }
}

AsyncOpHost async_op_host(OpCall& call) {
    runtime::RuntimeContext& runtime = runtime::RuntimeContext::of(call.isolate());
    return AsyncOpHost{runtime.pending_ops, runtime.io};
}

void spawn_cancellable(AsyncOpHost host, event_loop::PendingOpId id,
                       boost::asio::awaitable<void> work) {
    // The completion handler owns the signal, so it lives as long as the work; the teardown
    // hook only emits while the work is still running. co_spawn's own handler in the signal
    // hops onto the loop before it cancels, and keeps only a pointer into the signal for the
    // hop: emitting from a handler on the loop, which holds the signal, makes the hop run at
    // once, so it cannot land after the work has ended and its signal is gone.
    auto signal = std::make_shared<boost::asio::cancellation_signal>();
    host.pending.on_teardown(id, [weak = std::weak_ptr(signal), executor = host.io.get_executor()] {
        auto running = weak.lock();
        if (!running) return;
        boost::asio::dispatch(executor, [running = std::move(running)] {
            running->emit(boost::asio::cancellation_type::terminal);
        });
    });
    boost::asio::cancellation_slot slot = signal->slot();
    boost::asio::co_spawn(
        host.io, std::move(work),
        boost::asio::bind_cancellation_slot(
            slot, [signal = std::move(signal),
                   tracked = host.pending.track_work()](const std::exception_ptr&) {}));
}

} // namespace tarvex_jsrt::ops::detail
