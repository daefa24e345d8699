#pragma once

#include "account/client/account_handle.hpp"
#include "app/cloud_account_tasks.hpp"
#include "task/task.hpp"

#include <string>
#include <utility>

namespace tarvex_ui::windows::settings {

/// A cloud call on a worker through the window's own copy of the client (the task outlives the
/// update that made it): `make_call(client)` is run to its end and its answer comes back as
/// `to_message(answer)`. `name` is what tests check.
template <typename Message, typename MakeCall, typename ToMessage>
[[nodiscard]] tarvex_toolkit::task::Task<Message>
call_cloud(const tarvex_cloud::account::client::CloudAccountHandle& cloud, std::string name,
           MakeCall make_call, ToMessage to_message) {
    return app::cloud_call_task<Message>(std::move(name), *cloud.client, std::move(make_call),
                                         std::move(to_message));
}

} // namespace tarvex_ui::windows::settings
