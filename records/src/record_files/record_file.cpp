#include "record_files/record_file.hpp"

#include "files/keep_aside.hpp"
#include "files/update_file.hpp"
#include "logging/log.hpp"
#include "text/utf8.hpp"

#include <optional>

namespace tarvex_records::record_files {
namespace {

namespace files = tarvex_platform::files;
namespace logging = tarvex_platform::logging;
using tarvex_platform::Result;

constexpr logging::Target kLog{"tarvex_records::record_files"};

} // namespace

Result<void> replace_record_file(const std::filesystem::path& file, std::string text,
                                 LoadsCleanly loads_cleanly, const files::WriteOptions& options) {
    return files::update_file_locked(
        file,
        [&](std::optional<std::string> current) -> Result<std::optional<std::string>> {
            const bool keep = current && (!tarvex_platform::text::is_valid_utf8(*current) ||
                                          !loads_cleanly(*current));
            if (keep) {
                auto kept = files::keep_aside(file);
                if (!kept) return std::unexpected(std::move(kept.error()));
                logging::warn(kLog, "{} did not load; kept it aside as {} before saving over it",
                              file.string(), kept->string());
            }
            return std::optional<std::string>(std::move(text));
        },
        options);
}

} // namespace tarvex_records::record_files
