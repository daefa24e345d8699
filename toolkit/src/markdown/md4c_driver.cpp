/*
 * Hands Markdown source to md4c and turns what comes back into UTF-8 text and source positions. A
 * caller builds one Md4cSource, asks leading_metadata where a front block ends and passes that end
 * to run_md4c as the first byte to parse. md4c reads straight from the padded copy, so range_of
 * can map callback pointers back to offsets while that Md4cSource lives.
 */
#include "markdown/md4c_driver.hpp"

#include "markdown/metadata_block.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace tarvex_toolkit::markdown::detail {
namespace {

constexpr std::size_t kReadPastEndPadding = 16;
constexpr std::string_view kReplacementCharacter = "\uFFFD";

// Appends `code` as one to four UTF-8 bytes. Zero, surrogates and values past U+10FFFF become
// U+FFFD first, so the bytes stay valid UTF-8. U+00A0 takes the two-byte branch: 0xc0 | 2 gives
// 0xc2, then 0x80 | 0x20 gives 0xa0.
void append_code_point(std::string& out, std::uint32_t code) {
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) code = 0xfffd;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

unsigned md4c_flags(const ParseProfile& profile) {
    unsigned flags = 0;
    if (profile.tables) flags |= MD_FLAG_TABLES;
    if (profile.strikethrough) flags |= MD_FLAG_STRIKETHROUGH;
    if (profile.task_lists) flags |= MD_FLAG_TASKLISTS;
    if (profile.permissive_autolinks) flags |= MD_FLAG_PERMISSIVEAUTOLINKS;
    // md4c accepts raw HTML by default, so this field maps inverted: the flag is set when HTML is
    // off.
    if (!profile.raw_html) flags |= MD_FLAG_NOHTML;
    return flags;
}

} // namespace

Md4cSource::Md4cSource(std::string_view text)
    : size_(std::min<std::size_t>(text.size(), std::numeric_limits<MD_SIZE>::max())) {
    padded_.reserve(size_ + kReadPastEndPadding);
    padded_.append(text.substr(0, size_)).append(kReadPastEndPadding, '\0');
}

std::optional<ByteRange> Md4cSource::range_of(const char* text, std::size_t size) const {
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    const auto begin = reinterpret_cast<std::uintptr_t>(padded_.data());
    // The arithmetic is unsigned, so the order of the tests matters: each subtraction is reached
    // only after the test before it has ruled out a wrap. With size_ 10, a piece at offset 8 may
    // have 2 bytes; with 3 it has no range.
    if (address < begin || address - begin > size_ || size > size_ - (address - begin)) {
        return std::nullopt;
    }
    const std::size_t offset = address - begin;
    return ByteRange{offset, offset + size};
}

std::optional<ByteRange> leading_metadata(const Md4cSource& source, const ParseProfile& profile) {
    if (!profile.metadata_blocks) return std::nullopt;
    return find_metadata_block(std::string_view(source.data(), source.size()));
}

void run_md4c(const Md4cSource& source, const ParseProfile& profile, std::size_t begin,
              MD_PARSER parser, void* user) {
    begin = std::min(begin, source.size());
    parser.abi_version = 0;
    parser.flags = md4c_flags(profile);
    md_parse(source.data() + begin, static_cast<MD_SIZE>(source.size() - begin), &parser, user);
}

std::string decode_entity(std::string_view entity) {
    struct Named {
        std::string_view name;
        std::string_view text;
    };
    constexpr Named kNamed[] = {{"&amp;", "&"},   {"&lt;", "<"},    {"&gt;", ">"},
                                {"&quot;", "\""}, {"&apos;", "'"},  {"&nbsp;", "\u00a0"},
                                {"&copy;", "©"},  {"&mdash;", "—"}, {"&ndash;", "–"}};
    for (const Named& named : kNamed) {
        if (named.name == entity) return std::string(named.text);
    }
    if (entity.size() > 3 && entity.starts_with("&#") && entity.ends_with(';')) {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        // Cuts off the prefix and the semicolon: "&#x41;" has 6 characters, so substr(3, 2) leaves
        // "41", read as U+0041.
        const std::string_view digits = entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3));
        std::uint32_t code = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // from_chars reports missing digits and overflow through `error`, but just stops at a
        // stray character, which only `end` shows. In each case the entity is returned as written.
        if (error == std::errc() && end == digits.data() + digits.size()) {
            std::string out;
            append_code_point(out, code);
            return out;
        }
    }
    return std::string(entity);
}

std::string attribute_text(const MD_ATTRIBUTE& attribute) {
    if (!attribute.text) return {};
    std::string text;
    // md4c closes substr_offsets with an entry equal to the attribute's size, which ends the loop
    // and makes i + 1 readable. "a&amp;b" has offsets 0, 1, 6, 7: three pieces, the middle one
    // decoded.
    for (unsigned i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET begin = attribute.substr_offsets[i];
        const std::string_view piece(attribute.text + begin,
                                     attribute.substr_offsets[i + 1] - begin);
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY:
            text += decode_entity(piece);
            break;
        case MD_TEXT_NULLCHAR:
            text += kReplacementCharacter;
            break;
        case MD_TEXT_NORMAL:
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
        case MD_TEXT_CODE:
        case MD_TEXT_HTML:
        case MD_TEXT_LATEXMATH:
            text += piece;
            break;
        }
    }
    return text;
}

} // namespace tarvex_toolkit::markdown::detail
