#include "threads/named_thread_pool.hpp"

#include "threads/thread_identity.hpp"

#include <algorithm>

namespace tarvex_platform::threads {

NamedThreadPool::NamedThreadPool(std::string name, std::size_t threads)
    : keep_running_(boost::asio::make_work_guard(io_)) {
    const std::size_t count = std::max<std::size_t>(threads, 1);
    threads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        threads_.push_back(spawn_named_thread(name, [this] { io_.run(); }));
}

NamedThreadPool::~NamedThreadPool() {
    stop();
    join();
}

void NamedThreadPool::stop() { io_.stop(); }

void NamedThreadPool::join() {
    keep_running_.reset();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

} // namespace tarvex_platform::threads
