/*
 * Brings up file logging at program start and routes fatal errors into the same log.
 * `init_logging` settles the level from the environment, installs the file logger, puts the
 * fatal-error hook in front of the handler already present and writes the start line. When a fatal
 * error arrives, the hook picks one of two report paths by its context: a thread error builds an
 * ordinary string, a signal fills a fixed stack buffer. Both paths share `append_headline`, so
 * their records begin alike.
 */
#include "settings/logging_setup.hpp"

#include "build/build_info.hpp"
#include "logging/file_logger.hpp"
#include "record_files/home_dir.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "threads/thread_identity.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace tarvex_records::settings {
namespace {

namespace logging = tarvex_platform::logging;
namespace threads = tarvex_platform::threads;
using logging::Level;
using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr logging::Target kLog{"tarvex_core"};
constexpr const char* kLevelVariable = "TARVEX_LOG";
constexpr std::string_view kLogFileName = "tarvex.log";
constexpr std::size_t kSignalReportBytes = 8 * 1024;

struct LevelName {
    std::string_view name;
    Level level;
};
// Names stay in lower case here, because `log_level_from_text` compares them with input it has
// already folded.
constexpr std::array<LevelName, 5> kLevelNames = {{
    {"error", Level::Error},
    {"warn", Level::Warn},
    {"info", Level::Info},
    {"debug", Level::Debug},
    {"trace", Level::Trace},
}};

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // The copy is needed because a later change of the environment may invalidate the pointer
    // `getenv` returned.
    return std::string(value);
}

// Runs before any other thread exists, so changing the environment is safe here.
Level level_from_environment() {
    const std::optional<std::string> value = environment_value(kLevelVariable);
    if (!value || !tarvex_platform::text::is_valid_utf8(*value)) {
#ifdef _WIN32
        ::_putenv_s(kLevelVariable, "debug");
#else
        ::setenv(kLevelVariable, "debug", 1);
#endif
    }
    // Reads the variable again after the possible write above, so a missing one gives debug;
    // "warn" applies only if the variable is still absent, as when setting it failed.
    return log_level_from_text(environment_value(kLevelVariable).value_or("warn"));
}

Result<void> install_file_logger(Level level) {
    Result<std::filesystem::path> home = record_files::tarvex_home_dir();
    if (!home) {
        return std::unexpected(
            std::move(home.error()).context("Failed to get tarvex home directory for logging"));
    }
    const std::filesystem::path file = *home / kLogFileName;
    auto logger = logging::FileLogger::create(file, level);
    if (!logger) {
        return std::unexpected(
            std::move(logger.error()).context("Failed to create log file at " + file.string()));
    }
    // The failures above return before this point and leave the maximum level, which
    // `panic_hook_log` tests, as it was.
    logging::set_max_level(level);
    // The refusal itself says nothing more than that a logger is already there.
    if (!logging::install_logger(std::move(*logger))) {
        return std::unexpected(Error("Failed to initialize file logger"));
    }
    return {};
}

// Takes the current handler out and moves it into the new one, which owns it from then on. A
// second call would chain the hook to itself and log each fatal error twice.
void install_panic_hook() {
    threads::FatalHandler previous = threads::take_fatal_handler();
    threads::set_fatal_handler([previous = std::move(previous)](const threads::FatalError& error) {
        panic_hook_log(error, previous);
    });
}

// `Sink` is a `std::string` or a `SignalSafeText`. The second is used inside a signal handler, so
// nothing added here may allocate or lock by itself.
template <typename Sink> void append_headline(Sink& sink, const threads::FatalError& error) {
    sink.append(std::string_view("thread '"));
    sink.append(threads::current_thread_name().value_or(threads::kUnnamedThread));
    sink.append(std::string_view("' "));
    threads::append_fatal_description(sink, error);
    sink.append(std::string_view("\nstack backtrace:\n"));
}

void log_fatal_error(const threads::FatalError& error) {
    std::string text;
    append_headline(text, error);
    text += threads::format_stack_trace(error.frames);
    if (text.ends_with('\n')) text.pop_back();
    logging::error(kLog, "{}", text);
}

// Inside a signal handler: no allocation and no locks, so the frames stay bare addresses.
void log_fatal_signal(const threads::FatalError& error) {
    // Left uninitialized, since only the part that `text.view()` covers is read. The message
    // points into this buffer and must be written out before the function returns.
    std::array<char, kSignalReportBytes> storage;
    threads::SignalSafeText text(storage);
    append_headline(text, error);
    threads::append_raw_stack_trace(text, error.frames);
    std::string_view message = text.view();
    if (message.ends_with('\n')) message.remove_suffix(1);
    logging::write_signal_safe(Level::Error, kLog, message);
}

} // namespace

Level log_level_from_text(std::string_view text) {
    // Only ASCII letters can lower-case into a level name, so ASCII folding is enough.
    const std::string lowered = tarvex_platform::text::to_ascii_lowercase(text);
    // The whole text must match: "Warn" folds to "warn" and matches, while "warning" matches no
    // entry and falls to debug.
    for (const LevelName& entry : kLevelNames) {
        if (lowered == entry.name) return entry.level;
    }
    return Level::Debug;
}

std::string start_line() {
    namespace build = tarvex_records::build;
    return fmt::format("tarvex started; version {} ({}, built on {})",
                       tarvex_records::build::label(), tarvex_records::build::version(),
                       tarvex_records::build::stamp());
}

void init_logging() {
    const Level level = level_from_environment();
    if (Result<void> installed = install_file_logger(level); !installed) {
        std::fprintf(stderr, "Failed to initialize logging: %s\n",
                     installed.error().short_text().c_str());
    }
    // Installed even when the file logger failed, so that fatal errors still pass through the hook
    // to the previous handler.
    install_panic_hook();
    logging::info(kLog, "{}", start_line());
}

void panic_hook_log(const threads::FatalError& error, const threads::FatalHandler& previous) {
    // With logging off only the record is skipped; the flush and the previous handler still run.
    if (logging::max_level() != Level::Off) {
        switch (error.context) {
        case threads::FatalContext::Thread:
            log_fatal_error(error);
            break;
        case threads::FatalContext::Signal:
            log_fatal_signal(error);
            break;
        }
    }
    // Comes before `previous`, which may not return.
    logging::flush();
    previous(error);
}

} // namespace tarvex_records::settings
