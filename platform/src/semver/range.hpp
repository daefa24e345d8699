#pragma once

#include "error/error.hpp"
#include "semver/version.hpp"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvex_platform::semver {

/// One bound of a range, with the shorthand already expanded ("^1.2" becomes ">=1.2.0" and
/// "<2.0.0-0").
struct Comparator {
    enum class Op { Less, LessEqual, Greater, GreaterEqual, Equal };
    Op op;
    Version version;

    bool operator==(const Comparator&) const = default;
};

/// A version range in the npm syntax: alternatives separated by "||", each a list of
/// comparators separated by white space that must all hold. An empty alternative (as in "" or
/// "*") admits every release.
struct Range {
    std::vector<std::vector<Comparator>> alternatives;
};

/// Reads an npm range: "<", "<=", ">", ">=", "=" or nothing before a version; "~" (or "~>")
/// and "^" shorthands; "x", "X" or "*" (or numbers left out) as wildcards; hyphen ranges
/// "1.2.3 - 2.3"; alternatives joined by "||". White space may follow an operator, and a
/// version may carry a "v" prefix as registries write them. Numbers follow the strict
/// rules of `parse` (no leading zeros). A plain word such as "latest" does not parse.
[[nodiscard]] Result<Range> parse_range(std::string_view text);

/// Whether `version` lies in `range`. A pre-release version is admitted only by an alternative
/// that names a pre-release of the same major, minor and patch numbers, so "^1.2.3" does not
/// admit 1.5.0-beta, while ">=1.5.0-alpha <2" does.
[[nodiscard]] bool satisfies(const Version& version, const Range& range);

} // namespace tarvex_platform::semver

namespace tarvex_platform::semver {

/// A name the registry maps to one version, such as "latest" or "next".
struct DistTag {
    std::string name;
    bool operator==(const DistTag&) const = default;
};

/// What an npm dependency or import asks for: a range, or a dist-tag.
using NpmRequirement = std::variant<Range, DistTag>;

/// An npm range, or else a dist-tag: a word of letters, digits, ".", "_" and "-" beginning with
/// a letter. An empty text is "*". Anything else (URLs, "npm:" aliases, paths) fails.
[[nodiscard]] Result<NpmRequirement> parse_npm_requirement(std::string_view text);

} // namespace tarvex_platform::semver
