#pragma once

#include "error/error.hpp"

#include <span>
#include <string>

namespace tarvex_inspector::arguments {

/// The command line after the program name.
struct InspectorArgs {
    /// Print the three lines and end, opening no window.
    bool print_url = false;
    /// The inspector server's "host:port", used unchanged to connect, as the Host header and in
    /// messages.
    std::string inspector_addr;
};

/// Reads the arguments: "--print-url" anywhere sets the flag, the first argument that does not
/// start with "--" is the address (a single "-" or an empty argument counts), every other
/// argument is ignored. Fails with `usage_error` when no argument is an address.
[[nodiscard]] tarvex_platform::Result<InspectorArgs>
parse_inspector_args(std::span<const std::string> arguments);

/// The error whose message is the usage line.
[[nodiscard]] tarvex_platform::Error usage_error();

} // namespace tarvex_inspector::arguments
