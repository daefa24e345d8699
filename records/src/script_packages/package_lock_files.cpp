#include "script_packages/package_lock_files.hpp"

#include "files/folders.hpp"
#include "files/keep_aside.hpp"
#include "files/read_file.hpp"
#include "files/write_file_atomic.hpp"
#include "logging/log.hpp"

namespace tarvex_records::script_packages {
namespace {

namespace files = tarvex_platform::files;
namespace logging = tarvex_platform::logging;
using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr logging::Target kLog{"tarvex_records::script_packages"};

// The file helpers say "read <path>" themselves; our messages name the path once, so only the
// reason underneath is kept.
Error reason(const Error& error) { return error.cause() != nullptr ? *error.cause() : error; }

Result<void> failed(std::string message, const Error& error) {
    return std::unexpected(Error(std::move(message), reason(error)));
}

bool needs_keeping_aside(const std::filesystem::path& file, PackageFileLoads loads) {
    auto text = files::read_text_file_if_exists(file);
    if (!text) return true;
    return *text && !loads(**text);
}

} // namespace

Result<std::optional<std::string>> read_package_file(const std::filesystem::path& file) {
    auto text = files::read_text_file_if_exists(file);
    if (!text)
        return std::unexpected(Error("Failed to read " + file.string(), reason(text.error())));
    return text;
}

Result<void> write_package_file(const std::filesystem::path& folder,
                                const std::filesystem::path& file, std::string_view text) {
    if (auto created = files::create_dirs(folder); !created) {
        return failed("Failed to create server dir " + folder.string(), created.error());
    }
    if (auto written = files::write_file_atomic(file, text); !written) {
        return failed("Failed to write " + file.string(), written.error());
    }
    return {};
}

Result<void> replace_package_file(const std::filesystem::path& folder,
                                  const std::filesystem::path& file, std::string_view text,
                                  PackageFileLoads loads) {
    if (auto created = files::create_dirs(folder); !created) {
        return failed("Failed to create server dir " + folder.string(), created.error());
    }
    if (needs_keeping_aside(file, loads)) {
        auto kept = files::keep_aside(file);
        if (!kept) return std::unexpected(Error("Failed to write " + file.string(), kept.error()));
        logging::warn(kLog, "{} did not load; kept it aside as {} before saving over it",
                      file.string(), kept->string());
    }
    return write_package_file(folder, file, text);
}

} // namespace tarvex_records::script_packages
