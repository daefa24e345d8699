/*
 * Builds the settings window as an element tree from a const State: a sidebar of section buttons
 * beside the page for the current section. Nothing is changed here; each control carries a
 * Message, and the next draw shows whatever the update code made of it. The small helpers at the
 * top give the pages their shared labels, inputs and buttons, and page() picks the builder.
 * Settings controls read the working copy or the text typed so far, while account details come
 * from a snapshot loaded from the cloud handle. Messages of the nested colour picker and friends
 * panel are mapped into this window's Message type.
 */
#include "markdown/view.hpp"

#include "palette/theme_palette.hpp"
#include "prefs/theme_tweaks.hpp"
#include "uuid/uuid.hpp"
#include "widgets/color_picker/color_picker.hpp"
#include "windows/settings_window/settings_window.hpp"

#include <array>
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

// Absent text gives an empty element, so callers can list the line unconditionally instead of
// branching around it.
Element line(const std::optional<std::string>& text, std::string id) {
    if (!text) return Element();
    return element::text(*text).id(std::move(id));
}

// Passing nullopt leaves the button without a press message, which is how the forms below disable
// an action while another is running.
Element action(std::string label, std::string id, std::optional<Message> message) {
    return element::button<Message>(element::text(std::move(label)))
        .id(std::move(id))
        .on_press_maybe(std::move(message));
}

// A labelled input that commits on Enter and when it loses the focus.
template <typename Input>
Element field(std::string label, std::string id, const std::string& value, Message commit) {
    // `value` is the text held in the state: a keystroke sends Input, and the new text shows once
    // the state has taken it. The same `commit` is attached to submit and blur, so pressing Enter
    // and then leaving the field sends it twice; its handler must tolerate a repeat with unchanged
    // text.
    return element::row<Message>(
               {element::text(std::move(label)).width(element::Length::fixed(kLabelWidth)),
                element::text_input<Message>("", value)
                    .id(std::move(id))
                    .on_input([](std::string text) { return Message(Input{std::move(text)}); })
                    .on_submit(commit)
                    .on_blur(commit)})
        .spacing(kSpacing);
}

// Toggled has to be constructible from a single bool in braces. The box draws `on` as given, so a
// click shows as a change only after the update code has stored the new value.
template <typename Toggled> Element toggle(std::string label, std::string id, bool on) {
    return element::checkbox<Message>(std::move(label), on)
        .id(std::move(id))
        .on_toggle([](bool value) { return Message(Toggled{value}); });
}

// Sign-in has two steps, and pending_address alone decides which is drawn: without one the form
// asks for an email, with one it asks for the code sent there.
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
        // While `busy` is set the button stays visible but has no message, so a second click
        // cannot request another code.
        form.push(action("Email me a code", "settings-email-code",
                         busy ? std::nullopt : std::optional<Message>(EmailCodeRequested{})));
        return form;
    }
    form.push(element::text("Enter the code we sent to " + *state.pending_address));
    form.push(element::text_input<Message>("123456", state.code)
                  .id("settings-code")
                  .on_input([](std::string text) { return Message(CodeInput{std::move(text)}); })
                  .on_submit(VerifyRequested{}));
    // Verify and Send again wait for the running action, but changing the address stays possible.
    // It sends an empty pending address, and once that is stored the form is back at the email
    // step with the typed email still in the state.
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

Element signed_in_form(const State& state, const cloud_records::CloudAccountSnapshot& snapshot) {
    auto form = element::column<Message>().spacing(kSpacing);
    // The snapshot can be signed in without an account record, so the pointer-like member is
    // tested first and the email falls back to an empty string.
    const std::string email = snapshot.account ? snapshot.account->email : std::string();
    form.push(element::text("Signed in as " + email).id("settings-signed-in"));
    // needs_nickname forces the editor open even when the user didn't ask for it, and while it
    // holds, clearing editing_nickname alone won't close the editor.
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
        // The account is tested before its nickname because the second test reads through the
        // first. If either is missing the label reads "Nickname: (none)".
        const std::string nickname = snapshot.account && snapshot.account->nickname
                                         ? *snapshot.account->nickname
                                         : std::string("(none)");
        form.push(element::row<Message>(
                      {element::text("Nickname: " + nickname),
                       action("Change", "settings-edit-nickname", Message(EditNickname{true}))})
                      .spacing(kSpacing));
    }
    // Only records the choice for a later sign-out; the Sign out button's own message doesn't
    // carry it, so the handler has to take it from the state.
    form.push(toggle<SignOutEverywhereToggled>(
        "Sign out everywhere", "settings-sign-out-everywhere", state.sign_out_everywhere));
    form.push(
        element::row<Message>({action("Refresh", "settings-refresh", Message(RefreshAccount{})),
                               action("Sign out", "settings-sign-out", Message(SignOut{}))})
            .spacing(kSpacing));
    return form;
}

Element account_page(const State& state) {
    // Loaded once and held for the whole build, so the signed_in test and the form drawn from it
    // see the same snapshot even if the account changes meanwhile.
    const auto snapshot = state.cloud.account.load();
    // The busy text keeps its place in the column when idle, as an empty string, while the error
    // and info lines become empty elements.
    return element::column<Message>(
               {title("Account"),
                snapshot->signed_in ? signed_in_form(state, *snapshot) : signed_out_form(state),
                element::text(state.busy ? std::string(*state.busy) : std::string()),
                line(state.error, "settings-error"), line(state.info, "settings-info")})
        .spacing(kSpacing);
}

constexpr double kSwatchSize = 22;

// The palette slots the theme editor offers, in the order they are shown.
constexpr std::array<std::string_view, 23> kColorSlots = {
    "foreground", "background", "selection", "input_background",
    "echo",       "output",     "warn",      "ansi0",
    "ansi1",      "ansi2",      "ansi3",     "ansi4",
    "ansi5",      "ansi6",      "ansi7",     "ansi8",
    "ansi9",      "ansi10",     "ansi11",    "ansi12",
    "ansi13",     "ansi14",     "ansi15"};

// Dragging sends TweakChanged with the slider's `which` and the value narrowed to float, within -1
// to 1 in steps of 0.01. Letting go sends TweakCommitted, which doesn't name the slider, so its
// handler must work from what the earlier changes stored.
Element tweak_slider(std::string label, Tweak which, float value) {
    return element::row<Message>(
               {element::text(std::move(label)).width(element::Length::fixed(kLabelWidth)),
                element::slider<Message>(-1, 1, value)
                    .step(0.01)
                    .on_change([which](double moved) {
                        return Message(TweakChanged{static_cast<float>(moved), which});
                    })
                    .on_release(TweakCommitted{})
                    .into()})
        .spacing(kSpacing);
}

// The slot name serves both as the element id and as the click's payload, so it must be a name
// that the palette lookup understands. Selection shows as a white border 2 wide; otherwise the
// border is transparent with width 0.
Element swatch(std::string_view slot, const tarvex_toolkit::element::Color& color, bool selected) {
    element::ContainerStyle style;
    style.background = color;
    style.border = {.color = selected ? element::Color::white() : element::Color::transparent(),
                    .width = selected ? 2.0F : 0.0F,
                    .radius = element::Radius::all(3)};
    // The button has no padding, so its face is just the coloured square. The empty text is there
    // only to give the container a child.
    return element::button<Message>(element::container<Message>(element::text(""))
                                        .width(element::Length::fixed(kSwatchSize))
                                        .height(element::Length::fixed(kSwatchSize))
                                        .style(std::move(style)))
        .id("settings-slot-" + std::string(slot))
        .padding(0)
        .on_press(ColorSlotClicked{std::string(slot)});
}

// The adjustment sliders, the palette's slots and, for the chosen slot, the colour picker.
Element theme_editor(const State& state) {
    // Adjustments are stored per theme, under the name of the palette that theme_find returns and
    // not under the raw theme setting. Code that writes them must use the same key, or the sliders
    // would not show the stored values.
    const auto tweaks_found = state.working.theme_tweaks.find(
        std::string(tarvex_theme::palette::theme_find(state.working.theme).name));
    // A theme with no stored adjustments gets a default-constructed set. find is used because
    // indexing would insert an entry, which a const state doesn't allow.
    const tarvex_records::settings::ThemeTweaks tweaks =
        tweaks_found == state.working.theme_tweaks.end() ? tarvex_records::settings::ThemeTweaks{}
                                                         : tweaks_found->second;
    // Computed from the working settings on each draw, so the swatches follow edits as soon as
    // they are in the working copy.
    const prefs::TerminalPalette palette = prefs::effective_palette(state.working);
    auto card =
        element::column<Message>({tweak_slider("Brightness", Tweak::Brightness, tweaks.brightness),
                                  tweak_slider("Contrast", Tweak::Contrast, tweaks.contrast),
                                  tweak_slider("Saturation", Tweak::Saturation, tweaks.saturation),
                                  tweak_slider("Background", Tweak::Background, tweaks.background)})
            .spacing(kSpacing);
    auto swatches = element::row<Message>().spacing(4);
    for (std::string_view slot : kColorSlots) {
        // A slot for which the palette gives no colour is left out, so the row can hold fewer
        // swatches than the slot table has names.
        const auto color = prefs::theme_color_slot_get(palette, slot);
        if (!color) continue;
        // The optional is tested before its slot is read; with no picker open, no swatch is marked
        // as selected.
        swatches.push(swatch(slot, *color, state.color_picker && state.color_picker->slot == slot));
    }
    card.push(swatches);
    if (state.color_picker) {
        const ColorPickerState& picker = *state.color_picker;
        // The hex text is worked out from the picker's HSV value, the same one the picker is drawn
        // with, so the two cannot disagree within one draw.
        card.push(element::text(picker.slot + "  " +
                                widgets::color_picker::rgb_to_hex(
                                    widgets::color_picker::hsv_to_rgb(picker.hsv)))
                      .id("settings-picker-slot"));
        // The picker has its own edit type; map wraps each edit in ColorPicked so that it can
        // travel as a message of this window. The edit doesn't name the slot, which the handler
        // has to take from the open picker state.
        card.push(Element(widgets::color_picker::color_picker_view(picker.hsv)
                              .map([](widgets::color_picker::ColorPickerEdit edit) {
                                  return Message(ColorPicked{edit});
                              })));
        card.push(action("Reset colour", "settings-slot-reset", Message(ColorSlotReset{})));
    }
    // Outside the picker branch, because both resets concern the theme as a whole and don't need a
    // chosen slot.
    card.push(element::row<Message>(
                  {action("Reset adjustments", "settings-tweaks-reset", Message(TweaksReset{})),
                   action("Clear colour overrides", "settings-overrides-clear",
                          Message(OverridesCleared{}))})
                  .spacing(kSpacing));
    return card;
}

Element preferences_page(const State& state) {
    const Settings& working = state.working;
    // The font list is optional; until it is there the picker gets no choices but is still given
    // the current family.
    auto fonts =
        element::pick_list<Message>(state.system_fonts.value_or(std::vector<std::string>{}),
                                    working.terminal_font_family)
            .on_select(
                [](std::string family) { return Message(FontFamilySelected{std::move(family)}); });
    // The names are copied into strings because the pick list takes a vector of its own. They keep
    // the order of the built-in palettes.
    std::vector<std::string> theme_names;
    for (const auto& palette : tarvex_theme::palette::builtin_palettes()) {
        theme_names.emplace_back(palette.name);
    }
    auto themes =
        element::pick_list<Message>(std::move(theme_names), working.theme)
            .id("settings-theme")
            .on_select([](std::string theme) { return Message(ThemeSelected{std::move(theme)}); });
    // The text fields show separate strings from the state, not the settings themselves, so
    // half-typed input such as "1" on the way to "14" survives a redraw and needn't be a valid
    // setting. The toggles read the working settings directly, except Adjust colours, which is
    // window state and decides whether the theme editor is built at all.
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
                                               working.auto_check_for_updates),
                toggle<AdjustColorsToggled>("Adjust colours", "settings-adjust-colors",
                                            state.colors_expanded),
                state.colors_expanded ? theme_editor(state) : Element()})
        .spacing(kSpacing);
}

// A key named "build" with prefix "ab12" gives "build (ab12…)"; with neither it gives "API key".
// The parentheses around the conditional matter, since + binds tighter than ?: and would otherwise
// become part of the condition.
std::string key_label(const cloud_records::ApiKeyInfo& key) {
    return key.name.value_or("API key") + (key.prefix ? " (" + *key.prefix + "…)" : "");
}

Element security_page(const State& state) {
    auto page = element::column<Message>({title("Security")}).spacing(kSpacing);
    page.push(line(state.security_error, "settings-security-error"));
    // The new key is drawn for as long as created_key is set. Done sends the message meant to
    // dismiss it, so clearing that member is what takes the key off the page.
    if (state.created_key) {
        page.push(element::text("Copy your new key now; it is not shown again."));
        // The input has no on_input handler, so typing sends nothing; it is an input so that the
        // key can be selected for copying.
        page.push(element::text_input<Message>("", state.created_key->key)
                      .id("settings-created-key")
                      .selectable());
        page.push(action("Done", "settings-created-key-done", Message(CreatedKeyDismissed{})));
    }
    page.push(element::row<Message>(
                  {element::text("API keys").size(16),
                   action("Create key", "settings-create-key", Message(CreateApiKey{}))})
                  .spacing(kSpacing));
    // A list that is not loaded and an empty one look alike here: the heading with no rows.
    // value_or returns a vector by value, and the range-for keeps that temporary alive until the
    // loop ends.
    for (const cloud_records::ApiKeyInfo& key :
         state.api_keys.value_or(std::vector<cloud_records::ApiKeyInfo>{})) {
        // The formatted id goes into the button id so that each row's Revoke has its own, even for
        // keys with equal names; the message carries the raw id.
        const std::string id = tarvex_platform::uuid::format_uuid(key.id);
        page.push(element::row<Message>({element::text(key_label(key)).width(element::fill),
                                         action("Revoke", "settings-revoke-key-" + id,
                                                Message(RevokeApiKey{key.id}))})
                      .spacing(kSpacing));
    }
    page.push(element::text("Signed-in sessions").size(16));
    for (const cloud_records::SessionInfo& session :
         state.sessions.value_or(std::vector<cloud_records::SessionInfo>{})) {
        const std::string id = tarvex_platform::uuid::format_uuid(session.id);
        std::string label = session.user_agent.value_or("Unknown device");
        // Marks the session the service reports as current, which has a Revoke button like the
        // others, so the user can tell which one it is.
        if (session.current) label += " (this one)";
        page.push(element::row<Message>({element::text(std::move(label)).width(element::fill),
                                         action("Revoke", "settings-revoke-session-" + id,
                                                Message(RevokeSession{session.id}))})
                      .spacing(kSpacing));
    }
    return page;
}

Element friends_page(const State& state) {
    auto page = element::column<Message>({title("Friends")}).spacing(kSpacing);
    // The sign-in test comes first: a signed-out user should be told to sign in, not to verify an
    // email.
    if (!state.cloud.account.load()->signed_in) {
        page.push(element::text("Sign in on the Account page to see your friends."));
        return page;
    }
    // Two sources can ask for verification: a friends request that was refused, or the account
    // snapshot itself. Either hides the panel, so both have to be clear before friends are shown.
    if (state.social.email_verification_needed || !state.cloud.account.load()->email_verified) {
        page.push(element::text("Verify your email to use Friends.").id("settings-friends-verify"));
        return page;
    }
    // The panel speaks its own Message type; map wraps it in Social, and the update code must
    // unwrap it and pass it to the panel's update.
    page.push(Element(social::social_panel_view(state.social).map([](social::Message message) {
        return Message(Social{std::move(message)});
    })));
    return page;
}

Element licenses_page(const State& state) {
    // Without the licence text there is just the heading. With it, a clicked link becomes a
    // message carrying the URL, so nothing is opened from the view.
    if (!state.licenses) return title("Licenses");
    return tarvex_toolkit::markdown::view<Message>(
        *state.licenses, tarvex_toolkit::markdown::Settings{}, tarvex_toolkit::markdown::Style{},
        [](std::string url) { return Message(LicenseLinkClicked{std::move(url)}); });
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
        return friends_page(state);
    case Section::Licenses:
        return licenses_page(state);
    }
    // Reached only when the value matches no case. The switch has no default, which lets compilers
    // warn when a new section is added without a page.
    return title(section_title(state.section));
}

} // namespace

Element settings_window_view(const State& state) {
    auto sections = element::column<Message>().spacing(4);
    for (Section section : kSections) {
        // The section title is both the label and the tail of the id, so two sections must not
        // share a title, and renaming one also changes its button id.
        sections.push(element::button<Message>(element::text(std::string(section_title(section))))
                          .id("section-" + std::string(section_title(section)))
                          .width(element::fill)
                          .on_press(SelectSection{section}));
    }
    // Only the page sits inside the scrollable, so the sidebar keeps its place and fixed width
    // while a long page scrolls.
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
