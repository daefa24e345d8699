#pragma once

#include <filesystem>
#include <span>

namespace tarvex_ui::sessions {

/// Copies the JSON files of the shared local map store (`<home>/local/areas` and
/// `<home>/local/atlases`) into the own store (`<server dir>/local/...`) of every server found
/// below `home`, never over an existing file, and removes the shared store once every copy
/// succeeded. Runs at every boot: after a failure the shared store stays and the next boot
/// repeats the run, skipping what was already copied. Never fails; problems are logged as
/// warnings.
void migrate_local_map_store(const std::filesystem::path& home);

/// The migration for the shared store below `home` and the given server folders, in order.
void migrate_local_map_store(const std::filesystem::path& home,
                             std::span<const std::filesystem::path> server_dirs);

} // namespace tarvex_ui::sessions
