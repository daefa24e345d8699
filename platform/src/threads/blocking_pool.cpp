#include "threads/blocking_pool.hpp"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tarvex_platform::threads {
namespace {

// What the calls of one `spread_over_pool` share. Helpers that start once the caller has
// closed it do nothing: `work` may refer to the caller's frame, gone by then.
struct Spread {
    std::size_t count = 0;
    std::function<void(std::size_t)> work;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t active = 0;
    bool closed = false;
    std::exception_ptr failure;

    void drain() {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                work(i);
            } catch (...) {
                next = count;
                const std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
            }
        }
    }
};

} // namespace

// Enough for two sessions' edits and a scan at once (a job waiting on a store's write lock
// holds its worker), and up to one a core for reading and indexing a map at start-up.
unsigned blocking_pool_workers() {
    static const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 4U, 16U);
    return workers;
}

NamedThreadPool& blocking_pool() {
    static NamedThreadPool pool{"map-blocking", blocking_pool_workers()};
    return pool;
}

void spread_over_pool(std::size_t count, const std::function<void(std::size_t)>& work) {
    auto spread = std::make_shared<Spread>();
    spread->count = count;
    spread->work = work;
    const std::size_t helpers = std::min<std::size_t>(blocking_pool_workers(), count) - (count > 0);
    for (std::size_t h = 0; h < helpers; ++h) {
        boost::asio::post(blocking_pool().get_executor(), [spread] {
            {
                const std::lock_guard lock(spread->mutex);
                if (spread->closed) return;
                ++spread->active;
            }
            spread->drain();
            const std::lock_guard lock(spread->mutex);
            if (--spread->active == 0) spread->idle.notify_all();
        });
    }
    spread->drain();
    std::unique_lock lock(spread->mutex);
    spread->closed = true;
    spread->idle.wait(lock, [&] { return spread->active == 0; });
    if (spread->failure) std::rethrow_exception(spread->failure);
}

} // namespace tarvex_platform::threads
