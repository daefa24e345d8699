/*
 * Turns the argument list into optional overrides in one pass. The loop takes an argument from the
 * cursor and offers it to flag_value for one option, then the other. On an exact match flag_value
 * takes the value from the same cursor, so "--data-dir --keyring-user bob" sets data_dir to
 * "--keyring-user" and skips "bob".
 */
#include "entry/flags.hpp"

#include <cstdio>
#include <cstdlib>

namespace tarvex_app::entry {
namespace {

constexpr std::string_view kDataDir = "--data-dir";
constexpr std::string_view kKeyringUser = "--keyring-user";
constexpr int kUsageExitCode = 2;

[[noreturn]] void exit_missing_value(std::string_view option) {
    std::fprintf(stderr, "error: %.*s requires a value\n", static_cast<int>(option.size()),
                 option.data());
    std::exit(kUsageExitCode);
}

} // namespace

std::optional<std::string> ArgumentCursor::next() {
    if (position_ >= arguments_.size()) return std::nullopt;
    return arguments_[position_++];
}

std::optional<std::string> flag_value(std::string_view option, std::string_view argument,
                                      ArgumentCursor& cursor, EmptyValue empty) {
    std::optional<std::string> value;
    // The length test comes first, which keeps the index of '=' in range. "--data-dir=/x" gives
    // "/x", "--data-dir=" an empty value, and "--data-directory" matches neither branch.
    if (argument.size() > option.size() && argument.starts_with(option) &&
        argument[option.size()] == '=') {
        value = std::string(argument.substr(option.size() + 1));
    } else if (argument == option) {
        value = cursor.next();
        if (!value) exit_missing_value(option);
    } else {
        return std::nullopt;
    }
    if (value->empty() && empty == EmptyValue::Refused) exit_missing_value(option);
    return value;
}

CommandLine parse_command_line(std::span<const std::string> arguments) {
    CommandLine line;
    ArgumentCursor cursor(arguments);
    while (std::optional<std::string> argument = cursor.next()) {
        // An empty home folder would be the current folder, scattering files wherever the
        // program happens to start.
        if (std::optional<std::string> value =
                flag_value(kDataDir, *argument, cursor, EmptyValue::Refused)) {
            // A repeated option still uses up its value, and still ends the process if that is
            // missing or empty.
            if (!line.data_dir) line.data_dir = std::move(*value);
            continue;
        }
        if (std::optional<std::string> value = flag_value(kKeyringUser, *argument, cursor)) {
            if (!line.keyring_user) line.keyring_user = std::move(*value);
        }
    }
    return line;
}

} // namespace tarvex_app::entry
