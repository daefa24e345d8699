#pragma once

#include "cloud_api/account_records.hpp"
#include "cloud_api/cloud_error.hpp"
#include "settings/settings.hpp"

#include <string>

namespace tarvex_ui::windows::map_editor::dialogs {

using tarvex_records::settings::AreaId;

/// The copy dialog: a shared map into the user's own maps, or a second copy of an own map.
struct OpenCopyToMyMaps {};
struct OpenDuplicate {};
struct CopyNameChanged {
    std::string text;
};
struct CopySubmit {};
/// The whole folder of the shared map instead, every map the user may copy.
struct CopyWholeAtlas {};
/// The cloud's answer to a map's copy: the new map.
struct CopyFinished {
    tarvex_cloud::cloud_api::CloudResult<AreaId> result;
    bool duplicate = false;
};
struct AtlasCopyFinished {
    tarvex_cloud::cloud_api::CloudResult<tarvex_cloud::cloud_api::AtlasCopyReport> result;
};

} // namespace tarvex_ui::windows::map_editor::dialogs
