#pragma once

#include "account/records/account_snapshot.hpp"
#include "cloud_api/cloud_api_client.hpp"
#include "cloud_api/cloud_error.hpp"
#include "cloud_api/credential_slot.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <memory>
#include <string_view>
#include <utility>

namespace tarvex_cloud::account::client {

using tarvex_cloud::cloud_api::cloud_error_text;
using tarvex_cloud::cloud_api::CloudApiClient;
using tarvex_cloud::cloud_api::CloudCredential;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
using tarvex_cloud::cloud_api::CloudTask;
using tarvex_cloud::cloud_api::CredentialSlot;
using tarvex_cloud::cloud_api::UpgradeNoticeCell;

/// The cloud service's address when the settings name none.
inline constexpr std::string_view kDefaultApiBaseUrl = "https://api.tarvex.app";

/// What every window and task gets of the cloud account: the application's client (whose
/// copies share the credential and the upgrade notice) and the account snapshot.
struct CloudAccountHandle {
    std::shared_ptr<const CloudApiClient> client;
    records::AccountCell account;

    const CredentialSlot& slot() const { return client->credentials; }
    const UpgradeNoticeCell& upgrade_notice() const { return client->upgrade_notice; }
};

/// A handle on a client for `base_url` sharing `slot`, with `account` as its snapshot.
[[nodiscard]] inline CloudAccountHandle cloud_account_handle(std::string_view base_url,
                                                             CredentialSlot slot,
                                                             records::AccountCell account = {}) {
    return {.client = std::make_shared<const CloudApiClient>(
                cloud_api::cloud_api_client_new(base_url, std::move(slot))),
            .account = std::move(account)};
}

/// Runs one cloud call to its end on the calling thread, a worker's: the background tasks of
/// the GUI wait here so that the GUI thread never does.
template <typename T> CloudResult<T> run_cloud_call(CloudTask<T> call) {
    boost::asio::io_context io;
    auto result = boost::asio::co_spawn(io, std::move(call), boost::asio::use_future);
    io.run();
    return result.get();
}

} // namespace tarvex_cloud::account::client
