#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvex_widgets::markdown_links {

/// One link of a Markdown document: what it shows and what a click hands to the link callback.
struct MarkdownLink {
    std::string label;
    std::string url;

    bool operator==(const MarkdownLink&) const = default;
};

/// The links of `text` in document order. A label is the link's plain text (markup, code
/// backticks and images dropped, a line break as one space), or the URL when that is empty;
/// the URL is the destination as parsed (escapes and character references resolved, an
/// autolink's address as written). Run it over the expanded source to see the command links.
[[nodiscard]] std::vector<MarkdownLink> collect_markdown_links(std::string_view text);

/// `collect_markdown_links` over the source with its command autolinks expanded: the links a
/// Markdown element of `source` shows.
[[nodiscard]] std::vector<MarkdownLink> extract_markdown_links(std::string_view source);

} // namespace tarvex_widgets::markdown_links
