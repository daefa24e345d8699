#include "session/connection/vt_parser.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#include <tmmintrin.h>
#define TARVEX_VT_SSSE3_RUNS 1
#endif

namespace tarvex_core::session::connection {

using tarvex_platform::text::append_utf8;
using tarvex_platform::text::kReplacementCharacter;
using tarvex_records::terminal_text::valid_sequence_length;
namespace {

constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDel = 0x7F;

// U+0080 to U+009F, the C1 controls, are never shown; in UTF-8 they are C2 80 to C2 9F.
bool is_c1_control(char32_t scalar) { return scalar >= 0x80 && scalar <= 0x9F; }

std::atomic<VtTextChecks> vt_text_checks_limit{VtTextChecks::Widest};

#if defined(__SSE2__)
constexpr std::size_t kBlockBytes = 16;

// The offset in the 16 bytes at `block` of the first byte that is not printable ASCII (a
// control, DEL or a byte of a multi-byte character), or 16 when there is none. As signed
// bytes, printable ASCII is exactly 32 to 126.
std::size_t first_special_in_block(const char* block) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i above_controls = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x1F));
    const __m128i del = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kDel)));
    const auto printable =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(del, above_controls)));
    const unsigned special = ~printable & 0xFFFFu;
    return special == 0 ? kBlockBytes : static_cast<std::size_t>(__builtin_ctz(special));
}
#endif

bool is_printable_ascii(std::uint8_t byte) { return byte >= 0x20 && byte < kDel; }

bool starts_with_c1_control(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xC2 &&
           static_cast<std::uint8_t>(bytes[1]) <= 0x9F;
}

#if defined(TARVEX_VT_SSSE3_RUNS)
// Whole-block UTF-8 checking after the lookup-table method of Keiser and Lemire: each byte
// pair is classed by three table lookups (the first byte's high and low nibble, the second
// byte's high nibble) whose AND is nonzero exactly for an error, except that a byte two or
// three after a three- or four-byte lead must be a continuation, checked apart. No branch
// depends on the text, so characters of mixed lengths cost no mispredictions.
constexpr std::uint8_t kVtTooShort = 1 << 0;
constexpr std::uint8_t kVtTooLong = 1 << 1;
constexpr std::uint8_t kVtOverlong3 = 1 << 2;
constexpr std::uint8_t kVtTooLarge = 1 << 3;
constexpr std::uint8_t kVtSurrogate = 1 << 4;
constexpr std::uint8_t kVtOverlong2 = 1 << 5;
// These two share a bit: they need different first bytes.
constexpr std::uint8_t kVtTooLarge1000 = 1 << 6;
constexpr std::uint8_t kVtOverlong4 = 1 << 6;
constexpr std::uint8_t kVtTwoConts = 1 << 7;
constexpr std::uint8_t kVtCarry = kVtTooShort | kVtTooLong | kVtTwoConts;

using VtNibbleTable = std::array<std::uint8_t, 16>;
constexpr std::uint8_t kVtLarge = kVtCarry | kVtTooLarge | kVtTooLarge1000;
constexpr std::uint8_t kVtCont = kVtTooLong | kVtOverlong2 | kVtTwoConts;
// By the first byte's high nibble: ASCII, continuation, two-, three- and four-byte leads.
constexpr VtNibbleTable kVtFirstHigh = {kVtTooLong,
                                        kVtTooLong,
                                        kVtTooLong,
                                        kVtTooLong,
                                        kVtTooLong,
                                        kVtTooLong,
                                        kVtTooLong,
                                        kVtTooLong,
                                        kVtTwoConts,
                                        kVtTwoConts,
                                        kVtTwoConts,
                                        kVtTwoConts,
                                        kVtTooShort | kVtOverlong2,
                                        kVtTooShort,
                                        kVtTooShort | kVtOverlong3 | kVtSurrogate,
                                        kVtTooShort | kVtTooLarge | kVtTooLarge1000 | kVtOverlong4};
// By the first byte's low nibble.
constexpr VtNibbleTable kVtFirstLow = {kVtCarry | kVtOverlong3 | kVtOverlong2 | kVtOverlong4,
                                       kVtCarry | kVtOverlong2,
                                       kVtCarry,
                                       kVtCarry,
                                       kVtCarry | kVtTooLarge,
                                       kVtLarge,
                                       kVtLarge,
                                       kVtLarge,
                                       kVtLarge,
                                       kVtLarge,
                                       kVtLarge,
                                       kVtLarge,
                                       kVtLarge,
                                       kVtLarge | kVtSurrogate,
                                       kVtLarge,
                                       kVtLarge};
// By the second byte's high nibble.
constexpr VtNibbleTable kVtSecondHigh = {kVtTooShort,
                                         kVtTooShort,
                                         kVtTooShort,
                                         kVtTooShort,
                                         kVtTooShort,
                                         kVtTooShort,
                                         kVtTooShort,
                                         kVtTooShort,
                                         kVtCont | kVtOverlong3 | kVtTooLarge1000 | kVtOverlong4,
                                         kVtCont | kVtOverlong3 | kVtTooLarge,
                                         kVtCont | kVtSurrogate | kVtTooLarge,
                                         kVtCont | kVtSurrogate | kVtTooLarge,
                                         kVtTooShort,
                                         kVtTooShort,
                                         kVtTooShort,
                                         kVtTooShort};

__attribute__((target("ssse3"), always_inline)) inline __m128i vt_lookup(const VtNibbleTable& table,
                                                                         __m128i nibbles) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())),
                            nibbles);
}

__attribute__((target("ssse3"), always_inline)) inline __m128i vt_high_nibbles(__m128i bytes) {
    return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
}

// The error bits of `block` following `previous` (both 16 bytes), C1 controls included.
__attribute__((target("ssse3"), always_inline)) inline __m128i vt_block_errors(__m128i block,
                                                                               __m128i previous) {
    const __m128i prev1 = _mm_alignr_epi8(block, previous, 15);
    const __m128i special = _mm_and_si128(
        _mm_and_si128(vt_lookup(kVtFirstHigh, vt_high_nibbles(prev1)),
                      vt_lookup(kVtFirstLow, _mm_and_si128(prev1, _mm_set1_epi8(0x0F)))),
        vt_lookup(kVtSecondHigh, vt_high_nibbles(block)));
    const __m128i prev2 = _mm_alignr_epi8(block, previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(block, previous, 13);
    // Only a byte 111_____ two back or 1111____ three back keeps its top bit here.
    const __m128i must_continue =
        _mm_and_si128(_mm_or_si128(_mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0x60))),
                                   _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0x70)))),
                      _mm_set1_epi8(static_cast<char>(0x80)));
    const __m128i lengths = _mm_xor_si128(must_continue, special);
    // C2 80 to C2 9F; anything else after C2 is an error above already.
    const __m128i c1 = _mm_and_si128(
        _mm_cmpeq_epi8(prev1, _mm_set1_epi8(static_cast<char>(0xC2))),
        _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(static_cast<char>(0x9F))), block));
    return _mm_or_si128(lengths, c1);
}

// Bytes below 0x20 and DEL, which end a run of text.
__attribute__((target("ssse3"), always_inline)) inline unsigned vt_control_mask(__m128i block) {
    const __m128i text = _mm_cmpeq_epi8(_mm_max_epu8(block, _mm_set1_epi8(0x20)), block);
    const __m128i del = _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kDel)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(del, text))) ^ 0xFFFFu;
}

// The end of the text run from `at` (the next control byte or the end of `bytes`) when all
// of it is complete, valid UTF-8 without C1 controls; 0 when it is not, or is empty.
__attribute__((target("ssse3"))) std::size_t vt_checked_run_end(std::string_view bytes,
                                                                std::size_t at) {
    __m128i previous = _mm_setzero_si128();
    for (std::size_t pos = at;; pos += kBlockBytes) {
        const std::size_t left = bytes.size() - pos;
        __m128i block;
        if (left >= kBlockBytes) {
            block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + pos));
        } else {
            // Spaces behind the end: a character cut off there shows as one too short.
            alignas(kBlockBytes) std::array<char, kBlockBytes> padded;
            padded.fill(' ');
            std::memcpy(padded.data(), bytes.data() + pos, left);
            block = _mm_load_si128(reinterpret_cast<const __m128i*>(padded.data()));
        }
        const unsigned controls = vt_control_mask(block);
        if (controls != 0) {
            const auto end = static_cast<std::size_t>(__builtin_ctz(controls));
            // The control and what follows it count as spaces, so a character it cuts off
            // is an error.
            alignas(kBlockBytes) static constexpr std::array<char, 2 * kBlockBytes> kKeep = {
                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
            const __m128i keep =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep.data() + kBlockBytes - end));
            block = _mm_or_si128(_mm_and_si128(keep, block),
                                 _mm_andnot_si128(keep, _mm_set1_epi8(' ')));
            const __m128i errors = vt_block_errors(block, previous);
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) != 0xFFFF) return 0;
            return pos + end;
        }
        const __m128i errors = vt_block_errors(block, previous);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) != 0xFFFF) return 0;
        // A last block of 16 is followed by one of spaces, to check its last character.
        if (left < kBlockBytes) return pos + left;
        previous = block;
    }
}

bool vt_has_ssse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has && vt_text_checks_limit.load(std::memory_order_relaxed) != VtTextChecks::Bytewise;
}

constexpr std::size_t kStopWordBytes = 64;

// Whether all of `bytes` is complete, valid UTF-8 without C1 controls. `stops` gets a bit for
// each control byte and DEL (bit n of word w for byte 64 w + n), so that a text run's end
// needs no scan of its own.
__attribute__((target("ssse3"))) bool vt_all_checked(std::string_view bytes,
                                                     std::vector<std::uint64_t>& stops) {
    stops.assign(bytes.size() / kStopWordBytes + 1, 0);
    __m128i previous = _mm_setzero_si128();
    __m128i errors = _mm_setzero_si128();
    std::size_t pos = 0;
    for (; pos + kBlockBytes <= bytes.size(); pos += kBlockBytes) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + pos));
        errors = _mm_or_si128(errors, vt_block_errors(block, previous));
        stops[pos / kStopWordBytes] |= static_cast<std::uint64_t>(vt_control_mask(block))
                                       << (pos % kStopWordBytes);
        previous = block;
    }
    // Spaces behind the end, so that a character cut off there shows as one too short.
    alignas(kBlockBytes) std::array<char, kBlockBytes> padded;
    padded.fill(' ');
    std::memcpy(padded.data(), bytes.data() + pos, bytes.size() - pos);
    const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(padded.data()));
    errors = _mm_or_si128(errors, vt_block_errors(block, previous));
    stops[pos / kStopWordBytes] |= static_cast<std::uint64_t>(vt_control_mask(block))
                                   << (pos % kStopWordBytes);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) == 0xFFFF;
}

bool vt_has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && vt_text_checks_limit.load(std::memory_order_relaxed) == VtTextChecks::Widest;
}

__attribute__((target("avx2"), always_inline)) inline __m256i
vt_wide_lookup(const VtNibbleTable& table, __m256i nibbles) {
    return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data()))),
                               nibbles);
}

__attribute__((target("avx2"), always_inline)) inline __m256i vt_wide_high_nibbles(__m256i bytes) {
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

// `vt_block_errors` for 32 bytes at a time; `previous` is the 32 bytes before `block`.
__attribute__((target("avx2"), always_inline)) inline __m256i
vt_block_errors_wide(__m256i block, __m256i previous) {
    // Each lane's bytes behind the 16 before it: the halves are aligned across lanes.
    const __m256i before = _mm256_permute2x128_si256(previous, block, 0x21);
    const __m256i prev1 = _mm256_alignr_epi8(block, before, 15);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(
            vt_wide_lookup(kVtFirstHigh, vt_wide_high_nibbles(prev1)),
            vt_wide_lookup(kVtFirstLow, _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)))),
        vt_wide_lookup(kVtSecondHigh, vt_wide_high_nibbles(block)));
    const __m256i prev2 = _mm256_alignr_epi8(block, before, 14);
    const __m256i prev3 = _mm256_alignr_epi8(block, before, 13);
    const __m256i must_continue = _mm256_and_si256(
        _mm256_or_si256(_mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0x60))),
                        _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0x70)))),
        _mm256_set1_epi8(static_cast<char>(0x80)));
    const __m256i lengths = _mm256_xor_si256(must_continue, special);
    const __m256i c1 = _mm256_and_si256(
        _mm256_cmpeq_epi8(prev1, _mm256_set1_epi8(static_cast<char>(0xC2))),
        _mm256_cmpeq_epi8(_mm256_min_epu8(block, _mm256_set1_epi8(static_cast<char>(0x9F))),
                          block));
    return _mm256_or_si256(lengths, c1);
}

// The control bytes and DEL among 32.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t
vt_wide_control_mask(__m256i block) {
    const __m256i text = _mm256_cmpeq_epi8(_mm256_max_epu8(block, _mm256_set1_epi8(0x20)), block);
    const __m256i del = _mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(kDel)));
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(del, text)));
}

// `vt_all_checked` 32 bytes at a time, for the processors that can.
__attribute__((target("avx2"))) bool vt_all_checked_wide(std::string_view bytes,
                                                         std::vector<std::uint64_t>& stops) {
    constexpr std::size_t kWideBytes = 32;
    stops.assign(bytes.size() / kStopWordBytes + 1, 0);
    __m256i previous = _mm256_setzero_si256();
    __m256i errors = _mm256_setzero_si256();
    std::size_t pos = 0;
    for (; pos + kWideBytes <= bytes.size(); pos += kWideBytes) {
        const __m256i block =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data() + pos));
        errors = _mm256_or_si256(errors, vt_block_errors_wide(block, previous));
        stops[pos / kStopWordBytes] |= static_cast<std::uint64_t>(vt_wide_control_mask(block))
                                       << (pos % kStopWordBytes);
        previous = block;
    }
    // Spaces behind the end, so that a character cut off there shows as one too short.
    alignas(kWideBytes) std::array<char, kWideBytes> padded;
    padded.fill(' ');
    std::memcpy(padded.data(), bytes.data() + pos, bytes.size() - pos);
    const __m256i block = _mm256_load_si256(reinterpret_cast<const __m256i*>(padded.data()));
    errors = _mm256_or_si256(errors, vt_block_errors_wide(block, previous));
    stops[pos / kStopWordBytes] |= static_cast<std::uint64_t>(vt_wide_control_mask(block))
                                   << (pos % kStopWordBytes);
    return _mm256_testz_si256(errors, errors) != 0;
}

// The size of `bytes` without a last character that is cut off by their end.
std::size_t vt_without_cut_character(std::string_view bytes) {
    constexpr std::size_t kLongestCharacter = 4;
    for (std::size_t back = 1; back < kLongestCharacter && back <= bytes.size(); ++back) {
        const auto byte = static_cast<std::uint8_t>(bytes[bytes.size() - back]);
        if (byte < 0x80) return bytes.size();
        if (byte >= 0xC0) {
            const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return needed > back ? bytes.size() - back : bytes.size();
        }
    }
    return bytes.size();
}
#endif

// How much of `bytes`, from their start, is known to be complete, valid UTF-8 without C1
// controls: then every text run in it needs no check of its own. Zero when that does not
// hold (or cannot be checked quickly).
// `stops` is filled as `vt_all_checked` fills it, for that prefix.
std::size_t vt_checked_prefix(std::string_view bytes, std::vector<std::uint64_t>& stops) {
#if defined(TARVEX_VT_SSSE3_RUNS)
    if (bytes.empty() || !vt_has_ssse3()) return 0;
    const std::size_t whole = vt_without_cut_character(bytes);
    const std::string_view checked = bytes.substr(0, whole);
    const bool valid =
        vt_has_avx2() ? vt_all_checked_wide(checked, stops) : vt_all_checked(checked, stops);
    return valid ? whole : 0;
#else
    (void)bytes;
    (void)stops;
    return 0;
#endif
}

// The end of the run of printable ASCII and complete, valid, non-control UTF-8 characters
// that starts at `at`. Usually the whole text up to the next control byte is checked at once;
// otherwise received text is mostly ASCII, so it is checked a block at a time and each other
// character on its own.
std::size_t printable_run_end(std::string_view bytes, std::size_t at) {
#if defined(TARVEX_VT_SSSE3_RUNS)
    if (vt_has_ssse3()) {
        if (const std::size_t end = vt_checked_run_end(bytes, at); end > at) return end;
    }
#endif
    while (at < bytes.size()) {
#if defined(__SSE2__)
        if (at + kBlockBytes <= bytes.size()) {
            const std::size_t special = first_special_in_block(bytes.data() + at);
            at += special;
            if (special == kBlockBytes) continue;
        }
#endif
        const auto byte = static_cast<std::uint8_t>(bytes[at]);
        if (is_printable_ascii(byte)) {
            ++at;
            continue;
        }
        if (byte < 0x80) return at;
        const std::string_view rest = bytes.substr(at);
        const std::size_t length = valid_sequence_length(rest);
        if (length == 0 || starts_with_c1_control(rest)) return at;
        at += length;
    }
    return at;
}

// The offset of the first byte below 0x20 (a C0 control, ESC included) at or after `at`, or
// the size when there is none.
std::size_t first_control(std::string_view bytes, std::size_t at) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    for (; at + kBlockBytes <= bytes.size(); at += kBlockBytes) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        // Unsigned: max(byte, 0x20) equals the byte exactly when it is 0x20 or above.
        const __m128i text = _mm_cmpeq_epi8(_mm_max_epu8(block, space), block);
        const unsigned controls = ~static_cast<unsigned>(_mm_movemask_epi8(text)) & 0xFFFFu;
        if (controls != 0) return at + static_cast<std::size_t>(__builtin_ctz(controls));
    }
#endif
    while (at < bytes.size() && static_cast<std::uint8_t>(bytes[at]) >= 0x20)
        ++at;
    return at;
}

// The number of decimal digits the eight bytes of `word` (the first in its lowest byte)
// start with.
std::size_t vt_sgr_digit_count(std::uint64_t word) {
    const std::uint64_t offsets = word ^ 0x3030303030303030ULL;
    // A byte's top bit is set here unless its offset from '0' is below 10.
    const std::uint64_t others =
        (((offsets & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | offsets) &
        0x8080808080808080ULL;
    constexpr std::size_t kBitsPerByte = 8;
    return others == 0 ? kBitsPerByte
                       : static_cast<std::size_t>(__builtin_ctzll(others)) / kBitsPerByte;
}

// The value of the first `digits` (1 to 8) bytes of `word`, all decimal digits: they are moved
// to the top, behind zeros, and pairs, fours and eights of them are combined in turn.
unsigned vt_sgr_digits_value(std::uint64_t word, std::size_t digits) {
    constexpr std::size_t kBitsPerByte = 8;
    std::uint64_t value =
        (word << (kBitsPerByte * (kBitsPerByte - digits))) & 0x0F0F0F0F0F0F0F0FULL;
    value = (value * (10 * 256 + 1)) >> 8;
    value = ((value & 0x00FF00FF00FF00FFULL) * (100 * 65536 + 1)) >> 16;
    return static_cast<unsigned>(
        ((value & 0x0000FFFF0000FFFFULL) * (10000ULL * (1ULL << 32) + 1)) >> 32);
}

#if defined(__SSE2__)
constexpr std::size_t kSgrWindowBytes = 32;

// The parameters of an SGR sequence within its first `kSgrWindowBytes` bytes. Eight more
// bytes must follow them, so that a long value can be read from any offset as one word.
constexpr std::size_t kSgrReadBytes = kSgrWindowBytes + 8;
struct VtSgrWindow {
    explicit VtSgrWindow(const char* start)
        : bytes(start), low(_mm_loadu_si128(reinterpret_cast<const __m128i*>(start))),
          high(_mm_loadu_si128(reinterpret_cast<const __m128i*>(start + kBlockBytes))) {
        digits = digit_mask(low) | digit_mask(high) << kBlockBytes;
        const std::uint32_t separators = separator_mask(low) | separator_mask(high) << kBlockBytes;
        const std::uint32_t others = ~(digits | separators);
        end = others == 0 ? kSgrWindowBytes : static_cast<std::size_t>(__builtin_ctz(others));
        separators_before_end =
            end == kSgrWindowBytes ? separators : separators & ((std::uint32_t{1} << end) - 1);
    }

    // The values before `end` (which is inside the window), as the byte-by-byte reading makes
    // them; false when one has more than eight digits.
    bool read_values(std::array<int, VtParser::kMaxDirectSgrValues>& values,
                     std::size_t& count) const {
        const std::uint32_t value_digits = digits & ((std::uint32_t{1} << end) - 1);
        // Colour values have one to three digits: all of them are read at once.
        if ((value_digits & value_digits >> 1 & value_digits >> 2 & value_digits >> 3) == 0) {
            read_short_values(values, count);
            return true;
        }
        return read_long_values(values, count);
    }

    // For values of at most three digits: each is read from the four bytes at its start, its
    // digits moved up against its end, with no store and reload of the window.
    void read_short_values(std::array<int, VtParser::kMaxDirectSgrValues>& values,
                           std::size_t& count) const {
        constexpr unsigned kBitsPerByte = 8;
        constexpr std::size_t kLongest = 3;
        std::size_t start = 0;
        std::size_t read = 0;
        for (std::uint32_t ends = separators_before_end | std::uint32_t{1} << end; ends != 0;
             ends &= ends - 1) {
            const auto value_end = static_cast<std::size_t>(__builtin_ctz(ends));
            const std::size_t length = value_end - start;
            std::uint32_t word = 0;
            std::memcpy(&word, bytes + start, sizeof word);
            const std::uint32_t digits =
                (word << (kBitsPerByte * (kLongest - length))) & 0x000F0F0Fu;
            const int value =
                static_cast<int>((digits & 0xFFu) * 100 + (digits >> kBitsPerByte & 0xFFu) * 10 +
                                 (digits >> (2 * kBitsPerByte)));
            values[read++] = length == 0 ? kEmptySgrValue : value;
            start = value_end + 1;
        }
        count = read;
    }

    // Any values, a word at a time; false when one has more than eight digits.
    bool read_long_values(std::array<int, VtParser::kMaxDirectSgrValues>& values,
                          std::size_t& count) const {
        std::size_t start = 0;
        std::size_t read = 0;
        bool long_value = false;
        const auto read_value = [&](std::size_t value_end) {
            constexpr std::size_t kWordBytes = 8;
            const std::size_t length = value_end - start;
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + start, kWordBytes);
            const unsigned value =
                std::min(vt_sgr_digits_value(word, std::clamp<std::size_t>(length, 1, kWordBytes)),
                         kMaxCsiValue);
            values[read++] = length == 0 ? kEmptySgrValue : static_cast<int>(value);
            long_value |= length > kWordBytes;
            start = value_end + 1;
        };
        for (std::uint32_t left = separators_before_end; left != 0; left &= left - 1)
            read_value(static_cast<std::size_t>(__builtin_ctz(left)));
        read_value(end);
        count = read;
        return !long_value;
    }

    static std::uint32_t digit_mask(__m128i block) {
        const __m128i offsets = _mm_sub_epi8(block, _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets);
        return static_cast<std::uint32_t>(_mm_movemask_epi8(digit));
    }
    static std::uint32_t separator_mask(__m128i block) {
        return static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(';'))));
    }

    const char* bytes;
    __m128i low;
    __m128i high;
    std::uint32_t digits = 0;
    // The offset of the first byte that is neither a digit nor ";", or the window's size.
    std::size_t end = 0;
    std::uint32_t separators_before_end = 0;
};
#endif

// Parameter, intermediate and final bytes of a CSI sequence.
bool is_csi_parameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_csi_intermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_csi_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

} // namespace

void vt_limit_text_checks(VtTextChecks widest) {
    vt_text_checks_limit.store(widest, std::memory_order_relaxed);
}

void VtHandler::sgr_dispatch(std::span<const int> values) {
    std::array<CsiItem, 2 * VtParser::kMaxDirectSgrValues> items;
    std::size_t count = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) items[count++] = {CsiItemKind::Separator, ';'};
        if (values[i] != kEmptySgrValue) {
            items[count++] = {CsiItemKind::Value, static_cast<std::uint16_t>(values[i])};
        }
    }
    csi_dispatch(std::span<const CsiItem>(items.data(), count), Truncation::Complete, {}, 'm');
}

VtParser::VtParser(VtHandler& handler) : handler_(handler) {}

void VtParser::feed(std::string_view bytes) { feed_direct(handler_, bytes); }

void VtParser::check_text(std::string_view bytes) {
    // A character cut off by the previous feed makes this check fail; so the text runs
    // below, all starting on character boundaries, need no check of their own when it holds.
    checked_end_ = vt_checked_prefix(bytes, text_stops_);
}

std::size_t VtParser::unchecked_text_end(std::string_view bytes, std::size_t at) {
    return printable_run_end(bytes, at);
}

void VtParser::feed_character_byte(std::uint8_t byte) {
    decoder_.feed(byte, [this](char32_t scalar) { print_scalar(scalar); });
}

void VtParser::end_cut_character() {
    decoder_.abandon();
    print_scalar(kReplacementCharacter);
}

// A CSI sequence whose parameters start at `at` and that lies whole in `bytes`, holding only
// parameter, intermediate and final bytes, taken in one go with the machine's own rules: the
// offset after it. Anything else (a control or escape inside, the input ending first) is left
// to the machine byte by byte: 0.
std::size_t VtParser::feed_general_csi(std::string_view bytes, std::size_t at) {
    enter(State::CsiParam);
    for (std::size_t next = at; next < bytes.size(); ++next) {
        const auto byte = static_cast<std::uint8_t>(bytes[next]);
        if (state_ == State::CsiParam && is_csi_parameter(byte)) {
            // The common cases, digits and separators, without the machine's dispatch.
            if (byte <= '9') {
                add_csi_digit(byte - '0');
            } else {
                add_csi_parameter(byte);
            }
            continue;
        }
        if (is_csi_final(byte)) {
            if (state_ != State::CsiIgnore) dispatch_csi(byte);
            enter(State::Ground);
            return next + 1;
        }
        if (!is_csi_parameter(byte) && !is_csi_intermediate(byte)) break;
        step_csi(byte);
    }
    // What was collected is collected again when the machine takes the sequence.
    state_ = State::Ground;
    return 0;
}

// The commonest sequence, colours set with numbers and ";" alone, read from the parameters
// at `at` into `values`: the offset after its "m". Any other byte leaves the sequence to the
// general reading: 0.
std::size_t VtParser::read_whole_sgr(std::string_view bytes, std::size_t at, SgrValues& values,
                                     std::size_t& count) {
    count = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        // The whole sequence in one window: its end and its ";" are found at once, and its
        // values, which do not depend on each other, are read side by side.
        if (at + kSgrReadBytes <= bytes.size()) {
            VtSgrWindow window(bytes.data() + at);
            if (window.end == kSgrWindowBytes) {
                // Longer than the window: read below.
            } else if (window.bytes[window.end] != 'm') {
                return 0;
            } else if (window.read_values(values, count)) {
                return at + window.end + 1;
            } else {
                count = 0;
            }
        }
    }
#endif
    std::size_t next = at;
    if constexpr (std::endian::native == std::endian::little) {
        // A parameter at a time while eight bytes are left: its digits are counted and read
        // without a branch on each byte. Eight digits in a row are left to the loop below.
        constexpr std::size_t kWordBytes = 8;
        while (next + kWordBytes <= bytes.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + next, kWordBytes);
            const std::size_t digits = vt_sgr_digit_count(word);
            if (digits == kWordBytes) break;
            const int value =
                digits == 0
                    ? kEmptySgrValue
                    : static_cast<int>(std::min(vt_sgr_digits_value(word, digits), kMaxCsiValue));
            const char ender = bytes[next + digits];
            if (ender == ';' && count + 1 < kMaxDirectSgrValues) {
                values[count++] = value;
                next += digits + 1;
                continue;
            }
            if (ender != 'm') return 0;
            values[count++] = value;
            return next + digits + 1;
        }
    }
    int value = kEmptySgrValue;
    for (; next < bytes.size(); ++next) {
        const auto byte = static_cast<std::uint8_t>(bytes[next]);
        const auto digit = static_cast<unsigned>(byte - '0');
        if (digit <= 9) {
            const unsigned grown = static_cast<unsigned>(std::max(value, 0)) * 10u + digit;
            value = static_cast<int>(std::min(grown, kMaxCsiValue));
        } else if (byte == ';' && count + 1 < kMaxDirectSgrValues) {
            values[count++] = std::exchange(value, kEmptySgrValue);
        } else if (byte == 'm') {
            values[count++] = value;
            return next + 1;
        } else {
            return 0;
        }
    }
    return 0;
}

// Takes an OSC or skipped string's payload up to the next control byte in one step. Where the
// string grows past its limit it is dropped whole: the rest of it, up to its end, goes unread.
std::size_t VtParser::feed_string(std::string_view bytes, std::size_t at) {
    const std::size_t end = first_control(bytes, at);
    if (end == at) {
        step(static_cast<std::uint8_t>(bytes[at]));
        return at + 1;
    }
    if (string_dropped_) return end;
    if (end - at > kMaxControlStringBytes - string_bytes_) {
        string_dropped_ = true;
        osc_.clear();
        return end;
    }
    string_bytes_ += end - at;
    if (state_ == State::IgnoredString) return end;
    const std::size_t room = kMaxOscBytes - std::min(kMaxOscBytes, osc_.size());
    if (end - at > room) osc_truncated_ = true;
    osc_.append(bytes.substr(at, std::min(end - at, room)));
    return end;
}

// A line feed ends a string that has no end in sight: it is dropped, and the line feed is
// carried out as in the ground state, so the line it ends is shown.
void VtParser::abandon_string(std::uint8_t byte) {
    enter(State::Ground);
    handler_.execute(byte);
}

// Where the payload of an OSC sequence from `start` ends, when the sequence lies whole in
// `bytes`, ended by BEL or by the string terminator (ESC and a backslash); 0 otherwise.
std::size_t VtParser::whole_osc_end(std::string_view bytes, std::size_t start) const {
    std::size_t end = start;
    if (start < checked_end_) {
        // The checked bytes' control bits mark DEL too, which belongs to the payload.
        end = checked_text_end(start);
        if (end == checked_end_ || bytes[end] == static_cast<char>(kDel))
            end = first_control(bytes, end);
    } else {
        end = first_control(bytes, start);
    }
    if (end >= bytes.size()) return 0;
    const auto ender = static_cast<std::uint8_t>(bytes[end]);
    const bool terminated =
        ender == kBel || (ender == kEsc && end + 1 < bytes.size() &&
                          bytes[end + 1] == static_cast<char>(kStringTerminator));
    return terminated ? end : 0;
}

void VtParser::print_scalar(char32_t scalar) {
    if (is_c1_control(scalar)) return;
    std::string encoded;
    append_utf8(encoded, scalar);
    handler_.print(encoded);
}

void VtParser::step(std::uint8_t byte) {
    if (byte == kCan || byte == kSub) {
        handler_.execute(byte);
        enter(State::Ground);
        return;
    }
    if (byte == kEsc) {
        if (state_ == State::OscString) dispatch_osc();
        enter(State::Escape);
        return;
    }
    switch (state_) {
    case State::Ground:
        if (byte < 0x20) handler_.execute(byte);
        return;
    case State::Escape:
    case State::EscapeIntermediate:
        step_escape(byte);
        return;
    case State::CsiParam:
    case State::CsiIntermediate:
    case State::CsiIgnore:
        step_csi(byte);
        return;
    case State::OscString:
        step_osc(byte);
        return;
    case State::IgnoredString:
        if (byte == kLf) abandon_string(byte);
        return;
    }
}

void VtParser::step_escape(std::uint8_t byte) {
    if (byte < 0x20) {
        handler_.execute(byte);
        return;
    }
    if (byte >= kDel) return;
    if (byte <= 0x2F) {
        collect_intermediate(byte);
        state_ = State::EscapeIntermediate;
        return;
    }
    if (state_ == State::Escape) {
        switch (byte) {
        case '[':
            enter(State::CsiParam);
            return;
        case ']':
            enter(State::OscString);
            return;
        case 'P': // DCS
        case 'X': // SOS
        case '^': // PM
        case '_': // APC
            enter(State::IgnoredString);
            return;
        default:
            break;
        }
    }
    handler_.esc_dispatch(std::string_view(intermediates_.data(), intermediate_count_), byte);
    enter(State::Ground);
}

void VtParser::step_csi(std::uint8_t byte) {
    if (byte < 0x20) {
        handler_.execute(byte);
        return;
    }
    if (byte >= kDel) return;
    if (byte >= 0x40) {
        if (state_ != State::CsiIgnore) dispatch_csi(byte);
        enter(State::Ground);
        return;
    }
    if (state_ == State::CsiIgnore) return;
    if (byte <= 0x2F) {
        state_ = collect_intermediate(byte) ? State::CsiIntermediate : State::CsiIgnore;
        return;
    }
    // A parameter byte after an intermediate is malformed: the sequence is skipped.
    if (state_ == State::CsiIntermediate) {
        state_ = State::CsiIgnore;
        return;
    }
    add_csi_parameter(byte);
}

// The control bytes of an OSC string; its text comes through `feed_string`.
void VtParser::step_osc(std::uint8_t byte) {
    if (byte == kBel) {
        dispatch_osc();
        enter(State::Ground);
        return;
    }
    if (byte == kLf) abandon_string(byte);
}

void VtParser::enter(State state) {
    // A character cut off by a control or escape is replaced, not silently dropped.
    if (decoder_.abandon()) print_scalar(kReplacementCharacter);
    state_ = state;
    switch (state) {
    case State::Escape:
        intermediate_count_ = 0;
        return;
    case State::CsiParam:
        intermediate_count_ = 0;
        item_count_ = 0;
        value_open_ = false;
        csi_truncated_ = false;
        return;
    case State::OscString:
        osc_.clear();
        osc_truncated_ = false;
        string_bytes_ = 0;
        string_dropped_ = false;
        return;
    case State::IgnoredString:
        string_bytes_ = 0;
        string_dropped_ = false;
        return;
    case State::Ground:
    case State::EscapeIntermediate:
    case State::CsiIntermediate:
    case State::CsiIgnore:
        return;
    }
}

bool VtParser::collect_intermediate(std::uint8_t byte) {
    if (intermediate_count_ == intermediates_.size()) return false;
    intermediates_[intermediate_count_++] = static_cast<char>(byte);
    return true;
}

void VtParser::add_csi_digit(unsigned digit) {
    if (value_open_) {
        CsiItem& item = items_[item_count_ - 1];
        item.value =
            static_cast<std::uint16_t>(std::min<unsigned>(item.value * 10u + digit, kMaxCsiValue));
        return;
    }
    add_csi_item({CsiItemKind::Value, static_cast<std::uint16_t>(digit)});
    value_open_ = !csi_truncated_;
}

void VtParser::add_csi_parameter(std::uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        add_csi_digit(byte - '0');
        return;
    }
    value_open_ = false;
    switch (byte) {
    case ';':
        add_csi_item({CsiItemKind::Separator, byte});
        return;
    case ':':
        add_csi_item({CsiItemKind::SubSeparator, byte});
        return;
    default:
        add_csi_item({CsiItemKind::Marker, byte});
        return;
    }
}

void VtParser::add_csi_item(CsiItem item) {
    if (item_count_ == items_.size()) {
        csi_truncated_ = true;
        return;
    }
    items_[item_count_++] = item;
}

void VtParser::dispatch_csi(std::uint8_t final_byte) {
    handler_.csi_dispatch(std::span<const CsiItem>(items_.data(), item_count_),
                          csi_truncated_ ? Truncation::Truncated : Truncation::Complete,
                          std::string_view(intermediates_.data(), intermediate_count_), final_byte);
}

void VtParser::dispatch_osc(std::string_view payload, Truncation truncation) {
    split_osc(payload);
    handler_.osc_dispatch(osc_parts_, truncation);
}

void VtParser::split_osc(std::string_view payload) {
    osc_parts_.clear();
    // Payloads are short: the ";" are found sixteen bytes at a time, not by a search each.
    std::size_t part_start = 0;
    const auto end_part = [&](std::size_t separator_at) {
        osc_parts_.push_back(payload.substr(part_start, separator_at - part_start));
        part_start = separator_at + 1;
    };
    std::size_t at = 0;
#if defined(__SSE2__)
    // The ";" among the sixteen bytes from `start`, from offset `skip` on.
    const auto end_parts_in_block = [&](std::size_t start, std::size_t skip) {
        const __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(payload.data() + start));
        unsigned found =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(';')))) &
            (~0u << skip);
        for (; found != 0; found &= found - 1)
            end_part(start + static_cast<std::size_t>(__builtin_ctz(found)));
    };
    for (; at + kBlockBytes <= payload.size(); at += kBlockBytes)
        end_parts_in_block(at, 0);
    if (at < payload.size() && payload.size() >= kBlockBytes) {
        // The last sixteen bytes, without those already looked at.
        const std::size_t last = payload.size() - kBlockBytes;
        end_parts_in_block(last, at - last);
        at = payload.size();
    }
#endif
    for (; at < payload.size(); ++at) {
        if (payload[at] == ';') end_part(at);
    }
    osc_parts_.push_back(payload.substr(part_start));
}

void VtParser::dispatch_osc() {
    if (string_dropped_) return;
    dispatch_osc(osc_, osc_truncated_ ? Truncation::Truncated : Truncation::Complete);
}

} // namespace tarvex_core::session::connection

#undef TARVEX_VT_SSSE3_RUNS
