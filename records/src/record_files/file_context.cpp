#include "record_files/file_context.hpp"

#include <string>

namespace tarvex_records::record_files {
namespace {

using tarvex_platform::Result;

// Success is the common case: the context text is only built for a failure.
Result<void> with_path_context(Result<void> result, std::string_view verb,
                               const std::filesystem::path& path) {
    if (result) return result;
    return tarvex_platform::with_context(std::move(result), std::string(verb) + path.string());
}

} // namespace

Result<void> context_write_path(Result<void> result, const std::filesystem::path& path) {
    return with_path_context(std::move(result), "write ", path);
}

Result<void> context_create_path(Result<void> result, const std::filesystem::path& path) {
    return with_path_context(std::move(result), "create ", path);
}

Result<void> context_write_tsconfig(Result<void> result, const std::filesystem::path& folder) {
    return with_path_context(std::move(result), "write ", folder / "tsconfig.json");
}

} // namespace tarvex_records::record_files
