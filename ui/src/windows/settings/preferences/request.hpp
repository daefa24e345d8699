#pragma once

#include "settings/settings.hpp"

#include <functional>
#include <variant>

namespace tarvex_ui::windows::settings::preferences {

using tarvex_records::settings::Settings;

/// One change of the user's settings, applied to the section's working copy and then by the
/// application to its own current record, so fields the user did not touch keep the values
/// others gave them meanwhile.
using SettingsEdit = std::function<void(Settings&)>;

/// What the section asks of the application.
namespace request {
struct SettingsChanged {
    SettingsEdit edit;
    /// The update-check seed goes with the automatic check's setting.
    bool delete_update_check_seed = false;
};
} // namespace request

using Request = std::variant<request::SettingsChanged>;

} // namespace tarvex_ui::windows::settings::preferences
