/*
 * Turns a server name into its folder's path, or an error that quotes the name.
 */
#include "session/config/server_folder.hpp"

#include "files/safe_join.hpp"
#include "models/quoted_text.hpp"
#include "text/ascii.hpp"

#include <algorithm>
#include <string>

namespace tarvex_core::session::config {

using tarvex_platform::Error;
using tarvex_platform::Result;

Result<std::filesystem::path> server_dir(const std::filesystem::path& home, std::string_view name) {
    const std::string message = "Invalid server name " + models::quoted_text(name);
    // Checked before the join, since "Cache" is a plain path component that the join alone would
    // not refuse as reserved.
    const bool reserved = std::ranges::any_of(kReservedServerNames, [&](std::string_view taken) {
        return tarvex_platform::text::equals_ignoring_ascii_case(name, taken);
    });
    if (reserved) {
        return std::unexpected(
            Error(message, Error("the name belongs to a folder of the program")));
    }
    return with_context(tarvex_platform::files::safe_join(home, name), message);
}

} // namespace tarvex_core::session::config
