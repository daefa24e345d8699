#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvex_fuzz {

/// A folder of this process's own, made on first use under the temporary folder (TMPDIR) with
/// owner-only access, and removed with everything in it when the process exits normally.
/// Targets that read files write their input here and nowhere else. Record writers flush each
/// file to disk, so scripts/fuzz points TMPDIR at memory-backed storage where there is some.
[[nodiscard]] const std::filesystem::path& private_temp_folder();

/// Writes `bytes` to `relative` inside the private temporary folder (making the folders on
/// the way) and returns the file's path. Aborts when the file cannot be written.
std::filesystem::path put_temp_file(const std::filesystem::path& relative, std::string_view bytes);

/// The bytes of `file`; empty when it cannot be read.
[[nodiscard]] std::string read_temp_file(const std::filesystem::path& file);

} // namespace tarvex_fuzz
