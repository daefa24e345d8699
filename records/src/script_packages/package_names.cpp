#include "script_packages/package_names.hpp"

#include "files/safe_join.hpp"
#include "record_files/quoted_text.hpp"
#include "semver/version.hpp"
#include "terminal_text/utf8_text.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
namespace text = tarvex_platform::text;
using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr std::string_view kForbiddenFileNameCharacters = "\"*/:<>?\\|";
constexpr std::array<std::string_view, 22> kReservedDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
constexpr std::size_t kContentHashDigits = 64;

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Decodes `name` one scalar at a time; the callback answers a refusal or nothing.
template <typename Check>
std::optional<std::string> first_refusal(std::string_view name, Check&& check) {
    for (std::size_t offset = 0; offset < name.size();) {
        const text::DecodedCodePoint decoded = text::decode_utf8(name, offset);
        if (auto refusal = check(decoded.code_point)) return refusal;
        offset += decoded.length;
    }
    return std::nullopt;
}

std::optional<std::string> file_name_character_refusal(char32_t c) {
    if (c < 0x80 &&
        kForbiddenFileNameCharacters.find(static_cast<char>(c)) != std::string_view::npos) {
        return fmt::format("Name cannot contain '{}'", static_cast<char>(c));
    }
    if (is_control(c)) return "Name cannot contain control characters";
    if (c != U' ' && u_isUWhiteSpace(static_cast<UChar32>(c))) {
        return "Name cannot contain tabs or line breaks";
    }
    return std::nullopt;
}

bool is_reserved_device_name(std::string_view stem) {
    return std::ranges::any_of(kReservedDeviceNames, [&](std::string_view reserved) {
        return text::equals_ignoring_ascii_case(stem, reserved);
    });
}

bool is_package_name_character(char32_t c) {
    if (c == U'-' || c == U'_') return true;
    const auto code_point = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC)) return true;
    const auto category = static_cast<UCharCategory>(u_charType(code_point));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
           category == U_OTHER_NUMBER;
}

bool is_lower_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

} // namespace

std::optional<std::string> validate_file_name(std::string_view name) {
    const std::string_view trimmed = tarvex_records::terminal_text::trim_white_space(name);
    if (trimmed.empty()) return "Name cannot be empty";
    if (text::count_code_points(trimmed) > kMaxNameCharacters) {
        return fmt::format("Name cannot be longer than {} characters", kMaxNameCharacters);
    }
    if (auto refusal = first_refusal(trimmed, file_name_character_refusal)) return refusal;
    if (trimmed.front() == '.' || trimmed.back() == '.') {
        return "Name cannot start or end with a '.'";
    }
    const std::string_view stem = trimmed.substr(0, trimmed.find('.'));
    if (is_reserved_device_name(stem)) return fmt::format("'{}' is a reserved name", trimmed);
    return std::nullopt;
}

std::optional<std::string> validate_package_name(std::string_view name) {
    const std::string_view trimmed = tarvex_records::terminal_text::trim_white_space(name);
    if (trimmed.empty()) return "Package name cannot be empty";
    if (text::count_code_points(trimmed) > kMaxNameCharacters) {
        return fmt::format("Package name cannot be longer than {} characters", kMaxNameCharacters);
    }
    return first_refusal(trimmed, [](char32_t c) -> std::optional<std::string> {
        if (is_package_name_character(c)) return std::nullopt;
        return "Package names may only contain letters, digits, '-' and '_'";
    });
}

std::string to_unicode_lowercase(std::string_view source) {
    std::string lowered;
    icu::StringByteSink<std::string> sink(&lowered, static_cast<int32_t>(source.size()));
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: no Turkish dotless i or other language rules.
    icu::CaseMap::utf8ToLower("", 0,
                              icu::StringPiece(source.data(), static_cast<int32_t>(source.size())),
                              sink, nullptr, status);
    // Mapping in memory fails only for input longer than ICU can index, which no name reaches;
    // comparing the text as given is then the safe answer.
    if (U_FAILURE(status)) return std::string(source);
    return lowered;
}

bool eq_trimmed_lowercase(std::string_view a, std::string_view b) {
    return to_unicode_lowercase(tarvex_records::terminal_text::trim_white_space(a)) ==
           to_unicode_lowercase(tarvex_records::terminal_text::trim_white_space(b));
}

Result<void> check_content_hash(std::string_view hash) {
    if (hash.size() == kContentHashDigits && std::ranges::all_of(hash, is_lower_hex_digit))
        return {};
    return std::unexpected(
        Error(fmt::format("invalid content hash {}: expected {} lower-case hex digits",
                          record_files::quoted_text(hash), kContentHashDigits)));
}

Result<void> check_package_version(std::string_view version) {
    auto parsed = tarvex_platform::semver::parse(version);
    if (!parsed) {
        return std::unexpected(
            std::move(parsed.error())
                .context("invalid package version " + record_files::quoted_text(version)));
    }
    return {};
}

Result<std::filesystem::path> package_version_path(const std::filesystem::path& base,
                                                   std::string_view owner, std::string_view name,
                                                   std::string_view version) {
    const std::string message =
        "Invalid package path for " +
        record_files::quoted_text(fmt::format("{}/{}@{}", owner, name, version));
    auto checked = check_package_version(version);
    if (!checked) return std::unexpected(std::move(checked.error()).context(message));
    std::filesystem::path path = base;
    for (std::string_view part : {owner, name, version}) {
        auto joined = tarvex_platform::files::safe_join(path, part);
        if (!joined) return std::unexpected(std::move(joined.error()).context(message));
        path = std::move(*joined);
    }
    return path;
}

Result<std::vector<VersionListItem>> read_version_list_item(const json::Value& value) {
    return json::from_value<std::vector<VersionListItem>>(value);
}

} // namespace tarvex_records::script_packages
