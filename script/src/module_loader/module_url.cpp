/*
 * Cuts module URLs and form-encoded queries apart by plain text search, without validating them,
 * and quotes text for generated code. The split keeps everything as written; decoding happens when
 * one query value is looked up, so separators are found before escapes are undone. No state is
 * kept between calls.
 */
#include "module_loader/module_url.hpp"

#include "json/writer.hpp"
#include "text/percent_decode.hpp"

#include <algorithm>

namespace tarvex_script::module_loader {

UrlParts url_parts(std::string_view url) {
    const std::size_t colon = url.find(':');
    std::string_view rest = colon == std::string_view::npos ? url : url.substr(colon + 1);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        rest = rest.substr(0, hash);
    }
    std::optional<std::string_view> query;
    if (const std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    return {rest, query};
}

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name) {
            std::string value(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
            // Plus signs turn into spaces before decoding, so an escaped "%2B" still comes out as
            // "+".
            std::ranges::replace(value, '+', ' ');
            return tarvex_platform::text::percent_decode(value);
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::string json_string_literal(std::string_view text) {
    tarvex_platform::json::Writer writer({.layout = tarvex_platform::json::Layout::Compact});
    writer.write_string(text);
    // Strings cannot fail; only non-finite floats can.
    return std::move(writer).finish().value_or("\"\"");
}

} // namespace tarvex_script::module_loader
