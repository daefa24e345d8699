#pragma once

#include "threads/fatal_error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace tarvex_platform::threads {

/// Threads are numbered in the order they are created, starting with the main thread at 1.
/// A thread not started by `spawn_named_thread` gets its number the first time it asks.
/// Async-signal-safe.
[[nodiscard]] std::uint64_t current_thread_number() noexcept;

/// The calling thread's name, or nothing for an unnamed thread. The view stays valid until
/// the thread is renamed or ends. Async-signal-safe.
[[nodiscard]] std::optional<std::string_view> current_thread_name() noexcept;

/// Whether the operating system learns a thread's name too.
enum class SystemThreadName {
    /// `ps`, `top` and debuggers show the name (its first 15 bytes).
    Told,
    /// They keep what they show now; for the main thread, the program's name.
    Kept,
};

/// Names the calling thread. Names are kept up to 63 bytes (cut on a character boundary);
/// the operating system sees at most its own limit of 15 bytes.
void set_current_thread_name(std::string_view name,
                             SystemThreadName system = SystemThreadName::Told);

/// The name of a thread started to work for whatever the calling thread works for: `what`,
/// followed by the number that ends the calling thread's name ("-3" of "session-3"), so that a
/// session's helpers carry its number; `what` alone when the name ends in none.
[[nodiscard]] std::string helper_thread_name(std::string_view what);

namespace detail {
[[nodiscard]] std::uint64_t take_thread_number() noexcept;
/// Gives the calling thread the number taken for it at spawn, and its name.
void adopt_thread_identity(std::uint64_t number, std::string_view name);
} // namespace detail

/// Starts a thread named `name` that runs `body`. Its number is taken here, in the spawning
/// thread, so numbers follow the order of creation rather than the order threads first run.
/// An exception escaping `body` is a fatal error of that thread.
template <typename Body> [[nodiscard]] std::thread spawn_named_thread(std::string name, Body body) {
    const std::uint64_t number = detail::take_thread_number();
    return std::thread([number, name = std::move(name), body = std::move(body)]() mutable {
        detail::adopt_thread_identity(number, name);
        const SignalStack signal_stack;
        body();
    });
}

} // namespace tarvex_platform::threads
