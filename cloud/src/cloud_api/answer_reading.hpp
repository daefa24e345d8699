#pragma once

#include "cloud_api/cloud_error.hpp"
#include "http/message.hpp"
#include "json/value.hpp"
#include "map/map_json.hpp"

#include <string_view>
#include <utility>

// Reading the cloud service's answers: a failed one into its `CloudError`, a successful one's
// "data" envelope into a record. Answers are parsed once, a member given twice keeping its
// last value, and records are read from the parsed value.

namespace tarvex_cloud::cloud_api {

/// What a success answer without its "data" envelope fails with.
inline constexpr std::string_view kMissingDataInEnvelope =
    "missing data field in response envelope";

/// The most of a failed answer's body that is read for its message.
inline constexpr std::size_t kMaxFailedAnswerBytes = 64 * 1024;

/// The error a failed answer stands for: its first `kMaxFailedAnswerBytes` decoded as the
/// Content-Type's charset says (a byte-order mark deciding first; UTF-8 otherwise), the
/// message being the body's "error" string when it is a JSON object holding one and the whole
/// text otherwise, mapped by `cloud_error_from_code`; control characters are dropped from the
/// texts, which reach logs and dialogs.
[[nodiscard]] CloudError cloud_read_json(const tarvex_platform::http::Response& response);

/// Success for a status from 200 to 299, whose body is not read; else `cloud_read_json`.
[[nodiscard]] CloudResult<void> cloud_check_status(const tarvex_platform::http::Response& response);

/// The member "data" of `value` when it is an object holding one; null otherwise.
[[nodiscard]] tarvex_platform::json::Value*
json_value_get_data(tarvex_platform::json::Value& value);
/// The member "entry" of `value` when it is an object holding one; null otherwise.
[[nodiscard]] const tarvex_platform::json::Value*
json_value_get_entry(const tarvex_platform::json::Value& value);

/// The "data" member of a successful answer, moved out of the parsed body. A failed answer
/// gives `cloud_read_json`; a body that is not JSON `Network`; an answer that is not an object
/// holding "data" `Serialization` with `missing_data`.
[[nodiscard]] CloudResult<tarvex_platform::json::Value>
cloud_read_envelope(const tarvex_platform::http::Response& response,
                    std::string_view missing_data = kMissingDataInEnvelope);

/// The record a successful answer's "data" member holds, read by `map::map_from_value` (a
/// record's object or array form; UUIDs in any form, times converted to UTC). A value that
/// does not fit is `Serialization` with the reader's message; otherwise as
/// `cloud_read_envelope`.
template <typename T>
[[nodiscard]] CloudResult<T>
cloud_read_data(const tarvex_platform::http::Response& response,
                std::string_view missing_data = kMissingDataInEnvelope) {
    auto data = cloud_read_envelope(response, missing_data);
    if (!data) return std::unexpected(std::move(data.error()));
    auto record = map::map_from_value<T>(*data);
    if (!record) return std::unexpected(cloud_error_from_decode(record.error()));
    return std::move(*record);
}

} // namespace tarvex_cloud::cloud_api
