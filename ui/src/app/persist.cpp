/*
 * Turns a blocking write into a task whose closing message carries the name of what was written
 * and, only on failure, the full error text.
 */
#include "app/persist.hpp"

namespace tarvex_ui::app {

tarvex_toolkit::task::Task<AppMessage>
persist_in_background(std::string what, std::function<tarvex_platform::Result<void>()> write) {
    namespace task = tarvex_toolkit::task;
    return task::perform(
        "persist " + what, std::move(write),
        [what](tarvex_platform::Result<void> written) {
            return AppMessage(message::Persisted{
                what, written ? std::nullopt : std::optional(written.error().full_text())});
        },
        task::Pool::Blocking);
}

} // namespace tarvex_ui::app
