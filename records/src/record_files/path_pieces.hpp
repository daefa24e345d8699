#pragma once

#include <string_view>
#include <vector>

namespace tarvex_records::record_files {

/// The pieces of a "/"-separated path, in order, empty ones dropped ("/a//b/" gives "a", "b").
/// The views point into `path`.
[[nodiscard]] std::vector<std::string_view> path_pieces(std::string_view path);

} // namespace tarvex_records::record_files
