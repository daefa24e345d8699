#pragma once

#include "error/error.hpp"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_platform::semver {

/// A version as Semantic Versioning 2.0.0 defines it. Identifiers keep the text they were
/// read from; pre-release identifiers that are numeric never carry leading zeros, build
/// identifiers may.
///
/// `==` and `<=>` take build metadata into account (as a final tie-break after precedence), so
/// the order is total and agrees with equality; use `compare_precedence` where build metadata
/// must not count.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release{};
    std::vector<std::string> build{};

    bool operator==(const Version&) const = default;
};

/// Reads the strict text form: exactly three dot-separated numbers without leading zeros, then
/// optionally "-" and dot-separated pre-release identifiers, then optionally "+" and build
/// identifiers. No prefix ("v", "="), no white space, no shortened forms; numbers must fit
/// 64 bits. The error names the text and what is wrong with it.
[[nodiscard]] Result<Version> parse(std::string_view text);

/// The standard text form: "major.minor.patch", then "-" and the pre-release, then "+" and
/// the build metadata, each part only when present.
[[nodiscard]] std::string to_string(const Version& version);

/// Precedence: major, minor and patch numerically, then the pre-release (a version without one
/// is higher; identifiers one by one, numeric ones by value and below alphanumeric ones,
/// alphanumeric ones in ASCII order, a longer list higher when the shared part is equal).
/// Build metadata is ignored, so 1.0.0+a and 1.0.0+b are equivalent here.
[[nodiscard]] std::strong_ordering compare_precedence(const Version& a, const Version& b);

/// Precedence, then build metadata: none is lowest, identifiers one by one, numeric ones by
/// value (then by text, so "01" and "1" still differ) and below alphanumeric ones, alphanumeric
/// ones in ASCII order, a longer list higher.
std::strong_ordering operator<=>(const Version& a, const Version& b);

} // namespace tarvex_platform::semver
