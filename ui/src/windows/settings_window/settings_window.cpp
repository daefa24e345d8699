/*
 * Draws a settings window as a column of section buttons beside a pane that names the chosen
 * section. Pressing a button sends SelectSection, settings_window_update stores its section in the
 * state, and the next view reads it from there. The buttons and the heading take their text from
 * section_title.
 */
#include "windows/settings_window/settings_window.hpp"

#include <string>

namespace tarvex_ui::windows::settings_window {
namespace {

namespace element = tarvex_toolkit::element;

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
    // Reached only by a value that matches no case, which then reads as Account.
    return "Account";
}

State make_state(WindowId id) { return State{.id = id, .section = Section::Account}; }

void settings_window_update(State& state, Message message) {
    // Takes SelectSection alone: std::get throws std::bad_variant_access for any other message.
    state.section = std::get<SelectSection>(message).section;
}

element::Element<Message> settings_window_view(const State& state) {
    auto sections = element::column<Message>().spacing(4);
    // Buttons follow the order of kSections, and their ids come from the titles, as in
    // "section-Account", so renaming a title changes its id.
    for (Section section : kSections) {
        sections.push(element::button<Message>(element::text(std::string(section_title(section))))
                          .id("section-" + std::string(section_title(section)))
                          .width(element::fill)
                          .on_press(SelectSection{section}));
    }
    return element::row<Message>(
               {element::container<Message>(sections.into())
                    .width(element::Length::fixed(180))
                    .padding(12),
                element::container<Message>(
                    element::text("Settings: " + std::string(section_title(state.section)))
                        .size(22))
                    .padding(12)
                    .width(element::fill)})
        .width(element::fill)
        .height(element::fill);
}

} // namespace tarvex_ui::windows::settings_window
