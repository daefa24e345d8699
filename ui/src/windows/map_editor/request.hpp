#pragma once

#include "map_keys/map_scopes.hpp"
#include "settings/settings.hpp"

#include <set>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::map_editor {

using tarvex_records::settings::AreaId;

/// What a map editor asks of the application.
namespace request {
struct OpenAccountSettings {};
struct SetDisabledAreas {
    std::set<AreaId> areas;
};
struct ChangeMapScopes {
    std::vector<tarvex_records::map_keys::MapScopeChange> changes;
};
/// The user closed the sign-in banner; the settings remember it.
struct DismissSigninBanner {};
} // namespace request

using Request = std::variant<request::OpenAccountSettings, request::SetDisabledAreas,
                             request::ChangeMapScopes, request::DismissSigninBanner>;

} // namespace tarvex_ui::windows::map_editor
