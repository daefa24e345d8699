/*
 * Draws the settings window: a sidebar with one button per entry of kSections, a rule, and the
 * page of the chosen section. Each section's view makes elements with its own message type, and
 * mapping them through wrapped_in lets settings_window_update route their messages back to that
 * section. Friends is the special case: it shows a prompt until social_panel_shown agrees, and its
 * panel scrolls inside itself while the other pages sit in a scrollable.
 */
#include "windows/settings/view.hpp"

#include "blocks/page_header.hpp"
#include "blocks/text_button.hpp"
#include "look/metrics.hpp"
#include "windows/settings/account/view.hpp"
#include "windows/settings/licenses/view.hpp"
#include "windows/settings/look.hpp"
#include "windows/settings/preferences/view.hpp"
#include "windows/settings/security/view.hpp"
#include "windows/settings/social/view.hpp"

#include <string>

namespace tarvex_ui::windows::settings {
namespace {

namespace element = tarvex_toolkit::element;
namespace look = tarvex_theme::look;
using Element = element::Element<Message>;

constexpr double kPagePadding = 16;
constexpr float kSidebarWidth = 140;
constexpr double kSectionTextSize = 14;

// Friends without a verified e-mail (signed out too): what to do about it, and the way there.
Element friends_prompt(const SettingsLook& look) {
    // The button sends the same SelectSection as the sidebar, so it takes the same path through
    // the update as a click on Account.
    return element::column<Message>(
               {sized_text("Friends", 20),
                sized_text("Verify your email to add friends and share maps", 14)
                    .id("settings-friends-verify"),
                blocks::text_button<Message>("Go to Account", 13, 6, 16, look.styles.primary,
                                             "settings-friends-go-to-account",
                                             SelectSection{Section::Account})})
        .spacing(12);
}

// Builds only the chosen section's page; the state of the others stays in State untouched.
Element page(const State& state, const SettingsLook& look) {
    switch (state.section) {
    case Section::Account:
        return account::account_view(state.account, look).map(wrapped_in<Account>());
    case Section::Preferences:
        return preferences::preferences_view(state.preferences, look)
            .map(wrapped_in<Preferences>());
    case Section::Security:
        return security::security_view(state.security, look).map(wrapped_in<Security>());
    case Section::Friends:
        // page_area makes the same test to choose the container. The two must agree, or the
        // self-scrolling panel would land inside a scrollable, or the prompt outside one.
        if (!social::social_panel_shown(state.social)) return friends_prompt(look);
        return social::social_panel_view(state.social, look).map(wrapped_in<Social>());
    case Section::Licenses:
        return licenses::licenses_view(state.licenses).map(wrapped_in<Licenses>());
    }
    // Reached only by a value outside the enumerators, for which section_title answers "Account".
    return blocks::page_header(std::string(section_title(state.section)));
}

// One sidebar item; the chosen section's is drawn selected.
Element section_button(std::string label, bool chosen, Section section, const SettingsLook& look) {
    // Built before `label` is moved into the text below. The id follows the visible title, as in
    // "section-Friends", so renaming a section in section_title changes its button's id too.
    const std::string id = "section-" + label;
    return element::button<Message>(element::text(std::move(label)).size(kSectionTextSize))
        .id(id)
        .width(element::fill)
        .padding(element::Padding::axes(6, 10))
        .style(chosen ? look.styles.selected : look.styles.subtle)
        .on_press(SelectSection{section});
}

Element section_list(Section chosen, const SettingsLook& look) {
    auto sections = element::column<Message>().spacing(look::kTightSpacing);
    // The sidebar's order is that of kSections, not of the enum; a section left out of that array
    // has no button.
    for (Section section : kSections) {
        sections.push(
            section_button(std::string(section_title(section)), section == chosen, section, look));
    }
    return sections;
}

// Friends scrolls its own lists, building only the rows in view; the other pages scroll whole.
Element page_area(const State& state, const SettingsLook& look) {
    auto padded =
        element::container<Message>(page(state, look)).padding(kPagePadding).width(element::fill);
    // The panel needs a bounded height to know which rows are in view, so it gets the area's
    // height directly. The prompt fails this test and scrolls like any other page. Both branches
    // use the same id, so the page is found under one name.
    if (state.section == Section::Friends && social::social_panel_shown(state.social)) {
        return padded.height(element::fill).id("settings-page");
    }
    return element::scrollable<Message>(padded)
        .id("settings-page")
        .width(element::fill)
        .height(element::fill);
}

} // namespace

// Used for the sidebar labels and, through them, for the button ids. The views point at string
// literals, so they stay valid for the whole run.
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
    return "Account";
}

Element settings_window_view(const State& state, const SettingsLook& look) {
    // The page fills what the sidebar leaves, both ways, and scrolls as a whole: a page no
    // taller than the sidebar must not make the window's rest empty.
    return element::row<Message>({element::container<Message>(section_list(state.section, look))
                                      .width(element::Length::fixed(kSidebarWidth))
                                      .padding(look::kPanePadding),
                                  element::vertical_rule(1),
                                  element::container<Message>(page_area(state, look))
                                      .width(element::fill)
                                      .height(element::fill)})
        .width(element::fill)
        .height(element::fill);
}

} // namespace tarvex_ui::windows::settings
