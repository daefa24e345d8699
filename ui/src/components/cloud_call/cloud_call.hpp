#pragma once

#include "account/client/account_handle.hpp"
#include "cloud_api/cloud_error.hpp"
#include "task/task.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvex_ui::components {

/// A cloud call run to its end on a worker through a copy of `cloud`'s client (the task
/// outlives the update that made it): `make_call(client)` builds the call on the worker, and
/// its answer comes back on the GUI thread as `to_message(answer)`. `name` is what tests check.
template <typename Message, typename MakeCall, typename ToMessage>
[[nodiscard]] tarvex_toolkit::task::Task<Message>
cloud_call_task(const tarvex_cloud::account::client::CloudAccountHandle& cloud, std::string name,
                MakeCall make_call, ToMessage to_message) {
    return tarvex_toolkit::task::perform(
        std::move(name),
        [client = *cloud.client, make_call = std::move(make_call)] {
            return tarvex_cloud::account::client::run_cloud_call(make_call(client));
        },
        std::move(to_message));
}

/// Whether the service refused the stored session itself (revoked, expired, unknown), or
/// there is none: either way the program is no longer signed in.
[[nodiscard]] bool is_rejected_session(const tarvex_cloud::cloud_api::CloudError& error);

/// What a failed connection to the service reads as, in every window.
inline constexpr std::string_view kServiceUnreachable =
    "Network error: could not talk to the tarvex service. Check your connection and try again.";

/// `kServiceUnreachable` when no answer came from the service at all (the HTTP library's own
/// account of the failure, with ports and timings, goes to the log instead); nothing for an
/// answer the service gave, whose text is the caller's to word.
[[nodiscard]] std::optional<std::string>
unreachable_service_text(const tarvex_cloud::cloud_api::CloudError& error);

} // namespace tarvex_ui::components
