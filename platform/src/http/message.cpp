#include "http/message.hpp"

#include "text/ascii.hpp"

#include <algorithm>
#include <array>

namespace tarvex_platform::http {
namespace {

struct StatusPhrase {
    std::uint16_t status;
    std::string_view phrase;
};

// The registered status codes (IANA HTTP Status Code Registry), in ascending order.
constexpr std::array kStatusPhrases = {
    StatusPhrase{100, "Continue"},
    StatusPhrase{101, "Switching Protocols"},
    StatusPhrase{102, "Processing"},
    StatusPhrase{103, "Early Hints"},
    StatusPhrase{200, "OK"},
    StatusPhrase{201, "Created"},
    StatusPhrase{202, "Accepted"},
    StatusPhrase{203, "Non-Authoritative Information"},
    StatusPhrase{204, "No Content"},
    StatusPhrase{205, "Reset Content"},
    StatusPhrase{206, "Partial Content"},
    StatusPhrase{207, "Multi-Status"},
    StatusPhrase{208, "Already Reported"},
    StatusPhrase{226, "IM Used"},
    StatusPhrase{300, "Multiple Choices"},
    StatusPhrase{301, "Moved Permanently"},
    StatusPhrase{302, "Found"},
    StatusPhrase{303, "See Other"},
    StatusPhrase{304, "Not Modified"},
    StatusPhrase{305, "Use Proxy"},
    StatusPhrase{307, "Temporary Redirect"},
    StatusPhrase{308, "Permanent Redirect"},
    StatusPhrase{400, "Bad Request"},
    StatusPhrase{401, "Unauthorized"},
    StatusPhrase{402, "Payment Required"},
    StatusPhrase{403, "Forbidden"},
    StatusPhrase{404, "Not Found"},
    StatusPhrase{405, "Method Not Allowed"},
    StatusPhrase{406, "Not Acceptable"},
    StatusPhrase{407, "Proxy Authentication Required"},
    StatusPhrase{408, "Request Timeout"},
    StatusPhrase{409, "Conflict"},
    StatusPhrase{410, "Gone"},
    StatusPhrase{411, "Length Required"},
    StatusPhrase{412, "Precondition Failed"},
    StatusPhrase{413, "Payload Too Large"},
    StatusPhrase{414, "URI Too Long"},
    StatusPhrase{415, "Unsupported Media Type"},
    StatusPhrase{416, "Range Not Satisfiable"},
    StatusPhrase{417, "Expectation Failed"},
    StatusPhrase{418, "I'm a teapot"},
    StatusPhrase{421, "Misdirected Request"},
    StatusPhrase{422, "Unprocessable Entity"},
    StatusPhrase{423, "Locked"},
    StatusPhrase{424, "Failed Dependency"},
    StatusPhrase{426, "Upgrade Required"},
    StatusPhrase{428, "Precondition Required"},
    StatusPhrase{429, "Too Many Requests"},
    StatusPhrase{431, "Request Header Fields Too Large"},
    StatusPhrase{451, "Unavailable For Legal Reasons"},
    StatusPhrase{500, "Internal Server Error"},
    StatusPhrase{501, "Not Implemented"},
    StatusPhrase{502, "Bad Gateway"},
    StatusPhrase{503, "Service Unavailable"},
    StatusPhrase{504, "Gateway Timeout"},
    StatusPhrase{505, "HTTP Version Not Supported"},
    StatusPhrase{506, "Variant Also Negotiates"},
    StatusPhrase{507, "Insufficient Storage"},
    StatusPhrase{508, "Loop Detected"},
    StatusPhrase{510, "Not Extended"},
    StatusPhrase{511, "Network Authentication Required"},
};

} // namespace

std::string_view method_name(Method method) {
    switch (method) {
    case Method::Get:
        return "GET";
    case Method::Head:
        return "HEAD";
    case Method::Post:
        return "POST";
    case Method::Put:
        return "PUT";
    case Method::Patch:
        return "PATCH";
    case Method::Delete:
        return "DELETE";
    }
    return "GET";
}

std::optional<std::string_view> find_header(const std::vector<Header>& headers,
                                            std::string_view name) {
    const auto found = std::ranges::find_if(headers, [name](const Header& header) {
        return text::equals_ignoring_ascii_case(header.name, name);
    });
    if (found == headers.end()) return std::nullopt;
    return found->value;
}

Request json_request(Method method, std::string url, std::string json_text) {
    return Request{.method = method,
                   .url = std::move(url),
                   .headers = {{"content-type", "application/json"}},
                   .body = std::move(json_text)};
}

std::optional<std::string_view> reason_phrase(std::uint16_t status) {
    const auto found = std::ranges::lower_bound(kStatusPhrases, status, {}, &StatusPhrase::status);
    if (found == kStatusPhrases.end() || found->status != status) return std::nullopt;
    return found->phrase;
}

} // namespace tarvex_platform::http
