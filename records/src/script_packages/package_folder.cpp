/*
 * Resolves a home folder, a server and a package name to a folder below that server's packages,
 * and creates, reads, writes, renames or removes what stands there. Most operations begin with
 * `package_folder`, so a missing home or a refused name ends them before anything on disk changes.
 * Rename and removal change the folder first and only then the records kept under its name, such
 * as the entry in the package lock; trouble with those records is logged, because the folder can
 * no longer count as unchanged. Nothing is remembered between calls.
 */
#include "script_packages/package_folder.hpp"

#include "files/read_file.hpp"
#include "files/safe_join.hpp"
#include "logging/log.hpp"
#include "record_files/credential_entries.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/package_secrets.hpp"
#include "server_config/server_folder.hpp"

#include <algorithm>
#include <utility>

namespace tarvex_records::script_packages {
namespace {

constexpr tarvex_platform::logging::Target kLog{"tarvex_records::script_packages"};

// Wraps the cause in the error variant already inside `std::unexpected`, so one return statement
// fits callers with different result types.
std::unexpected<PackageFolderError> file_failed(FileStep step, tarvex_platform::Error cause) {
    return std::unexpected<PackageFolderError>(FileFailed{.step = step, .cause = std::move(cause)});
}

// Whether anything stands at `path`, a dangling link too.
bool is_taken(const std::filesystem::path& path) {
    // `symlink_status` looks at the link itself, which is why a dangling link counts. The error
    // code selects the overload that does not throw; a status that cannot be determined answers
    // false.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string local_specifier(std::string_view owner, std::string_view name) {
    return "tarvex://" + std::string(owner) + "/" + std::string(name);
}

// The lock entry takes the new reference in place, keeping its trust and consent; false when
// the lock has no entry for `from`.
bool move_lock_entry(const std::filesystem::path& home, std::string_view server,
                     const std::string& from, const std::string& to) {
    // `package_lock_update` answers only success or failure, so the callback reports through this
    // flag whether an entry was found. `from` and `to` must differ, or the erase below would drop
    // the very entry that is to move; the rename guarantees it by refusing a target name that is
    // taken.
    bool moved = false;
    auto changed = package_lock_update(
        home, server, [&](SharedPackageLock& lock) -> tarvex_platform::Result<bool> {
            // The check comes before the erase: without an entry for `from`, an entry of `to` must
            // survive, and answering false leaves the file unwritten.
            auto& entries = lock.packages;
            if (std::ranges::find(entries, from, &LockedPackage::specifier) == entries.end()) {
                return false;
            }
            // A stale entry of the new reference would shadow the one that moves.
            std::erase_if(entries, [&](const auto& entry) { return entry.specifier == to; });
            // Searched again because the erase may have shifted the entries and made an earlier
            // iterator invalid.
            std::ranges::find(entries, from, &LockedPackage::specifier)->specifier = to;
            moved = true;
            return true;
        });
    // A failure leaves the old entry: the session's next load reports it.
    if (!changed) {
        tarvex_platform::logging::warn(kLog, "failed to move the install entry {} to {}: {}", from,
                                       to, changed.error().full_text());
        return false;
    }
    return moved;
}

// The settings values and secrets stored for `from` are the renamed package's.
void move_settings(const std::filesystem::path& home, std::string_view server,
                   const std::string& from, const std::string& to, const HeldSecrets& held) {
    // Settings and secrets move independently: an unresolved server folder skips only the
    // settings, and a failed settings update does not stop the secrets below.
    if (auto folder = server_config::server_dir(home, server)) {
        auto moved = package_params_update(
            *folder, [&](PackageParamValues& values) -> tarvex_platform::Result<bool> {
                // Extracting the node takes the values out of the map without copying them. Values
                // already held under `to` are overwritten.
                auto node = values.extract(from);
                if (node.empty()) return false;
                values.insert_or_assign(to, std::move(node.mapped()));
                return true;
            });
        if (!moved) {
            tarvex_platform::logging::warn(kLog, "failed to move the settings of {} to {}: {}",
                                           from, to, moved.error().full_text());
        }
    }
    // Without secret keys no secret context is built and the credential store is not asked for
    // anything.
    if (held.secret_keys.empty()) return;
    const auto context = record_files::make_secret_context(
        held.credentials ? *held.credentials : tarvex_platform::credentials::no_credential_store(),
        home);
    for (const std::string& key : held.secret_keys) {
        // A key that yields no secret is passed over without a log line.
        auto secret = package_secret_get(context, server, from, key);
        if (!secret) continue;
        // Stored under the new name before the old one is deleted, so a failed store leaves the
        // secret where it was and the loop goes on with the next key.
        auto stored = package_secret_store(context, server, to, key, *secret);
        if (!stored) {
            tarvex_platform::logging::warn(kLog, "failed to move the secret {} of {} to {}: {}",
                                           key, from, to, stored.error().full_text());
            continue;
        }
        // The copy under the new name is stored; one left under the old name is unreachable.
        static_cast<void>(package_secret_delete(context, server, from, key));
    }
}

} // namespace

// A missing home is reported as a `Load` failure here, not as `Locate`, since loading is the step
// the caller asked for. An empty optional is a success.
PackageFolderResult<std::optional<LocalPackage>>
package_folder_load(const std::optional<std::filesystem::path>& home, std::string_view server,
                    std::string_view name) {
    auto held = record_files::held_home(home);
    if (!held) return file_failed(FileStep::Load, std::move(held.error()));
    auto package = local_package_load(*held, server, name);
    if (!package) return file_failed(FileStep::Load, std::move(package.error()));
    return std::move(*package);
}

// The home, the server's packages folder and the joined name are checked in that order, and a
// refusal at each step answers `Locate`. Callers may take a success as proof that the home is
// held.
PackageFolderResult<std::filesystem::path>
package_folder(const std::optional<std::filesystem::path>& home, std::string_view server,
               std::string_view name) {
    auto held = record_files::held_home(home);
    if (!held) return file_failed(FileStep::Locate, std::move(held.error()));
    auto folder = packages_dir(*held, server);
    if (!folder) return file_failed(FileStep::Locate, std::move(folder.error()));
    auto package = tarvex_platform::files::safe_join(*folder, name);
    if (!package) return file_failed(FileStep::Locate, std::move(package.error()));
    return *package;
}

PackageFolderResult<std::filesystem::path>
existing_package_folder(const std::optional<std::filesystem::path>& home, std::string_view server,
                        std::string_view name) {
    auto folder = package_folder(home, server, name);
    if (!folder) return folder;
    // A file in the folder's place, or a status that cannot be read, also counts as missing. Links
    // are followed here, so a link to a folder passes, unlike in `rename_package_folder`.
    std::error_code error;
    if (!std::filesystem::is_directory(*folder, error)) return std::unexpected(FolderMissing{});
    return folder;
}

PackageFolderResult<std::string>
package_manifest_text(const std::optional<std::filesystem::path>& home, std::string_view server,
                      std::string_view name) {
    auto folder = package_folder(home, server, name);
    if (!folder) return std::unexpected(std::move(folder.error()));
    // Two layers come back: the outer one is a failed read, the inner one a file that is not
    // there. The latter becomes empty text, so callers cannot tell it from an empty manifest file.
    auto text = tarvex_platform::files::read_text_file_if_exists(*folder / kPackageManifestFile);
    if (!text) return file_failed(FileStep::Read, std::move(text.error()));
    return text->value_or(std::string());
}

PackageFolderResult<void>
write_package_folder_file(const std::optional<std::filesystem::path>& home, std::string_view server,
                          std::string_view name, std::string_view path, std::string_view text) {
    // Only the home is checked here; the name and path go to `write_local_package_file` as they
    // are, and whatever it refuses is reported as `Write`.
    auto held = record_files::held_home(home);
    if (!held) return file_failed(FileStep::Locate, std::move(held.error()));
    if (auto wrote = write_local_package_file(*held, server, name, path, text); !wrote) {
        return file_failed(FileStep::Write, std::move(wrote.error()));
    }
    return {};
}

PackageFolderResult<std::string>
read_package_folder_file(const std::optional<std::filesystem::path>& home, std::string_view server,
                         std::string_view name, std::string_view path) {
    auto folder = package_folder(home, server, name);
    if (!folder) return std::unexpected(std::move(folder.error()));
    // The path comes from the package's own file list, but is still kept inside its folder.
    auto file = tarvex_platform::files::safe_join_relative(*folder, path);
    if (!file) return file_failed(FileStep::Locate, std::move(file.error()));
    // Unlike the manifest text, a missing file is a failure here.
    auto text = tarvex_platform::files::read_text_file(*file);
    if (!text) return file_failed(FileStep::Read, std::move(text.error()));
    return std::move(*text);
}

PackageFolderResult<void> create_package_folder(const std::optional<std::filesystem::path>& home,
                                                std::string_view server, std::string_view name) {
    auto folder = package_folder(home, server, name);
    if (!folder) return std::unexpected(std::move(folder.error()));
    // Needed because `create_directories` also succeeds on a folder that already exists, and the
    // template files would then be written into someone's package.
    if (is_taken(*folder)) return std::unexpected(PackageNameTaken{std::string(name)});
    std::error_code error;
    // Missing parent folders are made as well, so a server's first package needs no preparation.
    std::filesystem::create_directories(*folder, error);
    if (error) {
        return std::unexpected(FolderChangeFailed{
            .change = FolderChange::Create, .folder = *folder, .to = {}, .os = error});
    }
    // The manifest's "entry" value and the name of the second file must stay the same, or a new
    // package would point at a module that is not there.
    const std::pair<std::string_view, std::string> kFiles[] = {
        {kPackageManifestFile,
         "{\n  \"version\": \"0.1.0\",\n  \"description\": \"\",\n  \"entry\": \"index.ts\"\n}\n"},
        {"index.ts", "// tarvex package entry\nexport {};\n"},
        {"README.md", "# " + std::string(name) + "\n\nDescribe your package here.\n"},
    };
    // The folder was found below the home, so the home is held.
    const std::filesystem::path held = *record_files::held_home(home);
    // A failed write stops here and leaves the folder with the files written so far; creating the
    // same name again then answers `PackageNameTaken` until the folder is removed.
    for (const auto& [file, text] : kFiles) {
        if (auto wrote = write_local_package_file(held, server, name, file, text); !wrote) {
            return file_failed(FileStep::Write, std::move(wrote.error()));
        }
    }
    if (auto wrote = write_package_tsconfig_stub(*folder / "tsconfig.json"); !wrote) {
        return file_failed(FileStep::Write, std::move(wrote.error()));
    }
    return {};
}

PackageFolderResult<bool> rename_package_folder(const std::optional<std::filesystem::path>& home,
                                                std::string_view server, std::string_view from,
                                                std::string_view to,
                                                const std::optional<std::string>& nickname,
                                                const HeldSecrets& secrets) {
    auto old_folder = package_folder(home, server, from);
    if (!old_folder) return std::unexpected(std::move(old_folder.error()));
    auto new_folder = package_folder(home, server, to);
    if (!new_folder) return std::unexpected(std::move(new_folder.error()));
    std::error_code error;
    // The link itself is examined, so a link to a folder answers `NoLocalPackage` and only a real
    // folder is moved.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(*old_folder, error))) {
        return std::unexpected(NoLocalPackage{std::string(from)});
    }
    // Checked beforehand because a POSIX rename may silently replace an empty folder. It also
    // refuses a rename to the same name.
    if (is_taken(*new_folder)) return std::unexpected(PackageNameTaken{std::string(to)});
    std::filesystem::rename(*old_folder, *new_folder, error);
    if (error) {
        return std::unexpected(FolderChangeFailed{
            .change = FolderChange::Rename, .folder = *old_folder, .to = *new_folder, .os = error});
    }
    const std::filesystem::path held = *record_files::held_home(home);
    std::vector<std::string> owners = {"local"};
    if (nickname && !nickname->empty()) owners.push_back(*nickname);
    bool moved = false;
    for (const std::string& owner : owners) {
        const std::string old_spec = local_specifier(owner, from);
        const std::string new_spec = local_specifier(owner, to);
        // The call stands left of `||` so that it runs for each owner; the other way round, a
        // first success would skip the second owner's entry.
        moved = move_lock_entry(held, server, old_spec, new_spec) || moved;
        move_settings(held, server, old_spec, new_spec, secrets);
    }
    return moved;
}

PackageFolderResult<void> remove_package_folder(const std::optional<std::filesystem::path>& home,
                                                std::string_view server, std::string_view name) {
    auto folder = package_folder(home, server, name);
    if (!folder) return std::unexpected(std::move(folder.error()));
    // A folder that is already gone is no failure, and its install entry is still removed below. A
    // link is removed itself, without touching what it points to.
    if (is_taken(*folder)) {
        std::error_code error;
        std::filesystem::remove_all(*folder, error);
        // Returning here keeps the install entry as long as part of the folder may still be there.
        if (error) {
            return std::unexpected(FolderChangeFailed{
                .change = FolderChange::Remove, .folder = *folder, .to = {}, .os = error});
        }
    }
    const std::filesystem::path held = *record_files::held_home(home);
    // Only the "local" reference is dropped; an entry under an account nickname stays, as do
    // settings values and secrets.
    if (auto removed = package_lock_remove(held, server, local_specifier("local", name));
        !removed) {
        tarvex_platform::logging::warn(kLog,
                                       "Failed to remove the deleted package's install entry: {}",
                                       removed.error().full_text());
    }
    return {};
}

} // namespace tarvex_records::script_packages
