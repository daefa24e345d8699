#pragma once

#include "settings/settings.hpp"
#include "shares/records/secret_entity.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {

/// The parts of an area marked secret, to look at or unmark.
struct SecretsDialog {
    /// None while the list loads.
    std::optional<std::vector<tarvex_cloud::shares::records::SecretEntity>> secrets;
    std::optional<std::string> error;
    tarvex_records::settings::AreaId area_id;
};

} // namespace tarvex_ui::windows::map_editor::dialogs
