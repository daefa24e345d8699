/*
 * Wraps the preparing of a session in a named task whose result comes back to the window as a
 * message.
 */
#include "windows/main_window/tasks.hpp"

namespace tarvex_ui::windows::main_window {

tarvex_toolkit::task::Task<Message> prepare_session_task(std::optional<std::filesystem::path> home,
                                                         std::string server, std::string profile,
                                                         sessions::SessionStart start) {
    // The strings are moved into the job, so it owns what it reads after this call has returned;
    // it is mutable so that it can move them on.
    return tarvex_toolkit::task::perform(
        "prepare-session",
        [home = std::move(home), server = std::move(server), profile = std::move(profile),
         start]() mutable {
            return sessions::prepare_session(home, std::move(server), std::move(profile), start);
        },
        [](sessions::PreparedSession prepared) {
            return Message(SessionPrepared{std::move(prepared)});
        });
}

} // namespace tarvex_ui::windows::main_window
