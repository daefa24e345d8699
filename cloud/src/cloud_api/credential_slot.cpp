/*
 * Implements two shared cells whose copies all point at the same atomics, so a value published
 * through one copy is seen through the others. Each published value is a new immutable object
 * swapped in whole, and a reader that has loaded one keeps it alive through its `shared_ptr`.
 */
#include "cloud_api/credential_slot.hpp"

#include <utility>

namespace tarvex_cloud::cloud_api {

CredentialSlot::CredentialSlot(std::optional<CloudCredential> credential)
    : credential_(std::make_shared<std::atomic<std::shared_ptr<const CloudCredential>>>()),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
    // The starting credential is stored directly instead of through `publish`, so it does not
    // raise the generation.
    if (credential) {
        credential_->store(std::make_shared<const CloudCredential>(std::move(*credential)));
    }
}

std::shared_ptr<const CloudCredential> CredentialSlot::credential() const {
    return credential_->load();
}

void CredentialSlot::publish(std::optional<CloudCredential> credential) const {
    // The credential goes in before the generation rises. A worker that reads `generation()` first
    // and `credential()` second may therefore pair a new credential with the old number, but not
    // an old credential with the new number.
    credential_->store(credential ? std::make_shared<const CloudCredential>(std::move(*credential))
                                  : nullptr);
    generation_->fetch_add(1);
}

std::uint64_t CredentialSlot::generation() const { return generation_->load(); }

UpgradeNoticeCell::UpgradeNoticeCell()
    : cell_(std::make_shared<std::atomic<std::shared_ptr<const std::string>>>()) {}

std::optional<std::string> UpgradeNoticeCell::load() const {
    const std::shared_ptr<const std::string> version = cell_->load();
    if (!version) return std::nullopt;
    return *version;
}

void UpgradeNoticeCell::publish(std::string version) const {
    cell_->store(std::make_shared<const std::string>(std::move(version)));
}

} // namespace tarvex_cloud::cloud_api
