#pragma once

#include "compiler/warnings.hpp"
#include "components/connect_dialog/message.hpp"
#include "components/connect_dialog/services.hpp"
#include "error/error.hpp"
#include "task/task.hpp"

#include <filesystem>
#include <string>
#include <utility>

namespace tarvex_ui::components::connect_dialog {

using Task = tarvex_toolkit::task::Task<Message>;

TARVEX_BOGUS_UNINITIALIZED_BEGIN
/// A file task on the blocking pool: `work(home)` once the home folder is found (its error
/// passes through otherwise), the outcome turned into a message by `to_message`.
template <typename T, typename Work, typename ToMessage>
[[nodiscard]] Task task_in_home(std::string name, ConnectServices services, Work work,
                                ToMessage to_message) {
    return tarvex_toolkit::task::perform(
        std::move(name),
        [services = std::move(services), work = std::move(work)]() -> tarvex_platform::Result<T> {
            auto home = home_dir(services);
            if (!home) return std::unexpected(std::move(home.error()));
            return work(*home);
        },
        [to_message = std::move(to_message)](tarvex_platform::Result<T> result) -> Message {
            return to_message(std::move(result));
        },
        tarvex_toolkit::task::Pool::Blocking);
}
TARVEX_BOGUS_UNINITIALIZED_END

/// Lists the servers below the home folder and the first one's profiles in the background,
/// answering `ServersLoaded`.
[[nodiscard]] Task task_load_servers(ConnectServices services);

} // namespace tarvex_ui::components::connect_dialog
