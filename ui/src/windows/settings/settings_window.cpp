/*
 * Routes the settings window's messages: `settings_window_update` handles section changes itself,
 * wraps the social panel's traffic, and passes the rest to the account or the preferences update.
 * Each section loads its data when it is first selected, not when the window opens. `make_state`
 * fills the text fields from the settings, so they start out matching `working`.
 */
#include "windows/settings/settings_window.hpp"

#include "font_list/system_fonts.hpp"
#include "json/float_text.hpp"
#include "windows/settings/account.hpp"
#include "windows/settings/licenses/notices.hpp"
#include "windows/settings/preferences.hpp"

#include <string>

namespace tarvex_ui::windows::settings {
namespace {

namespace task = tarvex_toolkit::task;

task::Task<Message> load_system_fonts() {
    return task::perform("system_fonts", tarvex_toolkit::font_list::system_font_families,
                         [](std::vector<std::string> families) {
                             return Message(SystemFontsLoaded{std::move(families)});
                         });
}

// The panel's tasks answer in its own message type. Wrapping each answer in `Social` brings it
// back through `settings_window_update` to the panel.
task::Task<Message> social_task(task::Task<social::Message> inner) {
    return std::move(inner).map(
        [](social::Message message) { return Message(Social{std::move(message)}); });
}

// The section changes before any load starts, so the page is shown at once. Data already present
// is not loaded again on a later visit.
Update select_section(State& state, Section section) {
    state.section = section;
    switch (section) {
    case Section::Preferences:
        if (!state.system_fonts) return {load_system_fonts(), std::monostate{}};
        break;
    case Section::Security:
        if (!state.api_keys) return {reload_security(state), std::monostate{}};
        break;
    case Section::Friends:
        // Friends are asked for only with a verified e-mail, no list yet and no load running;
        // otherwise the section just opens.
        if (state.cloud.account.load()->email_verified && !state.social.friends &&
            !state.social.loading) {
            return {social_task(social::social_panel_reload(state.social)), std::monostate{}};
        }
        break;
    case Section::Licenses:
        if (!state.licenses)
            state.licenses = tarvex_toolkit::markdown::parse(licenses::license_notices());
        break;
    case Section::Account:
        break;
    }
    return {};
}

// The account and security messages are declared together, from the pending address to the
// revoked session.
bool is_account_message(const Message& message) {
    // Compares positions in the `Message` variant, so its order matters: an alternative placed
    // between these two is sent to `update_account`, whatever it is about. With bounds 4 and 20,
    // index 12 is inside and 21 is not.
    static const std::size_t first = Message(SetPendingAddress{}).index();
    static const std::size_t last = Message(SessionRevoked{}).index();
    return message.index() >= first && message.index() <= last;
}

std::string font_size_text(float size) {
    std::string text;
    tarvex_platform::json::append_float(text, size);
    // A whole size loses its fraction, "14.0" becoming "14", while "13.5" stays as it is.
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

} // namespace

std::string_view section_title(Section section) {
    switch (section) {
    case Section::Account:
        return "Account";
    case Section::Preferences:
        return "Preferences";
    case Section::Security:
        return "Security";
    case Section::Friends:
        return "Friends";
    case Section::Licenses:
        return "Licenses";
    }
    // Reached by a value that no case names.
    return "Account";
}

State make_state(WindowId id, cloud::CloudAccountHandle cloud, Settings settings) {
    State state;
    state.id = id;
    const auto snapshot = cloud.account.load();
    // Without account details or a nickname, `state.nickname` keeps its default.
    if (snapshot->account && snapshot->account->nickname) {
        state.nickname = *snapshot->account->nickname;
    }
    // The panel gets its handle before the next line moves `cloud` away.
    state.social = social::make_state(cloud);
    state.cloud = std::move(cloud);
    state.font_size_text = font_size_text(settings.terminal_font_size);
    state.line_length_text =
        settings.terminal_line_length ? std::to_string(*settings.terminal_line_length) : "";
    state.scrollback_text = std::to_string(settings.scrollback_length);
    state.separator_text = settings.command_separator;
    state.prefix_text = settings.raw_line_prefix;
    // Moved last, because the text fields above are read from `settings`.
    state.working = std::move(settings);
    return state;
}

Update settings_window_update(State& state, Message message) {
    if (const auto* select = std::get_if<SelectSection>(&message)) {
        return select_section(state, select->section);
    }
    if (auto* social = std::get_if<Social>(&message)) {
        return {social_task(social::social_panel_update(state.social, std::move(social->message))),
                std::monostate{}};
    }
    // Links in the notices lead nowhere from here.
    if (std::holds_alternative<LicenseLinkClicked>(message)) return {};
    // `SignOutFinished` is named separately, so it reaches the account update wherever it stands
    // in the variant.
    if (is_account_message(message) || std::holds_alternative<SignOutFinished>(message)) {
        return update_account(state, std::move(message));
    }
    // Whatever no earlier test claimed ends here, so a new message goes to preferences unless it
    // is routed above.
    return update_preferences(state, std::move(message));
}

} // namespace tarvex_ui::windows::settings
