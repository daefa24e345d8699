#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvex_platform::url {

struct QueryPair {
    std::string name;
    std::string value;
};

/// `text` as one path segment: every byte except ASCII letters, digits and "-._~" is written
/// as "%" and two upper-case hexadecimal digits, so "/", "?", "#" and "%" cannot change what
/// the path means; the segments "." and ".." are escaped whole, so they are not dot segments.
[[nodiscard]] std::string encode_path_segment(std::string_view text);

/// `text` with every byte above 0x7F written as "%" and two upper-case hexadecimal digits and
/// everything else left as it is, so escapes already in it keep their meaning.
[[nodiscard]] std::string encode_non_ascii(std::string_view text);

/// The pairs as an application/x-www-form-urlencoded query, without the "?": names and
/// values encoded (space as "+"), joined by "=" and "&". Empty for no pairs.
[[nodiscard]] std::string encode_query(std::span<const QueryPair> pairs);

/// `url` with `pairs` appended to its query: after "&" when it has one, else after "?",
/// before any fragment. `url` unchanged for no pairs.
[[nodiscard]] std::string append_query(std::string_view url, std::span<const QueryPair> pairs);

} // namespace tarvex_platform::url
