#include "session/runtime/matcher/required_fragments.hpp"

#include "session/runtime/matcher/limits.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>

namespace tarvex_core::session::runtime::matcher {
namespace {

using Texts = std::vector<std::string>;

void sort_unique(Texts& texts) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

// What is known of the texts that one piece of an expression matches.
struct Info {
    // Every text the piece matches is one of these, when the piece is simple enough to list.
    std::optional<Texts> exact;
    // Otherwise one of these fragments occurs in every text it matches; nothing if unknown.
    std::optional<Texts> clause;
    // Otherwise every text it matches holds one of these bytes; nothing if unknown.
    std::optional<ByteSet> bytes;
    // Otherwise every text it matches is non-empty and begins (`starts`) or ends (`ends`)
    // with one of these bytes; nothing if unknown.
    std::optional<ByteSet> starts;
    std::optional<ByteSet> ends;
    // Wherever the piece matches, the searched text's first (`text_first`) or last
    // (`text_last`) byte is one of these.
    std::optional<ByteSet> text_first;
    std::optional<ByteSet> text_last;
    // The piece matches only where the searched text begins (`^`) or ends (`$`).
    bool at_text_start = false;
    bool at_text_end = false;
};

Info partly_known_piece(std::optional<Texts> exact, std::optional<Texts> clause,
                        std::optional<ByteSet> bytes) {
    Info info;
    info.exact = std::move(exact);
    info.clause = std::move(clause);
    info.bytes = bytes;
    return info;
}

Info any_text() { return {}; }

Info exactly(Texts texts) {
    sort_unique(texts);
    return partly_known_piece(std::move(texts), std::nullopt, std::nullopt);
}

// The bytes a character ends with, from those it may begin with: any continuation byte
// once it may be a non-ASCII one.
ByteSet last_bytes_of_characters(const ByteSet& first_bytes);

// One character out of a set of bytes, such as `\d`.
Info one_of_bytes(const ByteSet& bytes) {
    Info info = partly_known_piece(std::nullopt, std::nullopt, bytes);
    info.starts = bytes;
    info.ends = last_bytes_of_characters(bytes);
    return info;
}

ByteSet byte_range(unsigned char first, unsigned char last) {
    ByteSet bytes;
    for (unsigned value = first; value <= last; ++value)
        bytes.set(value);
    return bytes;
}

// Every byte of a non-ASCII character is 0x80 or above; with Unicode classes, `\d`, `\w`
// and `\s` match such characters too.
constexpr unsigned char kFirstNonAscii = 0x80;
constexpr unsigned char kLastByte = 0xff;
const ByteSet kHighBytes = byte_range(kFirstNonAscii, kLastByte);
const ByteSet kDigitBytes = byte_range('0', '9') | kHighBytes;
const ByteSet kWordBytes = byte_range('0', '9') | byte_range('A', 'Z') | byte_range('a', 'z') |
                           byte_range('_', '_') | kHighBytes;
const ByteSet kSpaceBytes = byte_range('\t', '\r') | byte_range(' ', ' ') | kHighBytes;
const ByteSet kHorizontalSpaceBytes = byte_range('\t', '\t') | byte_range(' ', ' ') | kHighBytes;
const ByteSet kVerticalSpaceBytes = byte_range('\n', '\r') | kHighBytes;

ByteSet last_bytes_of_characters(const ByteSet& first_bytes) {
    return (first_bytes & kHighBytes).any() ? first_bytes | kHighBytes : first_bytes;
}

// A match of an exact piece holds one of its texts, so the first byte of one of them.
std::optional<ByteSet> bytes_of(const Info& info) {
    if (!info.exact) return info.bytes;
    ByteSet bytes;
    for (const std::string& text : *info.exact) {
        if (text.empty()) return std::nullopt;
        bytes.set(static_cast<unsigned char>(text.front()));
    }
    return bytes;
}

// The bytes every match begins or ends with; nothing when a match may be empty.
std::optional<ByteSet> piece_starts(const Info& info) {
    if (!info.exact) return info.starts;
    return bytes_of(info);
}

std::optional<ByteSet> piece_ends(const Info& info) {
    if (!info.exact) return info.ends;
    ByteSet bytes;
    for (const std::string& text : *info.exact) {
        if (text.empty()) return std::nullopt;
        bytes.set(static_cast<unsigned char>(text.back()));
    }
    return bytes;
}

bool is_zero_width_piece(const Info& info) {
    return info.exact && info.exact->size() == 1 && info.exact->front().empty();
}

// Both conditions hold, so a text must meet both.
void narrow_text_bytes(std::optional<ByteSet>& known, const std::optional<ByteSet>& more) {
    if (!more) return;
    known = known ? *known & *more : *more;
}

// Either condition holds, so a text meets one of them; nothing once one is unknown.
std::optional<ByteSet> either_text_bytes(const std::optional<ByteSet>& a,
                                         const std::optional<ByteSet>& b) {
    if (!a || !b) return std::nullopt;
    return *a | *b;
}

// What the items of a sequence tell of the text's ends: an item's own condition holds for
// the whole, and an anchor ties the first byte matched after it (or the last before it) to
// the text's first (or last) byte, as long as only empty matches stand between.
struct SequenceTextEnds {
    std::optional<ByteSet> first;
    std::optional<ByteSet> last;
    bool at_start = false;
    bool at_end = false;
    std::optional<ByteSet> starts;
    std::optional<ByteSet> ends;
};

SequenceTextEnds text_ends_of_sequence(const std::vector<Info>& items) {
    SequenceTextEnds ends;
    for (const Info& item : items) {
        narrow_text_bytes(ends.first, item.text_first);
        narrow_text_bytes(ends.last, item.text_last);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].at_text_start) {
            std::size_t next = i + 1;
            while (next < items.size() && is_zero_width_piece(items[next]))
                ++next;
            if (next < items.size()) {
                narrow_text_bytes(ends.first, piece_starts(items[next]));
            } else {
                ends.at_start = true;
            }
        }
        if (items[i].at_text_end) {
            std::size_t previous = i;
            while (previous > 0 && is_zero_width_piece(items[previous - 1]))
                --previous;
            if (previous > 0) {
                narrow_text_bytes(ends.last, piece_ends(items[previous - 1]));
            } else {
                ends.at_end = true;
            }
        }
    }
    std::size_t first = 0;
    while (first < items.size() && is_zero_width_piece(items[first]))
        ++first;
    if (first < items.size()) ends.starts = piece_starts(items[first]);
    std::size_t last = items.size();
    while (last > 0 && is_zero_width_piece(items[last - 1]))
        --last;
    if (last > 0) ends.ends = piece_ends(items[last - 1]);
    return ends;
}

void keep_narrower(std::optional<ByteSet>& best, std::optional<ByteSet> candidate) {
    if (!candidate) return;
    if (!best || candidate->count() < best->count()) best = candidate;
}

Info empty_text() { return exactly({""}); }

// A text containing " maximum" contains " max": of the two, only the shorter is needed.
void drop_containing(Texts& fragments) {
    const Texts all = fragments;
    std::erase_if(fragments, [&](const std::string& fragment) {
        return std::any_of(all.begin(), all.end(), [&](const std::string& other) {
            return other.size() < fragment.size() && fragment.find(other) != std::string::npos;
        });
    });
}

// Any piece of a required fragment is required too, so long texts are cut to a prefix.
std::optional<Texts> clause_of(const Info& info) {
    if (!info.exact) return info.clause;
    Texts fragments;
    for (const std::string& text : *info.exact) {
        if (text.size() < kMinFragmentBytes) return std::nullopt;
        fragments.emplace_back(tarvex_platform::text::truncate_utf8_bytes(text, kMaxFragmentBytes));
    }
    sort_unique(fragments);
    drop_containing(fragments);
    if (fragments.size() > kMaxAlternativeFragments) return std::nullopt;
    return fragments;
}

// Rough information content of each byte in game text, in bits (-log2 of its share): spaces
// and common lower-case letters are cheap, digits, capitals and most punctuation dear.
double game_text_byte_bits(unsigned char byte) {
    constexpr std::string_view kCommonest = "etaoinshr";
    constexpr std::string_view kCommon = "dlucmwfgyp";
    if (byte == ' ') return 2.6;
    if (kCommonest.contains(static_cast<char>(byte))) return 4.0;
    if (kCommon.contains(static_cast<char>(byte))) return 5.3;
    if (byte >= 'a' && byte <= 'z') return 7.5;
    if (byte >= '0' && byte <= '9') return 7.4;
    if (byte >= 'A' && byte <= 'Z') return 8.0;
    if (byte == '.' || byte == ',' || byte == '\'') return 6.4;
    if (byte >= kFirstNonAscii) return 9.0;
    if (byte > ' ' && byte < 0x7f) return 8.4;
    return 12.0;
}

constexpr std::size_t kFragmentByteValues = 256;
const std::array<double, kFragmentByteValues> kGameTextByteBits = [] {
    std::array<double, kFragmentByteValues> bits{};
    for (std::size_t byte = 0; byte < kFragmentByteValues; ++byte)
        bits[byte] = game_text_byte_bits(static_cast<unsigned char>(byte));
    return bits;
}();

// Past this many bits a fragment counts as rare as any: real text is far from random, so a
// long run of words is no rarer than a short one in the model.
constexpr double kRareFragmentBits = 24.0;

// The model's chance that a fragment occurs at a given place in a text.
double fragment_chance(std::string_view fragment) {
    double bits = 0;
    for (const char c : fragment)
        bits += kGameTextByteBits[static_cast<unsigned char>(c)];
    return std::exp2(-std::min(bits, kRareFragmentBits));
}

// How a clause ranks: the one least likely to occur in a line rules out the most lines;
// among equals, one whose shortest fragment is longer, then one with fewer alternatives.
struct FragmentClauseRank {
    double chance = 0;
    std::size_t shortest = SIZE_MAX;
    std::size_t alternatives = 0;

    bool operator<(const FragmentClauseRank& other) const {
        if (chance != other.chance) return chance < other.chance;
        if (shortest != other.shortest) return shortest > other.shortest;
        return alternatives < other.alternatives;
    }
};

FragmentClauseRank fragment_clause_rank(const Texts& clause) {
    FragmentClauseRank rank{.chance = 0, .shortest = SIZE_MAX, .alternatives = clause.size()};
    for (const std::string& fragment : clause) {
        rank.chance += fragment_chance(fragment);
        rank.shortest = std::min(rank.shortest, fragment.size());
    }
    return rank;
}

// The best clause seen so far, with its rank.
struct BestFragmentClause {
    std::optional<Texts> clause;
    FragmentClauseRank rank;

    void offer(std::optional<Texts> candidate) {
        if (!candidate) return;
        const FragmentClauseRank candidate_rank = fragment_clause_rank(*candidate);
        if (clause && !(candidate_rank < rank)) return;
        clause = std::move(candidate);
        rank = candidate_rank;
    }
};

Info concatenation(std::vector<Info> items) {
    const SequenceTextEnds ends = text_ends_of_sequence(items);
    const auto with_ends = [&](Info info) {
        info.text_first = ends.first;
        info.text_last = ends.last;
        info.at_text_start = ends.at_start;
        info.at_text_end = ends.at_end;
        if (!info.exact) {
            info.starts = ends.starts;
            info.ends = ends.ends;
        }
        return info;
    };
    Texts run{""};
    bool all_exact = true;
    BestFragmentClause best;
    std::optional<ByteSet> narrowest;
    const auto flush = [&] { best.offer(clause_of(exactly(std::exchange(run, {""})))); };
    for (Info& item : items) {
        keep_narrower(narrowest, bytes_of(item));
        if (!item.exact) {
            all_exact = false;
            flush();
            best.offer(std::move(item.clause));
            continue;
        }
        if (run.size() * item.exact->size() > kMaxExactTexts) {
            all_exact = false;
            flush();
        }
        Texts joined;
        joined.reserve(run.size() * item.exact->size());
        for (const std::string& head : run) {
            for (const std::string& tail : *item.exact)
                joined.push_back(head + tail);
        }
        run = std::move(joined);
        sort_unique(run);
    }
    if (all_exact) return with_ends(exactly(std::move(run)));
    flush();
    return with_ends(partly_known_piece(std::nullopt, std::move(best.clause), narrowest));
}

// What holds for every branch holds for the alternation.
Info with_branch_ends(Info info, const std::vector<Info>& branches) {
    info.text_first = branches.front().text_first;
    info.text_last = branches.front().text_last;
    info.at_text_start = true;
    info.at_text_end = true;
    std::optional<ByteSet> starts = piece_starts(branches.front());
    std::optional<ByteSet> ends = piece_ends(branches.front());
    for (const Info& branch : branches) {
        info.text_first = either_text_bytes(info.text_first, branch.text_first);
        info.text_last = either_text_bytes(info.text_last, branch.text_last);
        info.at_text_start = info.at_text_start && branch.at_text_start;
        info.at_text_end = info.at_text_end && branch.at_text_end;
        starts = either_text_bytes(starts, piece_starts(branch));
        ends = either_text_bytes(ends, piece_ends(branch));
    }
    if (!info.exact) {
        info.starts = starts;
        info.ends = ends;
    }
    return info;
}

Info alternation(std::vector<Info> branches) {
    const bool all_exact =
        std::all_of(branches.begin(), branches.end(), [](const Info& b) { return b.exact; });
    if (all_exact) {
        Texts texts;
        for (Info& branch : branches) {
            texts.insert(texts.end(), branch.exact->begin(), branch.exact->end());
        }
        sort_unique(texts);
        if (texts.size() <= kMaxExactTexts) {
            return with_branch_ends(exactly(std::move(texts)), branches);
        }
    }
    std::optional<ByteSet> bytes = ByteSet{};
    for (const Info& branch : branches) {
        const std::optional<ByteSet> branch_bytes = bytes_of(branch);
        bytes = bytes && branch_bytes ? std::optional(*bytes | *branch_bytes) : std::nullopt;
    }
    Texts fragments;
    for (const Info& branch : branches) {
        std::optional<Texts> clause = clause_of(branch);
        if (!clause) {
            return with_branch_ends(partly_known_piece(std::nullopt, std::nullopt, bytes),
                                    branches);
        }
        fragments.insert(fragments.end(), clause->begin(), clause->end());
    }
    sort_unique(fragments);
    if (fragments.size() > kMaxAlternativeFragments) {
        return with_branch_ends(partly_known_piece(std::nullopt, std::nullopt, bytes), branches);
    }
    return with_branch_ends(partly_known_piece(std::nullopt, std::move(fragments), bytes),
                            branches);
}

// Escapes that match no text: word boundaries, anchors, the match start reset.
constexpr std::string_view kZeroWidthEscapes = "bBAZzGK";
// Escapes that match a character (or, for `\R` and `\X`, a short sequence).
constexpr std::string_view kCharacterEscapes = "dDwWsShHvVRXCNxocpP";

std::optional<char> control_character(char letter) {
    struct ControlEscape {
        char letter;
        char character;
    };
    constexpr std::array<ControlEscape, 6> kControlEscapes = {
        {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'f', '\f'}, {'e', '\x1b'}, {'a', '\a'}}};
    for (const ControlEscape& escape : kControlEscapes) {
        if (escape.letter == letter) return escape.character;
    }
    return std::nullopt;
}

// Repetition counts saturate here, far above any count the engine accepts.
constexpr std::size_t kCountCap = 1'000'000;

struct Repetition {
    std::size_t min = 0;
    std::optional<std::size_t> max; // nothing: unbounded
};

bool is_ascii_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii(char c) { return static_cast<unsigned char>(c) < kFirstNonAscii; }
// A backslash before these always means the character itself.
bool is_ascii_punctuation(char c) {
    return c == ' ' || (is_ascii(c) && std::ispunct(static_cast<unsigned char>(c)) != 0);
}

// Follows a pattern closely enough to be sure what its matches must contain. Whatever it
// does not fully understand, it refuses (`ok()` turns false), and the caller tries the
// expression on every text instead.
class FragmentParser {
public:
    explicit FragmentParser(std::string_view pattern) : pattern_(pattern) {}

    std::optional<Info> parse() {
        Info info = alternatives(0);
        if (ok_ && !at_end()) refuse(); // a `)` without its `(`
        if (!ok_) return std::nullopt;
        return info;
    }

private:
    bool at_end() const { return pos_ >= pattern_.size(); }
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < pattern_.size() ? pattern_[pos_ + ahead] : '\0';
    }
    bool take(char c) {
        if (at_end() || pattern_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    Info refuse() {
        ok_ = false;
        pos_ = pattern_.size();
        return any_text();
    }
    // Skips to just past `close`; refuses when it never comes.
    void skip_past(char close) {
        const std::size_t end = pattern_.find(close, pos_);
        if (end == std::string_view::npos) {
            refuse();
            return;
        }
        pos_ = end + 1;
    }

    Info alternatives(std::size_t depth) {
        std::vector<Info> branches;
        branches.push_back(sequence(depth));
        while (ok_ && take('|'))
            branches.push_back(sequence(depth));
        if (branches.size() == 1) return std::move(branches.front());
        return alternation(std::move(branches));
    }

    Info sequence(std::size_t depth) {
        std::vector<Info> items;
        while (ok_ && !at_end() && peek() != '|' && peek() != ')') {
            const std::size_t first_new = items.size();
            atom(depth, items);
            if (!ok_) break;
            std::optional<Repetition> repetition = quantifier();
            if (!repetition) continue;
            if (items.size() == first_new) return refuse(); // nothing to repeat
            repeat(items, *repetition);
        }
        return concatenation(std::move(items));
    }

    // `x{n,m}` is `x` followed by something unknown, unless it may be absent altogether.
    static void repeat(std::vector<Info>& items, const Repetition& repetition) {
        Info& last = items.back();
        if (repetition.min == 0) {
            if (repetition.max == 1 && last.exact && last.exact->size() < kMaxExactTexts) {
                // Absent, it tells nothing of the text.
                Texts texts = std::move(*last.exact);
                texts.push_back("");
                last = exactly(std::move(texts));
                return;
            }
            last = any_text();
            return;
        }
        if (repetition.max == 1) return;
        // The further repetitions: unknown, but a match of the whole ends as `x` does, so
        // the last byte is kept for an anchor that follows.
        Info more = any_text();
        more.ends = piece_ends(last);
        items.push_back(std::move(more));
    }

    std::optional<Repetition> quantifier() {
        std::optional<Repetition> repetition;
        if (take('*')) {
            repetition = Repetition{.min = 0, .max = std::nullopt};
        } else if (take('+')) {
            repetition = Repetition{.min = 1, .max = std::nullopt};
        } else if (take('?')) {
            repetition = Repetition{.min = 0, .max = 1};
        } else if (peek() == '{') {
            repetition = braces();
        }
        if (!repetition) return std::nullopt;
        if (!take('?')) take('+'); // lazy or possessive: the same texts match
        return repetition;
    }

    // Only `{n}`, `{n,}` and `{n,m}` are repetitions everywhere; other braces are literal
    // in some engine versions and not in others, so they are refused.
    std::optional<Repetition> braces() {
        ++pos_;
        const std::optional<std::size_t> min = number();
        if (!min) {
            refuse();
            return std::nullopt;
        }
        Repetition repetition{.min = *min, .max = min};
        if (take(',')) repetition.max = number();
        if (!take('}')) {
            refuse();
            return std::nullopt;
        }
        return repetition;
    }

    std::optional<std::size_t> number() {
        if (!is_ascii_digit(peek())) return std::nullopt;
        std::size_t value = 0;
        while (is_ascii_digit(peek())) {
            value = std::min(value * 10 + static_cast<std::size_t>(peek() - '0'), kCountCap);
            ++pos_;
        }
        return value;
    }

    void atom(std::size_t depth, std::vector<Info>& items) {
        const char c = peek();
        switch (c) {
        case '(':
            ++pos_;
            items.push_back(group(depth));
            return;
        case '[':
            ++pos_;
            items.push_back(character_class());
            return;
        case '\\':
            ++pos_;
            escape(items);
            return;
        case '.':
            ++pos_;
            items.push_back(any_text());
            return;
        case '^':
        case '$': {
            ++pos_;
            Info anchor = empty_text();
            // In multi-line mode they also match around line feeds inside the text.
            if (!multiline_) (c == '^' ? anchor.at_text_start : anchor.at_text_end) = true;
            items.push_back(std::move(anchor));
            return;
        }
        case '*':
        case '+':
        case '?':
        case '{':
            refuse();
            return;
        default:
            items.push_back(literal_run());
        }
    }

    // Plain characters in a row make one text, which keeps a build of many patterns cheap.
    // A character followed by a repetition stands alone, as the repetition is its own.
    Info literal_run() {
        std::string run;
        while (!at_end() && !is_special(peek())) {
            const auto decoded = tarvex_platform::text::decode_utf8(pattern_, pos_);
            if (!decoded.valid) return refuse();
            const std::string_view character_text = pattern_.substr(pos_, decoded.length);
            const bool repeated = pos_ + decoded.length < pattern_.size() &&
                                  is_quantifier_start(pattern_[pos_ + decoded.length]);
            const bool alone = repeated || !keeps_text(character_text.front());
            if (alone && !run.empty()) break;
            pos_ += decoded.length;
            if (alone) return character(std::string(character_text));
            run += character_text;
        }
        return exactly({std::move(run)});
    }

    static bool is_special(char c) {
        return std::string_view("\\^$.[|()?*+{").find(c) != std::string_view::npos;
    }
    static bool is_quantifier_start(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

    // Without case, a letter may match other letters (and `k` the Kelvin sign), so only
    // ASCII characters that are not letters keep their text.
    bool keeps_text(char first) const {
        return !caseless_ || (is_ascii(first) && !is_ascii_letter(first));
    }

    Info character(std::string text) const {
        const char first = text.front();
        if (keeps_text(first)) return exactly({std::move(text)});
        if (!is_ascii(first)) return any_text();
        return one_of_bytes(caseless_bytes(first));
    }

    static ByteSet caseless_bytes(char letter) {
        ByteSet bytes = kHighBytes;
        bytes.set(static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(letter))));
        bytes.set(static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(letter))));
        return bytes;
    }

    Info group(std::size_t depth) {
        if (depth + 1 > kMaxGroupDepth) return refuse();
        if (take('*')) return refuse(); // verbs such as (*ACCEPT) change what a match needs
        const bool saved_caseless = caseless_;
        const bool saved_multiline = multiline_;
        bool zero_width = false;
        if (take('?')) {
            const char kind = peek();
            if (kind == ':' || kind == '|' || kind == '>') {
                ++pos_;
            } else if (kind == '=' || kind == '!') {
                ++pos_;
                zero_width = true;
            } else if (kind == '<' && (peek(1) == '=' || peek(1) == '!')) {
                pos_ += 2;
                zero_width = true;
            } else if (kind == '<' || kind == '\'') {
                ++pos_;
                skip_past(kind == '<' ? '>' : '\'');
            } else if (kind == 'P' && peek(1) == '<') {
                pos_ += 2;
                skip_past('>');
            } else if (kind == '#') {
                skip_past(')');
                // A repetition after a comment repeats what came before the comment.
                if (is_quantifier_start(peek())) return refuse();
                return empty_text();
            } else if (kind == 'P' || kind == '&' || kind == 'R' || kind == '+' || kind == '-' ||
                       is_ascii_digit(kind)) {
                if (kind == '-' && !is_ascii_digit(peek(1))) return flags(depth);
                // A back reference or a call of another group: any text at all.
                skip_past(')');
                return any_text();
            } else {
                return flags(depth);
            }
        }
        Info inner = alternatives(depth + 1);
        caseless_ = saved_caseless;
        multiline_ = saved_multiline;
        if (!take(')')) return refuse();
        return zero_width ? empty_text() : inner;
    }

    // `(?i)` changes the rest of the enclosing group, `(?i:...)` only its own contents.
    Info flags(std::size_t depth) {
        bool caseless = caseless_;
        bool multiline = multiline_;
        bool on = true;
        while (!at_end()) {
            const char c = peek();
            if (c == ')' || c == ':') break;
            ++pos_;
            switch (c) {
            case '-':
                on = false;
                break;
            case '^':
                caseless = false;
                multiline = false;
                break;
            case 'i':
                caseless = on;
                break;
            case 'm':
                multiline = on;
                break;
            case 'n':
            case 's':
            case 'J':
            case 'U':
                break;
            default:
                return refuse(); // extended mode and anything unknown
            }
        }
        if (take(')')) {
            caseless_ = caseless;
            multiline_ = multiline;
            return empty_text();
        }
        if (!take(':')) return refuse();
        const bool saved_caseless = caseless_;
        const bool saved_multiline = multiline_;
        caseless_ = caseless;
        multiline_ = multiline;
        Info inner = alternatives(depth + 1);
        caseless_ = saved_caseless;
        multiline_ = saved_multiline;
        if (!take(')')) return refuse();
        return inner;
    }

    // One member of a class: a character (`text` set, when it stands for itself alone) or a
    // class escape, with the bytes its characters may start with when they are known.
    struct ClassMember {
        std::optional<std::string> text;
        std::optional<ByteSet> bytes;
    };

    ClassMember class_member() {
        if (take('\\')) {
            const char escaped = peek();
            if (at_end() || escaped == 'Q' || escaped == 'E') {
                refuse();
                return {};
            }
            ++pos_;
            if (is_ascii_punctuation(escaped)) {
                return {.text = std::string(1, escaped), .bytes = ByteSet().set(escaped)};
            }
            skip_escape_argument(escaped);
            return {.text = std::nullopt, .bytes = class_escape_bytes(escaped)};
        }
        const auto decoded = tarvex_platform::text::decode_utf8(pattern_, pos_);
        if (!decoded.valid) {
            refuse();
            return {};
        }
        std::string text(pattern_.substr(pos_, decoded.length));
        pos_ += decoded.length;
        Info info = character(text);
        if (info.exact) return {.text = std::move(text), .bytes = bytes_of(info)};
        return {.text = std::nullopt, .bytes = info.bytes};
    }

    static std::optional<ByteSet> class_escape_bytes(char letter) {
        switch (letter) {
        case 'd':
            return kDigitBytes;
        case 'w':
            return kWordBytes;
        case 's':
            return kSpaceBytes;
        case 'h':
            return kHorizontalSpaceBytes;
        case 'v':
        case 'R':
            return kVerticalSpaceBytes;
        default:
            return std::nullopt;
        }
    }

    // The bytes of `first-last`; only ranges of ASCII characters are followed.
    std::optional<ByteSet> range_bytes(const ClassMember& first, const ClassMember& last) const {
        const auto single_ascii = [](const ClassMember& member) {
            return member.text && member.text->size() == 1 && is_ascii(member.text->front());
        };
        if (!single_ascii(first) || !single_ascii(last)) return std::nullopt;
        ByteSet bytes;
        const auto low = static_cast<unsigned char>(first.text->front());
        const auto high = static_cast<unsigned char>(last.text->front());
        for (unsigned value = low; value <= high; ++value) {
            const auto c = static_cast<char>(value);
            bytes |= caseless_ && is_ascii_letter(c) ? caseless_bytes(c) : ByteSet().set(value);
        }
        return bytes;
    }

    // A class matches one character; a short list of plain characters is kept as texts,
    // and the bytes its characters start with when they are known.
    Info character_class() {
        const bool negated = take('^');
        bool plain = !negated;
        std::optional<ByteSet> bytes = negated ? std::nullopt : std::optional(ByteSet{});
        Texts members;
        bool first = true;
        while (ok_) {
            if (at_end()) return refuse();
            if (peek() == ']' && !first) {
                ++pos_;
                break;
            }
            first = false;
            if (peek() == '[') return refuse(); // POSIX classes and their look-alikes
            const ClassMember member = class_member();
            std::optional<ByteSet> member_bytes = member.bytes;
            if (peek() == '-' && peek(1) != ']' && pos_ + 1 < pattern_.size()) {
                ++pos_;
                plain = false;
                member_bytes = range_bytes(member, class_member());
            } else if (member.text) {
                members.push_back(*member.text);
            } else {
                plain = false;
            }
            bytes = bytes && member_bytes ? std::optional(*bytes | *member_bytes) : std::nullopt;
        }
        if (!ok_) return any_text();
        if (plain && members.size() <= kMaxExactTexts) return exactly(std::move(members));
        return bytes ? one_of_bytes(*bytes) : any_text();
    }

    // The part after an escape letter that belongs to it: `\x{263a}`, `\cA`, `\p{Greek}`.
    void skip_escape_argument(char letter) {
        switch (letter) {
        case 'x':
            if (peek() == '{') {
                skip_past('}');
                return;
            }
            for (int i = 0; i < 2 && std::isxdigit(static_cast<unsigned char>(peek())); ++i)
                ++pos_;
            return;
        case 'o':
            if (peek() != '{') {
                refuse();
                return;
            }
            skip_past('}');
            return;
        case 'c':
            if (at_end() || !is_ascii(peek())) {
                refuse();
                return;
            }
            ++pos_;
            return;
        case 'p':
        case 'P':
            if (peek() == '{') {
                skip_past('}');
                return;
            }
            if (at_end()) refuse();
            ++pos_;
            return;
        case 'N':
            if (peek() == '{') refuse(); // a named character or a repetition of `\N`
            return;
        default:
            return;
        }
    }

    void escape(std::vector<Info>& items) {
        if (at_end()) {
            refuse();
            return;
        }
        const char letter = peek();
        ++pos_;
        if (is_ascii_punctuation(letter)) {
            items.push_back(exactly({std::string(1, letter)}));
        } else if (is_ascii_digit(letter)) {
            // A back reference or an octal character, depending on the groups: either way
            // some text, and dropping the digits after it loses only information.
            while (is_ascii_digit(peek()))
                ++pos_;
            items.push_back(any_text());
        } else if (letter == 'Q') {
            quoted(items);
        } else if (const std::optional<char> control = control_character(letter)) {
            items.push_back(exactly({std::string(1, *control)}));
        } else if (kZeroWidthEscapes.contains(letter)) {
            Info anchor = empty_text();
            anchor.at_text_start = letter == 'A';
            anchor.at_text_end = letter == 'z';
            items.push_back(std::move(anchor));
        } else if (letter == 'g' || letter == 'k') {
            reference(letter);
            items.push_back(any_text());
        } else if (kCharacterEscapes.contains(letter)) {
            skip_escape_argument(letter);
            const std::optional<ByteSet> bytes = class_escape_bytes(letter);
            items.push_back(bytes ? one_of_bytes(*bytes) : any_text());
        } else {
            refuse(); // `\E` alone, `\u`, non-ASCII after a backslash, and the unknown
        }
    }

    // `\Q...\E`: every character up to `\E` (or the end) stands for itself.
    void quoted(std::vector<Info>& items) {
        const std::size_t end = pattern_.find("\\E", pos_);
        const std::size_t stop = end == std::string_view::npos ? pattern_.size() : end;
        // An empty quote vanishes, and a repetition after it would bind to what came before.
        if (stop == pos_) {
            refuse();
            return;
        }
        while (ok_ && pos_ < stop) {
            const auto decoded = tarvex_platform::text::decode_utf8(pattern_, pos_);
            if (!decoded.valid || pos_ + decoded.length > stop) {
                refuse();
                return;
            }
            items.push_back(character(std::string(pattern_.substr(pos_, decoded.length))));
            pos_ += decoded.length;
        }
        if (end != std::string_view::npos) pos_ = end + 2;
    }

    // `\g{1}`, `\g<name>`, `\g'name'`, `\g-1`, `\k<name>`, `\k'name'`, `\k{name}`.
    void reference(char letter) {
        const char open = peek();
        if (open == '{' || open == '<' || open == '\'') {
            ++pos_;
            skip_past(open == '{' ? '}' : (open == '<' ? '>' : '\''));
            return;
        }
        if (letter == 'k') {
            refuse();
            return;
        }
        if (peek() == '+' || peek() == '-') ++pos_;
        if (!is_ascii_digit(peek())) {
            refuse();
            return;
        }
        while (is_ascii_digit(peek()))
            ++pos_;
    }

    std::string_view pattern_;
    std::size_t pos_ = 0;
    bool caseless_ = false;
    bool multiline_ = false;
    bool ok_ = true;
};

} // namespace

std::optional<Requirement> required_fragments(std::string_view pattern) {
    std::optional<Info> info = FragmentParser(pattern).parse();
    if (!info) return std::nullopt;
    std::optional<Texts> clause = clause_of(*info);
    return Requirement{.any_of = clause ? std::move(*clause) : Texts{},
                       .any_byte_of = bytes_of(*info),
                       .first_byte_of = info->text_first,
                       .last_byte_of = info->text_last};
}

} // namespace tarvex_core::session::runtime::matcher
