/*
 * Runs session threads so that a failure in a body ends up in a slot shared with the thread's
 * handle, and keeps a locked process-wide list of handles to join. A handle must be joined or
 * appended to the list, since destroying a joinable `std::thread` terminates the process.
 */
#include "session/registry/runtime_thread_list.hpp"

#include "threads/thread_identity.hpp"

#include <exception>
#include <mutex>
#include <vector>

namespace tarvex_core::session::registry {

namespace {

// Never held together with the session or inspector registry locks.
struct ThreadList {
    std::mutex lock;
    std::vector<RuntimeThreadHandle> threads;
};

ThreadList& thread_list() {
    static ThreadList list;
    return list;
}

// Call only from inside a catch handler: the bare `throw` terminates the process when no exception
// is being handled.
std::string describe_current_exception() {
    try {
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace

RuntimeThreadHandle start_runtime_thread(std::string name, std::function<Result<void>()> body) {
    auto failure = std::make_shared<std::optional<std::string>>();
    std::thread thread = tarvex_platform::threads::spawn_named_thread(
        std::move(name), [body = std::move(body), failure]() noexcept {
            try {
                if (auto result = body(); !result) *failure = result.error().full_text();
            } catch (...) {
                *failure = describe_current_exception();
            }
        });
    return RuntimeThreadHandle{std::move(thread), std::move(failure)};
}

void runtime_thread_list_append(RuntimeThreadHandle handle) {
    ThreadList& list = thread_list();
    const std::scoped_lock guard(list.lock);
    list.threads.push_back(std::move(handle));
}

Result<void> runtime_thread_list_drain_and_join() {
    ThreadList& list = thread_list();
    // Held through the joins, so an append from elsewhere waits, and a listed thread's body must
    // not use the list or both would wait forever.
    const std::scoped_lock guard(list.lock);
    std::optional<std::string> first_failure;
    while (!list.threads.empty()) {
        RuntimeThreadHandle handle = std::move(list.threads.back());
        list.threads.pop_back();
        if (handle.thread.joinable()) handle.thread.join();
        // Joining first makes the thread's write visible here without a lock of its own. If
        // several failed, the most recently appended one is reported.
        if (handle.failure && *handle.failure && !first_failure) first_failure = **handle.failure;
    }
    if (first_failure) {
        return std::unexpected(Error("session runtime thread failed: " + *first_failure));
    }
    return {};
}

} // namespace tarvex_core::session::registry
