#pragma once

#include "element/node.hpp"
#include "extension/widget_message.hpp"
#include "markdown/document.hpp"
#include "markdown/look.hpp"
#include "render/markdown_palette.hpp"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tarvex_widgets::render {

/// The sizes of script Markdown for base size `base`: headings 2, 1.75, 1.5, 1.25, 1 and 1
/// times it, code 0.75 times, spacing 0.875 times.
[[nodiscard]] tarvex_toolkit::markdown::Settings script_markdown_settings(float base);

/// The toolkit style of script Markdown in `palette`'s colours.
[[nodiscard]] tarvex_toolkit::markdown::Style script_markdown_style(const MarkdownPalette& palette);

/// What a click on a link of a drawn document does.
struct LinkAction {
    std::string token;
    /// Called with the destination; without one the click does nothing, unless...
    extension::SharedCallback on_link{};
    /// ...the links are the default handler's: then the destinations shown under another label.
    std::shared_ptr<const std::set<std::string>> default_relabelled{};
};

/// Draws `document` at base size `base` in the current palette: links as monospace command
/// chips, code on a dark panel (highlighted when its fence names a known language).
[[nodiscard]] tarvex_toolkit::element::NodePtr
render_script_markdown(const tarvex_toolkit::markdown::Document& document, float base,
                       const LinkAction& links);

} // namespace tarvex_widgets::render
