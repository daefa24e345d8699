/*
 * Wraps the launcher's call in a task whose message is empty on success and the error text on
 * failure.
 */
#include "components/open_web_link/open_web_link.hpp"

#include "desktop/launcher.hpp"

namespace tarvex_ui::components {

tarvex_toolkit::task::Task<std::optional<std::string>>
open_web_link(tarvex_platform::url::WebLink link) {
    namespace task = tarvex_toolkit::task;
    // The work owns the link by move, so it does not depend on this function's parameter.
    return task::perform(
        "open_web_link",
        [link = std::move(link)]() -> std::optional<std::string> {
            auto opened = tarvex_toolkit::desktop::open_web_link(link);
            if (opened) return std::nullopt;
            return opened.error().full_text();
        },
        [](std::optional<std::string> error) { return error; }, task::Pool::Blocking);
}

} // namespace tarvex_ui::components
