#include "process/windows_command_line.hpp"

namespace tarvex_platform::process {

std::string quote_windows_argument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote: there they are doubled, and the
        // quote itself gets one more.
        const std::size_t written = c == '"' ? backslashes * 2 + 1 : backslashes;
        quoted.append(written, '\\');
        quoted += c;
        backslashes = 0;
    }
    // Before the closing quote, trailing backslashes are doubled too.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string windows_command_line(std::string_view program, std::span<const std::string> arguments) {
    std::string line = quote_windows_argument(program);
    for (const std::string& argument : arguments) {
        line += ' ';
        line += quote_windows_argument(argument);
    }
    return line;
}

} // namespace tarvex_platform::process
