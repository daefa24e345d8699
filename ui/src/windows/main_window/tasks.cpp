#include "windows/main_window/tasks.hpp"

namespace tarvex_ui::windows::main_window {

tarvex_toolkit::task::Task<Message> prepare_session(std::optional<std::filesystem::path> home,
                                                    std::string server, std::string profile,
                                                    OpenAs open_as) {
    return tarvex_toolkit::task::perform(
        "prepare-session",
        [home = std::move(home), server = std::move(server), profile = std::move(profile),
         connect = open_as == OpenAs::Connected]() mutable {
            return sessions::prepare_session(home, std::move(server), std::move(profile), connect);
        },
        [](sessions::PreparedSession prepared) {
            return Message(SessionPrepared{std::move(prepared)});
        });
}

} // namespace tarvex_ui::windows::main_window
