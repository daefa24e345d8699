#pragma once

#include "settings/account.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_cloud::account::records {

using tarvex_records::settings::AccountInfo;

/// The account's status after the service ended its session, until the next sign-in.
inline constexpr std::string_view kSessionEndedStatus = "Signed out: the service ended this session.";

/// What the views and tasks know of the cloud account; replaced as a whole, never in place.
struct CloudAccountSnapshot {
    std::optional<AccountInfo> account{};
    std::optional<std::string> dismissed_upgrade_version{};
    std::optional<std::string> offered_upgrade_version{};
    bool signed_in = false;
    bool refreshing = false;
    bool email_verified = false;
    bool needs_nickname = false;
    bool out_of_date = false;
    std::optional<std::string> status{};

    bool operator==(const CloudAccountSnapshot&) const = default;
};

/// The shared, atomically swapped account snapshot; copies share the cell.
class AccountCell {
public:
    AccountCell() : AccountCell(CloudAccountSnapshot{}) {}
    explicit AccountCell(CloudAccountSnapshot snapshot);

    std::shared_ptr<const CloudAccountSnapshot> load() const;
    void publish(CloudAccountSnapshot snapshot) const;

private:
    std::shared_ptr<std::atomic<std::shared_ptr<const CloudAccountSnapshot>>> cell_;
};

/// The account's nickname, when there is an account and it has one.
[[nodiscard]] std::optional<std::string>
cloud_account_nickname(const CloudAccountSnapshot& snapshot);

/// The snapshot boot starts from: signed in (and refreshing) exactly when a token was
/// restored; the two account flags from the stored account record.
[[nodiscard]] CloudAccountSnapshot initial_snapshot(bool token_restored,
                                                    const std::optional<AccountInfo>& stored);

} // namespace tarvex_cloud::account::records
