#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_platform::url {

struct QueryPair {
    std::string name;
    std::string value;
};

/// The percent-encode sets of the WHATWG URL standard, each a superset of the one before.
enum class EncodeSet {
    /// C0 controls and every byte above 0x7E.
    C0Control,
    /// C0Control and space, '"', '<', '>', '`'.
    Fragment,
    /// C0Control and space, '"', '#', '<', '>'.
    Query,
    /// Query and "'", for the schemes with a default port and file.
    SpecialQuery,
    /// Query and '?', '`', '{', '}'.
    Path,
    /// Path and '/', ':', ';', '=', '@', '[', '\\', ']', '|'.
    Userinfo,
    /// Userinfo and '$', '%', '&', '+', ','.
    Component,
    /// Component and '!', "'", '(', ')', '~'.
    FormUrlencoded,
};

/// Whether `byte` is written as an escape under `set`.
[[nodiscard]] bool in_encode_set(unsigned char byte, EncodeSet set);

/// Appends `text` with each byte in `set` written as "%" and two upper-case hexadecimal digits.
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);
[[nodiscard]] std::string percent_encode(std::string_view text, EncodeSet set);

/// `text` as one path segment: every byte except ASCII letters, digits and "-._~" is written
/// as "%" and two upper-case hexadecimal digits, so "/", "?", "#" and "%" cannot change what
/// the path means. The segments "." and ".." are escaped whole, but a URL parser still takes
/// "%2E" and "%2E%2E" for dot segments: a caller whose URL is parsed again refuses those two.
[[nodiscard]] std::string encode_path_segment(std::string_view text);

/// `text` with every byte above 0x7F written as "%" and two upper-case hexadecimal digits and
/// everything else left as it is, so escapes already in it keep their meaning.
[[nodiscard]] std::string encode_non_ascii(std::string_view text);

/// The pairs as an application/x-www-form-urlencoded query, without the "?": names and
/// values encoded (space as "+"), joined by "=" and "&". Empty for no pairs.
[[nodiscard]] std::string encode_query(std::span<const QueryPair> pairs);

/// The name-value pairs of an application/x-www-form-urlencoded text (a query without its
/// "?"): split at "&", empty pieces skipped, "+" read as space, escapes decoded, and byte
/// runs that are not UTF-8 replaced by U+FFFD.
[[nodiscard]] std::vector<QueryPair> parse_form_urlencoded(std::string_view text);

/// `url` with `pairs` appended to its query: after "&" when it has one, else after "?",
/// before any fragment. `url` unchanged for no pairs.
[[nodiscard]] std::string append_query(std::string_view url, std::span<const QueryPair> pairs);

} // namespace tarvex_platform::url
