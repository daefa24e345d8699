#pragma once

#include "credentials/credential_store.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tarvex_testing {

/// An in-memory credential store for tests of code that keeps secrets. It checks names and
/// secrets like every store, keeps entries apart by service, user and parts, and can be told
/// to fail, per operation, the way an unreachable store does. Safe to use from several threads.
class FakeCredentialStore final : public tarvex_platform::credentials::CredentialStore {
public:
    enum class Operation { Set, Get, Delete };

    /// From now on `operation` fails with "credential store unavailable" (a `Failure`);
    /// stored entries stay as they are.
    void break_operation(Operation operation);
    /// Breaks every operation.
    void break_all();
    /// Makes every operation work again.
    void repair_all();

    /// The value stored under `name`, read past any broken operation; none when nothing is.
    std::optional<std::string> stored(const tarvex_platform::credentials::EntryName& name) const;
    /// Number of entries held.
    std::size_t size() const;
    /// How often `operation` reached the store (calls refused for a bad name do not count).
    int calls(Operation operation) const;

private:
    using Key = std::tuple<std::string, std::string, std::vector<std::string>>;

    tarvex_platform::credentials::StoreResult<void>
    write_entry(const tarvex_platform::credentials::EntryName& name,
                std::string_view secret) override;
    tarvex_platform::credentials::StoreResult<std::string>
    read_entry(const tarvex_platform::credentials::EntryName& name) override;
    tarvex_platform::credentials::StoreResult<void>
    erase_entry(const tarvex_platform::credentials::EntryName& name) override;

    /// Counts the call; true when `operation` is broken. Needs `mutex_` held.
    bool record_call(Operation operation);
    static Key key_of(const tarvex_platform::credentials::EntryName& name);

    mutable std::mutex mutex_;
    std::map<Key, std::string> entries_;
    std::map<Operation, int> calls_;
    std::set<Operation> broken_;
};

} // namespace tarvex_testing
