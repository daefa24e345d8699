#pragma once

#include "session/runtime/store/store_node.hpp"

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

// The one grammar of every path a script gives the session store: identifier segments joined
// by ".", and bracket keys, ["key"] with JSON string escapes or ['key'] taken literally, e.g.
// groupies["Mr. \"Foo\""].hp. `store_path_display` writes what this reads.

namespace tarvex_engine::api_ops {

namespace store = tarvex_core::session::runtime::store;

/// A path holds at most this many segments.
inline constexpr std::size_t kMaxStorePathDepth = 64;

/// The segments of `text` (Unicode white space around it ignored; none for an empty text), or
/// the whole error message, which begins "tarvex: invalid store path: ".
[[nodiscard]] std::expected<store::StorePath, std::string>
parse_store_key_path(std::string_view text);

/// `prefix` followed by the segments of `subpath`; the parser's message, or the depth limit's
/// when both together hold more than 64 segments.
[[nodiscard]] std::expected<store::StorePath, std::string>
join_root_path(std::span<const std::string> prefix, std::string_view subpath);

/// `text` between `quote` characters as path messages show it: the quote and "\" escaped, NUL,
/// tab, carriage return and line feed as \0 \t \r \n, other controls, characters that do not
/// print (format, separators, private use, unassigned) and combining marks as \u{hex}, bytes
/// that are not UTF-8 as \x and two hex digits.
[[nodiscard]] std::string quote_store_text(std::string_view text, char quote = '"');

} // namespace tarvex_engine::api_ops
