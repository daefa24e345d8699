/*
 * Maps encoding labels to encodings and decodes bytes from them into UTF-8. A label is folded and
 * looked up in a table whose entries carry the name that `decode` branches on and the converter
 * name it passes to ICU. UTF-8, x-user-defined and replacement are handled without ICU. For input
 * that arrives in pieces, `unfinished_tail` tells how many final bytes belong to a character still
 * incomplete, so they can be held back and joined to the next piece.
 */
#include "text/encoding.hpp"

#include "text/ascii.hpp"
#include "text/byte_order_marks.hpp"
#include "text/utf8.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

namespace tarvex_platform::text {
namespace {

struct LabelledEncoding {
    // The converter name is empty for the encodings that `decode` handles itself. Several entries
    // may share a converter: gbk and gb18030 both decode through "gb18030".
    Encoding encoding;
    std::string_view labels; // space-separated
};

// The labels of the WHATWG Encoding standard.
constexpr std::array<LabelledEncoding, 40> kEncodings = {{
    {{"utf-8", ""}, "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {{"ibm866", "IBM866"}, "866 cp866 csibm866 ibm866"},
    {{"iso-8859-2", "ISO-8859-2"},
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {{"iso-8859-3", "ISO-8859-3"},
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {{"iso-8859-4", "ISO-8859-4"},
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {{"iso-8859-5", "ISO-8859-5"},
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 "
     "iso88595 iso_8859-5 iso_8859-5:1988"},
    {{"iso-8859-6", "ISO-8859-6"},
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
     "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {{"iso-8859-7", "ISO-8859-7"},
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
     "iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {{"iso-8859-8", "ISO-8859-8"},
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
     "iso_8859-8 iso_8859-8:1988 visual"},
    {{"iso-8859-8-i", "ISO-8859-8"}, "csiso88598i iso-8859-8-i logical"},
    {{"iso-8859-10", "ISO-8859-10"},
     "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {{"iso-8859-13", "ISO-8859-13"}, "iso-8859-13 iso8859-13 iso885913"},
    {{"iso-8859-14", "ISO-8859-14"}, "iso-8859-14 iso8859-14 iso885914"},
    {{"iso-8859-15", "ISO-8859-15"}, "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {{"iso-8859-16", "ISO-8859-16"}, "iso-8859-16"},
    {{"koi8-r", "KOI8-R"}, "cskoi8r koi koi8 koi8-r koi8_r"},
    {{"koi8-u", "KOI8-U"}, "koi8-ru koi8-u"},
    {{"macintosh", "macintosh"}, "csmacintosh mac macintosh x-mac-roman"},
    {{"windows-874", "windows-874"},
     "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {{"windows-1250", "windows-1250"}, "cp1250 windows-1250 x-cp1250"},
    {{"windows-1251", "windows-1251"}, "cp1251 windows-1251 x-cp1251"},
    {{"windows-1252", "windows-1252"},
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
     "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {{"windows-1253", "windows-1253"}, "cp1253 windows-1253 x-cp1253"},
    {{"windows-1254", "windows-1254"},
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 "
     "latin5 windows-1254 x-cp1254"},
    {{"windows-1255", "windows-1255"}, "cp1255 windows-1255 x-cp1255"},
    {{"windows-1256", "windows-1256"}, "cp1256 windows-1256 x-cp1256"},
    {{"windows-1257", "windows-1257"}, "cp1257 windows-1257 x-cp1257"},
    {{"windows-1258", "windows-1258"}, "cp1258 windows-1258 x-cp1258"},
    {{"x-mac-cyrillic", "x-mac-cyrillic"}, "x-mac-cyrillic x-mac-ukrainian"},
    {{"gbk", "gb18030"},
     "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {{"gb18030", "gb18030"}, "gb18030"},
    {{"big5", "Big5-HKSCS"}, "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {{"euc-jp", "EUC-JP"}, "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {{"iso-2022-jp", "ISO-2022-JP"}, "csiso2022jp iso-2022-jp"},
    {{"shift_jis", "windows-31j"},
     "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {{"euc-kr", "windows-949"},
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 "
     "ksc_5601 windows-949"},
    {{"replacement", ""},
     "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    {{"utf-16be", "UTF-16BE"}, "unicodefffe utf-16be"},
    {{"utf-16le", "UTF-16LE"},
     "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {{"x-user-defined", ""}, "x-user-defined"},
}};

// Compares whole words, not substrings, so "utf" does not match inside "utf-8".
bool has_label(std::string_view labels, std::string_view label) {
    while (!labels.empty()) {
        const std::size_t end = std::min(labels.find(' '), labels.size());
        if (labels.substr(0, end) == label) return true;
        // Skips the label and its space; the clamp covers the last label, which has no space after
        // it, and leaves an empty view that ends the loop.
        labels.remove_prefix(std::min(end + 1, labels.size()));
    }
    return false;
}

// Closes the ICU converter when its `unique_ptr` goes out of scope, including on the early
// returns.
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// None means that ICU could not open the converter or, under Fatal, that some bytes did not
// decode.
std::optional<std::string> decode_with_icu(std::string_view bytes, std::string_view name,
                                           DecodeErrors errors) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, ConverterCloser> converter(
        ucnv_open(std::string(name).c_str(), &status));
    if (U_FAILURE(status)) return std::nullopt;
    // ICU substitutes U+FFFD by default; the stop callback makes malformed input set `status`
    // instead, which the check after decoding turns into none.
    if (errors == DecodeErrors::Fatal) {
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
    }
    const icu::UnicodeString decoded(bytes.data(), static_cast<int32_t>(bytes.size()),
                                     converter.get(), status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string text;
    decoded.toUTF8String(text);
    return text;
}

std::optional<std::string> decode_utf8(std::string_view bytes, DecodeErrors errors) {
    // The check has to precede the lossy conversion, whose result no longer shows whether anything
    // was replaced.
    if (errors == DecodeErrors::Fatal && !is_valid_utf8(bytes)) return std::nullopt;
    return to_valid_utf8_lossy(bytes);
}

// Cannot fail, since every byte has a character: ASCII stays as it is, and 0x80 to 0xFF become
// U+F780 to U+F7FF.
std::string decode_user_defined(std::string_view bytes) {
    constexpr char32_t kUserDefinedBase = 0xF780;
    std::string out;
    for (const char c : bytes) {
        // The cast keeps bytes from 0x80 up positive where `char` is signed; otherwise they would
        // pass the ASCII test below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            append_utf8(out, kUserDefinedBase + byte - 0x80);
        }
    }
    return out;
}

// Only the encoding's own mark is returned, so `decode` leaves a UTF-16 mark in place when asked
// for UTF-8. Encodings without a mark give an empty view.
std::string_view own_mark(const Encoding& encoding) {
    if (encoding.name == "utf-8") return kUtf8Mark;
    if (encoding.name == "utf-16le") return kUtf16LittleEndianMark;
    if (encoding.name == "utf-16be") return kUtf16BigEndianMark;
    return {};
}

/// Whether `start` (a lead byte and continuation bytes) can still become one well-formed
/// sequence; the second byte's range depends on the lead, as in the Unicode standard's table.
bool is_sequence_prefix(std::string_view start) {
    const auto lead = static_cast<unsigned char>(start[0]);
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would lie beyond
    // U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return false;
    if (start.size() < 2) return true;
    const auto second = static_cast<unsigned char>(start[1]);
    // The raised lower bounds after 0xE0 and 0xF0 exclude overlong forms. The reduced upper bounds
    // exclude surrogates after 0xED and values beyond U+10FFFF after 0xF4.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    return second >= low && second <= high;
}

} // namespace

// Letter case and surrounding white space do not matter: " Latin1 " folds to "latin1" and yields
// windows-1252. An unknown or blank label gives none.
std::optional<Encoding> encoding_for_label(std::string_view label) {
    const std::string folded = to_ascii_lowercase(trim_ascii_white_space(label));
    if (folded.empty()) return std::nullopt;
    for (const LabelledEncoding& entry : kEncodings) {
        if (has_label(entry.labels, folded)) return entry.encoding;
    }
    return std::nullopt;
}

// Depends on UTF-8 being the first table entry, so that entry must keep its place when the table
// changes.
Encoding utf8_encoding() { return kEncodings[0].encoding; }

std::optional<std::string> decode(std::string_view bytes, const Encoding& encoding,
                                  DecodeOptions options) {
    const std::string_view mark = own_mark(encoding);
    // Stripping comes before the branches below, so it applies equally to UTF-8 and to the UTF-16
    // encodings that go through ICU.
    if (options.byte_order_mark == ByteOrderMark::Strip && !mark.empty() &&
        bytes.starts_with(mark)) {
        bytes.remove_prefix(mark.size());
    }
    if (encoding.name == "utf-8") return decode_utf8(bytes, options.errors);
    if (encoding.name == "x-user-defined") return decode_user_defined(bytes);
    // The input is never decoded: any non-empty input, whatever its length, becomes a single
    // U+FFFD or, under Fatal, a failure.
    if (encoding.name == "replacement") {
        if (bytes.empty()) return std::string();
        if (options.errors == DecodeErrors::Fatal) return std::nullopt;
        return std::string("\xEF\xBF\xBD");
    }
    return decode_with_icu(bytes, encoding.converter, options.errors);
}

// Counts the bytes at the end of `bytes` that more input could complete. Malformed endings count
// as zero, since waiting would not repair them, and encodings other than UTF-8 and UTF-16 report
// zero.
std::size_t unfinished_tail(std::string_view bytes, const Encoding& encoding) {
    if (encoding.name == "utf-16le" || encoding.name == "utf-16be") {
        // An odd byte is half a code unit, and a high surrogate before it waits for its partner.
        // In UTF-16LE, 3D D8 gives a tail of 2, and one further byte makes it 3.
        std::size_t tail = bytes.size() % 2;
        const std::size_t whole = bytes.size() - tail;
        if (whole >= 2) {
            // The byte holding the surrogate bits comes second in a little-endian unit and first
            // in a big-endian one.
            const auto high = static_cast<unsigned char>(
                encoding.name == "utf-16le" ? bytes[whole - 1] : bytes[whole - 2]);
            if (high >= 0xD8 && high <= 0xDB) tail += 2;
        }
        return tail;
    }
    if (encoding.name != "utf-8") return 0;
    // A sequence is at most four bytes; look back for its lead byte.
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (needed <= back) return 0;
        // The scan has shown that the bytes after the lead are continuation bytes, but the second
        // may still be out of range: ED A0 can never become valid, so it is not held back.
        return is_sequence_prefix(bytes.substr(bytes.size() - back)) ? back : 0;
    }
    return 0;
}

// A mark at the start outranks `fallback`, which applies only when none of the three is found.
std::string decode_sniffing_bom(std::string_view bytes, const Encoding& fallback) {
    Encoding encoding = fallback;
    if (bytes.starts_with(kUtf8Mark)) {
        encoding = utf8_encoding();
    } else if (bytes.starts_with(kUtf16BigEndianMark)) {
        // The dereference relies on the table listing this label; removing it there would leave an
        // empty optional here.
        encoding = *encoding_for_label("utf-16be");
    } else if (bytes.starts_with(kUtf16LittleEndianMark)) {
        encoding = *encoding_for_label("utf-16le");
    }
    // `decode` works on its own copy of the view, so if it gives none, the lossy UTF-8 reading
    // covers the original bytes, mark included.
    return decode(bytes, encoding).value_or(to_valid_utf8_lossy(bytes));
}

} // namespace tarvex_platform::text
