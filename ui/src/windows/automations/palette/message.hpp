#pragma once

#include "windows/automations/item_editor/message.hpp"
#include "windows/automations/loading/message.hpp"
#include "windows/automations/navigation/message.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

// The command palette.

namespace tarvex_ui::windows::automations {

/// What a palette entry runs: a message the window also takes from its other controls.
using PaletteCommand =
    std::variant<NewAlias, NewTrigger, NewHotkey, NewFolder, NewModule, NewPackage, OpenDiscover,
                 OpenPrivateShared, ShowSessionStore, ReloadAll, SetItemFolder, SelectFolder,
                 SelectItem, OpenInstalledPackage, SelectPackage>;

// The palette's keys: the window's own messages, as its key subscription sends them.

struct OpenPalette {};
struct ClosePalette {};
/// Up or Down that no widget took, or the wheel over the palette's list: moves the palette's
/// selection while it is open, and nothing else.
struct PaletteMove {
    std::int32_t step = 0;
};
struct PaletteSubmit {};

struct PaletteQueryChanged {
    std::string text;
};
/// A click on an entry: the index it had and what it runs, so a list rebuilt meanwhile never
/// runs another entry.
struct PaletteActivate {
    std::size_t index = 0;
    PaletteCommand command;
};

namespace palette {
using Message = std::variant<PaletteQueryChanged, PaletteActivate>;
} // namespace palette

} // namespace tarvex_ui::windows::automations
