#include "automations/automation_file.hpp"

#include "files/folders.hpp"
#include "files/read_file.hpp"
#include "files/update_file.hpp"
#include "record_files/quoted_text.hpp"
#include "server_config/server_folder.hpp"

#include <fmt/format.h>

#include <system_error>

namespace tarvex_records::automations {
namespace {

namespace files = tarvex_platform::files;
using tarvex_platform::Error;
using tarvex_platform::Result;

std::string for_server(std::string_view server) { return fmt::format("for server '{}'", server); }

std::string read_message(std::string_view server, const AutomationFile& file) {
    return fmt::format("Failed to read {} {}", file.file_name, for_server(server));
}

std::string write_message(std::string_view server, const AutomationFile& file) {
    return fmt::format("Failed to write {} {}", file.file_name, for_server(server));
}

bool is_folder(const std::filesystem::path& folder) {
    std::error_code failure;
    return std::filesystem::is_directory(folder, failure);
}

} // namespace

namespace detail {

Result<std::optional<std::string>> read_automation_text(const std::filesystem::path& home,
                                                        std::string_view server,
                                                        const AutomationFile& file) {
    auto folder = tarvex_records::server_config::server_dir(home, server);
    if (!folder) {
        return std::unexpected(std::move(folder.error()).context(read_message(server, file)));
    }
    return tarvex_platform::with_context(
        files::read_text_file_if_exists(*folder / file.folder / file.file_name),
        read_message(server, file));
}

Error automation_parse_error(std::string_view server, const AutomationFile& file, Error cause) {
    return std::move(cause).context(
        fmt::format("Failed to parse {} {}", file.file_name, for_server(server)));
}

Result<void> write_automation_text(const std::filesystem::path& home, std::string_view server,
                                   const AutomationFile& file, Result<std::string> text,
                                   record_files::LoadsCleanly loads_cleanly) {
    auto server_folder = tarvex_records::server_config::server_dir(home, server);
    if (!server_folder) {
        return std::unexpected(
            std::move(server_folder.error()).context(write_message(server, file)));
    }
    const std::filesystem::path folder = *server_folder / file.folder;
    if (!is_folder(folder)) {
        return std::unexpected(
            Error(fmt::format("{} directory not found {}: {}", file.folder_title,
                              for_server(server), record_files::quoted_path(folder))));
    }
    if (!text)
        return std::unexpected(automation_serialize_error(server, file, std::move(text.error())));
    const std::filesystem::path path = folder / file.file_name;
    auto written = record_files::replace_record_file(path, std::move(*text), loads_cleanly);
    return tarvex_platform::with_context(
        std::move(written), fmt::format("{} at {}", write_message(server, file), path.string()));
}

Error automation_serialize_error(std::string_view server, const AutomationFile& file, Error cause) {
    return std::move(cause).context(
        fmt::format("Failed to serialize {} {}", file.noun, for_server(server)));
}

Result<bool> update_automation_text(const std::filesystem::path& home, std::string_view server,
                                    const AutomationFile& file,
                                    const AutomationTextChange& change) {
    auto server_folder = tarvex_records::server_config::server_dir(home, server);
    if (!server_folder) {
        return std::unexpected(
            std::move(server_folder.error()).context(read_message(server, file)));
    }
    const std::filesystem::path folder = *server_folder / file.folder;
    const std::filesystem::path path = folder / file.file_name;
    // The lock's one result mixes three failures; these tell them apart for their messages.
    bool read = false;
    bool changed = false;
    bool refused = false;
    auto updated = files::update_file_locked(
        path, [&](std::optional<std::string> current) -> Result<std::optional<std::string>> {
            read = true;
            auto next = change(std::move(current));
            if (!next) {
                refused = true;
                return next;
            }
            if (!*next) return next;
            if (auto created = files::create_dirs(folder); !created) {
                refused = true;
                return std::unexpected(std::move(created.error()));
            }
            changed = true;
            return next;
        });
    if (updated) return changed;
    if (!read)
        return std::unexpected(std::move(updated.error()).context(read_message(server, file)));
    if (refused) return std::unexpected(std::move(updated.error()));
    return std::unexpected(
        std::move(updated.error())
            .context(fmt::format("{} at {}", write_message(server, file), path.string())));
}

} // namespace detail
} // namespace tarvex_records::automations
