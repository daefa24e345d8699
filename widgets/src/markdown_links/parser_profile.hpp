#pragma once

#include "markdown/profile.hpp"

namespace tarvex_widgets::markdown_links {

/// The one profile of script Markdown: CommonMark with pipe tables, strikethrough, task-list
/// markers and metadata blocks, every other extension off. The autolink expansion, the link
/// collection and the drawn document all parse with it, so a script's extracted links are
/// exactly the ones its element shows.
[[nodiscard]] constexpr tarvex_toolkit::markdown::ParseProfile markdown_parser_profile() {
    return {.tables = true,
            .strikethrough = true,
            .task_lists = true,
            .permissive_autolinks = false,
            .raw_html = true,
            .metadata_blocks = true};
}

} // namespace tarvex_widgets::markdown_links
