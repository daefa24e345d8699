#include "windows/settings/view.hpp"

#include "blocks/page_header.hpp"
#include "look/metrics.hpp"
#include "windows/settings/account/view.hpp"
#include "windows/settings/licenses/view.hpp"
#include "windows/settings/preferences/view.hpp"
#include "windows/settings/security/view.hpp"
#include "windows/settings/social/view.hpp"

#include <string>

namespace tarvex_ui::windows::settings {
namespace {

namespace element = tarvex_toolkit::element;
namespace look = tarvex_theme::look;
using Element = element::Element<Message>;

Element page(const State& state) {
    switch (state.section) {
    case Section::Account:
        return account::account_view(state.account).map(wrapped_in<Account>());
    case Section::Preferences:
        return preferences::preferences_view(state.preferences).map(wrapped_in<Preferences>());
    case Section::Security:
        return security::security_view(state.security).map(wrapped_in<Security>());
    case Section::Friends:
        return social::social_panel_view(state.social).map(wrapped_in<Social>());
    case Section::Licenses:
        return licenses::licenses_view(state.licenses).map(wrapped_in<Licenses>());
    }
    return blocks::page_header(std::string(section_title(state.section)));
}

Element section_list() {
    auto sections = element::column<Message>().spacing(look::kTightSpacing);
    for (Section section : kSections) {
        const std::string title(section_title(section));
        sections.push(element::button<Message>(element::text(title))
                          .id("section-" + title)
                          .width(element::fill)
                          .on_press(SelectSection{section}));
    }
    return sections;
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
    return "Account";
}

Element settings_window_view(const State& state) {
    return element::row<Message>(
               {element::container<Message>(section_list())
                    .width(element::Length::fixed(look::kSidebarWidth))
                    .padding(look::kPanePadding),
                element::container<Message>(
                    element::scrollable<Message>(page(state)).width(element::fill))
                    .padding(look::kPanePadding)
                    .width(element::fill)})
        .width(element::fill)
        .height(element::fill);
}

} // namespace tarvex_ui::windows::settings
