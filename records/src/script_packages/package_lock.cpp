/*
 * Keeps a server's installed packages as a JSON list in that server's folder and converts update
 * modes to and from JSON. Edits of entries run through `package_lock_update`, which holds a path
 * lock while it loads the file, lets a callback change the parsed list and writes it back only
 * when the callback answers true. `package_lock_save` replaces the whole list under the same path
 * lock. Entries are matched by exact specifier text; the first match is the one changed, while
 * removal drops every match. `reconcile_local_installs` uses the same update to settle local
 * entries against the folders on disk.
 */
#include "script_packages/package_lock.hpp"

#include "files/path_lock.hpp"
#include "files/safe_join.hpp"
#include "script_packages/package_lock_files.hpp"
#include "server_config/server_folder.hpp"

#include <algorithm>
#include <array>
#include <system_error>

namespace tarvex_records::script_packages {
namespace {

namespace files = tarvex_platform::files;
namespace json = tarvex_platform::json;
using tarvex_platform::Error;
using tarvex_platform::Result;

// Must name the folder that holds the local packages: with another name, reconciliation would find
// none of them and drop their entries.
constexpr std::string_view kLocalPackagesFolder = "packages";

// Loading, writing and `lock_path` all take the path from here; writers exclude each other only
// while they lock the same path.
std::filesystem::path lock_file(const std::filesystem::path& server_folder) {
    return server_folder / kPackageLockFileName;
}

// The predicate handed to `replace_package_file`; the parse error itself is dropped.
bool lock_loads(std::string_view text) {
    return json::from_text<SharedPackageLock>(text).has_value();
}

// A missing file is an empty lock, so a first install needs no setup. Text that does not parse is
// an error and not an empty lock, because an update would otherwise write a nearly empty list over
// the user's entries.
Result<SharedPackageLock> load_lock_file(const std::filesystem::path& file) {
    auto text = read_package_file(file);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return SharedPackageLock{};
    auto lock = json::from_text<SharedPackageLock>(**text);
    if (!lock)
        return std::unexpected(Error("Failed to parse " + file.string(), std::move(lock.error())));
    return lock;
}

Result<std::string> lock_text(const std::vector<LockedPackage>& packages) {
    // The record writer wants a whole lock; copying the entries is cheap next to the disk.
    auto text = json::to_text(SharedPackageLock{packages});
    if (!text)
        return std::unexpected(Error("Failed to serialize package lock", std::move(text.error())));
    return text;
}

// The pointer leads into `lock.packages` and holds only until entries are added or removed; null
// when there is no match.
LockedPackage* find_entry(SharedPackageLock& lock, std::string_view specifier) {
    const auto found = std::ranges::find(lock.packages, specifier, &LockedPackage::specifier);
    return found == lock.packages.end() ? nullptr : &*found;
}

Error not_installed(std::string_view specifier) {
    return Error("package " + std::string(specifier) + " is not installed");
}

// Changes the first entry with `specifier`, or fails without writing when there is none.
template <typename Change>
Result<void> change_entry(const std::filesystem::path& home, std::string_view server,
                          std::string_view specifier, Change change) {
    // Failing inside the callback ends the update before the write. A found entry always answers
    // true, so the file is written even when the new value equals the old one.
    return package_lock_update(home, server, [&](SharedPackageLock& lock) -> Result<bool> {
        LockedPackage* entry = find_entry(lock, specifier);
        if (entry == nullptr) return std::unexpected(not_installed(specifier));
        change(*entry);
        return true;
    });
}

} // namespace

// The parts are joined as given, without a check; a caller with an unchecked name has to check it
// first.
std::string package_specifier(std::string_view owner, std::string_view name) {
    std::string specifier(kPackageSpecifierPrefix);
    specifier.append(owner).append("/").append(name);
    return specifier;
}

// The value is handed out only after a complete read, so a failure never exposes a half-read one.
Result<std::optional<PackagePermissions>>
json_read_option_package_permissions(json::Reader& reader) {
    std::optional<PackagePermissions> permissions;
    if (auto read = json::read(reader, permissions); !read)
        return std::unexpected(std::move(read.error()));
    return permissions;
}

Result<std::vector<LockedPackage>> json_read_locked_packages(json::Reader& reader) {
    std::vector<LockedPackage> packages;
    if (auto read = json::read(reader, packages); !read)
        return std::unexpected(std::move(read.error()));
    return packages;
}

// The lock functions resolve the server's folder here first, so a refused server fails before a
// path lock is taken.
Result<std::filesystem::path> home_path_join(const std::filesystem::path& home,
                                             std::string_view server) {
    return tarvex_records::server_config::server_dir(home, server);
}

// Takes no path lock and returns a snapshot. Changing it and saving it back could undo an edit
// made in between; such changes belong in `package_lock_update`.
Result<SharedPackageLock> package_lock_load(const std::filesystem::path& home,
                                            std::string_view server) {
    auto folder = home_path_join(home, server);
    if (!folder) return std::unexpected(std::move(folder.error()));
    return load_lock_file(lock_file(*folder));
}

// Writes the given list without reading the present one, so entries missing from `packages` are
// lost. The text is made before the lock is taken, which keeps the lock short and leaves the file
// alone when serializing fails.
Result<void> package_lock_save(const std::filesystem::path& home, std::string_view server,
                               const std::vector<LockedPackage>& packages) {
    auto folder = home_path_join(home, server);
    if (!folder) return std::unexpected(std::move(folder.error()));
    auto text = lock_text(packages);
    if (!text) return std::unexpected(std::move(text.error()));
    const std::filesystem::path file = lock_file(*folder);
    const files::PathLock guard = files::lock_path(file);
    return replace_package_file(*folder, file, *text, lock_loads);
}

Result<void> package_lock_update(const std::filesystem::path& home, std::string_view server,
                                 const std::function<Result<bool>(SharedPackageLock&)>& change) {
    auto folder = home_path_join(home, server);
    if (!folder) return std::unexpected(std::move(folder.error()));
    const std::filesystem::path file = lock_file(*folder);
    // Held from before the load until after the write. If two callers each added an entry to the
    // same loaded list, the later write would otherwise lose the earlier one. The callback must
    // not call the saving functions for the same server, as they would ask for this lock again.
    const files::PathLock guard = files::lock_path(file);
    auto lock = load_lock_file(file);
    if (!lock) return std::unexpected(std::move(lock.error()));
    auto save = change(*lock);
    if (!save) return std::unexpected(std::move(save.error()));
    // False means success without a write; whatever the callback did to the parsed list is
    // discarded.
    if (!*save) return {};
    auto text = lock_text(lock->packages);
    if (!text) return std::unexpected(std::move(text.error()));
    return write_package_file(*folder, file, *text);
}

Result<void> package_lock_set_enabled(const std::filesystem::path& home, std::string_view server,
                                      std::string_view specifier, bool enabled) {
    return change_entry(home, server, specifier,
                        [&](LockedPackage& entry) { entry.enabled = enabled; });
}

Result<void> package_lock_set_trusted(const std::filesystem::path& home, std::string_view server,
                                      std::string_view specifier, bool trusted) {
    return change_entry(home, server, specifier,
                        [&](LockedPackage& entry) { entry.trusted = trusted; });
}

// The permissions replace the earlier consent as a whole; nothing is merged.
Result<void> package_lock_set_consent(const std::filesystem::path& home, std::string_view server,
                                      std::string_view specifier,
                                      const PackagePermissions& permissions) {
    return change_entry(home, server, specifier,
                        [&](LockedPackage& entry) { entry.consented_permissions = permissions; });
}

Result<void> package_lock_upsert(const std::filesystem::path& home, std::string_view server,
                                 std::string_view specifier, UpdateMode mode, bool enabled) {
    return package_lock_update(home, server, [&](SharedPackageLock& lock) -> Result<bool> {
        // Starting from a copy of the existing entry keeps its trust and consent; a new entry
        // starts from the defaults.
        const LockedPackage* existing = find_entry(lock, specifier);
        LockedPackage entry = existing != nullptr
                                  ? clone_locked_package(*existing)
                                  : LockedPackage{.specifier = std::string(specifier)};
        entry.mode = std::move(mode);
        entry.enabled = enabled;
        // An entry that came in as another package's requirement counts as installed in its own
        // right from here on.
        entry.installed_as_requirement = false;
        package_lock_put_entry(lock, std::move(entry));
        return true;
    });
}

Result<void> package_lock_remove(const std::filesystem::path& home, std::string_view server,
                                 std::string_view specifier) {
    // Removing a specifier that is not listed erases nothing, answers false and so succeeds
    // without a write.
    return package_lock_update(home, server, [&](SharedPackageLock& lock) -> Result<bool> {
        return std::erase_if(lock.packages, [&](const LockedPackage& entry) {
                   return entry.specifier == specifier;
               }) > 0;
    });
}

// An existing entry is replaced at its position, a new one goes to the end, so putting an entry
// never adds a second one with its specifier. The search is finished before `entry` is moved from.
void package_lock_put_entry(SharedPackageLock& lock, LockedPackage entry) {
    if (LockedPackage* existing = find_entry(lock, entry.specifier)) {
        *existing = std::move(entry);
        return;
    }
    lock.packages.push_back(std::move(entry));
}

LockedPackage clone_locked_package(const LockedPackage& entry) { return entry; }

// Only decides and changes nothing itself. For a local package "foo": no folder drops the entry; a
// folder without a nickname keeps it; a folder with the nickname "me" drops it in favour of a copy
// under "me".
LocalInstallStep reconcile_local_install_entry(const LockedPackage& entry,
                                               const std::filesystem::path& local_packages,
                                               const std::optional<std::string>& owner_nickname) {
    const std::string_view specifier = entry.specifier;
    if (!specifier.starts_with(kLocalPackagePrefix) || specifier == kLocalPackagePrefix) return {};
    const std::string_view name = specifier.substr(kLocalPackagePrefix.size());
    // A name that could never be a folder of ours is left for the user to remove; nothing
    // outside the packages folder is looked at on its behalf.
    auto folder = files::safe_join(local_packages, name);
    if (!folder) return {};
    std::error_code error;
    // The type is tested before `error`, because a missing path may set the error code too and
    // would then pass for a failed lookup. Other errors keep the entry, since the folder may well
    // exist.
    const std::filesystem::file_status status = std::filesystem::status(*folder, error);
    if (status.type() == std::filesystem::file_type::not_found) return {.keep = false};
    if (error || !owner_nickname) return {};
    // Copying the whole entry carries trust, consent and mode over to the account reference.
    LockedPackage copy = clone_locked_package(entry);
    copy.specifier = package_specifier(*owner_nickname, name);
    return {.keep = false, .replacement = std::move(copy)};
}

Result<std::vector<std::string>>
reconcile_local_installs(const std::filesystem::path& home, std::string_view server,
                         const std::optional<std::string>& owner_nickname) {
    auto folder = home_path_join(home, server);
    if (!folder) return std::unexpected(std::move(folder.error()));
    const std::filesystem::path local_packages = *folder / kLocalPackagesFolder;
    // Collects each dropped specifier, including those replaced by an account copy.
    std::vector<std::string> removed;
    auto updated = package_lock_update(home, server, [&](SharedPackageLock& lock) -> Result<bool> {
        std::vector<LockedPackage> kept;
        std::vector<LockedPackage> copies;
        // Kept entries are moved out one by one, so `lock.packages` is not usable again until
        // `kept` is assigned to it below.
        for (LockedPackage& entry : lock.packages) {
            LocalInstallStep step =
                reconcile_local_install_entry(entry, local_packages, owner_nickname);
            if (step.keep) {
                kept.push_back(std::move(entry));
                continue;
            }
            removed.push_back(entry.specifier);
            if (step.replacement) copies.push_back(std::move(*step.replacement));
        }
        lock.packages = std::move(kept);
        // Added only after the kept entries are in place, so the search sees them all whatever
        // their order in the file. An account entry that already exists wins over the copy and
        // keeps its own trust, and two equal local entries yield one copy.
        for (LockedPackage& copy : copies) {
            if (find_entry(lock, copy.specifier) == nullptr)
                lock.packages.push_back(std::move(copy));
        }
        // A replacement comes only with a dropped entry, so an empty list means that nothing
        // changed and no write is needed.
        return !removed.empty();
    });
    if (!updated) return std::unexpected(std::move(updated.error()));
    return removed;
}

} // namespace tarvex_records::script_packages

namespace tarvex_platform::json {

using tarvex_records::script_packages::AutoUpdate;
using tarvex_records::script_packages::PinnedVersion;
using tarvex_records::script_packages::UpdateMode;

namespace {

constexpr std::string_view kUpdateModeName = "internally tagged enum UpdateMode";
// Listed in the message for an unknown mode; it has to match the tags that `settle_mode` accepts
// and `write` produces.
constexpr std::array<std::string_view, 2> kModeTags = {"auto", "pinned"};

// The mode from its tag and the version member, read in any order.
template <typename MakeError>
Result<void> settle_mode(const std::optional<std::string>& tag, const std::optional<Value>& version,
                         UpdateMode& out, MakeError make_error) {
    // `out` is set only on success. With "auto" the version is ignored whatever its type, so
    // {"mode":"auto","version":5} is accepted, while "pinned" with 5 is a type error and "pinned"
    // without a version a missing field.
    if (!tag) return std::unexpected(make_error(missing_field_message("mode")));
    if (*tag == "auto") {
        out = AutoUpdate{};
        return {};
    }
    if (*tag != "pinned")
        return std::unexpected(make_error(unknown_variant_message(*tag, kModeTags)));
    if (!version) return std::unexpected(make_error(missing_field_message("version")));
    const std::string* text = version->as_string();
    if (text == nullptr)
        return std::unexpected(make_error(invalid_type_message(found_in(*version), "a string")));
    out = PinnedVersion{*text};
    return {};
}

} // namespace

Result<void> Codec<UpdateMode>::read(Reader& reader, UpdateMode& out) {
    auto kind = reader.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != ValueKind::Object) return std::unexpected(reader.invalid_type(kUpdateModeName));
    if (auto begin = reader.begin_object(); !begin) return begin;
    std::optional<std::string> tag;
    // Kept as a generic value because the version may come before the mode that decides whether it
    // matters.
    std::optional<Value> version;
    while (true) {
        auto key = reader.next_key();
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) break;
        const std::string name(**key);
        // Unknown members are skipped, not refused.
        if (name != "mode" && name != "version") {
            if (auto skipped = reader.skip_value(); !skipped) return skipped;
            continue;
        }
        // The optionals double as "seen" marks, so a repeated member fails even when both values
        // are equal.
        if ((name == "mode" && tag) || (name == "version" && version)) {
            return std::unexpected(reader.error(duplicate_field_message(name)));
        }
        if (name == "mode") {
            auto read = json::read(reader, tag.emplace());
            if (!read) return read;
        } else if (auto read = read_value(reader, version.emplace()); !read) {
            return read;
        }
    }
    return settle_mode(tag, version, out,
                       [&](std::string message) { return reader.error(message); });
}

// Works on a value already parsed: the two members are looked up by name and others are ignored.
// Its errors are plain ones, as there is no reader to build them.
Result<void> Codec<UpdateMode>::read(const Value& value, UpdateMode& out) {
    const Object* members = value.as_object();
    if (members == nullptr)
        return std::unexpected(Error(invalid_type_message(found_in(value), kUpdateModeName)));
    std::optional<std::string> tag;
    if (const Value* mode = members->find("mode")) {
        if (auto read = json::read(*mode, tag.emplace()); !read) return read;
    }
    std::optional<Value> version;
    if (const Value* found = members->find("version")) version = *found;
    return settle_mode(tag, version, out,
                       [](std::string message) { return Error(std::move(message)); });
}

// Gives {"mode":"pinned","version":"1.2.0"} or {"mode":"auto"}; both forms are accepted by the
// readers above.
void Codec<UpdateMode>::write(Writer& writer, const UpdateMode& value) {
    writer.begin_object();
    writer.write_key("mode");
    if (const auto* pinned = std::get_if<PinnedVersion>(&value)) {
        writer.write_string("pinned");
        writer.write_key("version");
        writer.write_string(pinned->version);
    } else {
        writer.write_string("auto");
    }
    writer.end_object();
}

} // namespace tarvex_platform::json
