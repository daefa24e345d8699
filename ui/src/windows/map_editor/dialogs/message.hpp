#pragma once

#include "map/atlas.hpp"
#include "settings/settings.hpp"
#include "windows/map_editor/dialogs/area_share/message.hpp"
#include "windows/map_editor/dialogs/copy_map/message.hpp"
#include "windows/map_editor/dialogs/folder_share/message.hpp"
#include "windows/map_editor/dialogs/transfer/message.hpp"

#include <variant>

// What the dialogs of maps and folders report: each dialog's own messages are in its folder;
// here are the opening of the share, transfer and copy dialogs, the wraps of their messages,
// and the close that every dialog offers.
namespace tarvex_ui::windows::map_editor::dialogs {

using tarvex_cloud::map::AtlasId;
using tarvex_records::settings::AreaId;

/// The open dialog closes, whichever it is.
struct CloseDialog {};

/// The transfer dialog for a map or for a folder of the list.
struct OpenTransferArea {
    AreaId area;
};
struct OpenTransferAtlas {
    AtlasId atlas;
};
struct Transfer {
    TransferMessage message;
};
/// The share dialog of a folder of the list.
struct OpenShareAtlas {
    AtlasId atlas;
};
struct ShareAtlas {
    FolderShareMessage message;
};
/// The share dialog of the shown map.
struct OpenAreaShare {};
struct AreaShare {
    AreaShareMessage message;
};

using DialogMessage =
    std::variant<CloseDialog, OpenTransferArea, OpenTransferAtlas, Transfer, OpenShareAtlas,
                 ShareAtlas, OpenAreaShare, AreaShare, OpenCopyToMyMaps, OpenDuplicate,
                 CopyNameChanged, CopySubmit, CopyWholeAtlas, CopyFinished, AtlasCopyFinished>;

} // namespace tarvex_ui::windows::map_editor::dialogs
