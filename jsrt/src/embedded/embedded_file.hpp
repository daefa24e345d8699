#pragma once

#include "resources/embedded_table.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace tarvex_jsrt::embedded {

using tarvex_platform::resources::EmbeddedFile;

/// The built-in file called `name` (e.g. "typescript/typescript.js"), or nothing when no
/// file has that name.
[[nodiscard]] std::optional<std::string_view> embedded_file(std::string_view name);

/// Every built-in file, in the order the build lists them.
[[nodiscard]] std::span<const EmbeddedFile> embedded_files();

} // namespace tarvex_jsrt::embedded
