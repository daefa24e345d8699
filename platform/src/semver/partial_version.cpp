#include "semver/partial_version.hpp"

#include "semver/limits.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>

namespace tarvex_platform::semver {
namespace {

constexpr std::array<std::string_view, 3> kNumberNames = {"major", "minor", "patch"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_wildcard(std::string_view text) { return text == "x" || text == "X" || text == "*"; }

bool is_numeric(std::string_view text) {
    for (char c : text) {
        if (!is_digit(c)) return false;
    }
    return !text.empty();
}

/// Reads a run of digits at the front of `rest` as one version number.
/// Returns the failure reason as text; the caller adds the version text.
std::expected<std::uint64_t, std::string> take_number(std::string_view& rest,
                                                      std::string_view name) {
    std::size_t length = 0;
    while (length < rest.size() && is_digit(rest[length]))
        ++length;
    if (length == 0) {
        if (rest.empty()) return std::unexpected(fmt::format("{} number missing", name));
        return std::unexpected(fmt::format("expected the {} number, found '{}'", name, rest[0]));
    }
    const std::string_view digits = rest.substr(0, length);
    if (digits.size() > 1 && digits[0] == '0') {
        return std::unexpected(fmt::format("leading zero in the {} number", name));
    }
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (kMax - digit) / 10) {
            return std::unexpected(fmt::format("the {} number is too large", name));
        }
        value = value * 10 + digit;
    }
    rest.remove_prefix(length);
    return value;
}

enum class IdentifierKind { PreRelease, Build };

/// Splits dot-separated identifiers; numeric pre-release identifiers may not have leading zeros.
std::expected<std::vector<std::string>, std::string> take_identifiers(std::string_view text,
                                                                      IdentifierKind kind) {
    const std::string_view part = kind == IdentifierKind::PreRelease ? "pre-release" : "build";
    std::vector<std::string> identifiers;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view identifier = text.substr(0, dot);
        if (identifier.empty()) {
            return std::unexpected(fmt::format("empty {} identifier", part));
        }
        for (char c : identifier) {
            if (!is_identifier_char(c)) {
                return std::unexpected(fmt::format("invalid character '{}' in {}", c, part));
            }
        }
        if (kind == IdentifierKind::PreRelease && is_numeric(identifier) && identifier.size() > 1 &&
            identifier[0] == '0') {
            return std::unexpected(
                fmt::format("leading zero in pre-release identifier \"{}\"", identifier));
        }
        identifiers.emplace_back(identifier);
        if (dot == std::string_view::npos) return identifiers;
        text.remove_prefix(dot + 1);
    }
}

/// Reads the numbers; stops before "-", "+" or the end.
std::expected<void, std::string> take_numbers(std::string_view& rest, VersionForm form,
                                              PartialVersion& version) {
    std::array<std::optional<std::uint64_t>*, 3> slots = {&version.major, &version.minor,
                                                          &version.patch};
    for (std::size_t index = 0; index < slots.size(); ++index) {
        if (index > 0) {
            if (rest.empty() && form == VersionForm::Partial) return {};
            if (rest.empty() || rest[0] != '.') {
                if (form == VersionForm::Complete) {
                    return std::unexpected("expected three dot-separated numbers");
                }
                return std::unexpected(fmt::format("unexpected '{}' after the {} number", rest[0],
                                                   kNumberNames[index - 1]));
            }
            rest.remove_prefix(1);
        }
        if (form == VersionForm::Partial && !rest.empty() && is_wildcard(rest.substr(0, 1))) {
            version.has_wildcard = true;
            rest.remove_prefix(1);
            continue;
        }
        if (version.has_wildcard) {
            return std::unexpected(
                fmt::format("a number follows a wildcard in the {} position", kNumberNames[index]));
        }
        auto number = take_number(rest, kNumberNames[index]);
        if (!number) return std::unexpected(std::move(number.error()));
        *slots[index] = *number;
    }
    return {};
}

std::expected<PartialVersion, std::string> parse_parts(std::string_view text, VersionForm form) {
    if (text.empty()) return std::unexpected("empty version");
    PartialVersion version;
    std::string_view rest = text;
    if (auto numbers = take_numbers(rest, form, version); !numbers) {
        return std::unexpected(std::move(numbers.error()));
    }
    if (rest.empty()) return version;
    if (!version.is_complete()) {
        return std::unexpected(fmt::format("'{}' needs all three numbers", rest[0]));
    }
    if (rest[0] != '-' && rest[0] != '+') {
        return std::unexpected(fmt::format("unexpected '{}' after the patch number", rest[0]));
    }
    const std::size_t plus = rest.find('+');
    if (rest[0] == '-') {
        auto pre_release =
            take_identifiers(rest.substr(1, plus == std::string_view::npos ? plus : plus - 1),
                             IdentifierKind::PreRelease);
        if (!pre_release) return std::unexpected(std::move(pre_release.error()));
        version.pre_release = std::move(*pre_release);
    }
    if (plus != std::string_view::npos) {
        auto build = take_identifiers(rest.substr(plus + 1), IdentifierKind::Build);
        if (!build) return std::unexpected(std::move(build.error()));
        version.build = std::move(*build);
    }
    return version;
}

} // namespace

Result<PartialVersion> parse_partial_version(std::string_view text, VersionForm form) {
    if (text.size() > kMaxVersionTextBytes) {
        return std::unexpected(
            Error(fmt::format("invalid version: longer than {} bytes", kMaxVersionTextBytes)));
    }
    auto version = parse_parts(text, form);
    if (!version) {
        return std::unexpected(
            Error(fmt::format("invalid version \"{}\": {}", text, version.error())));
    }
    return std::move(*version);
}

} // namespace tarvex_platform::semver
