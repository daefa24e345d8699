#pragma once

#include "account/client/account_handle.hpp"
#include "mapper/mapper.hpp"
#include "task/task.hpp"
#include "windows/map_editor/message.hpp"

#include <memory>
#include <string_view>

// The secrets list's cloud calls.
namespace tarvex_ui::windows::map_editor::dialogs {

/// The secret parts of `area`, answering `SecretsLoaded` (a failure as its text).
[[nodiscard]] tarvex_toolkit::task::Task<Message>
load_secrets(const tarvex_cloud::account::client::CloudAccountHandle& cloud, const AreaId& area);
/// The name of `write_secret_marks`'s task.
inline constexpr std::string_view kWriteSecretMarksTask = "map editor: write secret marks";

/// Sets `marks` in `mapper`'s memory before the window's next message, answering
/// `SecretMarksWritten` with the maps after them before any message queued meanwhile.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
write_secret_marks(std::shared_ptr<tarvex_maps::mapper::Mapper> mapper,
                   tarvex_maps::mapper::SecretMarks marks);
/// Stores `marks` (an unmark) through the cloud client of the window's account, on a worker,
/// answering `SecretUnmarked`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
store_unmark(const tarvex_cloud::account::client::CloudAccountHandle& cloud,
             tarvex_maps::mapper::SecretMarks marks);

} // namespace tarvex_ui::windows::map_editor::dialogs
