#pragma once

#include "cloud_api/cloud_error.hpp"

#include <string>
#include <string_view>

// Texts become request path segments only through these, so no id, version or name from a
// caller or an answer can change which resource a request reaches.

namespace tarvex_cloud::cloud_api {

/// `id` as a path segment: a UUID in any form `parse_uuid` reads, written in its 36-character
/// lower-case form. Any other text fails with `InvalidInput`.
[[nodiscard]] CloudResult<std::string> id_segment(std::string_view id);

/// `text` as one percent-encoded path segment ("/", "?", "#" and "%" escaped). An empty text,
/// "." and "..", which no URL keeps as a segment of their own, fail with `InvalidInput` naming
/// `what` the text was to be ("a package version").
[[nodiscard]] CloudResult<std::string> text_segment(std::string_view text, std::string_view what);

} // namespace tarvex_cloud::cloud_api
