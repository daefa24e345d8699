/*
 * Turns an error and its chain of causes, or a successful discovery, into text for the caller to
 * print. `error_report` walks the chain outermost first and picks a layout by its length, and
 * `indent_continuations` keeps a message of several lines aligned under its first.
 */
#include "report/error_report.hpp"

#include <fmt/format.h>

#include <vector>

namespace tarvex_inspector::report {
namespace {

constexpr std::string_view kSingleCauseIndent = "    ";
// Seven columns are the five of the right-aligned number plus the two of ": ", so later lines
// start under the message text.
constexpr std::string_view kNumberedCauseIndent = "       ";

// `text` with every line after its first starting with `indent`; blank lines stay blank and
// line feeds at the end are dropped.
std::string indent_continuations(std::string_view text, std::string_view indent) {
    while (text.ends_with('\n'))
        text.remove_suffix(1);
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        out += text[at];
        // Reading `at + 1` stays in range because the loop above left no line feed at the end.
        // With "a\n\nb" only the second line feed is followed by the indent, so the blank line
        // stays empty.
        if (text[at] == '\n' && text[at + 1] != '\n') out += indent;
    }
    return out;
}

} // namespace

std::string error_report(const tarvex_platform::Error& error) {
    std::string report = fmt::format("Error: {}\n", error.message());
    std::vector<const tarvex_platform::Error*> causes;
    for (const auto* cause = error.cause(); cause != nullptr; cause = cause->cause()) {
        causes.push_back(cause);
    }
    if (causes.empty()) return report;
    report += "\nCaused by:\n";
    if (causes.size() == 1) {
        return report +
               fmt::format("{}{}\n", kSingleCauseIndent,
                           indent_continuations(causes.front()->message(), kSingleCauseIndent));
    }
    for (std::size_t number = 0; number < causes.size(); ++number) {
        report +=
            fmt::format("{:>5}: {}\n", number,
                        indent_continuations(causes[number]->message(), kNumberedCauseIndent));
    }
    return report;
}

std::string found_lines(std::string_view ws, std::string_view url) {
    return fmt::format("tarvex_inspector: ws target  = {}\n"
                       "tarvex_inspector: devtools   = {}\n"
                       "tarvex_inspector: (frontend is embedded; override with "
                       "TARVEX_INSPECTOR_FRONTEND)\n",
                       ws, url);
}

} // namespace tarvex_inspector::report
