/*
 * Turns the command line into an address and a flag in two independent searches, so their order
 * among the arguments does not matter. The usage error is the single way to fail.
 */
#include "arguments/inspector_args.hpp"

#include <algorithm>
#include <string_view>

namespace tarvex_inspector::arguments {
namespace {

constexpr std::string_view kPrintUrlFlag = "--print-url";
constexpr std::string_view kOptionPrefix = "--";

} // namespace

tarvex_platform::Result<InspectorArgs>
parse_inspector_args(std::span<const std::string> arguments) {
    const auto is_option = [](const std::string& argument) {
        return argument.starts_with(kOptionPrefix);
    };
    // Takes the first argument without the option prefix; later ones are ignored, as are unknown
    // options.
    const auto address = std::ranges::find_if_not(arguments, is_option);
    if (address == arguments.end()) return std::unexpected(usage_error());
    return InspectorArgs{
        .print_url = std::ranges::find(arguments, kPrintUrlFlag) != arguments.end(),
        .inspector_addr = *address,
    };
}

tarvex_platform::Error usage_error() {
    return tarvex_platform::Error(
        "usage: tarvex_inspector [--print-url] <inspector-http-addr e.g. 127.0.0.1:9229>");
}

} // namespace tarvex_inspector::arguments
