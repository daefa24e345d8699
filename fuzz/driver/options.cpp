/*
 * Builds an Options value from the command line in one pass, left to right. Arguments without a
 * leading dash become paths; the others are split at an equals sign and handed to the flag helper,
 * which writes straight into the options being built. The first argument it refuses ends the
 * parse, so a caller gets either complete options or none.
 */
#include "driver/options.hpp"

#include <charconv>
#include <string_view>

namespace tarvex_fuzz::driver {
namespace {

// The whole text must be decimal digits that fit 64 bits: "12" gives 12, while "", "-1", "+1" and
// "12s" give none.
std::optional<std::uint64_t> parse_number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Applies one "-name=value" flag; false when the name is unknown or the value malformed.
bool apply_flag(Options& options, std::string_view name, std::string_view value) {
    if (name == "dict") {
        options.dictionary = std::filesystem::path(value);
        return true;
    }
    if (name == "artifact_prefix") {
        options.artifact_prefix = value;
        return true;
    }
    if (name == "new_inputs") {
        options.new_inputs_folder = std::filesystem::path(value);
        return true;
    }
    // Accepted for libFuzzer's scripts; statistics are always printed.
    if (name == "print_final_stats") return true;
    // The flags that take text have returned by now, so the value has to be a number from here on.
    const std::optional<std::uint64_t> number = parse_number(value);
    if (!number) return false;
    if (name == "max_total_time") {
        options.max_total_time = std::chrono::seconds(*number);
    } else if (name == "runs") {
        options.runs = *number;
    } else if (name == "max_len") {
        options.max_length = *number;
    } else if (name == "timeout") {
        options.timeout = std::chrono::seconds(*number);
    } else if (name == "seed") {
        options.seed = *number;
    } else {
        return false;
    }
    return true;
}

} // namespace

std::optional<Options> parse_options(const std::vector<std::string>& arguments,
                                     std::string& problem) {
    Options options;
    for (const std::string& argument : arguments) {
        if (!argument.starts_with('-')) {
            options.paths.emplace_back(argument);
            continue;
        }
        // One dash is dropped, so "--runs=5" is looked up as "-runs" and refused.
        const std::string_view flag = std::string_view(argument).substr(1);
        // The first equals sign splits, so "-dict=a=b" has the value "a=b".
        const std::size_t equals = flag.find('=');
        if (equals == std::string_view::npos ||
            !apply_flag(options, flag.substr(0, equals), flag.substr(equals + 1))) {
            problem = "unknown or malformed option " + argument;
            return std::nullopt;
        }
    }
    return options;
}

} // namespace tarvex_fuzz::driver
