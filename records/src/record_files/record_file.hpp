#pragma once

#include "error/error.hpp"
#include "files/write_file_atomic.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvex_records::record_files {

/// Whether text found in a record file would load. A file that would not is kept aside before
/// it is replaced.
using LoadsCleanly = bool (*)(std::string_view text);

/// Replaces the record file `file` with `text`, through a temporary file and under the file's
/// path lock. A file there that is not UTF-8 or that `loads_cleanly` refuses is first renamed
/// "<name>.invalid-<UTC time>" with a warning in the log, so the user's text is never lost to
/// a save. Fails with the read, keep-aside or write error; the old file is then left alone.
[[nodiscard]] tarvex_platform::Result<void>
replace_record_file(const std::filesystem::path& file, std::string text, LoadsCleanly loads_cleanly,
                    const tarvex_platform::files::WriteOptions& options = {});

} // namespace tarvex_records::record_files
