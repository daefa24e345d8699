#include "semver/range.hpp"

#include "semver/limits.hpp"
#include "semver/partial_version.hpp"
#include "text/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace tarvex_platform::semver {
namespace {

using Op = Comparator::Op;
using Comparators = std::vector<Comparator>;

enum class Prefix { None, Less, LessEqual, Greater, GreaterEqual, Equal, Tilde, Caret };

struct PrefixText {
    std::string_view text;
    Prefix prefix;
};

// Longest first, so ">=" is not read as ">" followed by "=".
constexpr std::array<PrefixText, 8> kPrefixes = {{{"~>", Prefix::Tilde},
                                                  {">=", Prefix::GreaterEqual},
                                                  {"<=", Prefix::LessEqual},
                                                  {">", Prefix::Greater},
                                                  {"<", Prefix::Less},
                                                  {"=", Prefix::Equal},
                                                  {"~", Prefix::Tilde},
                                                  {"^", Prefix::Caret}}};

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t index = 0;
    while (index < text.size()) {
        while (index < text.size() && text::is_ascii_white_space(text[index]))
            ++index;
        const std::size_t start = index;
        while (index < text.size() && !text::is_ascii_white_space(text[index]))
            ++index;
        if (index > start) words.push_back(text.substr(start, index - start));
    }
    return words;
}

Prefix take_prefix(std::string_view& word) {
    for (const PrefixText& candidate : kPrefixes) {
        if (word.starts_with(candidate.text)) {
            word.remove_prefix(candidate.text.size());
            return candidate.prefix;
        }
    }
    return Prefix::None;
}

bool is_prefix_only(std::string_view word) {
    return take_prefix(word) != Prefix::None && word.empty();
}

Result<PartialVersion> parse_operand(std::string_view text) {
    // Registries write "v1.2.3" in ranges; it means the bare version.
    if (text.starts_with('v')) text.remove_prefix(1);
    return parse_partial_version(text, VersionForm::Partial);
}

/// The number one above `value`, or none at the top of the range of numbers.
std::optional<std::uint64_t> next(std::uint64_t value) {
    if (value == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    return value + 1;
}

/// "<major.minor.patch-0": below every pre-release of that version. Nothing when the numbers
/// ran past the top, since then no upper bound is needed.
void add_upper_bound(Comparators& out, std::optional<std::uint64_t> major, std::uint64_t minor,
                     std::uint64_t patch) {
    if (!major) return;
    out.push_back(
        {Op::Less, Version{.major = *major, .minor = minor, .patch = patch, .pre_release = {"0"}}});
}

Version lower_version(const PartialVersion& p) {
    return Version{.major = p.major.value_or(0),
                   .minor = p.minor.value_or(0),
                   .patch = p.patch.value_or(0),
                   .pre_release = p.pre_release};
}

/// Below the next version that a partial version leaves open: "1" gives "<2.0.0-0",
/// "1.2" gives "<1.3.0-0". Requires at least the major number.
void add_partial_upper_bound(Comparators& out, const PartialVersion& p) {
    if (!p.minor) {
        add_upper_bound(out, next(*p.major), 0, 0);
        return;
    }
    const auto minor = next(*p.minor);
    if (!minor) {
        add_upper_bound(out, next(*p.major), 0, 0);
        return;
    }
    add_upper_bound(out, p.major, *minor, 0);
}

void add_nothing(Comparators& out) { out.push_back({Op::Less, Version{.pre_release = {"0"}}}); }

void expand_tilde(Comparators& out, const PartialVersion& p) {
    if (!p.major) return;
    out.push_back({Op::GreaterEqual, lower_version(p)});
    add_partial_upper_bound(out, PartialVersion{.major = p.major, .minor = p.minor});
}

void expand_caret(Comparators& out, const PartialVersion& p) {
    if (!p.major) return;
    out.push_back({Op::GreaterEqual, lower_version(p)});
    // The first non-zero number is the one that may not change; with all given numbers zero,
    // the last given one is.
    if (*p.major != 0 || !p.minor) {
        add_upper_bound(out, next(*p.major), 0, 0);
    } else if (*p.minor != 0 || !p.patch) {
        add_partial_upper_bound(out, PartialVersion{.major = p.major, .minor = p.minor});
    } else if (const auto patch = next(*p.patch)) {
        add_upper_bound(out, p.major, *p.minor, *patch);
    } else {
        add_partial_upper_bound(out, PartialVersion{.major = p.major, .minor = p.minor});
    }
}

void expand_partial_bound(Comparators& out, Prefix prefix, const PartialVersion& p) {
    if (!p.major) {
        if (prefix == Prefix::Less || prefix == Prefix::Greater) add_nothing(out);
        return;
    }
    switch (prefix) {
    case Prefix::GreaterEqual:
        out.push_back({Op::GreaterEqual, lower_version(p)});
        return;
    case Prefix::Less:
        out.push_back({Op::Less, Version{.major = *p.major,
                                         .minor = p.minor.value_or(0),
                                         .patch = 0,
                                         .pre_release = {"0"}}});
        return;
    case Prefix::Greater:
    case Prefix::LessEqual: {
        // Both turn on the version after everything the partial one covers.
        Comparators above;
        add_partial_upper_bound(above, p);
        if (above.empty()) {
            if (prefix == Prefix::Greater) add_nothing(out);
            return;
        }
        Version bound = std::move(above.front().version);
        if (prefix == Prefix::LessEqual) {
            out.push_back({Op::Less, std::move(bound)});
            return;
        }
        bound.pre_release.clear();
        out.push_back({Op::GreaterEqual, std::move(bound)});
        return;
    }
    case Prefix::None:
    case Prefix::Equal:
    case Prefix::Tilde:
    case Prefix::Caret:
        out.push_back({Op::GreaterEqual, lower_version(p)});
        add_partial_upper_bound(out, p);
        return;
    }
}

Op complete_op(Prefix prefix) {
    switch (prefix) {
    case Prefix::Less:
        return Op::Less;
    case Prefix::LessEqual:
        return Op::LessEqual;
    case Prefix::Greater:
        return Op::Greater;
    case Prefix::GreaterEqual:
        return Op::GreaterEqual;
    case Prefix::None:
    case Prefix::Equal:
    case Prefix::Tilde:
    case Prefix::Caret:
        break;
    }
    return Op::Equal;
}

Result<void> expand_comparator(Comparators& out, std::string_view word) {
    const Prefix prefix = take_prefix(word);
    auto parsed = parse_operand(text::trim_ascii_white_space(word));
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    const PartialVersion& p = *parsed;
    if (prefix == Prefix::Tilde) {
        expand_tilde(out, p);
    } else if (prefix == Prefix::Caret) {
        expand_caret(out, p);
    } else if (!p.is_complete()) {
        expand_partial_bound(out, prefix, p);
    } else {
        out.push_back({complete_op(prefix), lower_version(p)});
    }
    return {};
}

Result<void> expand_hyphen(Comparators& out, std::string_view from_text, std::string_view to_text) {
    auto from = parse_operand(from_text);
    if (!from) return std::unexpected(std::move(from.error()));
    auto to = parse_operand(to_text);
    if (!to) return std::unexpected(std::move(to.error()));
    if (from->major) out.push_back({Op::GreaterEqual, lower_version(*from)});
    if (!to->major) return {};
    if (to->is_complete()) {
        out.push_back({Op::LessEqual, lower_version(*to)});
        return {};
    }
    add_partial_upper_bound(out, *to);
    return {};
}

/// Joins an operator written apart from its version (">= 1.2.3") back onto it.
std::vector<std::string> join_operators(const std::vector<std::string_view>& words) {
    std::vector<std::string> joined;
    std::string pending;
    for (std::string_view word : words) {
        pending += word;
        if (is_prefix_only(pending)) continue;
        joined.push_back(std::move(pending));
        pending.clear();
    }
    if (!pending.empty()) joined.push_back(std::move(pending));
    return joined;
}

Result<Comparators> parse_alternative(std::string_view text) {
    const std::vector<std::string_view> words = split_words(text);
    Comparators out;
    if (words.size() == 3 && words[1] == "-") {
        if (auto done = expand_hyphen(out, words[0], words[2]); !done) {
            return std::unexpected(std::move(done.error()));
        }
        return out;
    }
    for (const std::string& word : join_operators(words)) {
        if (auto done = expand_comparator(out, word); !done) {
            return std::unexpected(std::move(done.error()));
        }
    }
    return out;
}

bool holds(const Comparator& comparator, const Version& version) {
    const auto order = compare_precedence(version, comparator.version);
    switch (comparator.op) {
    case Op::Less:
        return order < 0;
    case Op::LessEqual:
        return order <= 0;
    case Op::Greater:
        return order > 0;
    case Op::GreaterEqual:
        return order >= 0;
    case Op::Equal:
        return order == 0;
    }
    return false;
}

bool names_pre_release_of(const Comparator& comparator, const Version& version) {
    const Version& bound = comparator.version;
    return !bound.pre_release.empty() && bound.major == version.major &&
           bound.minor == version.minor && bound.patch == version.patch;
}

bool alternative_admits(const Comparators& comparators, const Version& version) {
    for (const Comparator& comparator : comparators) {
        if (!holds(comparator, version)) return false;
    }
    if (version.pre_release.empty()) return true;
    for (const Comparator& comparator : comparators) {
        if (names_pre_release_of(comparator, version)) return true;
    }
    return false;
}

} // namespace

Result<Range> parse_range(std::string_view text) {
    if (text.size() > kMaxRangeTextBytes) {
        return std::unexpected(
            Error(fmt::format("invalid range: longer than {} bytes", kMaxRangeTextBytes)));
    }
    Range range;
    std::string_view rest = text;
    while (true) {
        const std::size_t bar = rest.find("||");
        auto alternative = parse_alternative(text::trim_ascii_white_space(rest.substr(0, bar)));
        if (!alternative) {
            return std::unexpected(
                std::move(alternative.error()).context(fmt::format("invalid range \"{}\"", text)));
        }
        range.alternatives.push_back(std::move(*alternative));
        if (bar == std::string_view::npos) return range;
        rest.remove_prefix(bar + 2);
    }
}

bool satisfies(const Version& version, const Range& range) {
    for (const Comparators& alternative : range.alternatives) {
        if (alternative_admits(alternative, version)) return true;
    }
    return false;
}

Result<NpmRequirement> parse_npm_requirement(std::string_view text) {
    auto range = parse_range(text);
    if (range) return NpmRequirement(std::move(*range));
    const bool letter_first =
        !text.empty() && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
    const bool tag_chars = std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
    if (letter_first && tag_chars && text.size() <= 214) {
        return NpmRequirement(DistTag{std::string(text)});
    }
    return std::unexpected(std::move(range.error()));
}

} // namespace tarvex_platform::semver
