#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime::matcher {

/// A set of byte values.
using ByteSet = std::bitset<256>;

/// What every match of an expression needs of a text: at least one of `any_of` occurs in it.
/// Each fragment is at least two bytes long. An empty list means no usable fragment is
/// known, and the expression must be tried on every text.
struct Requirement {
    std::vector<std::string> any_of;
    /// Bytes of which every matched text holds at least one (`\d+` needs a digit or a byte
    /// of a non-ASCII character), when known: a weaker test than the fragments, for
    /// expressions that have none.
    std::optional<ByteSet> any_byte_of;
    /// The bytes that a matched text's first (`^Hello`: "H") or last (`\.$`: ".") byte is
    /// one of, when known: the text is not empty then.
    std::optional<ByteSet> first_byte_of;
    std::optional<ByteSet> last_byte_of;

    bool operator==(const Requirement&) const = default;
};

/// The literal fragments that any text matched by `pattern` contains, for ruling out the
/// expression cheaply (`^(\w+) tells you` needs " tells you"). Nothing when the pattern uses
/// syntax that the extractor does not follow closely enough to be sure (extended mode,
/// conditionals, backtracking verbs, ambiguous braces and the like); such expressions are
/// tried on every text. The pattern is assumed to compile; for one that does not, the answer
/// means nothing.
[[nodiscard]] std::optional<Requirement> required_fragments(std::string_view pattern);

} // namespace tarvex_core::session::runtime::matcher
