/*
 * Turns caller texts into request path segments, refusing those that cannot stand as one.
 */
#include "cloud_api/path_segment.hpp"

#include "url/encode.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>

namespace tarvex_cloud::cloud_api {

CloudResult<std::string> id_segment(std::string_view id) {
    auto parsed = tarvex_platform::uuid::parse_uuid(id);
    if (!parsed) {
        return std::unexpected(CloudError{CloudError::InvalidInput{
            fmt::format("\"{}\" is not an id: {}", id, parsed.error().message())}});
    }
    // The segment is rewritten from the parsed value, so none of the caller's own characters reach
    // the path and no percent-encoding is needed.
    return tarvex_platform::uuid::format_uuid(*parsed);
}

CloudResult<std::string> text_segment(std::string_view text, std::string_view what) {
    // Dots are not changed by percent-encoding, so these must be refused before it. Only the exact
    // texts are refused: "1..2" passes.
    if (text.empty() || text == "." || text == "..") {
        return std::unexpected(
            CloudError{CloudError::InvalidInput{fmt::format("\"{}\" cannot name {}", text, what)}});
    }
    return tarvex_platform::url::encode_path_segment(text);
}

} // namespace tarvex_cloud::cloud_api
