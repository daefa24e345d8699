#pragma once

#include "error/error.hpp"

#include <filesystem>
#include <string_view>

namespace tarvex_platform::files {

/// Checks that a name from outside (a server, profile or package name, a cache key, an archive
/// entry) is one plain file name on every platform we run on. Refused, with the name and the
/// reason in the message: empty, "." or "..", a `/` or `\`, NUL or another control character,
/// text that is not UTF-8, a drive prefix ("C:"), a reserved device name (CON, PRN, AUX, NUL,
/// COM1-9, LPT1-9, with or without an extension, ASCII case ignored), a trailing dot or space.
[[nodiscard]] Result<void> check_path_name(std::string_view name);

/// `base` / `name` once `check_path_name` accepts `name`; the result is always `base` plus one
/// more component. The only way names from outside become paths.
[[nodiscard]] Result<std::filesystem::path> safe_join(const std::filesystem::path& base,
                                                      std::string_view name);

/// `base` joined with a relative path from outside whose segments are separated by `/`
/// ("src/lib/a.ts" inside a package). Each segment must pass `check_path_name`, so the result
/// stays under `base`; an absolute path, or one that is empty or ends in `/`, is refused.
[[nodiscard]] Result<std::filesystem::path> safe_join_relative(const std::filesystem::path& base,
                                                               std::string_view relative_path);

} // namespace tarvex_platform::files
