#pragma once

namespace tarvex_toolkit::markdown {

/// The CommonMark extensions one parse switches on; everything not named here stays off.
struct ParseProfile {
    bool tables = false;
    bool strikethrough = false;
    bool task_lists = false;
    /// Bare URLs, "www." addresses and e-mail addresses become links without angle brackets.
    bool permissive_autolinks = false;
    /// Raw HTML is recognised (and shown as its text, never interpreted); off, it is plain text.
    bool raw_html = true;
    /// A block fenced by "---" (YAML) or "+++" (TOML) lines at the very start is metadata: it
    /// is reported as such and never shown.
    bool metadata_blocks = false;

    bool operator==(const ParseProfile&) const = default;
};

/// GitHub's flavour (tables, task lists, strike-through, permissive autolinks), raw HTML
/// left as text: the documents of the program's own windows.
inline constexpr ParseProfile kGithubProfile{.tables = true,
                                             .strikethrough = true,
                                             .task_lists = true,
                                             .permissive_autolinks = true,
                                             .raw_html = false,
                                             .metadata_blocks = false};

} // namespace tarvex_toolkit::markdown
