/*
 * Rewrites commands in angle brackets into Markdown links, so `<look>` becomes `[look](<look>)`,
 * and returns nothing when there is nothing to rewrite. The Markdown parser picks the candidates,
 * and only text it classes as HTML is considered; everything between the runs is copied unchanged.
 */
#include "markdown_links/command_autolinks.hpp"

#include "markdown/source_events.hpp"
#include "markdown_links/parser_profile.hpp"
#include "text/utf8.hpp"

#include <vector>

namespace tarvex_widgets::markdown_links {
namespace {

using tarvex_toolkit::markdown::ByteRange;
using tarvex_toolkit::markdown::SourceEvent;
using tarvex_toolkit::markdown::TextKind;

constexpr std::size_t kShortestCommandRun = 3; // "<" + a letter + ">"
// The slash, the equals sign and the quotes rule out forms such as `<br/>` or `<a href="x">`.
// Spaces are allowed, so `<go north>` counts as a command, and so does a bare `<b>`.
constexpr std::string_view kNotInCommand = "\n\"'/<=>";
// What the expansion adds around one command: "[", "](<" and ">)".
constexpr std::size_t kExpansionOverhead = 8;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_command_run(std::string_view run) {
    if (run.size() < kShortestCommandRun || run.front() != '<' || run.back() != '>') return false;
    if (!is_ascii_letter(run[1])) return false;
    return run.substr(1, run.size() - 2).find_first_of(kNotInCommand) == std::string_view::npos;
}

std::vector<ByteRange> command_runs(std::string_view source) {
    std::vector<ByteRange> runs;
    visit_source_events(source, markdown_parser_profile(), [&](const SourceEvent& event) {
        if (event.kind != SourceEvent::Kind::Text || event.text_kind != TextKind::Html) return;
        if (!event.range) return;
        const std::string_view run = tarvex_platform::text::trim_white_space(
            source.substr(event.range->begin, event.range->size()));
        if (!is_command_run(run)) return;
        // The offset is valid only because `run` is still a view into `source` after trimming.
        // White space trimmed off stays outside the range and is copied as ordinary text.
        const auto begin = static_cast<std::size_t>(run.data() - source.data());
        runs.push_back(ByteRange{begin, begin + run.size()});
    });
    return runs;
}

} // namespace

std::optional<std::string> expand_command_autolinks(std::string_view source) {
    if (source.find('<') == std::string_view::npos) return std::nullopt;
    const std::vector<ByteRange> runs = command_runs(source);
    if (runs.empty()) return std::nullopt;
    std::string expanded;
    // Only an estimate: a run grows by its command's length plus 4, which makes 8 for `look`;
    // longer commands may make the string reallocate.
    expanded.reserve(source.size() + kExpansionOverhead * runs.size());
    std::size_t copied = 0;
    // The runs must be in ascending order without overlap, or `run.begin - copied` would wrap
    // around. In `go <look> now` the run is 3 to 9: "go " is copied, the link is added, and " now"
    // follows from offset 9.
    for (const ByteRange& run : runs) {
        const std::string_view command = source.substr(run.begin + 1, run.size() - 2);
        expanded.append(source.substr(copied, run.begin - copied));
        expanded.append("[").append(command).append("](<").append(command).append(">)");
        copied = run.end;
    }
    expanded.append(source.substr(copied));
    return expanded;
}

} // namespace tarvex_widgets::markdown_links
