#include "record_files/home_dir.hpp"

#include "known_folders/documents.hpp"
#include "logging/log.hpp"
#include "threads/once_cell.hpp"

#include <system_error>

namespace tarvex_records::record_files {
namespace {

namespace logging = tarvex_platform::logging;
using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr logging::Target kLog{"tarvex_core"};
constexpr std::string_view kFolderName = "tarvex";

// Never destroyed: threads may still ask for the home folder while the process exits.
tarvex_platform::threads::OnceCell<std::filesystem::path>& home_dir_override() {
    static auto* cell = new tarvex_platform::threads::OnceCell<std::filesystem::path>();
    return *cell;
}

Result<std::filesystem::path> chosen_home_dir() {
    if (const std::filesystem::path* path = home_dir_override().get()) return *path;
    Result<std::filesystem::path> documents = tarvex_platform::known_folders::documents_dir();
    if (!documents) return std::unexpected(std::move(documents.error()));
    return *documents / kFolderName;
}

} // namespace

Result<std::filesystem::path> tarvex_home_dir() {
    Result<std::filesystem::path> path = chosen_home_dir();
    if (!path) return path;
    std::error_code failure;
    std::filesystem::create_directories(*path, failure);
    if (failure) {
        return std::unexpected(Error("Failed to create tarvex directory at " + path->string(),
                                     tarvex_platform::os_error(failure)));
    }
    return path;
}

Result<std::filesystem::path> held_home(const std::optional<std::filesystem::path>& home) {
    if (!home) return std::unexpected(Error("no home folder"));
    return *home;
}

void set_home_dir_override(std::filesystem::path path) {
    if (home_dir_override().set(std::move(path))) return;
    logging::warn(kLog, "tarvex home directory override already set; ignoring later override");
}

} // namespace tarvex_records::record_files
