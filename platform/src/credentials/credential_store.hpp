#pragma once

#include "error/error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_platform::credentials {

/// Names one entry of a credential store. The store keeps one text value per name.
struct EntryName {
    std::string service;
    std::string user;
    /// The pieces the user name was built from, in order. Stores keep them apart from each
    /// other (as separate attributes, or escaped), so two entries whose user names only look
    /// alike because a piece contains the separator stay two entries. May be empty.
    std::vector<std::string> parts{};

    bool operator==(const EntryName&) const = default;
};

/// The two kinds of failure callers act on: nothing stored, or the store could not be used.
enum class StoreErrorKind {
    /// The store answered and holds no entry under the name.
    NoEntry,
    /// Everything else: no store answering (the description then starts with "credential store
    /// unavailable"), no access, a value that is not text, a name or value too long, an invalid
    /// name, several entries matching one name, or a platform failure.
    Failure,
};

/// A failure of the store. `error`'s short text is a one-line description that never holds a
/// secret.
struct StoreError {
    StoreErrorKind kind;
    Error error;
};

template <typename T> using StoreResult = Checked<T, StoreError>;

/// A store of secrets kept by the operating system. Calls are synchronous and may wait on
/// another process (a keyring unlock prompt, a slow service) up to a time-out: never call them
/// on the GUI thread. Safe to call from several threads at once.
///
/// Every call checks the name and the secret before the store sees them: service and user
/// names must be non-empty, and all texts valid UTF-8 without NUL characters and within the
/// limits of `limits.hpp`; a bad one is a `Failure` that names the fault.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    /// Stores `secret` under `name`, replacing any value stored there.
    [[nodiscard]] StoreResult<void> set_password(const EntryName& name, std::string_view secret);
    /// The value stored under `name`; `NoEntry` when there is none.
    [[nodiscard]] StoreResult<std::string> get_password(const EntryName& name);
    /// Removes the entry; `NoEntry` when there was none.
    [[nodiscard]] StoreResult<void> delete_password(const EntryName& name);

private:
    // Called with checked arguments only.
    virtual StoreResult<void> write_entry(const EntryName& name, std::string_view secret) = 0;
    virtual StoreResult<std::string> read_entry(const EntryName& name) = 0;
    virtual StoreResult<void> erase_entry(const EntryName& name) = 0;
};

/// A store for callers that have none: it keeps nothing, and every call fails as unavailable
/// ("none configured"), so they fall back to their files. Shared; safe from any thread.
[[nodiscard]] CredentialStore& no_credential_store();

/// A `NoEntry` error with the common description.
[[nodiscard]] StoreError no_entry_error();
/// A `Failure` whose description is "credential store unavailable: " + `reason`.
[[nodiscard]] StoreError unavailable_error(std::string_view reason);
/// A `Failure` whose description is "credential store failure: " + `reason`.
[[nodiscard]] StoreError failure_error(std::string_view reason);

} // namespace tarvex_platform::credentials
