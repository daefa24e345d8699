#pragma once

#include "blocks/status_dot.hpp"
#include "element/element.hpp"
#include "windows/automations/state.hpp"

#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::folder_page {

/// One entry of a folder's contents list.
struct FolderContentRow {
    std::string label;
    char32_t glyph = 0;
    blocks::StatusKind status = blocks::StatusKind::Ok;
    automations::Message press;
};

/// The direct entries of the folder at `path`, in name order; nothing when the path names no
/// folder.
[[nodiscard]] std::vector<FolderContentRow> folder_contents_rows(const State& state,
                                                                 std::string_view path);

/// The folder page: header with switch, path field, hint, contents and its buttons or the
/// delete confirmation.
[[nodiscard]] tarvex_toolkit::element::Element<automations::Message>
folder_view(const State& state, const FolderPage& page);

} // namespace tarvex_ui::windows::automations::folder_page
