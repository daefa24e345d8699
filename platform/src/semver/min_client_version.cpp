#include "semver/min_client_version.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarvex_platform::semver {
namespace {

// Unicode White_Space outside ASCII; manifests are edited by hand and pasted from web pages.
constexpr std::array<char32_t, 19> kWideSpaces = {
    0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
    0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool is_white_space(char32_t c) {
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
    return std::ranges::find(kWideSpaces, c) != kWideSpaces.end();
}

struct CodePoint {
    char32_t value;
    std::size_t length;
};

/// The code point that starts `text`; a byte that does not start valid UTF-8 is not white space,
/// so reading it as itself is enough.
CodePoint decode_front(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC0 || length > text.size()) return {lead, 1};
    char32_t value = lead & (0xFF >> (length + 1));
    for (std::size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[index]);
        if ((next & 0xC0) != 0x80) return {lead, 1};
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length};
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const CodePoint front = decode_front(text);
        if (!is_white_space(front.value)) break;
        text.remove_prefix(front.length);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const CodePoint back = decode_front(text.substr(start));
        if (start + back.length != text.size() || !is_white_space(back.value)) break;
        text.remove_suffix(back.length);
    }
    return text;
}

} // namespace

void note_min_client_version(MinClientVersionCheck& check, std::string_view package_name,
                             std::optional<std::string_view> requirement) {
    if (!requirement) return;
    const std::string_view text = trim_white_space(*requirement);
    if (text.empty()) return;
    auto version = parse(text);
    if (!version) {
        if (!check.unusable_requirement) {
            check.unusable_requirement =
                UnusableRequirement{std::string(text), std::string(package_name)};
        }
        return;
    }
    if (check.highest_requirement &&
        compare_precedence(*version, check.highest_requirement->version) <= 0) {
        return;
    }
    check.highest_requirement = RequiredVersion{std::move(*version), std::string(package_name)};
}

std::optional<std::string> validate_min_version(const MinClientVersionCheck& check,
                                                const Version& program_version) {
    if (check.unusable_requirement) {
        return fmt::format("{} declares an unusable min_tarvex_version (\"{}\" is not a semver "
                           "version); the package needs a corrected release",
                           check.unusable_requirement->package_name,
                           check.unusable_requirement->text);
    }
    if (!check.highest_requirement) return std::nullopt;
    const RequiredVersion& required = *check.highest_requirement;
    if (compare_precedence(required.version, program_version) <= 0) return std::nullopt;
    return fmt::format("{} requires tarvex {} or newer \u2014 this tarvex is {}; update tarvex "
                       "to use it",
                       required.package_name, to_string(required.version),
                       to_string(program_version));
}

} // namespace tarvex_platform::semver
