#pragma once

#include "blocks/status_dot.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/state.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_ui::windows::automations::palette {

/// One entry of the command palette.
struct PaletteEntry {
    /// The kind word at the row's end ("folder", "alias", ...); none on the fixed commands.
    std::optional<std::string_view> badge;
    /// "Create", "Go", "Move" or "Jump to"; a heading starts wherever it changes.
    std::string_view group;
    std::string title;
    PaletteCommand command;
    /// The dot before the title; none draws no dot.
    std::optional<blocks::StatusKind> status;
};

/// The palette's entries for the window's query, in display order: the six Create and four Go
/// commands, the Move targets of a selected item, then Jump to every folder and item of the
/// tree (depth first, in name order), each installed package and each local package. A query
/// keeps the entries whose title, or else whose group, contains it, both lower-cased in full
/// Unicode; an empty query keeps all.
[[nodiscard]] std::vector<PaletteEntry> automations_palette_view(const State& state);

} // namespace tarvex_ui::windows::automations::palette
