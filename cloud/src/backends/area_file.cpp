#include "backends/area_file.hpp"

#include "files/read_file.hpp"
#include "files/write_file_atomic.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>

#include <system_error>
#include <vector>

namespace tarvex_cloud::backends {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kPrivateFolderMode = fs::perms::owner_all;

CloudError internal(std::string what, const fs::path& path, const std::error_code& error) {
    return cloud_error_from_internal(tarvex_platform::Error(
        fmt::format("{} {}", what, path.string()), tarvex_platform::os_error(error)));
}

CloudResult<void> write_private_file(const fs::path& folder, const fs::path& file,
                                     std::string_view text) {
    if (auto made = create_private_dirs(folder); !made) return made;
    auto written = tarvex_platform::files::write_file_atomic(
        file, text, {.mode = tarvex_platform::files::kOwnerOnlyMode});
    if (!written) return std::unexpected(cloud_error_from_internal(written.error()));
    return {};
}

} // namespace

CloudResult<void> create_private_dirs(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path step = folder; !step.empty() && !fs::exists(step, error);
         step = step.parent_path()) {
        missing.push_back(step);
        if (step == step.parent_path()) break;
    }
    for (auto step = missing.rbegin(); step != missing.rend(); ++step) {
        const bool made = fs::create_directory(*step, error);
        if (error) return std::unexpected(internal("create", *step, error));
        if (made) fs::permissions(*step, kPrivateFolderMode, error);
        if (error) return std::unexpected(internal("create", *step, error));
    }
    if (!fs::is_directory(folder, error)) {
        return std::unexpected(
            internal("create", folder, std::make_error_code(std::errc::not_a_directory)));
    }
    return {};
}

CloudResult<void> write_area_file(const map::AreaWithDetails& document, const fs::path& folder,
                                  const fs::path& file) {
    return write_private_file(folder, file, map::map_to_text(document, map::MapTextForm::Pretty));
}

CloudResult<void> write_atlas_file(const map::Atlas& atlas, const fs::path& folder,
                                   const fs::path& file) {
    return write_private_file(folder, file, map::map_to_text(atlas, map::MapTextForm::Pretty));
}

CloudResult<map::AreaWithDetails> read_area_file(const fs::path& file, const map::AreaId& area) {
    auto text = tarvex_platform::files::read_file_bytes_if_exists(file);
    if (!text) return std::unexpected(cloud_error_from_internal(text.error()));
    if (!*text) return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
    auto document = map::map_from_text<map::AreaWithDetails>(**text);
    if (!document) return std::unexpected(cloud_error_from_decode(document.error()));
    if (document->area.id != area) {
        return std::unexpected(CloudError{CloudError::Serialization{
            fmt::format("local map file {} holds area {}", file.string(),
                        tarvex_platform::uuid::format_uuid(document->area.id))}});
    }
    return std::move(*document);
}

CloudResult<void> remove_map_file(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return std::unexpected(internal("remove", file, error));
    }
    return {};
}

} // namespace tarvex_cloud::backends
