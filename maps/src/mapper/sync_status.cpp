#include "mapper/sync_status.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"

#include <utility>

namespace tarvex_maps::mapper {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_maps::sync::sync_engine"};

using tarvex_cloud::cloud_api::CloudError;

std::optional<SyncState> failure_state(const CloudError& error) {
    if (error.is<CloudError::Network>()) return SyncState::NetworkError;
    if (error.is<CloudError::Authentication>() || error.is<CloudError::NotSignedIn>()) {
        return SyncState::SignedOut;
    }
    if (error.is<CloudError::ClientOutOfDate>()) return SyncState::ClientOutOfDate;
    return std::nullopt;
}

} // namespace

SharedSyncStatus sync_status_initial(bool remote) {
    return std::make_shared<const SyncStatus>(
        SyncStatus{.state = remote ? SyncState::Idle : SyncState::LocalOnly});
}

void sync_status_publish(Mapper& mapper, SyncState state, std::optional<std::string> message) {
    auto last_success = mapper.sync_status()->last_success;
    mapper.publish_sync_status(std::make_shared<const SyncStatus>(
        SyncStatus{.state = state, .message = std::move(message), .last_success = last_success}));
}

void sync_status_publish_failure(Mapper& mapper, const CloudError& error) {
    std::string text = tarvex_cloud::cloud_api::cloud_error_text(error);
    const std::optional<SyncState> state = failure_state(error);
    if (!state) logging::warn(kLog, "Sync tick failed: {}", text);
    sync_status_publish(mapper, state.value_or(SyncState::Idle), std::move(text));
}

} // namespace tarvex_maps::mapper
