#pragma once

#include "account/client/account_handle.hpp"
#include "account/records/account_snapshot.hpp"

#include <chrono>
#include <optional>
#include <utility>

// What a test of one window needs of the application: a cloud account that never answers and
// the test clock. Kept apart from the application's fixture so such a test compiles without it.
namespace tarvex_ui::testing {

namespace cloud_account = tarvex_cloud::account::client;
namespace cloud_records = tarvex_cloud::account::records;

/// A cloud account handle, signed in or not, on an address where nothing answers.
inline cloud_account::CloudAccountHandle cloud_handle(bool signed_in = false) {
    cloud_account::CredentialSlot slot(
        signed_in ? std::optional(cloud_account::CloudCredential{"token"}) : std::nullopt);
    cloud_records::CloudAccountSnapshot snapshot;
    snapshot.signed_in = signed_in;
    return cloud_account::cloud_account_handle("http://127.0.0.1:9", std::move(slot),
                                               cloud_records::AccountCell(snapshot));
}

/// The time the test clock shows.
inline constexpr std::chrono::system_clock::time_point kTestNow{std::chrono::hours(480'000)};

} // namespace tarvex_ui::testing
