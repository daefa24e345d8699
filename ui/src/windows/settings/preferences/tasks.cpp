#include "windows/settings/preferences/tasks.hpp"

#include "font_list/system_fonts.hpp"

namespace tarvex_ui::windows::settings::preferences {

tarvex_toolkit::task::Task<Message> load_system_fonts() {
    return tarvex_toolkit::task::perform("system_fonts",
                                         tarvex_toolkit::font_list::monospaced_font_families,
                                         [](std::vector<std::string> families) {
                                             return Message(SystemFontsLoaded{std::move(families)});
                                         });
}

} // namespace tarvex_ui::windows::settings::preferences
