#pragma once

#include "markdown/document.hpp"

#include <memory>
#include <string_view>

namespace tarvex_widgets::markdown_links {

/// The parsed document a Markdown element of `source` draws: its command autolinks expanded,
/// parsed with the script profile. Interned per thread by the exact source bytes for as long
/// as anything holds the document, so re-mounting the same text from a store watch costs a
/// lookup and no parse; the last element, snapshot or render that lets go frees it, on any
/// thread. Never fails.
[[nodiscard]] std::shared_ptr<const tarvex_toolkit::markdown::Document>
intern_markdown_document(std::string_view source);

} // namespace tarvex_widgets::markdown_links
