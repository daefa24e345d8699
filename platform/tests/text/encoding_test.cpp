/*
 * Checks label lookup, decoding and the measuring of an incomplete sequence at the end of a chunk.
 * encoding_for_label turns a label into an optional Encoding, which the decoding functions and
 * unfinished_tail then take. The case types are declared ahead of the included tables so that the
 * tables can use them.
 */
#include "text/encoding.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tarvex_platform::text {
namespace {

struct LabelCase {
    std::string_view label;
    std::optional<std::string_view> name;
};
// An empty text means that decoding must fail and return nothing, which differs from decoding to
// an empty string.
struct DecodeCase {
    std::string_view label;
    std::string_view bytes;
    bool fatal;
    std::optional<std::string_view> text;
};

using namespace std::string_view_literals;

#include "encoding_cases.inc"

TEST(EncodingForLabel, NamesWhatNodesTextDecoderNames) {
    for (const LabelCase& c : kLabelCases) {
        SCOPED_TRACE(c.label);
        const std::optional<Encoding> encoding = encoding_for_label(c.label);
        // Both sides must agree before *c.name is read below, since dereferencing an empty
        // optional is undefined.
        ASSERT_EQ(encoding.has_value(), c.name.has_value());
        if (encoding) {
            EXPECT_EQ(encoding->name, *c.name);
        }
    }
}

TEST(Decode, DecodesAsNodesTextDecoderDoes) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::string(c.bytes));
        const std::optional<Encoding> encoding = encoding_for_label(c.label);
        ASSERT_TRUE(encoding);
        const std::optional<std::string> text = decode(
            c.bytes, *encoding, {.errors = c.fatal ? DecodeErrors::Fatal : DecodeErrors::Replace});
        EXPECT_EQ(text, c.text);
    }
}

TEST(Decode, KeepsTheMarkWhenAskedAndMapsUserDefinedBytes) {
    EXPECT_EQ(decode("\xEF\xBB\xBFx", utf8_encoding(), {.byte_order_mark = ByteOrderMark::Keep}),
              "\xEF\xBB\xBFx");
    // x-user-defined maps bytes 80 to FF onto U+F780 to U+F7FF, so FF becomes U+F7FF, which is EF
    // 9F BF in UTF-8.
    EXPECT_EQ(decode("a\xFF", *encoding_for_label("x-user-defined")), "a\xEF\x9F\xBF");
    // The mark FF FE selects UTF-16LE over the UTF-8 passed in. The sv suffix keeps the zero byte
    // that completes the code unit for 'a'.
    EXPECT_EQ(decode_sniffing_bom("\xFF\xFE"
                                  "a\x00"sv,
                                  utf8_encoding()),
              "a");
    EXPECT_EQ(decode("\x80", *encoding_for_label("windows-1252")), "\xE2\x82\xAC");
    EXPECT_EQ(decode_sniffing_bom("\xE9", *encoding_for_label("latin1")), "\xC3\xA9");
}

TEST(UnfinishedTail, HoldsBackOnlySequencesMoreBytesCanComplete) {
    struct Case {
        std::string_view bytes;
        std::string_view label;
        std::size_t tail;
    };
    // E0 80 holds back nothing because E0 must be followed by A0 to BF, so no further byte can
    // repair it. In UTF-16LE, 3D D8 is the lead surrogate D83D and waits for its trail, while a
    // single odd byte waits for its other half.
    const Case kCases[] = {
        {"a\xE2\x82", "utf-8", 2},      {"a\xE2", "utf-8", 1},
        {"a\xE2\x82\xAC", "utf-8", 0},  {"a\xE0\x80", "utf-8", 0},
        {"a\xF0\x9F\x98", "utf-8", 3},  {"a\xFF", "utf-8", 0},
        {"a\x00\x3D"sv, "utf-16le", 1}, {"a\x00\x3D\xD8"sv, "utf-16le", 2},
        {"\xD8\x3D", "utf-16be", 2},    {"ab", "windows-1252", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(unfinished_tail(c.bytes, *encoding_for_label(c.label)), c.tail);
    }
}

} // namespace
} // namespace tarvex_platform::text
