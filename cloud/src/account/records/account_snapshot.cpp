/*
 * Keeps the account state as constant snapshots behind one atomic pointer. Publishing swaps in a
 * new snapshot, and a reader's loaded one stays valid and unchanged for as long as it holds the
 * pointer.
 */
#include "account/records/account_snapshot.hpp"

#include <utility>

namespace tarvex_cloud::account::records {

AccountCell::AccountCell(CloudAccountSnapshot snapshot)
    : cell_(std::make_shared<std::atomic<std::shared_ptr<const CloudAccountSnapshot>>>(
          std::make_shared<const CloudAccountSnapshot>(std::move(snapshot)))) {}

std::shared_ptr<const CloudAccountSnapshot> AccountCell::load() const { return cell_->load(); }

void AccountCell::publish(CloudAccountSnapshot snapshot) const {
    // The last store wins: callers that load, edit and publish must not overlap, or one edit is
    // lost.
    cell_->store(std::make_shared<const CloudAccountSnapshot>(std::move(snapshot)));
}

std::optional<std::string> cloud_account_nickname(const CloudAccountSnapshot& snapshot) {
    if (!snapshot.account) return std::nullopt;
    return snapshot.account->nickname;
}

CloudAccountSnapshot initial_snapshot(bool token_restored,
                                      const std::optional<AccountInfo>& stored) {
    CloudAccountSnapshot snapshot;
    snapshot.signed_in = token_restored;
    snapshot.refreshing = token_restored;
    // `account` stays empty even with a stored record, so `cloud_account_nickname` gives none at
    // first.
    if (stored) {
        snapshot.email_verified = stored->email_verified;
        snapshot.needs_nickname = stored->needs_nickname;
    }
    return snapshot;
}

} // namespace tarvex_cloud::account::records
