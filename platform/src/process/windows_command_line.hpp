#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvex_platform::process {

/// `argument` quoted so that the Windows C runtime's command-line splitting (and
/// CommandLineToArgvW) gives it back unchanged: spaces, tabs, quotes and backslashes before a
/// quote cannot split it or run into the next argument.
[[nodiscard]] std::string quote_windows_argument(std::string_view argument);

/// The command line for `program` with `arguments`, each quoted as above, joined by blanks.
[[nodiscard]] std::string windows_command_line(std::string_view program,
                                               std::span<const std::string> arguments);

} // namespace tarvex_platform::process
