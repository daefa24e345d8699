/*
 * Decides which of a server's installed packages the editor typings describe, and keeps on disk a
 * mirror of the entry and declaration files of those that come from the package cache.
 * collect_typings_packages walks the enabled entries of the package lock in order: a package owned
 * by `local` or by the account's nickname is read from the server's own folder when it is found
 * there, and others come from the cache at their last resolved version. A MirrorRun carries the
 * paths through the walk and gathers the folders in use. Removal of the remaining folders has to
 * come after the walk, because it spares just what was gathered.
 */
#include "editor_mirror.hpp"

#include "logging/log.hpp"
#include "module_index.hpp"
#include "script_packages/local_package.hpp"
#include "script_packages/package_cache.hpp"
#include "script_packages/package_lock.hpp"
#include "server_modules.hpp"
#include "settings/account.hpp"

#include <set>
#include <system_error>

namespace tarvex_engine {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_engine"};
constexpr std::string_view kDefaultEntry = "index.ts";

// A name from a lock entry or a package listing becomes a path component only when it is one
// plain component.
bool is_plain_component(std::string_view name) {
    // Owner and name are joined below the mirror root, so `..` or a name with a separator would
    // put the folder somewhere else. A colon is refused because it can introduce a drive on
    // Windows.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string_view::npos;
}

// Unlike a package name, a subpath may have several components, split at either slash.
// `types/../../x.d.ts` is refused at its second component, while `a..b/c.d.ts` passes, since a
// component is compared whole.
bool is_safe_subpath(std::string_view subpath) {
    if (subpath.empty() || subpath.front() == '/' || subpath.front() == '\\') return false;
    if (subpath.find(':') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= subpath.size()) {
        // For the last component `cut` is npos; the length then exceeds what is left and substr
        // stops at the end of the text.
        const std::size_t cut = subpath.find_first_of("/\\", start);
        if (subpath.substr(start, cut - start) == "..") return false;
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    return true;
}

// Lives for one collect_typings_packages call and holds references to the caller's io_context and
// tooling, so it must not be kept longer.
struct MirrorRun {
    boost::asio::io_context& io;
    const std::shared_ptr<tarvex_jsrt::typescript::Tooling>& tooling;
    std::filesystem::path cache_dir;
    std::filesystem::path mirror_root;
    // Mirror folders of the packages recorded in this run; remove_unkept_folders deletes the other
    // package folders.
    std::set<std::filesystem::path> kept;
};

std::optional<tarvex_records::typings::TypingsPackage>
local_record(MirrorRun& run, std::string_view owner,
             const tarvex_records::script_packages::LocalPackage& local) {
    std::vector<std::string> paths;
    for (const tarvex_records::script_packages::PackageFile& file : local.files)
        paths.push_back(file.path);
    const std::string entry_name = local.manifest.entry.value_or(std::string(kDefaultEntry));
    tarvex_records::typings::TypingsPackage record{
        .owner = std::string(owner), .name = local.name, .local = true};
    // When the entry resolves to a module among the package's files, that module is the entry and
    // its source is searched for interop handles. Otherwise the declaration file named after the
    // entry stands in, without handles.
    if (auto resolved = resolve_module_index(entry_name, paths)) {
        record.entry = *resolved;
        for (const tarvex_records::script_packages::PackageFile& file : local.files) {
            if (file.path != *resolved) continue;
            record.handles = collect_package_interop_handles(run.io, run.tooling, owner, local.name,
                                                             *resolved, file.content);
        }
    } else {
        record.entry = module_dts_file_name(entry_name);
    }
    if (std::find(paths.begin(), paths.end(), record.entry) == paths.end()) return std::nullopt;
    return record;
}

std::optional<tarvex_records::typings::TypingsPackage> cached_record(MirrorRun& run,
                                                                     const std::string& owner,
                                                                     const std::string& name,
                                                                     const std::string& version) {
    auto resolution = tarvex_records::script_packages::read_cached_resolution(run.cache_dir, owner,
                                                                              name, version);
    if (!resolution) return std::nullopt;
    const std::string entry_name = resolution->manifest.entry.value_or(std::string(kDefaultEntry));
    std::vector<std::string> subpaths;
    for (const tarvex_records::script_packages::CachedModule& module : resolution->modules)
        subpaths.push_back(module.subpath);
    const std::optional<std::string> entry = resolve_module_index(entry_name, subpaths);
    const std::string dts_name = module_dts_file_name(entry_name);
    const std::filesystem::path folder = run.mirror_root / owner / name;

    bool wrote = false;
    std::optional<std::string> entry_text;
    for (const tarvex_records::script_packages::CachedModule& module : resolution->modules) {
        const bool is_entry = entry && module.subpath == *entry;
        // The declaration file named after the entry is mirrored only when the entry module itself
        // is not in the package; other declaration files are taken either way.
        const bool is_types = is_dts_file(module.subpath) && !(entry && module.subpath == dts_name);
        if ((!is_entry && !is_types) || !is_safe_subpath(module.subpath)) continue;
        auto text =
            tarvex_records::script_packages::package_blob_read(run.cache_dir, module.content_hash);
        // A module that cannot be read or written is passed over, and the rest of the package is
        // still tried.
        if (!text) continue;
        const std::filesystem::path file = folder / module.subpath;
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error || !tarvex_records::typings::write_if_changed(file, *text)) continue;
        wrote = true;
        if (is_entry) entry_text = std::move(*text);
    }
    if (!wrote) return std::nullopt;
    run.kept.insert(folder);
    tarvex_records::typings::TypingsPackage record{.owner = owner, .name = name, .local = false};
    // An entry that was listed but whose text did not reach the mirror falls back to the
    // declaration file, as a missing entry does.
    if (entry && entry_text) {
        record.entry = *entry;
        record.handles = collect_package_interop_handles(run.io, run.tooling, owner, name, *entry,
                                                         std::move(*entry_text));
    } else {
        record.entry = dts_name;
    }
    std::error_code error;
    // The fallback name may never have been written, so the record is given only when its entry
    // exists on disk.
    if (!std::filesystem::is_regular_file(folder / record.entry, error)) return std::nullopt;
    return record;
}

void remove_unkept_folders(const MirrorRun& run) {
    std::error_code error;
    std::filesystem::directory_iterator owners(run.mirror_root, error);
    if (error) return;
    for (const std::filesystem::directory_entry& owner : owners) {
        // Links are neither followed nor removed, here and one level below, so the clean-up stays
        // inside the mirror.
        if (owner.is_symlink(error) || !owner.is_directory(error)) continue;
        std::filesystem::directory_iterator packages(owner.path(), error);
        if (error) continue;
        for (const std::filesystem::directory_entry& package : packages) {
            if (package.is_symlink(error) || !package.is_directory(error)) continue;
            // Both paths start from the same mirror root and are compared as text, so `kept` must
            // be filled with paths built from it.
            if (run.kept.contains(package.path())) continue;
            std::filesystem::remove_all(package.path(), error);
        }
    }
}

} // namespace

std::vector<tarvex_records::typings::TypingsPackage>
collect_typings_packages(const std::filesystem::path& home, std::string_view server,
                         boost::asio::io_context& io,
                         const std::shared_ptr<tarvex_jsrt::typescript::Tooling>& tooling) {
    auto server_folder = tarvex_records::script_packages::home_path_join(home, server);
    if (!server_folder) return {};
    auto lock = tarvex_records::script_packages::package_lock_load(home, server);
    if (!lock) {
        logging::warn(kLog, "script typings: load lock for {}: {}", server,
                      lock.error().full_text());
        return {};
    }
    const std::optional<tarvex_records::settings::AccountInfo> account =
        tarvex_records::settings::account_info_load(home);
    const std::optional<std::string> nickname = account ? account->nickname : std::nullopt;
    MirrorRun run{.io = io,
                  .tooling = tooling,
                  .cache_dir = tarvex_records::script_packages::package_cache_dir(home),
                  .mirror_root = *server_folder / ".tarvex" / "packages",
                  .kept = {}};

    std::vector<tarvex_records::typings::TypingsPackage> records;
    for (const tarvex_records::script_packages::LockedPackage& entry : lock->packages) {
        if (!entry.enabled) continue;
        auto parsed = parse_specifier(entry.specifier);
        if (!parsed || !is_plain_component(parsed->owner) || !is_plain_component(parsed->name))
            continue;
        // A package found locally never falls through to the cache, even when it yields no record.
        // One that is absent or fails to load locally does, so the user's own published package
        // can still be described.
        if (parsed->owner == "local" || (nickname && parsed->owner == *nickname)) {
            auto local =
                tarvex_records::script_packages::local_package_load(home, server, parsed->name);
            if (local && *local) {
                if (auto record = local_record(run, parsed->owner, **local))
                    records.push_back(std::move(*record));
                continue;
            }
        }
        // Without a resolved version there is no cache entry to look up.
        if (!entry.last_resolved_version) continue;
        if (auto record =
                cached_record(run, parsed->owner, parsed->name, *entry.last_resolved_version))
            records.push_back(std::move(*record));
    }
    remove_unkept_folders(run);
    return records;
}

} // namespace tarvex_engine
