#include "threads/fatal_error.hpp"

#include "threads/thread_identity.hpp"

#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>
#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tarvex_platform::threads {
namespace {

constexpr std::size_t kMaxFrames = 128;
constexpr std::size_t kSignalStackBytes = 256 * 1024;
constexpr std::size_t kDefaultReportBytes = 4096;
constexpr int kStandardError = 2;

using Frames = std::array<const void*, kMaxFrames + 1>;

// Installed handlers are never freed: a signal handler on another thread may be running one
// while it is replaced. The list keeps them reachable; the atomic is what handlers read.
std::mutex g_handlers_mutex;
std::vector<std::unique_ptr<const FatalHandler>> g_handlers;
std::atomic<const FatalHandler*> g_handler{nullptr};

// Only the first fatal error of the process is reported; a thread that fails while another is
// reporting waits for the report to end the process.
std::atomic<bool> g_reporting{false};
thread_local bool t_reporting = false;

#ifndef _WIN32
struct FatalSignal {
    int number;
    std::string_view message;
};
constexpr std::array<FatalSignal, 5> kFatalSignals = {{
    {SIGSEGV, "fatal signal SIGSEGV (invalid memory access)"},
    {SIGABRT, "fatal signal SIGABRT (abort)"},
    {SIGBUS, "fatal signal SIGBUS (bus error)"},
    {SIGFPE, "fatal signal SIGFPE (arithmetic error)"},
    {SIGILL, "fatal signal SIGILL (illegal instruction)"},
}};
std::array<struct sigaction, kFatalSignals.size()> g_previous_actions{};
#endif

std::span<const void* const> capture_frames(Frames& frames) noexcept {
    const std::size_t stored = boost::stacktrace::safe_dump_to(frames.data(), sizeof(frames));
    // The count includes the terminating null frame.
    return std::span<const void* const>(frames.data(), stored == 0 ? 0 : stored - 1);
}

void run_handler(const FatalError& error) noexcept {
    const FatalHandler* handler = g_handler.load(std::memory_order_acquire);
    try {
        if (handler != nullptr && *handler) {
            (*handler)(error);
        } else {
            print_fatal_error(error);
        }
    } catch (...) {
        // A handler that throws has nobody left to report to.
    }
}

[[noreturn]] void wait_for_the_reporting_thread() noexcept {
    for (;;) {
#ifndef _WIN32
        ::pause();
#endif
    }
}

// Claims the report for this thread; false when this thread is already reporting (its
// handler failed in turn), so the caller must end the process at once.
bool claim_report() noexcept {
    if (t_reporting) return false;
    t_reporting = true;
    if (g_reporting.exchange(true, std::memory_order_acq_rel)) wait_for_the_reporting_thread();
    return true;
}

std::string current_exception_message() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return "terminate called without an active exception";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "uncaught exception of a type not derived from std::exception";
    }
}

struct SourcePlace {
    std::string file;
    std::uint32_t line = 0;
};

// The first frame outside this file that debug information places in a source file: where
// the exception was thrown or terminate was called.
SourcePlace nearest_source_place(std::span<const void* const> frames) {
    for (const void* address : frames) {
        const boost::stacktrace::frame frame(address);
        std::string file = frame.source_file();
        if (file.empty() || file == __FILE__) continue;
        return {std::move(file), static_cast<std::uint32_t>(frame.source_line())};
    }
    return {std::string(kUnknownFile), 0};
}

[[noreturn]] void on_terminate() noexcept {
    if (!claim_report()) std::abort();
    Frames frames;
    const std::span<const void* const> captured = capture_frames(frames);
    try {
        const std::string message = current_exception_message();
        const SourcePlace place = nearest_source_place(captured);
        run_handler(FatalError{.context = FatalContext::Thread,
                               .file = place.file,
                               .line = place.line,
                               .column = 0,
                               .message = message,
                               .frames = captured});
    } catch (...) {
        // Out of memory while describing the failure: abort all the same.
    }
    std::abort();
}

#ifndef _WIN32
void restore_previous_action(int signal) noexcept {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        if (kFatalSignals[i].number == signal) sigaction(signal, &g_previous_actions[i], nullptr);
    }
}

std::string_view signal_message(int signal) noexcept {
    for (const FatalSignal& fatal : kFatalSignals) {
        if (fatal.number == signal) return fatal.message;
    }
    return "fatal signal";
}

void on_fatal_signal(int signal, siginfo_t* /*info*/, void* /*context*/) {
    const int saved_errno = errno;
    if (claim_report()) {
        Frames frames;
        run_handler(FatalError{.context = FatalContext::Signal,
                               .file = kUnknownFile,
                               .line = 0,
                               .column = 0,
                               .message = signal_message(signal),
                               .frames = capture_frames(frames)});
    }
    // With the earlier disposition back, the signal raised here is delivered as soon as this
    // handler returns (it is blocked until then); a faulting instruction would also fault again.
    restore_previous_action(signal);
    raise(signal);
    errno = saved_errno;
}

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        sigaction(kFatalSignals[i].number, &action, &g_previous_actions[i]);
    }
}
#endif

void install_hooks() {
    // The first unwind loads and sets up the unwinder, which may allocate; do it now rather
    // than inside a signal handler.
    Frames warm_up;
    (void)capture_frames(warm_up);
    std::set_terminate(on_terminate);
#ifndef _WIN32
    static const SignalStack calling_thread_signal_stack;
    install_signal_handlers();
#endif
}

} // namespace

void set_fatal_handler(FatalHandler handler) {
    static std::once_flag hooks_installed;
    std::call_once(hooks_installed, install_hooks);
    std::lock_guard lock(g_handlers_mutex);
    g_handlers.push_back(std::make_unique<const FatalHandler>(std::move(handler)));
    g_handler.store(g_handlers.back().get(), std::memory_order_release);
}

FatalHandler take_fatal_handler() {
    std::lock_guard lock(g_handlers_mutex);
    const FatalHandler* current = g_handler.exchange(nullptr, std::memory_order_acq_rel);
    if (current == nullptr || !*current) return print_fatal_error;
    return *current;
}

void print_fatal_error(const FatalError& error) {
    const auto write_line = [](std::string_view line) {
#ifndef _WIN32
        while (!line.empty()) {
            const ssize_t written = ::write(kStandardError, line.data(), line.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;
            line.remove_prefix(static_cast<std::size_t>(written));
        }
#else
        std::fwrite(line.data(), 1, line.size(), stderr);
#endif
    };
    const auto append_report = [&error](auto& sink) {
        sink.append(std::string_view("thread '"));
        sink.append(current_thread_name().value_or(kUnnamedThread));
        sink.append(std::string_view("' "));
        append_fatal_description(sink, error);
        sink.append(std::string_view("\n"));
    };
    if (error.context == FatalContext::Signal) {
        std::array<char, kDefaultReportBytes> storage;
        SignalSafeText text(storage);
        append_report(text);
        write_line(text.view());
        return;
    }
    std::string text;
    append_report(text);
    write_line(text);
}

std::string format_stack_trace(std::span<const void* const> frames) {
    std::string text;
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const boost::stacktrace::frame frame(frames[index]);
        std::string name = frame.name();
        if (name.empty()) name = fmt::format("{}", frames[index]);
        text += fmt::format("{:>4}: {}\n", index, name);
        const std::string file = frame.source_file();
        if (!file.empty())
            text += fmt::format("             at {}:{}\n", file, frame.source_line());
    }
    return text;
}

void append_raw_stack_trace(SignalSafeText& text, std::span<const void* const> frames) noexcept {
    constexpr std::size_t kIndexWidth = 4;
    constexpr int kAddressDigits = 16;
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const DecimalText digits(index);
        for (std::size_t pad = digits.view().size(); pad < kIndexWidth; ++pad)
            text.append(' ');
        text.append(digits.view());
        text.append(": ");
        text.append_hex(reinterpret_cast<std::uintptr_t>(frames[index]), kAddressDigits);
        text.append('\n');
    }
}

SignalStack::SignalStack() {
#ifndef _WIN32
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0) return;
    if ((current.ss_flags & SS_DISABLE) == 0) return;
    memory_ = std::make_unique<char[]>(kSignalStackBytes);
    stack_t fresh{};
    fresh.ss_sp = memory_.get();
    fresh.ss_size = kSignalStackBytes;
    if (sigaltstack(&fresh, nullptr) != 0) memory_.reset();
#endif
}

SignalStack::~SignalStack() {
#ifndef _WIN32
    if (!memory_) return;
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    (void)sigaltstack(&disabled, nullptr);
#endif
}

} // namespace tarvex_platform::threads
