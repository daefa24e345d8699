#pragma once

#include "element/element.hpp"
#include "window/window_id.hpp"

#include <array>
#include <string_view>
#include <variant>

namespace tarvex_ui::windows::settings_window {

using tarvex_toolkit::window::WindowId;

enum class Section { Account, Preferences, Security, Friends, Licenses };

inline constexpr std::array<Section, 5> kSections = {
    Section::Account, Section::Preferences, Section::Security, Section::Friends, Section::Licenses};

[[nodiscard]] std::string_view section_title(Section section);

/// The settings window. Its pages come later; for now it switches between named sections.
struct State {
    WindowId id{};
    Section section = Section::Account;
};

struct SelectSection {
    Section section = Section::Account;
};

using Message = std::variant<SelectSection>;

[[nodiscard]] State make_state(WindowId id);

/// Changes the window; the settings window hands nothing back to the application yet.
void settings_window_update(State& state, Message message);

[[nodiscard]] tarvex_toolkit::element::Element<Message> settings_window_view(const State& state);

} // namespace tarvex_ui::windows::settings_window
