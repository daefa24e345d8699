#pragma once

#include "error/error.hpp"
#include "map/map_enums.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace tarvex_cloud::cloud_api {

using map::AreaId;
using tarvex_platform::uuid::Uuid;

/// The one error of the map and cloud layer: every map backend operation, every request to the
/// cloud service and the map file tiers fail with one of these kinds. People see it only as
/// its text (`cloud_error_text`); the GUI tells a few kinds apart (sign-out, upgrade prompt).
struct CloudError {
    struct AreaNotFound {
        AreaId area_id;
    };
    struct RoomNotFound {
        AreaId area_id;
        std::int32_t room_number = 0;
    };
    struct ExitNotFound {
        Uuid exit_id;
    };
    struct LabelNotFound {
        Uuid label_id;
    };
    struct ShapeNotFound {
        Uuid shape_id;
    };
    struct PropertyNotFound {
        std::string name;
        std::string owner_kind;
        std::string owner_id;
    };
    struct InvalidInput {
        std::string text;
    };
    struct Database {
        std::string text;
    };
    struct Network {
        std::string text;
    };
    struct Serialization {
        std::string text;
    };
    struct Authentication {
        std::string text;
    };
    struct PermissionDenied {
        std::string text;
    };
    struct Internal {
        std::string text;
    };
    struct PendingOperations {
        std::string text;
    };
    struct NotSignedIn {
        std::string text;
    };
    struct EmailNotVerified {};
    struct NotFoundOrNoAccess {};
    struct NameUnavailable {
        std::string text;
    };
    struct ClientOutOfDate {};
    /// The version may be empty.
    struct VersionTaken {
        std::string version;
    };
    struct VersionNotYanked {};
    using Kind = std::variant<AreaNotFound, RoomNotFound, ExitNotFound, LabelNotFound,
                              ShapeNotFound, PropertyNotFound, InvalidInput, Database, Network,
                              Serialization, Authentication, PermissionDenied, Internal,
                              PendingOperations, NotSignedIn, EmailNotVerified, NotFoundOrNoAccess,
                              NameUnavailable, ClientOutOfDate, VersionTaken, VersionNotYanked>;

    Kind kind;

    template <typename K> [[nodiscard]] bool is() const { return std::holds_alternative<K>(kind); }
    template <typename K> [[nodiscard]] const K* as() const { return std::get_if<K>(&kind); }
};

template <typename T> using CloudResult = tarvex_platform::Checked<T, CloudError>;

/// The one line a person is shown, e.g. "Room 5 not found in area 67e55044-…".
[[nodiscard]] std::string cloud_error_text(const CloudError& error);

/// A JSON reading or writing failure, its message as the text (with the position a text
/// reader gave it).
[[nodiscard]] CloudError cloud_error_from_decode(const tarvex_platform::Error& error);

/// A file-system failure, its full text as the text.
[[nodiscard]] CloudError cloud_error_from_internal(const tarvex_platform::Error& error);

/// A failure of the HTTP client (connecting, TLS, sending, reading, decoding a success
/// answer, or a request it would not build): `CloudError::Network` with its text.
[[nodiscard]] CloudError cloud_error_from_network(std::string text);

/// The kind the cloud service means by a status outside 200 to 299 and its message: 401 not
/// signed in; 403 e-mail not verified (the message names it) or permission denied; 404 not
/// found or no access; 409 a taken version ("version_unavailable: <v>"), a version not
/// yanked, or a taken name; 426 this client is too old; any other "HTTP <status>: <message>".
[[nodiscard]] CloudError cloud_error_from_code(std::uint16_t status, std::string message);

/// A failed answer of the cloud service: its body decoded as its content type says, the
/// message being the body's "error" string when the body is a JSON object holding one, else
/// the whole body; then `cloud_error_from_code`. An unreadable body is passed as empty.
[[nodiscard]] CloudError cloud_error_from_failed_answer(std::uint16_t status, std::string_view body,
                                                        std::string_view content_type);

} // namespace tarvex_cloud::cloud_api

template <>
struct fmt::formatter<tarvex_cloud::cloud_api::CloudError> : fmt::formatter<std::string> {
    auto format(const tarvex_cloud::cloud_api::CloudError& error, format_context& context) const {
        return fmt::formatter<std::string>::format(tarvex_cloud::cloud_api::cloud_error_text(error),
                                                   context);
    }
};
