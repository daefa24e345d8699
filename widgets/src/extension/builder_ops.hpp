#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_widgets::extension {

/// The builders of the layout, text, progress bar, button, modal and markdown elements, and
/// the link extraction: `op_tarvex_widget_build_column` to `_build_modal` in the extension's
/// table order, then `op_tarvex_widget_extract_markdown_links`.
[[nodiscard]] std::vector<tarvex_jsrt::runtime::OpDecl> builder_ops();

} // namespace tarvex_widgets::extension
