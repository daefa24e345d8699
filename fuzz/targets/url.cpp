// URL checking: the URL parser, the web-link check behind link trust, and OSC 8 link targets
// from the server. A parsed URL's normalised text is printable ASCII and reads back as the
// same URL, for every scheme and against a base too; a web link is http or https with a host, and
// trusting its host trusts the host the browser is handed; an OSC 8 target becomes a link only as
// http(s) or a send: command.
#include "url/url.hpp"

#include "server_config/server_config.hpp"
#include "session/connection/vt_processor.hpp"
#include "session/runtime/received_line_joiner.hpp"
#include "support/check.hpp"
#include "support/line_checks.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "url/url_record.hpp"
#include "url/web_link.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

namespace url = tarvex_platform::url;
namespace connection = tarvex_core::session::connection;
using tarvex_core::session::LinkTarget;
using tarvex_fuzz::fail;
using tarvex_fuzz::require;

bool is_printable_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c > ' ' && c < '\x7F'; });
}

// The normalised text is plain ASCII before the fragment; the fragment stays with the
// browser and may keep other characters, but no control.
void require_normalised(const url::Url& parsed) {
    const std::string_view text = parsed.text;
    const std::string_view before_fragment = text.substr(0, text.find('#'));
    if (!is_printable_ascii(before_fragment) || text.find('\\') != std::string_view::npos ||
        std::ranges::any_of(text, [](char c) { return c >= 0 && c < ' '; })) {
        fail(std::source_location::current(),
             "normalised URL {:?} holds a byte a browser may read differently", text);
    }
    require(parsed.scheme == tarvex_platform::text::to_ascii_lowercase(parsed.scheme) &&
                parsed.host == tarvex_platform::text::to_ascii_lowercase(parsed.host),
            "scheme and host are lower case");
    require(parsed.path.starts_with('/'), "the path begins with a slash");
    auto again = url::parse_url(parsed.text);
    if (!again) {
        fail(std::source_location::current(), "normalised URL {} does not parse: {}", parsed.text,
             again.error().message());
    }
    if (again->text != parsed.text || again->host != parsed.host || again->port != parsed.port ||
        again->path != parsed.path || again->query != parsed.query ||
        again->fragment != parsed.fragment) {
        fail(std::source_location::current(), "normalised URL {} parses as {}", parsed.text,
             again->text);
    }
}

// The host as the link trust check compares it: without the brackets of an IPv6 address.
std::string bare_host(const url::WebLink& link) {
    const std::string& host = link.host();
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

void require_trust_follows_host(const url::WebLink& link) {
    require(link.url().scheme == "http" || link.url().scheme == "https",
            "a web link is http or https");
    require(!link.host().empty(), "a web link has a host");
    const std::string host = bare_host(link);
    tarvex_records::server_config::ServerConfig config;
    config.trusted_link_hosts.push_back(host);
    require(tarvex_records::server_config::server_config_trusts_link_host(config, host),
            "a listed host is trusted");
    auto opened = url::check_web_link(link.text());
    require(opened && opened->text() == link.text() && bare_host(*opened) == host,
            "the text handed to the browser names the trusted host");
}

// The server's OSC 8 link around one letter, as the VT processor reads it.
void require_osc8_link_checked(std::string_view target) {
    std::optional<tarvex_core::session::StyledLine> line;
    tarvex_core::session::runtime::ReceivedLineJoiner joiner;
    connection::VtProcessor vt(
        [&line, &joiner](connection::ProtocolEvent event) {
            auto* text = std::get_if<connection::ReceivedText>(&event);
            if (!text) return;
            std::vector<tarvex_core::session::runtime::ReceivedPiece> pieces;
            joiner.join(std::move(*text), pieces);
            for (const auto& piece : pieces) {
                if (const auto* received = std::get_if<connection::ReceivedLine>(&piece))
                    line = *received->line;
            }
        },
        nullptr);
    vt.feed("\x1b]8;;" + std::string(target) + "\x1b\\x\x1b]8;;\x1b\\\n");
    require(line.has_value(), "a line feed delivers the line");
    tarvex_fuzz::require_well_formed(*line, tarvex_fuzz::Controls::Refused, "OSC 8 line");
    for (const tarvex_core::session::LinkSpan& link : line->links) {
        if (const auto* web = std::get_if<LinkTarget::Url>(&link.target.value)) {
            const std::string_view address = web->url.view();
            const auto has_scheme = [&](std::string_view scheme) {
                return address.size() > scheme.size() &&
                       tarvex_platform::text::equals_ignoring_ascii_case(
                           address.substr(0, scheme.size()), scheme);
            };
            require(has_scheme("http://") || has_scheme("https://"),
                    "an OSC 8 web link is http or https");
        } else {
            const auto* command = std::get_if<LinkTarget::ServerCommand>(&link.target.value);
            require(command != nullptr, "an OSC 8 target is a web link or a send: command");
            require(tarvex_platform::text::is_valid_utf8(command->command.view()),
                    "a send: command is valid UTF-8");
        }
    }
}

// Any scheme, absolute or against a base: what is written out reads back as itself.
void require_record_round_trip(std::string_view text) {
    static const url::UrlRecord kBases[] = {
        *url::parse_url_record("https://u:p@h.example:8/a/b?q#f"),
        *url::parse_url_record("file:///C:/x/y"), *url::parse_url_record("sc://h/a/b")};
    std::vector<std::optional<url::UrlRecord>> parsed;
    parsed.push_back(url::parse_url_record(text) ? std::optional(*url::parse_url_record(text))
                                                 : std::nullopt);
    for (const url::UrlRecord& base : kBases) {
        auto record = url::parse_url_record(text, &base);
        parsed.push_back(record ? std::optional(std::move(*record)) : std::nullopt);
    }
    for (const std::optional<url::UrlRecord>& record : parsed) {
        if (!record) continue;
        const std::string href = url::href(*record);
        auto again = url::parse_url_record(href);
        if (!again || url::href(*again) != href) {
            fail(std::source_location::current(), "URL {:?} reads back as {:?}", href,
                 again ? url::href(*again) : again.error().full_text());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = url::parse_url(text);
    if (parsed) require_normalised(*parsed);
    (void)url::is_loopback_host(parsed ? std::string_view(parsed->host) : text);
    auto link = url::check_web_link(text);
    if (link) {
        require(parsed.has_value(), "a web link is a URL");
        require_trust_follows_host(*link);
    }
    require_osc8_link_checked(text);
    require_record_round_trip(text);
    return 0;
}
