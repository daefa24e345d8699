#pragma once

#include "account/client/cloud_api_client.hpp"
#include "account/records/records.hpp"
#include "task/task.hpp"

#include <string>
#include <utility>

namespace tarvex_ui::windows::settings {

/// A call of the cloud service on a worker, through the caller's own copy of the client (the
/// task outlives the update that made it); the answer comes back as `to_message(answer)`.
/// `name` is what tests check.
template <typename Message, typename Call, typename ToMessage>
[[nodiscard]] tarvex_toolkit::task::Task<Message>
call_cloud(const tarvex_cloud::account::client::CloudAccountHandle& cloud, std::string name,
           Call call, ToMessage to_message) {
    return tarvex_toolkit::task::perform(
        std::move(name), [client = cloud.client, call] { return call(*client); },
        std::move(to_message));
}

} // namespace tarvex_ui::windows::settings
