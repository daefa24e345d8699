#pragma once

#include "settings/settings.hpp"

#include <cstdint>
#include <string>

namespace tarvex_ui::windows::map_editor::dialogs {

/// The question before a map and its rooms are deleted.
struct DeleteAreaDialog {
    std::string area_name;
    std::uint64_t room_count = 0;
    tarvex_records::settings::AreaId area_id;
};

} // namespace tarvex_ui::windows::map_editor::dialogs
