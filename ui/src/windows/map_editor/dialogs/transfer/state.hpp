#pragma once

#include "components/share_picker/state.hpp"
#include "map/atlas.hpp"
#include "windows/map_editor/dialogs/sharing/state.hpp"

#include <cstdint>
#include <optional>
#include <string>

// What the dialog that offers a map's or folder's ownership keeps.
namespace tarvex_ui::windows::map_editor::dialogs {

/// What an ownership offer gives away.
struct TransferTarget {
    enum class Kind : std::uint8_t { Map, Folder };
    Kind kind = Kind::Map;
    tarvex_cloud::map::Uuid id;
    std::string name;
};

/// The offer of a map's or folder's ownership to one friend.
struct TransferDialog {
    /// The friend to give it to, as the only one picked.
    components::share_picker::Recipients recipients;
    std::optional<std::string> error;
    TransferTarget target;
    /// Stays set after a success, so one dialog sends one offer.
    bool sending = false;
    bool sent = false;
};

} // namespace tarvex_ui::windows::map_editor::dialogs
