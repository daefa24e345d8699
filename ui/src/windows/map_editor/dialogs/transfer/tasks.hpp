#pragma once

#include "account/client/account_handle.hpp"
#include "task/task.hpp"
#include "windows/map_editor/dialogs/transfer/state.hpp"
#include "windows/map_editor/message.hpp"

// The transfer dialog's cloud call.
namespace tarvex_ui::windows::map_editor::dialogs {

/// Offers the ownership of `target` to the user `to`, answering `OfferSent`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
offer_transfer(const tarvex_cloud::account::client::CloudAccountHandle& cloud,
               const TransferTarget& target, UserId to);

} // namespace tarvex_ui::windows::map_editor::dialogs
