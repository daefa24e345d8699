/*
 * Builds `CloudError` values out of failures and turns them into the line a person reads. A failed
 * HTTP answer enters at `cloud_error_from_failed_answer`, which extracts the service's message and
 * hands it with the status to `cloud_error_from_code`, where the kind is chosen. Local failures
 * skip that path: the caller picks the kind by picking the function. The functions keep no state
 * between calls, so an error depends only on the arguments given.
 */
#include "cloud_api/cloud_error.hpp"

#include "json/value.hpp"
#include "text/charset.hpp"
#include "text/utf8.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>

namespace tarvex_cloud::cloud_api {
namespace {

using tarvex_platform::uuid::format_uuid;
using tarvex_platform::variant::Overloaded;

} // namespace

std::string cloud_error_text(const CloudError& error) {
    using E = CloudError;
    // No lambda here is generic, so a kind added to the variant without its own lambda stops the
    // build instead of going unworded. `std::visit` also needs one return type from them all,
    // which is why bare literals are wrapped in `std::string`.
    return std::visit(
        Overloaded{
            [](const E::AreaNotFound& e) { return "Area not found: " + format_uuid(e.area_id); },
            [](const E::RoomNotFound& e) {
                return fmt::format("Room {} not found in area {}", e.room_number,
                                   format_uuid(e.area_id));
            },
            [](const E::ExitNotFound& e) { return "Exit not found: " + format_uuid(e.exit_id); },
            [](const E::LabelNotFound& e) { return "Label not found: " + format_uuid(e.label_id); },
            [](const E::ShapeNotFound& e) { return "Shape not found: " + format_uuid(e.shape_id); },
            [](const E::PropertyNotFound& e) {
                return fmt::format("Property '{}' not found on {} {}", e.name, e.owner_kind,
                                   e.owner_id);
            },
            [](const E::InvalidInput& e) { return "Invalid input: " + e.text; },
            [](const E::Database& e) { return "Database error: " + e.text; },
            [](const E::Network& e) { return "Network error: " + e.text; },
            [](const E::Serialization& e) { return "Serialization error: " + e.text; },
            [](const E::Authentication& e) { return "Authentication error: " + e.text; },
            [](const E::PermissionDenied& e) { return "Permission denied: " + e.text; },
            [](const E::Internal& e) { return "Internal error: " + e.text; },
            [](const E::PendingOperations& e) { return "Pending operations: " + e.text; },
            [](const E::NotSignedIn& e) { return "Not signed in: " + e.text; },
            [](const E::EmailNotVerified&) {
                return std::string("Verify your email to use cloud features");
            },
            [](const E::NotFoundOrNoAccess&) { return std::string("Not found or no access"); },
            [](const E::NameUnavailable& e) { return "Name unavailable: " + e.text; },
            [](const E::ClientOutOfDate&) {
                return std::string("This version of tarvex is out of date; please update");
            },
            [](const E::VersionTaken& e) {
                // The version is empty when the service's message named none, and the general
                // sentence avoids printing a gap in the text.
                if (e.version.empty()) {
                    return std::string("That version number is already taken; choose a new one");
                }
                return fmt::format("Version {} is already taken; choose a new one", e.version);
            },
            [](const E::VersionNotYanked&) {
                return std::string("Yank this version before deleting it");
            },
        },
        error.kind);
}

CloudError cloud_error_from_decode(const tarvex_platform::Error& error) {
    return {CloudError::Serialization{error.message()}};
}

CloudError cloud_error_from_internal(const tarvex_platform::Error& error) {
    return {CloudError::Internal{error.full_text()}};
}

CloudError cloud_error_from_network(std::string text) {
    return {CloudError::Network{std::move(text)}};
}

// Meant for failed answers only: a 200 passed here would fall to the default and become a
// `Network` error reading "HTTP 200: ...". For 404 and 426 the message is dropped, as their kinds
// carry no text.
CloudError cloud_error_from_code(std::uint16_t status, std::string message) {
    constexpr std::uint16_t kUnauthorized = 401;
    constexpr std::uint16_t kForbidden = 403;
    constexpr std::uint16_t kNotFound = 404;
    constexpr std::uint16_t kConflict = 409;
    constexpr std::uint16_t kUpgradeRequired = 426;
    switch (status) {
    case kUnauthorized:
        return {CloudError::NotSignedIn{std::move(message)}};
    case kForbidden:
        // The marker may stand anywhere in the message, and it must be looked for before the
        // message is moved into `PermissionDenied`.
        if (message.find("email_not_verified") != std::string::npos) {
            return {CloudError::EmailNotVerified{}};
        }
        return {CloudError::PermissionDenied{std::move(message)}};
    case kNotFound:
        return {CloudError::NotFoundOrNoAccess{}};
    case kConflict: {
        // Here the marker must open the message. "version_unavailable: 1.2.0" has its first colon
        // at index 19, so the rest from index 20 is " 1.2.0", trimmed to "1.2.0". With nothing
        // after the colon, `substr` starts at the end, which is still in range, and the version
        // comes out empty, as it does without a colon.
        if (std::string_view(message).starts_with("version_unavailable")) {
            const std::size_t colon = message.find(':');
            if (colon == std::string::npos) return {CloudError::VersionTaken{}};
            return {CloudError::VersionTaken{std::string(tarvex_platform::text::trim_white_space(
                std::string_view(message).substr(colon + 1)))}};
        }
        if (message.find("version_not_yanked") != std::string::npos) {
            return {CloudError::VersionNotYanked{}};
        }
        // Any 409 that matches neither marker lands here, so a new conflict code from the service
        // would be shown as an unavailable name until it gets a test above.
        return {CloudError::NameUnavailable{std::move(message)}};
    }
    case kUpgradeRequired:
        return {CloudError::ClientOutOfDate{}};
    default:
        return {CloudError::Network{fmt::format("HTTP {}: {}", status, message)}};
    }
}

CloudError cloud_error_from_failed_answer(std::uint16_t status, std::string_view body,
                                          std::string_view content_type) {
    std::string text = tarvex_platform::text::decode_to_utf8(
        body, tarvex_platform::text::charset_of_content_type(content_type));
    // A body that is not JSON is no failure here; it just skips to the fallback below. With a
    // repeated key the last one counts, so {"error":"a","error":"b"} gives "b".
    if (auto parsed = tarvex_platform::json::parse(
            text, {.duplicate_keys = tarvex_platform::json::DuplicateKeys::KeepLast})) {
        if (const tarvex_platform::json::Object* members = parsed->as_object()) {
            const tarvex_platform::json::Value* error = members->find("error");
            // An "error" member that is not a string is treated like a missing one, and the whole
            // body becomes the message.
            if (error != nullptr && error->as_string() != nullptr) {
                return cloud_error_from_code(status, *error->as_string());
            }
        }
    }
    return cloud_error_from_code(status, std::move(text));
}

} // namespace tarvex_cloud::cloud_api
