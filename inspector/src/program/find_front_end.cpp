/*
 * Chains argument parsing, discovery and URL building, returning the first error as it came, so a
 * bad command line never reaches the network.
 */
#include "program/find_front_end.hpp"

#include "arguments/inspector_args.hpp"
#include "front_end/front_end_url.hpp"

namespace tarvex_inspector::program {

tarvex_platform::Result<FoundFrontEnd>
find_front_end(std::span<const std::string> arguments,
               const std::optional<std::string>& frontend_template,
               discovery::DiscoveryTiming timing) {
    auto parsed = arguments::parse_inspector_args(arguments);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    auto ws = discovery::read_inspector_targets(parsed->inspector_addr, timing);
    if (!ws) return std::unexpected(std::move(ws.error()));
    // Encoded once, before the template is filled, so the printed target and the URL carry the
    // same text: `h:1/a&b` gives `h:1/a%26b` in both.
    std::string encoded = front_end::encode_ws_value(*ws);
    std::string url = front_end::front_end_url(encoded, frontend_template);
    // An empty template still counts as one: `source` depends on presence, not content.
    return FoundFrontEnd{
        .ws = std::move(encoded),
        .url = std::move(url),
        .source = frontend_template ? FrontEndSource::Template : FrontEndSource::Embedded,
        .mode = parsed->print_url ? RunMode::PrintOnly : RunMode::Window,
    };
}

} // namespace tarvex_inspector::program
