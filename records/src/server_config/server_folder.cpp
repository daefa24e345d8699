#include "server_config/server_folder.hpp"

#include "files/safe_join.hpp"
#include "record_files/home_folders.hpp"
#include "record_files/quoted_text.hpp"
#include "text/ascii.hpp"

#include <algorithm>
#include <string>

namespace tarvex_records::server_config {

using tarvex_platform::Error;
using tarvex_platform::Result;

bool is_reserved_server_name(std::string_view name) {
    return std::ranges::any_of(
        tarvex_records::record_files::kProgramHomeFolders, [&](std::string_view folder) {
            return tarvex_platform::text::equals_ignoring_ascii_case(name, folder);
        });
}

Result<std::filesystem::path> server_dir(const std::filesystem::path& home, std::string_view name) {
    const std::string message =
        "Invalid server name " + tarvex_records::record_files::quoted_text(name);
    if (is_reserved_server_name(name)) {
        return std::unexpected(
            Error(message, Error("the name belongs to a folder of the program")));
    }
    return with_context(tarvex_platform::files::safe_join(home, name), message);
}

} // namespace tarvex_records::server_config
