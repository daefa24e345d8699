/*
 * Moves map files out of one store shared by the servers into a store per server, then deletes the
 * shared one. The one-argument overload turns `home` into a list of server folders and hands it to
 * the two-argument overload, which runs `migrate_folder` for each server and folder name; that in
 * turn passes single files to `copy_into_place`. Copy failures travel back as an error code or
 * `false` and end in one flag that decides on the deletion. Nothing is remembered in memory
 * between runs: the files on disk tell the next run what is left to do.
 */
#include "sessions/local_map_migration.hpp"

#include "logging/log.hpp"
#include "server_config/server_config.hpp"
#include "storage/local_store.hpp"

#include <array>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvex_ui::sessions {
namespace {

namespace fs = std::filesystem;
namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_ui::sessions"};

constexpr std::array<std::string_view, 2> kMigratedFolders = {
    tarvex_maps::storage::kLocalAreasFolder, tarvex_maps::storage::kLocalAtlasesFolder};
constexpr std::string_view kSeededMarker = ".seeded-from-global";
// A copy lands under this name first, so an interrupted copy never looks like a finished file.
constexpr std::string_view kPartialSuffix = ".migrating";

bool is_existing_directory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Looks at the entry itself and does not follow a symlink, so a dangling link still counts as
// existing and no copy takes over its name.
bool path_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error)) && !error;
}

// Copies to a partial name and renames it into place; a failed copy leaves nothing behind.
std::error_code copy_into_place(const fs::path& source, const fs::path& target) {
    fs::path partial = target;
    partial += kPartialSuffix;
    std::error_code error;
    // Overwriting is allowed because a partial from an interrupted run may still lie under this
    // name: `a.json` is copied to `a.json.migrating`, and the rename then gives it its final name.
    fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(partial, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(partial, ignored);
    }
    return error;
}

// Copies one sub-folder of the shared store into one server store; false on any failure.
bool migrate_folder(const fs::path& source, const fs::path& target_folder) {
    // A shared store without this folder has nothing to copy here. That counts as success, or a
    // store holding areas but no atlases could never be removed.
    if (!is_existing_directory(source)) return true;
    std::error_code error;
    fs::directory_iterator entries(source, error);
    if (error) {
        logging::warn(kLog, "local map migration: read {} failed: {}", source.string(),
                      error.message());
        return false;
    }
    fs::create_directories(target_folder, error);
    if (error) {
        logging::warn(kLog, "local map migration: mkdir {} failed: {}", target_folder.string(),
                      error.message());
        return false;
    }
    bool succeeded = true;
    for (auto entry = fs::begin(entries); entry != fs::end(entries); entry.increment(error)) {
        if (error) break;
        const fs::path& file = entry->path();
        if (!tarvex_maps::storage::has_json_extension(file)) continue;
        const fs::path target = target_folder / file.filename();
        if (path_exists(target)) continue;
        if (const std::error_code copy_error = copy_into_place(file, target)) {
            logging::warn(kLog, "local map migration: copy {} -> {} failed: {}", file.string(),
                          target.string(), copy_error.message());
            // One bad file does not stop the others; the flag keeps the shared store for another
            // run.
            succeeded = false;
        }
    }
    return succeeded;
}

} // namespace

void migrate_local_map_store(const fs::path& home, std::span<const fs::path> server_dirs) {
    const fs::path shared = tarvex_maps::storage::local_store_dir(home);
    if (!is_existing_directory(shared)) return;
    // A "local" folder with its own server.json is a server named "local", not the store.
    if (path_exists(shared / "server.json")) return;
    // With no servers the loop below would copy nothing and leave `succeeded` true, so the shared
    // store would be deleted without a copy.
    if (server_dirs.empty()) return;

    bool succeeded = true;
    for (const fs::path& server_dir : server_dirs) {
        const fs::path store = tarvex_maps::storage::local_store_dir(server_dir);
        if (store == shared) continue;
        std::error_code ignored;
        fs::remove(store / kSeededMarker, ignored);
        for (std::string_view folder : kMigratedFolders) {
            if (!migrate_folder(shared / folder, store / folder)) succeeded = false;
        }
    }
    if (!succeeded) return;
    std::error_code error;
    fs::remove_all(shared, error);
    if (error) {
        logging::warn(kLog, "local map migration: removing migrated store {} failed: {}",
                      shared.string(), error.message());
    }
}

void migrate_local_map_store(const fs::path& home) {
    const auto servers = tarvex_records::server_config::list_server_dirs(home);
    if (!servers) {
        logging::warn(kLog, "local map migration: listing servers failed: {}",
                      servers.error().full_text());
        return;
    }
    std::vector<fs::path> dirs;
    dirs.reserve(servers->size());
    for (const auto& server : *servers) {
        dirs.push_back(server.dir);
    }
    migrate_local_map_store(home, dirs);
}

} // namespace tarvex_ui::sessions
