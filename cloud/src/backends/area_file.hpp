#pragma once

#include "backends/cloud_error.hpp"
#include "map/area_with_details.hpp"

#include <filesystem>

namespace tarvex_cloud::backends {

/// Stores `document` as a local area file in the pretty form: creates `folder` and its
/// parents, builds the whole text in memory, then replaces `file` atomically (a unique
/// temporary beside it, flushed, renamed over it, the folder flushed), so a reader or a crash
/// sees the old file or the new one, never a part.
///
/// Blocks on the file system: run it on the blocking pool. Two writes of one file must not
/// overlap. Fails with `CloudError::Internal` naming the I/O error; nothing is written when
/// the folder cannot be made, and a failed write leaves the previous file whole.
[[nodiscard]] CloudResult<void> write_area_file(map::AreaWithDetails document,
                                                const std::filesystem::path& folder,
                                                const std::filesystem::path& file);

} // namespace tarvex_cloud::backends
