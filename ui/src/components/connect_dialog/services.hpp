#pragma once

#include "components/connect_dialog/message.hpp"
#include "error/error.hpp"
#include "models/credential_entries.hpp"
#include "task/task.hpp"

#include <filesystem>
#include <string_view>

namespace tarvex_ui::components::connect_dialog {

/// The folder holding the servers, or the error "no home folder" when the services hold none.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
home_dir(const ConnectServices& services);

/// What the password functions work with. Borrows `services.store`: keep `services` alive
/// while the context is used.
[[nodiscard]] tarvex_core::models::SecretContext secret_context(const ConnectServices& services);

/// Whether `name` may name a new server or profile: not empty, and only letters and digits in
/// the Unicode sense, "_" and "-".
[[nodiscard]] bool is_valid_record_name(std::string_view name);

} // namespace tarvex_ui::components::connect_dialog

namespace tarvex_ui::components::connect_dialog {

/// A task's result as the dialog shows it: a failure becomes its outermost message alone.
template <typename T> [[nodiscard]] Outcome<T> to_outcome(tarvex_platform::Result<T> result) {
    if (!result) return std::unexpected(result.error().short_text());
    return std::move(*result);
}

} // namespace tarvex_ui::components::connect_dialog

namespace tarvex_ui::components::connect_dialog {

/// A file task on the blocking pool: `work(home)` once the home folder is found (its error
/// passes through otherwise), the outcome turned into a message by `to_message`.
template <typename T, typename Work, typename ToMessage>
[[nodiscard]] tarvex_toolkit::task::Task<Message>
task_in_home(std::string name, ConnectServices services, Work work, ToMessage to_message) {
    return tarvex_toolkit::task::perform(
        std::move(name),
        [services = std::move(services), work = std::move(work)]() -> tarvex_platform::Result<T> {
            auto home = home_dir(services);
            if (!home) return std::unexpected(std::move(home.error()));
            return work(*home);
        },
        [to_message = std::move(to_message)](tarvex_platform::Result<T> result) -> Message {
            return to_message(to_outcome(std::move(result)));
        },
        tarvex_toolkit::task::Pool::Blocking);
}

} // namespace tarvex_ui::components::connect_dialog
