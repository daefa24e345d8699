#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tarvex_jsrt::embedded {

/// One file built into the program. Both views point into the program image, so they stay
/// valid for the life of the process; the contents are followed by a NUL byte.
struct EmbeddedFile {
    std::string_view name;
    std::string_view contents;
};

/// The built-in file called `name` (e.g. "typescript/typescript.js"), or nothing when no
/// file has that name.
[[nodiscard]] std::optional<std::string_view> embedded_file(std::string_view name);

/// Every built-in file, in the order the build lists them.
[[nodiscard]] std::span<const EmbeddedFile> embedded_files();

} // namespace tarvex_jsrt::embedded
