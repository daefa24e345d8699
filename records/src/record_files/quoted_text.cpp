#include "record_files/quoted_text.hpp"

#include "text/utf8.hpp"

#include <fmt/format.h>

namespace tarvex_records::record_files {
namespace {

bool is_control_code_point(char32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7f && code_point < 0xa0);
}

void append_code_point(std::string& out, char32_t code_point) {
    switch (code_point) {
    case U'"':
        out += "\\\"";
        return;
    case U'\\':
        out += "\\\\";
        return;
    case U'\t':
        out += "\\t";
        return;
    case U'\r':
        out += "\\r";
        return;
    case U'\n':
        out += "\\n";
        return;
    case U'\0':
        out += "\\0";
        return;
    default:
        break;
    }
    if (is_control_code_point(code_point)) {
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code_point));
        return;
    }
    tarvex_platform::text::append_utf8(out, code_point);
}

} // namespace

std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto decoded = tarvex_platform::text::decode_utf8(text, offset);
        if (!decoded.valid) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[offset]));
            offset += 1;
            continue;
        }
        append_code_point(out, decoded.code_point);
        offset += decoded.length;
    }
    out += '"';
    return out;
}

std::string quoted_path(const std::filesystem::path& path) { return quoted_text(path.native()); }

} // namespace tarvex_records::record_files
