#include "palette/theme_palette.hpp"
#include "uuid/uuid.hpp"
#include "windows/settings_window/settings_window.hpp"

#include <string>

namespace tarvex_ui::windows::settings_window {
namespace {

namespace element = tarvex_toolkit::element;
using Element = element::Element<Message>;

constexpr double kTitleSize = 22;
constexpr double kSidebarWidth = 180;
constexpr double kPadding = 12;
constexpr double kSpacing = 8;
constexpr double kLabelWidth = 190;

Element title(std::string_view text) { return element::text(std::string(text)).size(kTitleSize); }

Element line(const std::optional<std::string>& text, std::string id) {
    if (!text) return Element();
    return element::text(*text).id(std::move(id));
}

Element action(std::string label, std::string id, std::optional<Message> message) {
    return element::button<Message>(element::text(std::move(label)))
        .id(std::move(id))
        .on_press_maybe(std::move(message));
}

// A labelled input that commits on Enter and when it loses the focus.
template <typename Input>
Element field(std::string label, std::string id, const std::string& value, Message commit) {
    return element::row<Message>(
               {element::text(std::move(label)).width(element::Length::fixed(kLabelWidth)),
                element::text_input<Message>("", value)
                    .id(std::move(id))
                    .on_input([](std::string text) { return Message(Input{std::move(text)}); })
                    .on_submit(commit)
                    .on_blur(commit)})
        .spacing(kSpacing);
}

template <typename Toggled> Element toggle(std::string label, std::string id, bool on) {
    return element::checkbox<Message>(std::move(label), on)
        .id(std::move(id))
        .on_toggle([](bool value) { return Message(Toggled{value}); });
}

Element signed_out_form(const State& state) {
    const bool busy = state.busy.has_value();
    auto form = element::column<Message>().spacing(kSpacing);
    if (!state.pending_address) {
        form.push(element::text("Sign in with your email; we will send you a code."));
        form.push(
            element::text_input<Message>("you@example.com", state.email)
                .id("settings-email")
                .on_input([](std::string text) { return Message(EmailInput{std::move(text)}); })
                .on_submit(EmailCodeRequested{}));
        form.push(action("Email me a code", "settings-email-code",
                         busy ? std::nullopt : std::optional<Message>(EmailCodeRequested{})));
        return form;
    }
    form.push(element::text("Enter the code we sent to " + *state.pending_address));
    form.push(element::text_input<Message>("123456", state.code)
                  .id("settings-code")
                  .on_input([](std::string text) { return Message(CodeInput{std::move(text)}); })
                  .on_submit(VerifyRequested{}));
    form.push(element::row<Message>(
                  {action("Verify", "settings-verify",
                          busy ? std::nullopt : std::optional<Message>(VerifyRequested{})),
                   action("Send again", "settings-resend",
                          busy ? std::nullopt : std::optional<Message>(ResendRequested{})),
                   action("Use another address", "settings-change-address",
                          Message(SetPendingAddress{std::nullopt}))})
                  .spacing(kSpacing));
    return form;
}

Element signed_in_form(const State& state, const cloud::CloudAccountSnapshot& snapshot) {
    auto form = element::column<Message>().spacing(kSpacing);
    const std::string email = snapshot.account ? snapshot.account->email : std::string();
    form.push(element::text("Signed in as " + email).id("settings-signed-in"));
    if (state.editing_nickname || snapshot.needs_nickname) {
        form.push(
            element::text_input<Message>("nickname", state.nickname)
                .id("settings-nickname")
                .on_input([](std::string text) { return Message(NicknameInput{std::move(text)}); })
                .on_submit(SaveNicknameRequested{}));
        form.push(
            action("Save nickname", "settings-save-nickname",
                   state.busy ? std::nullopt : std::optional<Message>(SaveNicknameRequested{})));
    } else {
        const std::string nickname = snapshot.account && snapshot.account->nickname
                                         ? *snapshot.account->nickname
                                         : std::string("(none)");
        form.push(element::row<Message>(
                      {element::text("Nickname: " + nickname),
                       action("Change", "settings-edit-nickname", Message(EditNickname{true}))})
                      .spacing(kSpacing));
    }
    form.push(toggle<SignOutEverywhereToggled>(
        "Sign out everywhere", "settings-sign-out-everywhere", state.sign_out_everywhere));
    form.push(
        element::row<Message>({action("Refresh", "settings-refresh", Message(RefreshAccount{})),
                               action("Sign out", "settings-sign-out", Message(SignOut{}))})
            .spacing(kSpacing));
    return form;
}

Element account_page(const State& state) {
    const auto snapshot = state.cloud.account.load();
    return element::column<Message>(
               {title("Account"),
                snapshot->signed_in ? signed_in_form(state, *snapshot) : signed_out_form(state),
                element::text(state.busy ? std::string(*state.busy) : std::string()),
                line(state.error, "settings-error"), line(state.info, "settings-info")})
        .spacing(kSpacing);
}

Element preferences_page(const State& state) {
    const Settings& working = state.working;
    auto fonts =
        element::pick_list<Message>(state.system_fonts.value_or(std::vector<std::string>{}),
                                    working.terminal_font_family)
            .on_select(
                [](std::string family) { return Message(FontFamilySelected{std::move(family)}); });
    std::vector<std::string> theme_names;
    for (const auto& palette : tarvex_theme::palette::builtin_palettes()) {
        theme_names.emplace_back(palette.name);
    }
    auto themes =
        element::pick_list<Message>(std::move(theme_names), working.theme)
            .id("settings-theme")
            .on_select([](std::string theme) { return Message(ThemeSelected{std::move(theme)}); });
    return element::column<Message>(
               {title("Preferences"),
                element::row<Message>(
                    {element::text("Theme").width(element::Length::fixed(kLabelWidth)),
                     themes.into()})
                    .spacing(kSpacing),
                element::row<Message>(
                    {element::text("Terminal font").width(element::Length::fixed(kLabelWidth)),
                     fonts.into()})
                    .spacing(kSpacing),
                field<FontSizeInput>("Font size", "settings-font-size", state.font_size_text,
                                     FontSizeCommit{}),
                field<LineLengthInput>("Line length", "settings-line-length",
                                       state.line_length_text, LineLengthCommit{}),
                field<ScrollbackInput>("Scrollback lines", "settings-scrollback",
                                       state.scrollback_text, ScrollbackCommit{}),
                field<SeparatorInput>("Command separator", "settings-separator",
                                      state.separator_text, SeparatorCommit{}),
                field<PrefixInput>("Raw line prefix", "settings-prefix", state.prefix_text,
                                   PrefixCommit{}),
                toggle<HidePaneHeadersToggled>("Hide pane headers", "settings-hide-headers",
                                               working.hide_pane_headers),
                toggle<LoggingToggled>("Log sessions", "settings-logging", working.logging.enabled),
                toggle<LogRawToggled>("Log raw output", "settings-log-raw",
                                      working.logging.log_raw),
                toggle<AdvancedScriptingToggled>("Advanced scripting features",
                                                 "settings-advanced-scripting",
                                                 working.advanced_scripting_features),
                toggle<AutoUpdateCheckToggled>("Check for updates automatically",
                                               "settings-auto-update",
                                               working.auto_check_for_updates)})
        .spacing(kSpacing);
}

std::string key_label(const cloud::ApiKeyInfo& key) {
    return key.name.value_or("API key") + (key.prefix ? " (" + *key.prefix + "…)" : "");
}

Element security_page(const State& state) {
    auto page = element::column<Message>({title("Security")}).spacing(kSpacing);
    page.push(line(state.security_error, "settings-security-error"));
    if (state.created_key) {
        page.push(element::text("Copy your new key now; it is not shown again."));
        page.push(element::text_input<Message>("", state.created_key->key)
                      .id("settings-created-key")
                      .selectable());
        page.push(action("Done", "settings-created-key-done", Message(CreatedKeyDismissed{})));
    }
    page.push(element::row<Message>(
                  {element::text("API keys").size(16),
                   action("Create key", "settings-create-key", Message(CreateApiKey{}))})
                  .spacing(kSpacing));
    for (const cloud::ApiKeyInfo& key : state.api_keys.value_or(std::vector<cloud::ApiKeyInfo>{})) {
        const std::string id = tarvex_platform::uuid::format_uuid(key.id);
        page.push(element::row<Message>({element::text(key_label(key)).width(element::fill),
                                         action("Revoke", "settings-revoke-key-" + id,
                                                Message(RevokeApiKey{key.id}))})
                      .spacing(kSpacing));
    }
    page.push(element::text("Signed-in sessions").size(16));
    for (const cloud::SessionInfo& session :
         state.sessions.value_or(std::vector<cloud::SessionInfo>{})) {
        const std::string id = tarvex_platform::uuid::format_uuid(session.id);
        std::string label = session.user_agent.value_or("Unknown device");
        if (session.current) label += " (this one)";
        page.push(element::row<Message>({element::text(std::move(label)).width(element::fill),
                                         action("Revoke", "settings-revoke-session-" + id,
                                                Message(RevokeSession{session.id}))})
                      .spacing(kSpacing));
    }
    return page;
}

Element page(const State& state) {
    switch (state.section) {
    case Section::Account:
        return account_page(state);
    case Section::Preferences:
        return preferences_page(state);
    case Section::Security:
        return security_page(state);
    case Section::Friends:
    case Section::Licenses:
        break;
    }
    return title(section_title(state.section));
}

} // namespace

Element settings_window_view(const State& state) {
    auto sections = element::column<Message>().spacing(4);
    for (Section section : kSections) {
        sections.push(element::button<Message>(element::text(std::string(section_title(section))))
                          .id("section-" + std::string(section_title(section)))
                          .width(element::fill)
                          .on_press(SelectSection{section}));
    }
    return element::row<Message>(
               {element::container<Message>(sections.into())
                    .width(element::Length::fixed(kSidebarWidth))
                    .padding(kPadding),
                element::container<Message>(
                    element::scrollable<Message>(page(state)).width(element::fill))
                    .padding(kPadding)
                    .width(element::fill)})
        .width(element::fill)
        .height(element::fill);
}

} // namespace tarvex_ui::windows::settings_window
