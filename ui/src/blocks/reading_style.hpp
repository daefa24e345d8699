#pragma once

#include "markdown/look.hpp"

namespace tarvex_ui::blocks {

/// The look of long markdown a window shows to be read (licence notices, a package's README):
/// one dark look whatever the theme, with links and inline code marked.
const tarvex_toolkit::markdown::Style& reading_markdown_style();

} // namespace tarvex_ui::blocks
