#pragma once

#include "error/error.hpp"
#include "support/check.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <source_location>
#include <string_view>

namespace tarvex_fuzz {

/// Fails the run unless `again`, the record read back from `written`, is there and equals
/// `record`: what a record file's writer writes, its reader reads back unchanged.
template <typename Record>
void require_reads_back(const Record& record, const tarvex_platform::Result<Record>& again,
                        std::string_view written,
                        std::source_location where = std::source_location::current()) {
    if (!again) {
        fail(where, "written record does not read back ({}): {}", again.error().full_text(),
             written);
    }
    if (!(*again == record)) fail(where, "written record reads back changed: {}", written);
}

/// Fails the run unless `saved`, the result of a record file's saver writing `record` to
/// `file`, succeeded and `load()` then reads the file back as `record`.
template <typename Record, typename Load>
void require_saved_and_read_back(const Record& record, const tarvex_platform::Result<void>& saved,
                                 const std::filesystem::path& file, Load&& load,
                                 std::source_location where = std::source_location::current()) {
    if (!saved) fail(where, "a loaded record does not save: {}", saved.error().full_text());
    require_reads_back(record, load(), read_temp_file(file), where);
}

} // namespace tarvex_fuzz
