/*
 * Creates and deletes server folders on disk, and runs both, along with
 * `config::update_server_config`, as background tasks for the dialog. Each task gets its work as a
 * function of the home folder and a second function that turns the Result into the message the
 * dialog's update handles. Creation checks the name and configuration before it touches the disk,
 * then makes the folder, its subfolders and, last, `server.json`. Failures travel as Result
 * values, with a sentence naming the server around the cause where one is added.
 */
#include "components/connect_dialog/server/tasks.hpp"

#include "files/write_file_atomic.hpp"
#include "record_files/quoted_text.hpp"
#include "server_config/server_folder.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

namespace tarvex_ui::components::connect_dialog::server {
namespace {

namespace fs = std::filesystem;
namespace config = tarvex_records::server_config;
using tarvex_platform::Error;
using tarvex_platform::Result;
using tarvex_records::record_files::quoted_path;

// For failures found by a check here, which have no operating system error to attach.
Error failure(std::string message) { return Error(std::move(message)); }

} // namespace

Result<ServerEntry> create_server(const fs::path& home, const std::string& name,
                                  ServerConfig server_config) {
    // A reserved name is a plain name the program took for itself: the character advice below
    // would not help.
    if (config::is_reserved_server_name(name)) {
        return std::unexpected(failure(fmt::format(
            "Invalid server name: '{}' is a reserved server name (the program keeps a folder of "
            "that name).",
            name)));
    }
    // `dir` is dereferenced from here on, so a name without a folder path has to end in this
    // branch, even if its characters pass.
    auto dir = config::server_dir(home, name);
    if (!is_valid_record_name(name) || !dir) {
        return std::unexpected(failure(fmt::format(
            "Invalid server name: '{}'. Use only alphanumeric, underscore, or hyphen.", name)));
    }
    if (auto valid = config::validate_server_config(server_config); !valid) {
        return std::unexpected(
            std::move(valid.error())
                .context(fmt::format("Invalid configuration for server '{}'", name)));
    }
    std::error_code error;
    // `symlink_status` doesn't follow links, so a link whose target is gone still counts as
    // existing. A status that can't be read counts as not existing, and `create_directory` then
    // has to report the problem.
    if (fs::exists(fs::symlink_status(*dir, error))) {
        return std::unexpected(
            failure(fmt::format("Server '{}' already exists at {}", name, quoted_path(*dir))));
    }
    // Makes one level only: the parent folder must already be there.
    if (!fs::create_directory(*dir, error)) {
        return std::unexpected(Error(fmt::format("Failed to create main directory for server "
                                                 "'{}' at {}",
                                                 name, dir->string()),
                                     tarvex_platform::os_error(error)));
    }
    if (auto made = config::ensure_server_subdirs(*dir); !made) {
        return std::unexpected(std::move(made.error()));
    }
    auto text = config::server_config_to_json(server_config);
    if (!text) {
        return std::unexpected(
            std::move(text.error())
                .context(fmt::format("Failed to serialize config for server '{}'", name)));
    }
    const fs::path file = *dir / "server.json";
    if (auto written = tarvex_platform::files::write_file_atomic(file, *text); !written) {
        return std::unexpected(
            std::move(written.error())
                .context(fmt::format("Failed to write server.json for server '{}' at {}", name,
                                     file.string())));
    }
    return ServerEntry{.name = name, .dir = std::move(*dir), .config = std::move(server_config)};
}

Result<std::string> delete_server(const fs::path& home, const std::string& name) {
    auto dir = config::server_dir(home, name);
    if (!dir) return std::unexpected(std::move(dir.error()));
    std::error_code error;
    // Looks at the entry itself. A link to a folder is therefore no directory here and is refused
    // below, leaving both the link and its target alone.
    const fs::file_status status = fs::symlink_status(*dir, error);
    if (!fs::exists(status)) {
        std::fputs(fmt::format("Info: Server '{}' not found for deletion.\n", name).c_str(),
                   stdout);
        // Answering with the name, as after a real removal, lets the dialog drop the entry from
        // its list.
        return name;
    }
    if (!fs::is_directory(status)) {
        return std::unexpected(
            failure(fmt::format("Cannot delete server '{}': Path exists but is not a directory: {}",
                                name, quoted_path(*dir))));
    }
    // `remove_all` returns the largest `uintmax_t` value on failure, otherwise the number of
    // entries removed. A failure can come after part of the content has gone.
    if (fs::remove_all(*dir, error) == static_cast<std::uintmax_t>(-1) || error) {
        return std::unexpected(Error(
            fmt::format("Failed to delete directory for server '{}' at {}", name, dir->string()),
            tarvex_platform::os_error(error)));
    }
    return name;
}

// The name and configuration are captured by value, so the work doesn't depend on the dialog
// state, which may change before it runs.
Task task_save_server(ConnectServices services, std::string name, ServerConfig server_config) {
    return task_in_home<ServerEntry>(
        "task_save_server", std::move(services),
        [name = std::move(name), server_config = std::move(server_config)](const fs::path& home) {
            return create_server(home, name, server_config);
        },
        [](Result<ServerEntry> server) { return ServerCreated{std::move(server)}; });
}

Task task_update_server(ConnectServices services, std::string name, ServerConfig server_config) {
    return task_in_home<ServerEntry>(
        "task_update_server", std::move(services),
        [name = std::move(name), server_config = std::move(server_config)](const fs::path& home) {
            return config::update_server_config(home, name, server_config);
        },
        [](Result<ServerEntry> server) { return ServerUpdated{std::move(server)}; });
}

// The answer carries only the name, which is what the update needs to find the list entry and the
// cached profiles.
Task task_delete_server(ConnectServices services, std::string name) {
    return task_in_home<std::string>(
        "task_delete_server", std::move(services),
        [name = std::move(name)](const fs::path& home) { return delete_server(home, name); },
        [](Result<std::string> server) { return ServerDeleted{std::move(server)}; });
}

} // namespace tarvex_ui::components::connect_dialog::server
