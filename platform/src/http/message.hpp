#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_platform::http {

enum class Method { Get, Head, Post, Put, Patch, Delete };

/// The method as it goes on the wire: "GET", "POST", ...
[[nodiscard]] std::string_view method_name(Method method);

struct Header {
    std::string name;
    std::string value;
    friend bool operator==(const Header&, const Header&) = default;
};

/// The first value of the header `name` (compared ignoring ASCII case), or nothing.
[[nodiscard]] std::optional<std::string_view> find_header(const std::vector<Header>& headers,
                                                          std::string_view name);

struct Request {
    Method method = Method::Get;
    /// An absolute http or https URL.
    std::string url;
    /// Sent after the client's default headers; a header of the same name replaces the
    /// default one.
    std::vector<Header> headers{};
    /// Sent as given; nothing means no body at all.
    std::optional<std::string> body{};
    /// Replaces the client's total time-out for this request.
    std::optional<std::chrono::milliseconds> total_timeout{};
    /// Replaces the client's body limit for this request: an answer whose body would pass it
    /// fails the request, as one past the client's limit does.
    std::optional<std::size_t> max_body_bytes{};
    /// Refuses, when the connection is opened, every address of this machine or a private
    /// network (`is_internal_ipv4`/`_ipv6`) the host resolves to; never reuses a connection.
    bool public_addresses_only = false;
};

/// A request carrying `json_text` as its body, with the content type "application/json".
[[nodiscard]] Request json_request(Method method, std::string url, std::string json_text);

/// A complete answer, whatever its status. The headers are those of the last answer when
/// redirects were followed.
struct Response {
    std::uint16_t status = 0;
    /// In the order received, names as the server wrote them.
    std::vector<Header> headers{};
    std::string body{};
    /// The URL that gave this answer, after any redirects.
    std::string url{};

    [[nodiscard]] bool is_success() const { return status >= 200 && status <= 299; }
    /// The first value of the header `name`, ignoring ASCII case.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const {
        return find_header(headers, name);
    }
};

/// The standard reason phrase of `status` ("OK", "Not Found"), or nothing for a status
/// without one.
[[nodiscard]] std::optional<std::string_view> reason_phrase(std::uint16_t status);

} // namespace tarvex_platform::http
