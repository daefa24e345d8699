/*
 * Sorts an HTTP answer by status first, then by content. A failed status becomes a `CloudError`
 * built from a bounded, cleaned piece of the body; a successful one is parsed and its "data"
 * member handed on for a record to be read from.
 */
#include "cloud_api/answer_reading.hpp"

#include <algorithm>
#include <string>
#include <variant>

namespace tarvex_cloud::cloud_api {
namespace {

namespace json = tarvex_platform::json;

bool is_control_byte(char c) {
    // Where `char` is signed, UTF-8 bytes such as 0xC3 are negative; without the cast they would
    // count as below 0x20 and be erased.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

void drop_control_characters(CloudError& error) {
    // The error kinds carry different members, so each test is made at compile time and a kind
    // with neither text passes unchanged.
    std::visit(
        [](auto& kind) {
            if constexpr (requires { kind.text; }) std::erase_if(kind.text, is_control_byte);
            if constexpr (requires { kind.version; }) std::erase_if(kind.version, is_control_byte);
        },
        error.kind);
}

// The member `name` of `value` when it is an object holding one, kept as const as `value`.
template <typename JsonValue> auto* object_member(JsonValue& value, std::string_view name) {
    auto* members = value.as_object();
    return members != nullptr ? members->find(name) : nullptr;
}

} // namespace

CloudError cloud_read_json(const tarvex_platform::http::Response& response) {
    // `substr` clamps, so a shorter body is taken whole, while one of 100000 bytes gives its first
    // 65536.
    const std::string_view body = std::string_view(response.body).substr(0, kMaxFailedAnswerBytes);
    CloudError error = cloud_error_from_failed_answer(response.status, body,
                                                      response.header("content-type").value_or(""));
    drop_control_characters(error);
    return error;
}

CloudResult<void> cloud_check_status(const tarvex_platform::http::Response& response) {
    if (response.is_success()) return {};
    return std::unexpected(cloud_read_json(response));
}

json::Value* json_value_get_data(json::Value& value) { return object_member(value, "data"); }

const json::Value* json_value_get_entry(const json::Value& value) {
    return object_member(value, "entry");
}

CloudResult<json::Value> cloud_read_envelope(const tarvex_platform::http::Response& response,
                                             std::string_view missing_data) {
    if (!response.is_success()) return std::unexpected(cloud_read_json(response));
    auto parsed = map::parse_answer(response.body);
    if (!parsed) return std::unexpected(cloud_error_from_network(parsed.error().full_text()));
    json::Value* data = json_value_get_data(*parsed);
    // Only an absent member ends here: "data" holding JSON null is still a member and goes on to
    // the caller.
    if (data == nullptr) {
        return std::unexpected(CloudError{CloudError::Serialization{std::string(missing_data)}});
    }
    // `data` points into the local `parsed`, so the value is moved out before that tree is
    // destroyed.
    return std::move(*data);
}

} // namespace tarvex_cloud::cloud_api
