#pragma once

#include "account/client/cloud_api_client.hpp"
#include "element/element.hpp"
#include "markdown/document.hpp"
#include "settings/settings.hpp"
#include "task/task.hpp"
#include "widgets/color_picker/color_picker.hpp"
#include "window/window_id.hpp"
#include "windows/settings_window/social_panel.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::settings_window {

using tarvex_records::settings::Settings;
using tarvex_toolkit::window::WindowId;
namespace cloud = tarvex_cloud::account::client;
namespace cloud_records = tarvex_cloud::account::records;

enum class Section { Account, Preferences, Security, Friends, Licenses };

inline constexpr std::array<Section, 5> kSections = {
    Section::Account, Section::Preferences, Section::Security, Section::Friends, Section::Licenses};

[[nodiscard]] std::string_view section_title(Section section);

/// The palette slot whose colour the picker edits, and the colour being picked.
struct ColorPickerState {
    std::string slot;
    widgets::color_picker::HsvColor hsv;
};

/// The settings window: the account form, the working copy of the user's preferences and the
/// security lists. The working settings are the window's own copy; edits reach the
/// application as edits, never as the whole record.
struct State {
    WindowId id{};
    cloud::CloudAccountHandle cloud;
    std::string email;
    std::string code;
    std::string nickname;
    Settings working;
    std::string font_size_text;
    std::string line_length_text;
    std::string scrollback_text;
    std::string separator_text;
    std::string prefix_text;
    std::optional<std::string> pending_address;
    std::optional<std::string> error;
    std::optional<std::string> info;
    std::optional<std::vector<cloud_records::ApiKeyInfo>> api_keys;
    std::optional<std::vector<cloud_records::SessionInfo>> sessions;
    std::optional<cloud_records::CreatedApiKey> created_key;
    std::optional<std::string> security_error;
    std::optional<std::vector<std::string>> system_fonts;
    /// The licence notices, parsed the first time the Licenses section opens.
    std::shared_ptr<const tarvex_toolkit::markdown::Document> licenses;
    std::optional<ColorPickerState> color_picker;
    social::State social;
    /// The running account request; a second one is refused while it is set.
    std::optional<std::string_view> busy;
    bool editing_nickname = false;
    bool sign_out_everywhere = false;
    bool colors_expanded = false;
    Section section = Section::Account;
};

struct SelectSection {
    Section section = Section::Account;
};
struct SetPendingAddress {
    std::optional<std::string> address;
};
struct EmailInput {
    std::string text;
};
struct EmailCodeRequested {};
struct EmailCodeSent {
    cloud::CloudResult<void> result;
};
struct CodeInput {
    std::string text;
};
struct VerifyRequested {};
struct Verified {
    cloud::CloudResult<cloud_records::AuthSession> result;
};
struct ResendRequested {};
struct CodeResent {
    cloud::CloudResult<void> result;
};
struct NicknameInput {
    std::string text;
};
struct SaveNicknameRequested {};
struct NicknameSaved {
    cloud::CloudResult<cloud_records::UserProfile> result;
};
struct EditNickname {
    bool on = false;
};
struct RefreshAccount {};
struct SignOut {};
struct SignOutEverywhereToggled {
    bool on = false;
};
struct ReloadSecurity {};
struct ApiKeysLoaded {
    cloud::CloudResult<std::vector<cloud_records::ApiKeyInfo>> result;
};
struct SessionsLoaded {
    cloud::CloudResult<std::vector<cloud_records::SessionInfo>> result;
};
struct CreateApiKey {};
struct ApiKeyCreated {
    cloud::CloudResult<cloud_records::CreatedApiKey> result;
};
struct CreatedKeyDismissed {};
struct RevokeApiKey {
    cloud::Uuid id;
};
struct ApiKeyRevoked {
    cloud::CloudResult<void> result;
};
struct RevokeSession {
    cloud::Uuid id;
};
struct SessionRevoked {
    cloud::CloudResult<void> result;
};
struct FontFamilySelected {
    std::string family;
};
struct FontSizeInput {
    std::string text;
};
struct FontSizeCommit {};
struct LineLengthInput {
    std::string text;
};
struct LineLengthCommit {};
struct ThemeSelected {
    std::string theme;
};
struct ScrollbackInput {
    std::string text;
};
struct ScrollbackCommit {};
struct SeparatorInput {
    std::string text;
};
struct SeparatorCommit {};
struct PrefixInput {
    std::string text;
};
struct PrefixCommit {};
struct InputBehaviorSelected {
    tarvex_records::settings::CommandInputBehavior behavior{};
};
struct HidePaneHeadersToggled {
    bool on = false;
};
struct LoggingToggled {
    bool on = false;
};
struct LogRawToggled {
    bool on = false;
};
struct AdvancedScriptingToggled {
    bool on = false;
};
struct AutoUpdateCheckToggled {
    bool on = false;
};
struct SystemFontsLoaded {
    std::vector<std::string> families;
};
struct AdjustColorsToggled {
    bool on = false;
};
enum class Tweak { Brightness, Contrast, Saturation, Background };
struct TweakChanged {
    float value = 0;
    Tweak which = Tweak::Brightness;
};
struct TweakCommitted {};
struct ColorSlotClicked {
    std::string slot;
};
struct ColorPicked {
    widgets::color_picker::ColorPickerEdit edit;
};
struct ColorSlotReset {};
struct TweaksReset {};
struct OverridesCleared {};
struct LicenseLinkClicked {
    std::string url;
};
struct Social {
    social::Message message;
};
/// How ending the session at the service went, after the local sign-out.
struct SignOutFinished {
    cloud::CloudResult<void> result;
};

using Message = std::variant<
    SelectSection, SetPendingAddress, EmailInput, EmailCodeRequested, EmailCodeSent, CodeInput,
    VerifyRequested, Verified, ResendRequested, CodeResent, NicknameInput, SaveNicknameRequested,
    NicknameSaved, EditNickname, RefreshAccount, SignOut, SignOutEverywhereToggled, ReloadSecurity,
    ApiKeysLoaded, SessionsLoaded, CreateApiKey, ApiKeyCreated, CreatedKeyDismissed, RevokeApiKey,
    ApiKeyRevoked, RevokeSession, SessionRevoked, FontFamilySelected, FontSizeInput, FontSizeCommit,
    LineLengthInput, LineLengthCommit, ThemeSelected, ScrollbackInput, ScrollbackCommit,
    SeparatorInput, SeparatorCommit, PrefixInput, PrefixCommit, InputBehaviorSelected,
    HidePaneHeadersToggled, LoggingToggled, LogRawToggled, AdvancedScriptingToggled,
    AutoUpdateCheckToggled, SystemFontsLoaded, AdjustColorsToggled, TweakChanged, TweakCommitted,
    ColorSlotClicked, ColorPicked, ColorSlotReset, TweaksReset, OverridesCleared,
    LicenseLinkClicked, Social, SignOutFinished>;

/// One change of the user's settings, applied to the window's working copy and then by the
/// application to its own current record, so fields the user did not touch keep the values
/// others gave them meanwhile.
using SettingsEdit = std::function<void(Settings&)>;

/// What a message asks of the application besides the window's own task.
namespace outcome {
struct SignedIn {
    cloud_records::AuthSession session;
};
struct SignedOut {
    cloud::SignOutScope scope = cloud::SignOutScope::ThisSession;
};
struct AccountInfoChanged {
    cloud_records::UserProfile profile;
};
struct RefreshProfile {};
struct SettingsChanged {
    SettingsEdit edit;
    /// The update-check seed goes with the automatic check's setting.
    bool delete_update_check_seed = false;
};
} // namespace outcome

using Outcome =
    std::variant<std::monostate, outcome::SignedIn, outcome::SignedOut, outcome::AccountInfoChanged,
                 outcome::RefreshProfile, outcome::SettingsChanged>;

struct Update {
    tarvex_toolkit::task::Task<Message> task;
    Outcome outcome;
};

/// The window's first state: the settings' values in the inputs, the nickname from the
/// account, the Account section.
[[nodiscard]] State make_state(WindowId id, cloud::CloudAccountHandle cloud, Settings settings);

[[nodiscard]] Update settings_window_update(State& state, Message message);

[[nodiscard]] tarvex_toolkit::element::Element<Message> settings_window_view(const State& state);

/// "Enter a nickname." for a blank one, the rule for one that breaks it; none for a valid one.
[[nodiscard]] std::optional<std::string> validate_nickname(std::string_view nickname);

} // namespace tarvex_ui::windows::settings_window
