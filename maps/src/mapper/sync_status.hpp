#pragma once

#include "cloud_api/cloud_error.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarvex_maps::mapper {

class Mapper;

/// Where the mapper's background sync with the cloud service stands. The codes are fixed:
/// the GUI may store or compare them.
enum class SyncState : std::uint8_t {
    /// Waiting between ticks; also after a tick that failed for a reason without a code.
    Idle = 0,
    Syncing = 1,
    NetworkError = 2,
    SignedOut = 3,
    /// The last tick completed from the area list because the sync listing was refused.
    EmailNotVerified = 4,
    ClientOutOfDate = 5,
    /// The session's maps are not remote: no sync engine runs.
    LocalOnly = 6,
};

/// One published status; never changed once published.
struct SyncStatus {
    SyncState state = SyncState::Idle;
    /// The full text of the error that ended the last failed tick; a tick start keeps it, a
    /// completed tick clears it.
    std::optional<std::string> message{};
    /// When the last tick completed; none before the first.
    std::optional<std::chrono::steady_clock::time_point> last_success{};

    friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};

using SharedSyncStatus = std::shared_ptr<const SyncStatus>;

/// The record a mapper starts with: `Idle` over a remote backend, `LocalOnly` otherwise.
[[nodiscard]] SharedSyncStatus sync_status_initial(bool remote);

/// Installs a record of `state` and `message`, keeping the current record's `last_success`.
/// Not atomic with other publishers: only the mapper's sync engine publishes.
void sync_status_publish(Mapper& mapper, SyncState state, std::optional<std::string> message);

/// The failure of a tick as the status shows it: the error's text under the state its kind
/// gives (network, signed out, client too old, otherwise `Idle`). Kinds without a state of
/// their own are unexpected and logged as "Sync tick failed: ...".
void sync_status_publish_failure(Mapper& mapper, const tarvex_cloud::cloud_api::CloudError& error);

} // namespace tarvex_maps::mapper
