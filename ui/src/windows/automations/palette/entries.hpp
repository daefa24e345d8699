#pragma once

#include "blocks/status_dot.hpp"
#include "lists/row_list.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/state.hpp"

#include <cstddef>
#include <memory>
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

/// The list's lines: known before layout, so the list builds only those in view.
inline constexpr float kEntryHeight = 30;
inline constexpr float kHeadingHeight = 26;
inline constexpr float kLineSpacing = 1;

/// One line of the palette's list: a group's heading or an entry.
struct PaletteLine {
    /// The entry, or for a heading the entry it stands over.
    std::size_t entry = 0;
    bool heading = false;
};

/// A list of entries the window works out once per change of what it is made from.
struct EntryPool;

/// The lists a query's entries point into, kept alive while the entries are shown.
struct EntryPools {
    /// The fixed commands.
    std::shared_ptr<const EntryPool> commands;
    /// The selected item's moves; none without one.
    std::shared_ptr<const EntryPool> moves;
    /// The jumps to the tree's folders and items and to the packages.
    std::shared_ptr<const EntryPool> jumps;
};

/// The palette's entries for one query, in display order, and the lines they are listed in.
/// The entries point into lists the window works out once per change of its tree and packages
/// (and of the selected item, for the moves), which `pools` holds.
struct PaletteEntries {
    std::vector<const PaletteEntry*> entries;
    /// Each entry's title, lower-cased.
    std::vector<const std::string*> folded_titles;
    std::vector<PaletteLine> lines;
    /// The line of each entry.
    std::vector<std::size_t> entry_lines;
    std::shared_ptr<const tarvex_toolkit::lists::RowLayout> layout;
    EntryPools pools;

    [[nodiscard]] std::size_t size() const { return entries.size(); }
    [[nodiscard]] const PaletteEntry& operator[](std::size_t index) const {
        return *entries[index];
    }
};

/// The palette's entries for the window's query: the six Create and four Go commands, the
/// Move targets of a selected item, then Jump to every folder and item of the tree (depth
/// first, in name order), each installed package and each local package. A query keeps the
/// entries whose title, or else whose group, contains it, both lower-cased in full Unicode; an
/// empty query keeps all. A query that extends the last one only narrows what that kept.
[[nodiscard]] std::shared_ptr<const PaletteEntries> palette_entries(const State& state);

} // namespace tarvex_ui::windows::automations::palette
