#pragma once

#include "account/client/account_handle.hpp"
#include "settings/settings.hpp"
#include "window/window_id.hpp"
#include "windows/settings/account/state.hpp"
#include "windows/settings/licenses/state.hpp"
#include "windows/settings/preferences/state.hpp"
#include "windows/settings/security/state.hpp"
#include "windows/settings/social/state.hpp"

#include <array>

namespace tarvex_ui::windows::settings {

using tarvex_records::settings::Settings;
using tarvex_toolkit::window::WindowId;

enum class Section { Account, Preferences, Security, Friends, Licenses };

/// The sections in the order the window lists them.
inline constexpr std::array<Section, 5> kSections = {
    Section::Account, Section::Preferences, Section::Security, Section::Friends, Section::Licenses};

/// The settings window: each section's own state and the section on show.
struct State {
    WindowId id{};
    account::State account;
    preferences::State preferences;
    security::State security;
    social::State social;
    licenses::State licenses;
    Section section = Section::Account;
};

/// The window's first state: the settings' values in the inputs, the nickname from the
/// account, the Account section.
[[nodiscard]] State make_state(WindowId id, tarvex_cloud::account::client::CloudAccountHandle cloud,
                               Settings settings);

} // namespace tarvex_ui::windows::settings
