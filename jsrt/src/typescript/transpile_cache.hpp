#pragma once

#include "error/error.hpp"
#include "typescript/media_type.hpp"
#include "typescript/transpile.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_jsrt::typescript {

/// The cache key of a transpile: a SHA-256 over everything the output depends on, the source
/// text, its media type, the source map mode, the file name (the map names it) and the
/// compiler's identity (its version and the driver script).
[[nodiscard]] std::string transpile_cache_key(const TranspileRequest& request, MediaType type,
                                              std::string_view compiler_identity);

/// Transpiled modules on disk, one file per key under `<folder>/<first two hex digits>/`.
/// Entries are written atomically and carry a digest, so a reader sees a whole, intact entry
/// or none. Several threads or processes may share the folder.
class TranspileCache {
public:
    explicit TranspileCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

    /// The module stored under `key`; nothing when there is no entry or it cannot be used
    /// (unreadable, damaged, written by another format), which the next store replaces.
    [[nodiscard]] std::optional<TranspiledModule> load(std::string_view key) const;

    /// Stores `module` (its `from_cache` flag is not kept) under `key`.
    [[nodiscard]] tarvex_platform::Result<void> store(std::string_view key,
                                                      const TranspiledModule& module) const;

private:
    [[nodiscard]] std::optional<std::filesystem::path> entry_path(std::string_view key) const;

    std::filesystem::path folder_;
};

} // namespace tarvex_jsrt::typescript
