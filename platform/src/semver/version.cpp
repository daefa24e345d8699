/*
 * Reads, prints and orders semantic versions. Parsing relies on `parse_partial_version` in its
 * complete form, and printing joins the stored identifiers back with their separators. Both orders
 * share one identifier comparison: precedence applies it to the pre-release lists, and the full
 * order applies it to the build lists once precedence ties.
 */
#include "semver/version.hpp"

#include "semver/partial_version.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_platform::semver {
namespace {

// Empty text is not numeric, so it would be ordered as text.
bool is_numeric(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

/// Numeric texts by value without converting them, so no identifier is too long to compare.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
    // Without leading zeros, the longer text is the larger number, and equal lengths compare digit
    // by digit: "10" beats "9" by length. A text of zeros becomes empty and so ranks below any
    // other number.
    const std::string_view a_digits = a.substr(std::min(a.find_first_not_of('0'), a.size()));
    const std::string_view b_digits = b.substr(std::min(b.find_first_not_of('0'), b.size()));
    if (a_digits.size() != b_digits.size()) return a_digits.size() <=> b_digits.size();
    return a_digits <=> b_digits;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_numeric = is_numeric(a);
    const bool b_numeric = is_numeric(b);
    if (a_numeric && b_numeric) {
        // Build identifiers may have leading zeros: equal values still differ by their text.
        const auto by_value = compare_numeric(a, b);
        return by_value != 0 ? by_value : a <=> b;
    }
    if (a_numeric != b_numeric)
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a <=> b;
}

// The first differing pair decides; if there is none, the longer list is higher, so "alpha" comes
// before "alpha.1".
std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
    const std::size_t shared = std::min(a.size(), b.size());
    for (std::size_t index = 0; index < shared; ++index) {
        const auto order = compare_identifier(a[index], b[index]);
        if (order != 0) return order;
    }
    return a.size() <=> b.size();
}

// Adds nothing for an empty list, not even `lead`, so a plain release prints without a stray "-"
// or "+".
void append_identifiers(std::string& text, char lead, const std::vector<std::string>& list) {
    if (list.empty()) return;
    text += lead;
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (index > 0) text += '.';
        text += list[index];
    }
}

} // namespace

Result<Version> parse(std::string_view text) {
    auto partial = parse_partial_version(text, VersionForm::Complete);
    if (!partial) return std::unexpected(std::move(partial.error()));
    // The dereferences depend on `VersionForm::Complete` accepting a text only when all three
    // numbers are given.
    return Version{.major = *partial->major,
                   .minor = *partial->minor,
                   .patch = *partial->patch,
                   .pre_release = std::move(partial->pre_release),
                   .build = std::move(partial->build)};
}

std::string to_string(const Version& version) {
    std::string text = fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
    append_identifiers(text, '-', version.pre_release);
    append_identifiers(text, '+', version.build);
    return text;
}

std::strong_ordering compare_precedence(const Version& a, const Version& b) {
    if (a.major != b.major) return a.major <=> b.major;
    if (a.minor != b.minor) return a.minor <=> b.minor;
    if (a.patch != b.patch) return a.patch <=> b.patch;
    // A release outranks every pre-release of the same numbers.
    if (a.pre_release.empty() != b.pre_release.empty()) {
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    return compare_identifiers(a.pre_release, b.pre_release);
}

// Build lists must count here because the defaulted `==` compares them: 1.0.0+a and 1.0.0+b tie on
// precedence, yet are unequal.
std::strong_ordering operator<=>(const Version& a, const Version& b) {
    const auto precedence = compare_precedence(a, b);
    if (precedence != 0) return precedence;
    return compare_identifiers(a.build, b.build);
}

} // namespace tarvex_platform::semver
