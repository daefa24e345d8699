#include "files/safe_join.hpp"

#include "text/ascii.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>
#include <string>

namespace tarvex_platform::files {
namespace {

constexpr std::array<std::string_view, 22> kReservedDeviceNames = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

constexpr char32_t kLastC0Control = 0x1F;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1Control = 0x9F;

bool is_control(char32_t code_point) {
    return code_point <= kLastC0Control || (code_point >= kDelete && code_point <= kLastC1Control);
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool has_control_character(std::string_view name) {
    for (std::size_t offset = 0; offset < name.size();) {
        const text::DecodedCodePoint step = text::decode_utf8(name, offset);
        if (is_control(step.code_point)) return true;
        offset += step.length;
    }
    return false;
}

// Windows opens the device for "con", "con.txt" and "con .txt" alike: the part before the
// first dot counts, without its trailing spaces.
bool is_reserved_device_name(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (stem.ends_with(' '))
        stem.remove_suffix(1);
    return std::ranges::any_of(kReservedDeviceNames, [stem](std::string_view reserved) {
        return text::equals_ignoring_ascii_case(stem, reserved);
    });
}

// Says what is wrong with `name` as one path component, or nothing. The order decides which
// reason a name with several faults gets.
std::optional<std::string_view> refusal_reason(std::string_view name) {
    if (name.empty()) return "is empty";
    if (name == ".") return "names the current folder";
    if (name == "..") return "names the parent folder";
    if (!text::is_valid_utf8(name)) return "is not valid UTF-8";
    if (name.find_first_of("/\\") != std::string_view::npos) return "holds a path separator";
    if (has_control_character(name)) return "holds a NUL or control character";
    if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') {
        return "starts with a drive prefix";
    }
    if (is_reserved_device_name(name)) return "is a reserved device name";
    if (name.ends_with('.') || name.ends_with(' ')) return "ends with a dot or a space";
    return std::nullopt;
}

// Control characters and bytes that are not UTF-8 are shown escaped, so the message stays one
// readable line of valid text.
std::string printable(std::string_view name) {
    std::string shown;
    for (std::size_t offset = 0; offset < name.size();) {
        const text::DecodedCodePoint step = text::decode_utf8(name, offset);
        const std::string_view bytes = name.substr(offset, step.length);
        if (step.valid && !is_control(step.code_point)) {
            shown += bytes;
        } else {
            for (const char c : bytes)
                shown += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
        }
        offset += step.length;
    }
    return shown;
}

// Checked only by assertions, so unused in builds without them.
[[maybe_unused]] bool is_lexically_under(const std::filesystem::path& base,
                                         const std::filesystem::path& joined) {
    const std::filesystem::path relative =
        joined.lexically_normal().lexically_relative(base.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

Result<void> check_path_name(std::string_view name) {
    const std::optional<std::string_view> reason = refusal_reason(name);
    if (!reason) return {};
    return std::unexpected(
        Error(fmt::format("refused path name '{}': it {}", printable(name), *reason)));
}

Result<std::filesystem::path> safe_join(const std::filesystem::path& base, std::string_view name) {
    if (auto checked = check_path_name(name); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    std::filesystem::path joined = base / std::filesystem::path(name);
    assert(is_lexically_under(base, joined));
    return joined;
}

Result<std::filesystem::path> safe_join_relative(const std::filesystem::path& base,
                                                 std::string_view relative_path) {
    const auto refuse = [relative_path](std::string_view why) {
        return std::unexpected(
            Error(fmt::format("refused path '{}': {}", printable(relative_path), why)));
    };
    if (relative_path.starts_with('/') || relative_path.starts_with('\\')) {
        return refuse("it is absolute");
    }
    std::filesystem::path joined = base;
    for (std::string_view rest = relative_path;;) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (const std::optional<std::string_view> reason = refusal_reason(segment)) {
            return refuse(fmt::format("name '{}' {}", printable(segment), *reason));
        }
        joined /= std::filesystem::path(segment);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    assert(is_lexically_under(base, joined));
    return joined;
}

} // namespace tarvex_platform::files
