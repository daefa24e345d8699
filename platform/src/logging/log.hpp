#pragma once

#include <fmt/format.h>

#include <memory>
#include <source_location>
#include <string_view>
#include <type_traits>

namespace tarvex_platform::logging {

/// Levels in order of growing detail; `Off` as the maximum drops every record.
enum class Level { Off, Error, Warn, Info, Debug, Trace };

/// The module path of the code that logs, e.g. "tarvex_core::session::connection".
struct Target {
    std::string_view name;
};

/// One formatted record as a back end receives it; the views live only during `write`.
struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
    std::source_location location;
};

/// A back end. `write` may be called from any thread at once.
class Logger {
public:
    virtual ~Logger() = default;
    virtual void write(const Record& record) = 0;
    /// Also called from signal handlers when a thread fails fatally, so it must stay
    /// async-signal-safe.
    virtual void flush() = 0;
    /// Writes a record from inside a signal handler: no allocation and no locks. Back ends
    /// that cannot do that drop the record.
    virtual void write_signal_safe(Level /*level*/, std::string_view /*target*/,
                                   std::string_view /*message*/) noexcept {}
};

/// The process-wide maximum; records above it are dropped before they are formatted.
/// Starts at `Off` until logging is set up.
void set_max_level(Level level);
[[nodiscard]] Level max_level();
[[nodiscard]] inline bool enabled(Level level) {
    return level != Level::Off && static_cast<int>(level) <= static_cast<int>(max_level());
}

/// Installs the process-wide back end; false (and `logger` dropped) when one is installed.
[[nodiscard]] bool install_logger(std::unique_ptr<Logger> logger);
/// Flushes the installed back end, if any. Async-signal-safe when the back end's flush is.
void flush();
/// Writes an already formatted message from inside a signal handler (see
/// `Logger::write_signal_safe`), when `level` is enabled and a back end is installed.
void write_signal_safe(Level level, Target target, std::string_view message) noexcept;

/// A format string that remembers where it was written.
template <typename... Args> struct LocatedFormat {
    template <typename Text>
    consteval LocatedFormat(const Text& text,
                            std::source_location where = std::source_location::current())
        : format(text), location(where) {}
    fmt::format_string<Args...> format;
    std::source_location location;
};
template <typename... Args> using FormatAt = LocatedFormat<std::type_identity_t<Args>...>;

namespace detail {
void write(Level level, Target target, std::source_location location, fmt::string_view format,
           fmt::format_args args);
template <typename... Args>
void log(Level level, Target target, const FormatAt<Args...>& format, Args&&... args) {
    if (!enabled(level)) return;
    write(level, target, format.location, format.format, fmt::make_format_args(args...));
}
} // namespace detail

template <typename... Args> void error(Target target, FormatAt<Args...> format, Args&&... args) {
    detail::log(Level::Error, target, format, std::forward<Args>(args)...);
}
template <typename... Args> void warn(Target target, FormatAt<Args...> format, Args&&... args) {
    detail::log(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <typename... Args> void info(Target target, FormatAt<Args...> format, Args&&... args) {
    detail::log(Level::Info, target, format, std::forward<Args>(args)...);
}
template <typename... Args> void debug(Target target, FormatAt<Args...> format, Args&&... args) {
    detail::log(Level::Debug, target, format, std::forward<Args>(args)...);
}
template <typename... Args> void trace(Target target, FormatAt<Args...> format, Args&&... args) {
    detail::log(Level::Trace, target, format, std::forward<Args>(args)...);
}

} // namespace tarvex_platform::logging
