#include "testing/fake_credential_store.hpp"

namespace tarvex_testing {

using tarvex_platform::credentials::EntryName;
using tarvex_platform::credentials::StoreResult;

void FakeCredentialStore::break_operation(Operation operation) {
    const std::scoped_lock lock(mutex_);
    broken_.insert(operation);
}

void FakeCredentialStore::break_all() {
    for (Operation operation : {Operation::Set, Operation::Get, Operation::Delete}) {
        break_operation(operation);
    }
}

void FakeCredentialStore::repair_all() {
    const std::scoped_lock lock(mutex_);
    broken_.clear();
}

std::optional<std::string> FakeCredentialStore::stored(const EntryName& name) const {
    const std::scoped_lock lock(mutex_);
    const auto found = entries_.find(key_of(name));
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

std::size_t FakeCredentialStore::size() const {
    const std::scoped_lock lock(mutex_);
    return entries_.size();
}

int FakeCredentialStore::calls(Operation operation) const {
    const std::scoped_lock lock(mutex_);
    const auto found = calls_.find(operation);
    return found == calls_.end() ? 0 : found->second;
}

StoreResult<void> FakeCredentialStore::write_entry(const EntryName& name, std::string_view secret) {
    const std::scoped_lock lock(mutex_);
    if (record_call(Operation::Set)) {
        return std::unexpected(
            tarvex_platform::credentials::unavailable_error("broken by the test"));
    }
    entries_[key_of(name)] = std::string(secret);
    return {};
}

StoreResult<std::string> FakeCredentialStore::read_entry(const EntryName& name) {
    const std::scoped_lock lock(mutex_);
    if (record_call(Operation::Get)) {
        return std::unexpected(
            tarvex_platform::credentials::unavailable_error("broken by the test"));
    }
    const auto found = entries_.find(key_of(name));
    if (found == entries_.end()) {
        return std::unexpected(tarvex_platform::credentials::no_entry_error());
    }
    return found->second;
}

StoreResult<void> FakeCredentialStore::erase_entry(const EntryName& name) {
    const std::scoped_lock lock(mutex_);
    if (record_call(Operation::Delete)) {
        return std::unexpected(
            tarvex_platform::credentials::unavailable_error("broken by the test"));
    }
    if (entries_.erase(key_of(name)) == 0) {
        return std::unexpected(tarvex_platform::credentials::no_entry_error());
    }
    return {};
}

bool FakeCredentialStore::record_call(Operation operation) {
    ++calls_[operation];
    return broken_.contains(operation);
}

FakeCredentialStore::Key FakeCredentialStore::key_of(const EntryName& name) {
    return {name.service, name.user, name.parts};
}

} // namespace tarvex_testing
