/*
 * Parses comma-separated version requirements and tests versions against them. Parsing cuts the
 * text at commas, takes an operator off each piece, hands the remainder to `parse_partial_version`
 * and keeps the numbers as written, so those left out stay none. Matching then interprets these
 * gaps separately for each operator, and a version must pass every stored comparator. A
 * pre-release must also be named by one of them, a check made only after all comparators hold.
 */
#include "semver/requirement.hpp"

#include "semver/limits.hpp"
#include "semver/partial_version.hpp"
#include "text/ascii.hpp"

#include <fmt/format.h>

#include <array>

namespace tarvex_platform::semver {
namespace {

using Op = RequirementComparator::Op;

struct OperatorText {
    std::string_view text;
    Op op;
};

// Longest first, so ">=" is not read as ">" followed by "=".
constexpr std::array<OperatorText, 7> kOperators = {{{">=", Op::GreaterEqual},
                                                     {"<=", Op::LessEqual},
                                                     {">", Op::Greater},
                                                     {"<", Op::Less},
                                                     {"=", Op::Exact},
                                                     {"~", Op::Tilde},
                                                     {"^", Op::Caret}}};

// Removes the operator from the front of `text`. Without one, `text` stays untouched and the
// result is none, which lets `parse_comparator` tell a bare version from one with an operator.
std::optional<Op> take_operator(std::string_view& text) {
    for (const OperatorText& candidate : kOperators) {
        if (text.starts_with(candidate.text)) {
            text.remove_prefix(candidate.text.size());
            return candidate.op;
        }
    }
    return std::nullopt;
}

/// One comparator; none for a lone wildcard, which admits everything.
Result<std::optional<RequirementComparator>> parse_comparator(std::string_view text) {
    if (text.empty()) return std::unexpected(Error("empty comparator"));
    const std::optional<Op> written = take_operator(text);
    // Trimmed again because removing the operator can expose white space, as in ">= 1.2".
    auto version = parse_partial_version(text::trim_ascii_white_space(text), VersionForm::Partial);
    if (!version) return std::unexpected(std::move(version.error()));
    if (!version->major) {
        if (written) return std::unexpected(Error("a wildcard major version takes no operator"));
        return std::nullopt;
    }
    // A written operator wins, so "=1.2.*" stays Exact. Without one, "1.2.*" becomes Wildcard and
    // refuses 1.3.0, while "1.2" becomes Caret and admits it.
    const Op op = written ? *written : version->has_wildcard ? Op::Wildcard : Op::Caret;
    return RequirementComparator{.op = op,
                                 .major = *version->major,
                                 .minor = version->minor,
                                 .patch = version->patch,
                                 .pre_release = std::move(version->pre_release)};
}

/// Pre-release lists where an empty one (a release) is the highest.
std::strong_ordering compare_pre_release(const Version& version,
                                         const RequirementComparator& comparator) {
    // Borrowing the version's own numbers makes all three number comparisons tie, so only the
    // pre-release lists decide, even where the comparator leaves numbers out.
    Version bound{.major = version.major,
                  .minor = version.minor,
                  .patch = version.patch,
                  .pre_release = comparator.pre_release};
    return compare_precedence(version, bound);
}

// Numbers left out match anything: "=1.2" holds for both 1.2.0 and 1.2.9. The pre-release lists
// must still be equal, which keeps 1.2.0-beta out.
bool matches_exact(const RequirementComparator& c, const Version& v) {
    if (v.major != c.major) return false;
    if (c.minor && v.minor != *c.minor) return false;
    if (c.patch && v.patch != *c.patch) return false;
    return compare_pre_release(v, c) == 0;
}

// A number left out stands for the whole span below it: ">1.2" refuses 1.2.9, because the minor
// ties and there is no patch to exceed, and admits 1.3.0.
bool matches_greater(const RequirementComparator& c, const Version& v) {
    if (v.major != c.major) return v.major > c.major;
    if (!c.minor) return false;
    if (v.minor != *c.minor) return v.minor > *c.minor;
    if (!c.patch) return false;
    if (v.patch != *c.patch) return v.patch > *c.patch;
    return compare_pre_release(v, c) > 0;
}

// The mirror image of `matches_greater`: "<1.2" admits 1.1.9 but refuses 1.2.0, where the tie on
// minor ends the comparison.
bool matches_less(const RequirementComparator& c, const Version& v) {
    if (v.major != c.major) return v.major < c.major;
    if (!c.minor) return false;
    if (v.minor != *c.minor) return v.minor < *c.minor;
    if (!c.patch) return false;
    if (v.patch != *c.patch) return v.patch < *c.patch;
    return compare_pre_release(v, c) < 0;
}

// "~1.2.3" admits 1.2.9 but not 1.3.0, while "~1" admits 1.9.0 because no minor is there to pin
// it.
bool matches_tilde(const RequirementComparator& c, const Version& v) {
    if (v.major != c.major) return false;
    if (c.minor && v.minor != *c.minor) return false;
    if (c.patch && v.patch != *c.patch) return v.patch > *c.patch;
    return compare_pre_release(v, c) >= 0;
}

// The first non-zero number is pinned and later ones may grow: "^1.2.3" admits 1.9.0, "^0.2.3"
// admits 0.2.9 but not 0.3.0, and "^0.0.3" admits only 0.0.3 among releases. With the patch left
// out, "^0.0" still admits 0.0.9.
bool matches_caret(const RequirementComparator& c, const Version& v) {
    if (v.major != c.major) return false;
    if (!c.minor) return true;
    if (!c.patch) return c.major > 0 ? v.minor >= *c.minor : v.minor == *c.minor;
    if (c.major > 0) {
        if (v.minor != *c.minor) return v.minor > *c.minor;
        if (v.patch != *c.patch) return v.patch > *c.patch;
    } else if (*c.minor > 0) {
        if (v.minor != *c.minor) return false;
        if (v.patch != *c.patch) return v.patch > *c.patch;
    } else if (v.minor != *c.minor || v.patch != *c.patch) {
        return false;
    }
    return compare_pre_release(v, c) >= 0;
}

bool holds(const RequirementComparator& c, const Version& v) {
    switch (c.op) {
    case Op::Exact:
    case Op::Wildcard:
        return matches_exact(c, v);
    case Op::Greater:
        return matches_greater(c, v);
    case Op::GreaterEqual:
        // Both tests are needed when numbers are left out: ">=1.2" admits 1.2.9 through the first
        // and 1.3.0 through the second.
        return matches_exact(c, v) || matches_greater(c, v);
    case Op::Less:
        return matches_less(c, v);
    case Op::LessEqual:
        return matches_exact(c, v) || matches_less(c, v);
    case Op::Tilde:
        return matches_tilde(c, v);
    case Op::Caret:
        return matches_caret(c, v);
    }
    return false;
}

// A minor or patch that is none never equals a number, so a comparator must spell out all three
// numbers to admit a pre-release.
bool names_pre_release_of(const RequirementComparator& c, const Version& v) {
    return !c.pre_release.empty() && c.major == v.major && c.minor == v.minor && c.patch == v.patch;
}

Result<Requirement> parse_comparators(std::string_view text) {
    if (text::trim_ascii_white_space(text).empty())
        return std::unexpected(Error("empty requirement"));
    Requirement requirement;
    std::size_t count = 0;
    bool has_wildcard_only = false;
    while (true) {
        const std::size_t comma = text.find(',');
        // Each piece must hold something, so a trailing comma as in ">=1.2," fails as an empty
        // comparator.
        auto comparator = parse_comparator(text::trim_ascii_white_space(text.substr(0, comma)));
        if (!comparator) return std::unexpected(std::move(comparator.error()));
        ++count;
        if (*comparator) {
            requirement.comparators.push_back(std::move(**comparator));
        } else {
            has_wildcard_only = true;
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Counted over all pieces, since wildcards leave nothing in the list: "*, >=1" and "*, *" both
    // fail here.
    if (has_wildcard_only && count > 1) {
        return std::unexpected(Error("a lone wildcard cannot be combined with other comparators"));
    }
    return requirement;
}

} // namespace

Result<Requirement> parse_requirement(std::string_view text) {
    // Checked first, so an overlong text is neither parsed nor quoted in the error message.
    if (text.size() > kMaxRangeTextBytes) {
        return std::unexpected(
            Error(fmt::format("invalid requirement: longer than {} bytes", kMaxRangeTextBytes)));
    }
    return with_context(parse_comparators(text), fmt::format("invalid requirement \"{}\"", text));
}

bool matches(const Requirement& requirement, const Version& version) {
    for (const RequirementComparator& comparator : requirement.comparators) {
        if (!holds(comparator, version)) return false;
    }
    if (version.pre_release.empty()) return true;
    // The comparators already hold, but ordering alone is not enough: ">=1.2.3-alpha" admits
    // 1.2.3-beta, yet refuses 1.2.4-beta although that ranks higher. With no comparators, every
    // pre-release is refused.
    for (const RequirementComparator& comparator : requirement.comparators) {
        if (names_pre_release_of(comparator, version)) return true;
    }
    return false;
}

} // namespace tarvex_platform::semver
