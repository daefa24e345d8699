#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_platform::text {

/// A character encoding of the WHATWG Encoding standard.
struct Encoding {
    /// The standard's name as `TextDecoder.encoding` gives it: lower case ("utf-8",
    /// "windows-1252", "shift_jis").
    std::string_view name;
    /// The ICU converter that decodes it; empty for those decoded here (UTF-8, replacement,
    /// x-user-defined).
    std::string_view converter;
};

/// The encoding a label names ("latin1", " UTF8 ", "sjis"), after trimming ASCII white space
/// and ignoring case; nothing for an unknown label.
[[nodiscard]] std::optional<Encoding> encoding_for_label(std::string_view label);

[[nodiscard]] Encoding utf8_encoding();

enum class DecodeErrors {
    /// Bytes that do not decode become U+FFFD.
    Replace,
    /// Bytes that do not decode fail the whole decode.
    Fatal,
};

enum class ByteOrderMark {
    /// A leading mark of the encoding itself (UTF-8 or UTF-16) is dropped.
    Strip,
    /// It is kept as U+FEFF.
    Keep,
};

struct DecodeOptions {
    DecodeErrors errors = DecodeErrors::Replace;
    ByteOrderMark byte_order_mark = ByteOrderMark::Strip;
};

/// `bytes` decoded as `encoding`, as UTF-8. Nothing when `errors` is Fatal and some bytes do
/// not decode, or when ICU lacks the converter.
[[nodiscard]] std::optional<std::string> decode(std::string_view bytes, const Encoding& encoding,
                                                DecodeOptions options = {});

/// How many bytes at the end of `bytes` start a sequence of `encoding` that more bytes may
/// complete (an unfinished UTF-8 sequence, an odd byte or a high surrogate of UTF-16), so a
/// stream decoder can hold them back; 0 for the other encodings.
[[nodiscard]] std::size_t unfinished_tail(std::string_view bytes, const Encoding& encoding);

/// The standard's "decode": a byte-order mark picks UTF-8, UTF-16LE or UTF-16BE and is
/// dropped; otherwise `fallback` is used. Bytes that do not decode become U+FFFD.
[[nodiscard]] std::string decode_sniffing_bom(std::string_view bytes, const Encoding& fallback);

} // namespace tarvex_platform::text
