#pragma once

#include "error/error.hpp"
#include "npm_resolver/npm_resolver.hpp"
#include "runtime/extension.hpp"
#include "runtime/permissions.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_script::npm_resolver {

/// What CommonJS `require` of one runtime reads through: its npm resolver and permission set.
struct ScriptRequireLoader {
    std::shared_ptr<ScriptNpmResolver> resolver;
    /// Absent: everything may be read.
    std::optional<tarvex_jsrt::runtime::PermissionSet> permissions;
};

/// The real path of `file` once `require` may read it: files in the npm cache always (the
/// runtime fetched them itself), others only where the read permission reaches, compared by
/// whole components of canonical paths. Fails with the permission layer's refusal.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
require_loader_check_read(const ScriptRequireLoader& loader, const std::filesystem::path& file);

/// What `require(specifier)` in `parent` (a file path) loads: "node:" + name for Node's
/// built-ins, else the file's real path. Relative specifiers find files as Node does (".js",
/// ".json", folders with their "main" or "index.js"); bare ones go through the parent's
/// package's dependencies with the "require", "node" and "default" conditions. A file of an npm
/// package whose real path leaves the package is refused. Fails with "Cannot find module
/// '<specifier>' from '<parent>'" and the reason.
[[nodiscard]] tarvex_platform::Result<std::string>
resolve_require(const ScriptRequireLoader& loader, std::string_view specifier,
                const std::filesystem::path& parent);

/// The extension that gives a runtime CommonJS: `require` with `module`, `exports`,
/// `__filename`, `__dirname`, `require.resolve` and `require.cache`, JSON files parsed, each
/// file run once. ES module wrappers of CommonJS files reach it through
/// `globalThis[Symbol.for("tarvex.npm.commonjs")]`.
[[nodiscard]] tarvex_jsrt::runtime::Extension require_extension(ScriptRequireLoader loader);

/// The key the extension is published under, as the wrappers name it.
inline constexpr std::string_view kCommonJsGlobalKey = "tarvex.npm.commonjs";

} // namespace tarvex_script::npm_resolver
