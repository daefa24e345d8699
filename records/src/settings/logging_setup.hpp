#pragma once

#include "logging/log.hpp"
#include "threads/fatal_error.hpp"

#include <string>
#include <string_view>

namespace tarvex_records::settings {

/// The level that a TARVEX_LOG value names: "error", "warn", "info", "debug" or "trace" in any
/// letter case. Anything else (blanks around a name included) is debug.
[[nodiscard]] tarvex_platform::logging::Level log_level_from_text(std::string_view text);

/// "tarvex started; version <label> (<version>, built on <date and time>)".
[[nodiscard]] std::string start_line();

/// Sets up logging for the process: the level from TARVEX_LOG (set to "debug" in the process
/// environment when missing or not UTF-8, so child processes inherit it), a file logger on
/// `tarvex.log` in the home folder (emptied at every start), the fatal-error hook, and the
/// start line at info level. Called once by the program entry, after the command-line
/// overrides and before anything else logs. Never fails: a problem is reported on standard
/// error as "Failed to initialize logging: <reason>" and the program runs on without the log.
void init_logging();

/// The fatal-error hook `init_logging` installs: logs "thread '<name>' <description>",
/// "stack backtrace:" and the stack trace as one error record (when logging is on), flushes
/// the logger, then calls `previous`, the handler that was installed before it.
void panic_hook_log(const tarvex_platform::threads::FatalError& error,
                    const tarvex_platform::threads::FatalHandler& previous);

} // namespace tarvex_records::settings
