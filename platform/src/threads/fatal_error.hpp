#pragma once

#include "threads/signal_safe_text.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_platform::threads {

/// What a fatal-error handler may do where it is called.
enum class FatalContext {
    /// An ordinary call on the failing thread: the handler may allocate, lock and format.
    Thread,
    /// Inside a signal handler: only async-signal-safe work (no allocation, no locks, no stdio).
    Signal,
};

inline constexpr std::string_view kUnknownFile = "<unknown>";
inline constexpr std::string_view kUnnamedThread = "<unnamed>";

/// A fatal error as its handlers receive it, on the thread where it happened. The views live
/// only during the call.
struct FatalError {
    FatalContext context = FatalContext::Thread;
    /// Where it happened: the nearest frame with source information, or `kUnknownFile`, 0, 0.
    /// Stack traces carry no columns, so the column is 0 unless the reporter knew it.
    std::string_view file = kUnknownFile;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    /// The text of the failure (an exception's `what()`, the signal), when there is one.
    std::optional<std::string_view> message;
    /// Return addresses of the failing thread, innermost first, captured where it failed.
    std::span<const void* const> frames;
};

/// Called once per process for the first fatal error; when it returns, the process ends the
/// way it would have without it (abort, or the signal's earlier disposition).
using FatalHandler = std::function<void(const FatalError&)>;

/// Installs `handler` for fatal errors of every thread: exceptions that reach
/// `std::terminate` and the signals SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL. The first
/// call also installs those hooks (and an alternate signal stack for the calling thread).
void set_fatal_handler(FatalHandler handler);

/// The installed handler, leaving the default one in its place.
[[nodiscard]] FatalHandler take_fatal_handler();

/// The default handler: "thread '<name>' <description>" and a line feed on standard error.
void print_fatal_error(const FatalError& error);

/// Appends "panicked at <file>:<line>:<column>" and, when there is a message, ":", a line
/// feed and the message. Allocates only if the sink does.
template <typename Sink> void append_fatal_description(Sink& sink, const FatalError& error) {
    sink.append(std::string_view("panicked at "));
    sink.append(error.file);
    sink.append(std::string_view(":"));
    append_decimal(sink, error.line);
    sink.append(std::string_view(":"));
    append_decimal(sink, error.column);
    if (!error.message) return;
    sink.append(std::string_view(":\n"));
    sink.append(*error.message);
}

/// The frames with function names and source places, one frame per line ("   3: name" and,
/// when known, "             at file:line"). Reads debug information: not for signal handlers.
[[nodiscard]] std::string format_stack_trace(std::span<const void* const> frames);

/// The frames as bare addresses, one per line ("   3: 0x00005581d2c4a1f0"). Async-signal-safe.
void append_raw_stack_trace(SignalSafeText& text, std::span<const void* const> frames) noexcept;

/// An alternate signal stack for the calling thread while the object lives, so that a fatal
/// signal from a stack overflow can still be reported. Does nothing when the thread already
/// has one. Must be destroyed on the thread that made it.
class SignalStack {
public:
    SignalStack();
    ~SignalStack();
    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;

private:
    std::unique_ptr<char[]> memory_;
};

} // namespace tarvex_platform::threads
