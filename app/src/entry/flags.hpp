#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_app::entry {

/// Reads the process arguments front to back; taking an option's value from the following
/// argument advances the same cursor, so that argument is not examined again.
class ArgumentCursor {
public:
    explicit ArgumentCursor(std::span<const std::string> arguments) : arguments_(arguments) {}

    /// The next argument, or nothing at the end.
    std::optional<std::string> next();

private:
    std::span<const std::string> arguments_;
    std::size_t position_ = 0;
};

/// Whether an option accepts an empty value ("--option=" or an empty next argument).
enum class EmptyValue { Allowed, Refused };

/// The value of `option` when `argument` is that option: the text after "=", or else the next
/// argument, whatever it looks like. Nothing when `argument` is not the option.
/// When the option has no value (or an empty one that `empty` refuses), writes
/// "error: <option> requires a value" to standard error and ends the process with exit code 2.
std::optional<std::string> flag_value(std::string_view option, std::string_view argument,
                                      ArgumentCursor& cursor,
                                      EmptyValue empty = EmptyValue::Allowed);

/// The overrides the command line asks for; each keeps the first value given.
struct CommandLine {
    std::optional<std::string> data_dir;
    std::optional<std::string> keyring_user;
};

/// Parses the arguments (without the program name); unknown arguments are skipped silently.
CommandLine parse_command_line(std::span<const std::string> arguments);

} // namespace tarvex_app::entry
