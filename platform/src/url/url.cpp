#include "url/url.hpp"

#include "text/ascii.hpp"
#include "url/encode.hpp"

#include <curl/curl.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace tarvex_platform::url {
namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

/// One part of the URL, or nothing when the URL lacks it.
std::optional<std::string> get_part(CURLU* handle, CURLUPart part, unsigned int flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(handle, part, &raw, flags) != CURLUE_OK) return std::nullopt;
    const std::unique_ptr<char, CurlTextDeleter> owned(raw);
    return std::string(raw);
}

bool is_control_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// WHATWG's "domain to ASCII" leaves hyphen placement and DNS lengths unchecked.
constexpr std::uint32_t kIgnoredIdnaErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct IdnaDeleter {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

/// The shared UTS #46 converter; ICU's converter is immutable, so threads may share it.
const UIDNA* idna_converter() {
    static const std::unique_ptr<UIDNA, IdnaDeleter> converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        constexpr std::uint32_t kOptions =
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII;
        return std::unique_ptr<UIDNA, IdnaDeleter>(uidna_openUTS46(kOptions, &status));
    }();
    return converter.get();
}

bool is_host_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

/// The host in lower-case ASCII, international names as punycode. libcurl can do this too,
/// but only when the process locale is UTF-8; ICU gives the same answer in every locale.
Result<std::string> host_to_ascii(const std::string& host) {
    if (host.starts_with('[')) return text::to_ascii_lowercase(host);
    const UIDNA* converter = idna_converter();
    if (!converter) return std::unexpected(Error("international domain names are unavailable"));
    std::string ascii(host.size() * 2 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const std::int32_t length = uidna_nameToASCII_UTF8(
            converter, host.data(), static_cast<std::int32_t>(host.size()), ascii.data(),
            static_cast<std::int32_t>(ascii.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            ascii.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) break;
        ascii.resize(static_cast<std::size_t>(length));
        if (ascii.empty() || !std::ranges::all_of(ascii, is_host_byte)) break;
        return ascii;
    }
    return std::unexpected(Error("not a valid host name"));
}

// libcurl percent-encodes only the path and query; user info would keep raw bytes in the
// normalised text, which a browser or a prompt may show or read otherwise.
Result<void> encode_user_info(CURLU* handle) {
    for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD}) {
        const std::optional<std::string> value = get_part(handle, part);
        if (!value) continue;
        const std::string encoded = encode_non_ascii(*value);
        if (encoded == *value) continue;
        if (curl_url_set(handle, part, encoded.c_str(), 0) != CURLUE_OK) {
            return std::unexpected(Error("not a valid URL"));
        }
    }
    return {};
}

Result<Url> read_parts(CURLU* handle) {
    Url url;
    url.scheme = get_part(handle, CURLUPART_SCHEME).value_or("");
    if (auto host = get_part(handle, CURLUPART_HOST)) {
        auto ascii = host_to_ascii(*host);
        if (!ascii) return std::unexpected(std::move(ascii.error()));
        if (curl_url_set(handle, CURLUPART_HOST, ascii->c_str(), 0) != CURLUE_OK) {
            return std::unexpected(Error("not a valid host name"));
        }
        url.host = std::move(*ascii);
    }
    if (auto port = get_part(handle, CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)) {
        std::uint16_t number = 0;
        std::from_chars(port->data(), port->data() + port->size(), number);
        url.port = number;
    }
    url.path = get_part(handle, CURLUPART_PATH).value_or("/");
    // libcurl keeps "file:x" with the path "x", and its text "file://x" would then read that
    // path as a host.
    if (!url.path.starts_with('/')) {
        url.path.insert(0, 1, '/');
        if (curl_url_set(handle, CURLUPART_PATH, url.path.c_str(), 0) != CURLUE_OK) {
            return std::unexpected(Error("not a valid URL"));
        }
    }
    url.query = get_part(handle, CURLUPART_QUERY);
    url.fragment = get_part(handle, CURLUPART_FRAGMENT);
    url.has_user_info = get_part(handle, CURLUPART_USER) || get_part(handle, CURLUPART_PASSWORD);
    if (auto encoded = encode_user_info(handle); !encoded) {
        return std::unexpected(std::move(encoded.error()));
    }
    auto text = get_part(handle, CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
    if (!text) return std::unexpected(Error("not a valid URL"));
    url.text = std::move(*text);
    return url;
}

Result<Url> read_with_curl(const std::string& text) {
    const CurlUrl handle(curl_url());
    if (!handle) return std::unexpected(Error("out of memory parsing a URL"));
    // Percent-encoding what needs it (spaces, non-ASCII) at parse time makes the normalised
    // text plain ASCII apart from the fragment.
    const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_URLENCODE);
    if (code != CURLUE_OK) {
        return std::unexpected(Error("not a valid URL", Error(curl_url_strerror(code))));
    }
    return read_parts(handle.get());
}

} // namespace

Result<Url> parse_url(std::string_view text) {
    if (text.find('\\') != std::string_view::npos) {
        return std::unexpected(Error("URL holds a backslash"));
    }
    if (std::ranges::any_of(text, is_control_byte)) {
        return std::unexpected(Error("URL holds a control character"));
    }
    auto url = read_with_curl(std::string(text));
    if (!url) return url;
    // libcurl leaves parts out of the text it builds (a file: URL's query, for one), so the
    // parts are read again from that text: they then describe exactly what is handed on.
    auto normalised = read_with_curl(url->text);
    if (!normalised || normalised->text != url->text) {
        return std::unexpected(Error("not a valid URL: its normalised form reads otherwise"));
    }
    return normalised;
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    if (!host.starts_with("127.")) return false;
    return std::ranges::all_of(host, [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

} // namespace tarvex_platform::url
