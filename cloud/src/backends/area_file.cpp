#include "backends/area_file.hpp"

#include "files/write_file_atomic.hpp"

#include <fmt/format.h>

#include <system_error>

namespace tarvex_cloud::backends {

CloudResult<void> write_area_file(map::AreaWithDetails document,
                                  const std::filesystem::path& folder,
                                  const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return std::unexpected(cloud_error_from_internal(tarvex_platform::Error(
            fmt::format("create {}", folder.string()), tarvex_platform::os_error(error))));
    }
    const std::string text = map::map_to_text(document, map::MapTextForm::Pretty);
    if (auto written = tarvex_platform::files::write_file_atomic(file, text); !written) {
        return std::unexpected(cloud_error_from_internal(written.error()));
    }
    return {};
}

} // namespace tarvex_cloud::backends
