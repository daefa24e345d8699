#pragma once

#include "error/error.hpp"
#include "json/record.hpp"
#include "script_packages/permissions.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A server's installed packages live in "tarvex.lock.json" in the server's folder. Every
// operation reads the file afresh and every change writes it whole, through a temporary file
// and under the file's path lock, so a session's runtime thread and a GUI task changing the
// same lock never lose each other's changes.

namespace tarvex_records::script_packages {

/// Start of the specifier of a package kept in the server's local packages folder.
inline constexpr std::string_view kLocalPackagePrefix = "tarvex://local/";
/// Start of the specifier of every package.
inline constexpr std::string_view kPackageSpecifierPrefix = "tarvex://";
inline constexpr std::string_view kPackageLockFileName = "tarvex.lock.json";

/// "tarvex://" + owner + "/" + name: how the lock, the parameter values and the package
/// secrets name a package of the cloud service.
[[nodiscard]] std::string package_specifier(std::string_view owner, std::string_view name);

/// The package follows the newest version the service resolves.
struct AutoUpdate {
    bool operator==(const AutoUpdate&) const = default;
};
/// The package stays on `version`.
struct PinnedVersion {
    std::string version;
    bool operator==(const PinnedVersion&) const = default;
};
/// How an installed package follows new versions. In JSON an object tagged by its member
/// "mode": {"mode": "auto"} or {"mode": "pinned", "version": "1.2.3"}.
using UpdateMode = std::variant<AutoUpdate, PinnedVersion>;

/// One installed package; entries are found by `specifier`, compared byte for byte.
struct LockedPackage {
    std::string specifier;
    UpdateMode mode = AutoUpdate{};
    /// What the package provider resolved last time, and the integrity it recorded with it.
    std::optional<std::string> last_resolved_version{};
    std::optional<std::string> integrity{};
    bool trusted = false;
    /// What the user consented to; none until they do.
    std::optional<PackagePermissions> consented_permissions{};
    bool enabled = true;
    /// Added because another installed package requires it, not installed by the user.
    bool installed_as_requirement = false;

    bool operator==(const LockedPackage&) const = default;
};

/// The content of one lock file: the entries in file order, new ones appended at the end.
struct SharedPackageLock {
    std::vector<LockedPackage> packages{};

    bool operator==(const SharedPackageLock&) const = default;
};

} // namespace tarvex_records::script_packages

namespace tarvex_platform::json {

/// Reads only the tagged object form; a bare string, an unknown tag or "pinned" without a
/// version fails. Other members of the object are skipped.
template <> struct Codec<tarvex_records::script_packages::UpdateMode> {
    static Result<void> read(Reader& reader, tarvex_records::script_packages::UpdateMode& out);
    static Result<void> read(const Value& value, tarvex_records::script_packages::UpdateMode& out);
    static void write(Writer& writer, const tarvex_records::script_packages::UpdateMode& value);
};

} // namespace tarvex_platform::json

namespace tarvex_records::script_packages {

/// Entry keys in the order the file holds them; absent texts and consent are left out, never
/// written as null. Read with `specifier` required, `mode` auto, `enabled` true and the other
/// flags false when absent; null texts and consent are none; unknown keys are dropped.
constexpr auto json_fields(tarvex_platform::json::Tag<LockedPackage>) {
    namespace json = tarvex_platform::json;
    using P = LockedPackage;
    return json::record(
        "LockedPackage", json::field("specifier", &P::specifier),
        json::field("mode", &P::mode).or_default(),
        json::field("last_resolved_version", &P::last_resolved_version).or_default().omit_none(),
        json::field("integrity", &P::integrity).or_default().omit_none(),
        json::field("trusted", &P::trusted).or_default(),
        json::field("consented_permissions", &P::consented_permissions).or_default().omit_none(),
        json::field("enabled", &P::enabled).or_default(),
        json::field("installed_as_requirement", &P::installed_as_requirement).or_default());
}

/// The file's one object: "packages" (empty when absent); other keys are ignored.
constexpr auto json_fields(tarvex_platform::json::Tag<SharedPackageLock>) {
    namespace json = tarvex_platform::json;
    return json::record("SharedPackageLock",
                        json::field("packages", &SharedPackageLock::packages).or_default());
}

/// Reads the value of an entry's "consented_permissions": null is none, anything else is read
/// as a permissions block, whose error fails the whole lock.
[[nodiscard]] tarvex_platform::Result<std::optional<PackagePermissions>>
json_read_option_package_permissions(tarvex_platform::json::Reader& reader);

/// Reads a lock's "packages" array, in array order; the first bad entry fails the whole read.
[[nodiscard]] tarvex_platform::Result<std::vector<LockedPackage>>
json_read_locked_packages(tarvex_platform::json::Reader& reader);

/// The folder of the server `server` below `home`, where its package files live. The name
/// must be one plain path component and not a folder of the program ("Invalid server name
/// ..." otherwise). Touches no file.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
home_path_join(const std::filesystem::path& home, std::string_view server);

/// The server's lock; an empty lock when the file does not exist (nothing is created). Fails
/// with "Failed to read <path>" (the OS error as cause) or "Failed to parse <path>" (the JSON
/// error as cause).
[[nodiscard]] tarvex_platform::Result<SharedPackageLock>
package_lock_load(const std::filesystem::path& home, std::string_view server);

/// Replaces the server's lock file with `packages`, pretty-printed, creating the server's
/// folder when needed. A file there that would not load is first kept aside as
/// "tarvex.lock.json.invalid-<UTC time>", with a warning in the log. Fails with "Failed to
/// create server dir <folder>", "Failed to serialize package lock" or "Failed to write <path>".
[[nodiscard]] tarvex_platform::Result<void>
package_lock_save(const std::filesystem::path& home, std::string_view server,
                  const std::vector<LockedPackage>& packages);

/// Set the first entry with `specifier` enabled or not, trusted or not, or its consent to a
/// copy of `permissions`. Fail with "package <specifier> is not installed" when no entry has
/// it, or with the load or save error; nothing is written then.
[[nodiscard]] tarvex_platform::Result<void>
package_lock_set_enabled(const std::filesystem::path& home, std::string_view server,
                         std::string_view specifier, bool enabled);
[[nodiscard]] tarvex_platform::Result<void>
package_lock_set_trusted(const std::filesystem::path& home, std::string_view server,
                         std::string_view specifier, bool trusted);
[[nodiscard]] tarvex_platform::Result<void>
package_lock_set_consent(const std::filesystem::path& home, std::string_view server,
                         std::string_view specifier, const PackagePermissions& permissions);

/// Installs a package explicitly: the first entry with `specifier` (or a new untrusted one,
/// appended) gets `mode` and `enabled`, and stops counting as installed for a requirement; its
/// trust, last resolution and consent stay.
[[nodiscard]] tarvex_platform::Result<void> package_lock_upsert(const std::filesystem::path& home,
                                                                std::string_view server,
                                                                std::string_view specifier,
                                                                UpdateMode mode, bool enabled);

/// Removes every entry with `specifier`; writes only when one was there, so removing a package
/// that is not installed succeeds without touching the file.
[[nodiscard]] tarvex_platform::Result<void> package_lock_remove(const std::filesystem::path& home,
                                                                std::string_view server,
                                                                std::string_view specifier);

/// Changes the server's lock as one step under its path lock: `change` gets the loaded lock
/// and answers whether to save it. For callers that change several entries at once (with
/// `package_lock_put_entry` and `clone_locked_package`). `change` must not touch the lock
/// file itself.
[[nodiscard]] tarvex_platform::Result<void>
package_lock_update(const std::filesystem::path& home, std::string_view server,
                    const std::function<tarvex_platform::Result<bool>(SharedPackageLock&)>& change);

/// Replaces the first entry with the same specifier in place, or appends `entry`.
void package_lock_put_entry(SharedPackageLock& lock, LockedPackage entry);

/// An independent copy of every field, the consent included.
[[nodiscard]] LockedPackage clone_locked_package(const LockedPackage& entry);

/// What reconciling does with one lock entry.
struct LocalInstallStep {
    /// False: the entry leaves the lock and its specifier is reported.
    bool keep = true;
    /// The entry to append in its place, under the owner's specifier.
    std::optional<LockedPackage> replacement{};
};

/// One entry against the local packages folder `local_packages`: entries of other packages,
/// and the bare prefix, are kept; a local entry whose folder does not exist is dropped; with
/// an owner nickname, one whose folder exists is dropped and copied under "tarvex://" + owner
/// + "/" + name; without one it is kept. A folder that cannot be examined for any other
/// reason, or a name that could not be a folder, keeps the entry. Never fails.
[[nodiscard]] LocalInstallStep
reconcile_local_install_entry(const LockedPackage& entry,
                              const std::filesystem::path& local_packages,
                              const std::optional<std::string>& owner_nickname);

/// Brings the server's local package entries in line with its local packages folder
/// ("packages" in the server's folder) and the signed-in owner: each entry goes through
/// `reconcile_local_install_entry`, copies are appended unless their specifier is already
/// there, and the lock is saved when anything was dropped. Returns the dropped specifiers in
/// lock order.
[[nodiscard]] tarvex_platform::Result<std::vector<std::string>>
reconcile_local_installs(const std::filesystem::path& home, std::string_view server,
                         const std::optional<std::string>& owner_nickname);

} // namespace tarvex_records::script_packages
