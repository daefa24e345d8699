#pragma once

#include "session/runtime/store/store_node.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_core::session::runtime::store {

/// The path as scripts write it: identifier segments joined by "." (none before the first),
/// every other segment, the empty one included, as `["segment"]` with the escapes of a JSON
/// string. The empty path is the empty text. Example: groupies["Mr. \"Foo\""].hp.
[[nodiscard]] std::string store_path_display(std::span<const std::string> path);

/// The path of three segments; the error text "empty path segment" when one is empty.
[[nodiscard]] std::expected<StorePath, std::string>
store_path_from_three_segments(std::string_view a, std::string_view b, std::string_view c);

/// Whether `prefix` is `path` or leads to it, segments compared ignoring ASCII case.
[[nodiscard]] bool store_path_starts_with(std::span<const std::string> path,
                                          std::span<const std::string> prefix);

/// Whether one of the paths leads to the other (or both are equal), ignoring ASCII case.
[[nodiscard]] bool store_paths_related(std::span<const std::string> a,
                                       std::span<const std::string> b);

} // namespace tarvex_core::session::runtime::store
