#include "driver/failure_report.hpp"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace tarvex_fuzz::driver {
namespace {

constexpr std::chrono::milliseconds kWatchdogTick{250};
constexpr int kFailureStatus = 1;
constexpr std::size_t kHexLineBytes = 32;

// Read by signal handlers and the watchdog: plain pointers and atomics only.
std::atomic<const std::uint8_t*> running_data{nullptr};
std::atomic<std::size_t> running_size{0};
std::atomic<std::int64_t> run_started_ns{0};
std::atomic_flag reporting = ATOMIC_FLAG_INIT;
FailureReportOptions report_options;
std::string artifact_prefix; // built once, so a handler allocates nothing

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void write_number(int fd, std::uint64_t value) {
    char digits[24];
    std::size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    write_all(fd, std::string_view(digits + at, sizeof digits - at));
}

void write_hex(int fd, std::span<const std::uint8_t> bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t line = 0; line < bytes.size(); line += kHexLineBytes) {
        char text[2 * kHexLineBytes + 1];
        std::size_t used = 0;
        for (std::size_t i = line; i < bytes.size() && i < line + kHexLineBytes; ++i) {
            text[used++] = kDigits[bytes[i] >> 4];
            text[used++] = kDigits[bytes[i] & 0xF];
        }
        text[used++] = '\n';
        write_all(fd, std::string_view(text, used));
    }
}

// FNV-1a: a name that stays the same for the same input across runs.
std::uint64_t input_hash(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3ULL;
    return hash;
}

void save_artifact(std::span<const std::uint8_t> bytes) {
    if (artifact_prefix.empty()) return;
    constexpr char kDigits[] = "0123456789abcdef";
    char name[4096];
    const std::size_t prefix_size = std::min(artifact_prefix.size(), sizeof name - 32);
    std::copy_n(artifact_prefix.data(), prefix_size, name);
    std::size_t used = prefix_size;
    const std::uint64_t hash = input_hash(bytes);
    for (int shift = 60; shift >= 0; shift -= 4)
        name[used++] = kDigits[(hash >> shift) & 0xF];
    name[used] = '\0';
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ::close(fd);
    write_all(STDERR_FILENO, "==fuzz== saved as ");
    write_all(STDERR_FILENO, std::string_view(name, used));
    write_all(STDERR_FILENO, "\n");
}

// Says why and what, once, however many paths to failure fire at the same time.
void report(std::string_view reason) {
    if (reporting.test_and_set()) return;
    const std::span<const std::uint8_t> input(running_data.load(), running_size.load());
    write_all(STDERR_FILENO, "\n==fuzz== ");
    write_all(STDERR_FILENO, reason);
    write_all(STDERR_FILENO, "\n==fuzz== failing input, ");
    write_number(STDERR_FILENO, input.size());
    write_all(STDERR_FILENO, " bytes, as hex:\n");
    write_hex(STDERR_FILENO, input);
    save_artifact(input);
}

void on_sanitizer_death() { report("the sanitizer report above ended the run"); }

extern "C" void on_deadly_signal(int signal_number) {
    report(signal_number == SIGABRT
               ? "aborted (see the assertion, invariant or sanitizer report above)"
               : "illegal instruction");
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void watch_for_hangs() {
    const std::int64_t limit_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(report_options.timeout).count();
    while (true) {
        std::this_thread::sleep_for(kWatchdogTick);
        const std::int64_t started = run_started_ns.load();
        if (started == 0 || now_ns() - started < limit_ns) continue;
        report("timeout: one run took longer than the time limit");
        ::_exit(kFailureStatus);
    }
}

} // namespace

void install_failure_reporting(FailureReportOptions options) {
    report_options = std::move(options);
    if (!report_options.artifact_prefix.empty()) {
        artifact_prefix = report_options.artifact_prefix + "crash-";
    }
    __sanitizer_set_death_callback(on_sanitizer_death);
    struct sigaction action {};
    action.sa_handler = on_deadly_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, nullptr);
    sigaction(SIGILL, &action, nullptr);
    std::thread(watch_for_hangs).detach();
}

void begin_run(std::span<const std::uint8_t> input) {
    running_data.store(input.data());
    running_size.store(input.size());
    run_started_ns.store(now_ns());
}

void end_run() { run_started_ns.store(0); }

void fail_current_run(std::string_view reason) {
    report(reason);
    ::_exit(kFailureStatus);
}

} // namespace tarvex_fuzz::driver
