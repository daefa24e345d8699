#include "session/runtime/matcher/aho_corasick.hpp"

#include "session/runtime/matcher/limits.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tarvex_core::session::runtime::matcher {
namespace {

constexpr std::size_t kByteValues = 256;
// States with this many edges or more get a full table: they are few (near the root) and
// visited most, and a scan of many edges costs more than the table's memory.
constexpr std::size_t kDenseEdgeCount = 10;
// Patterns' leading bytes tested together at the root, when every pattern has as many: the
// fewer texts share them, the fewer positions step into the automaton only to fall back.
constexpr std::size_t kAhoShortestGram = 3;
constexpr std::size_t kAhoLongestGram = 8;
constexpr unsigned kAhoGramHashBits = 16;

// Bytes `[0, length)` of `bytes` as a number, the first in the lowest bits.
std::uint64_t aho_gram_of(const char* bytes, std::size_t length) {
    std::uint64_t gram = 0;
    for (std::size_t i = 0; i < length; ++i)
        gram |= std::uint64_t{static_cast<std::uint8_t>(bytes[i])} << (8 * i);
    return gram;
}

// The gram of `text` at `at`, for `at + length <= text.size()`.
std::uint64_t aho_gram_at(std::string_view text, std::size_t at, std::size_t length) {
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t mask =
            length == kAhoLongestGram ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
        std::uint64_t word = 0;
        if (at + kAhoLongestGram <= text.size()) {
            std::memcpy(&word, text.data() + at, kAhoLongestGram);
            return word & mask;
        }
        if (text.size() >= kAhoLongestGram) {
            // The last whole word of the text, shifted down to start at `at`.
            const std::size_t last = text.size() - kAhoLongestGram;
            std::memcpy(&word, text.data() + last, kAhoLongestGram);
            return (word >> (8 * (at - last))) & mask;
        }
    }
    return aho_gram_of(text.data() + at, length);
}

std::size_t aho_gram_hash(std::uint64_t gram) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>((gram * kMultiplier) >> (64 - kAhoGramHashBits));
}

// Bytes a block scan reads past its sixteen positions: their second and third bytes.
constexpr std::size_t kAhoBlockPositions = 16;
constexpr std::size_t kAhoBlockBytes = kAhoBlockPositions + 2;
using AhoNibbleTables = std::array<std::array<std::uint8_t, 16>, 6>;
// Twice the positions in one step, where the machine has the wider shuffles: a game line is
// mostly two or three such blocks.
constexpr std::size_t kAhoWideBlockPositions = 32;
constexpr std::size_t kAhoWideBlockBytes = kAhoWideBlockPositions + 2;

#if defined(__x86_64__) || defined(__i386__)
bool aho_has_block_scan() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Bit k set when position `at + k` may start a pattern, by `tables`; reads `kAhoBlockBytes`.
__attribute__((target("ssse3"))) std::uint32_t aho_block_candidates(const AhoNibbleTables& tables,
                                                                    const char* at) {
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    __m128i buckets = _mm_set1_epi8(-1);
    for (std::size_t k = 0; k < 3; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
        const __m128i lows = _mm_and_si128(bytes, low_nibble);
        const __m128i highs = _mm_and_si128(_mm_srli_epi16(bytes, 4), low_nibble);
        const auto table = [&](std::size_t n) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tables[n].data()));
        };
        buckets = _mm_and_si128(buckets, _mm_shuffle_epi8(table(2 * k), lows));
        buckets = _mm_and_si128(buckets, _mm_shuffle_epi8(table(2 * k + 1), highs));
    }
    const auto empty =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(buckets, _mm_setzero_si128())));
    return ~empty & 0xFFFFU;
}

bool aho_has_wide_block_scan() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

__attribute__((target("avx2"))) std::uint32_t
aho_wide_block_candidates(const AhoNibbleTables& tables, const char* at) {
    const __m256i low_nibble = _mm256_set1_epi8(0x0F);
    __m256i buckets = _mm256_set1_epi8(-1);
    for (std::size_t k = 0; k < 3; ++k) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k));
        const __m256i lows = _mm256_and_si256(bytes, low_nibble);
        const __m256i highs = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), low_nibble);
        // The shuffle looks up within each half, so both halves get the whole table. No
        // lambda here: it would not have this function's target.
        const __m256i low_table = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(tables[2 * k].data())));
        const __m256i high_table = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(tables[2 * k + 1].data())));
        buckets = _mm256_and_si256(buckets, _mm256_shuffle_epi8(low_table, lows));
        buckets = _mm256_and_si256(buckets, _mm256_shuffle_epi8(high_table, highs));
    }
    const auto empty = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(buckets, _mm256_setzero_si256())));
    return ~empty;
}
#else
bool aho_has_block_scan() { return false; }
bool aho_has_wide_block_scan() { return false; }

std::uint32_t aho_wide_block_candidates(const AhoNibbleTables&, const char*) {
    return 0xFFFFFFFFU;
}

std::uint32_t aho_block_candidates(const AhoNibbleTables&, const char*) { return 0xFFFFU; }
#endif

struct Edge {
    std::uint32_t parent;
    std::uint8_t byte;
    std::uint32_t child;
};

struct Trie {
    std::size_t node_count = 1;
    // Within one parent, edges come in ascending byte order because patterns are inserted
    // in sorted order.
    std::vector<Edge> edges;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> outputs; // (node, pattern)
};

std::size_t common_prefix(std::string_view a, std::string_view b) {
    const auto [end, _] =
        std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin());
    return static_cast<std::size_t>(end - a.begin());
}

Result<Trie> build_trie(std::span<const std::string> patterns) {
    std::vector<std::uint32_t> order(patterns.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return patterns[a] < patterns[b]; });
    Trie trie;
    std::vector<std::uint32_t> path{0};
    std::string_view previous;
    for (const std::uint32_t index : order) {
        const std::string_view pattern = patterns[index];
        const std::size_t shared = common_prefix(previous, pattern);
        path.resize(shared + 1);
        for (std::size_t depth = shared; depth < pattern.size(); ++depth) {
            if (trie.node_count >= kMaxAutomatonStates) {
                return std::unexpected(Error(fmt::format(
                    "the patterns need more than {} automaton states", kMaxAutomatonStates)));
            }
            const auto node = static_cast<std::uint32_t>(trie.node_count++);
            trie.edges.push_back({.parent = path.back(),
                                  .byte = static_cast<std::uint8_t>(pattern[depth]),
                                  .child = node});
            path.push_back(node);
        }
        trie.outputs.emplace_back(path.back(), index);
        previous = pattern;
    }
    return trie;
}

// The trie's edges grouped by parent: those of node `n` are at `[starts[n], starts[n + 1])`,
// each parent's in ascending byte order.
struct GroupedEdges {
    std::vector<std::uint32_t> starts;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> children;
};

GroupedEdges group_by_parent(const Trie& trie) {
    GroupedEdges grouped{.starts = std::vector<std::uint32_t>(trie.node_count + 1, 0),
                         .bytes = std::vector<std::uint8_t>(trie.edges.size()),
                         .children = std::vector<std::uint32_t>(trie.edges.size())};
    for (const Edge& edge : trie.edges)
        ++grouped.starts[edge.parent + 1];
    std::partial_sum(grouped.starts.begin(), grouped.starts.end(), grouped.starts.begin());
    std::vector<std::uint32_t> fill(grouped.starts.begin(), grouped.starts.end() - 1);
    for (const Edge& edge : trie.edges) {
        const std::uint32_t slot = fill[edge.parent]++;
        grouped.bytes[slot] = edge.byte;
        grouped.children[slot] = edge.child;
    }
    return grouped;
}

} // namespace

Result<AhoCorasick> AhoCorasick::build(std::span<const std::string> patterns) {
    Result<Trie> trie = build_trie(patterns);
    if (!trie) return std::unexpected(std::move(trie.error()));
    const GroupedEdges grouped = group_by_parent(*trie);
    trie->edges = {};
    AhoCorasick automaton;
    automaton.pattern_count_ = patterns.size();
    automaton.states_.resize(trie->node_count);
    for (std::uint32_t node = 0; node < trie->node_count; ++node) {
        const std::uint32_t begin = grouped.starts[node];
        const std::uint32_t count = grouped.starts[node + 1] - begin;
        automaton.add_transitions(node, std::span(grouped.bytes).subspan(begin, count),
                                  std::span(grouped.children).subspan(begin, count));
    }
    automaton.add_outputs(std::move(trie->outputs));
    std::size_t shortest = kAhoLongestGram;
    for (const std::string& pattern : patterns)
        shortest = std::min(shortest, pattern.size());
    if (!patterns.empty() && shortest >= kAhoShortestGram) {
        automaton.gram_bytes_ = static_cast<std::uint8_t>(shortest);
        automaton.mark_starting_grams(patterns);
    } else {
        automaton.mark_starting_pairs(patterns);
    }
    automaton.link_failures(grouped.starts, grouped.bytes, grouped.children);
    return automaton;
}

void AhoCorasick::add_transitions(std::uint32_t node, std::span<const std::uint8_t> bytes,
                                  std::span<const std::uint32_t> children) {
    State& state = states_[node];
    const bool root = node == 0;
    if (root || bytes.size() >= kDenseEdgeCount) {
        state.dense = true;
        state.transitions_begin = static_cast<std::uint32_t>(dense_.size());
        // The root's missing edges lead back to the root, so a search never leaves it
        // through a failure link.
        dense_.resize(dense_.size() + kByteValues, root ? 0 : kNone);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            dense_[state.transitions_begin + bytes[i]] = children[i];
        }
        return;
    }
    state.transitions_begin = static_cast<std::uint32_t>(edge_bytes_.size());
    state.transition_count = static_cast<std::uint16_t>(bytes.size());
    edge_bytes_.insert(edge_bytes_.end(), bytes.begin(), bytes.end());
    edge_targets_.insert(edge_targets_.end(), children.begin(), children.end());
}

void AhoCorasick::add_outputs(std::vector<std::pair<std::uint32_t, std::uint32_t>> outputs) {
    std::sort(outputs.begin(), outputs.end());
    outputs_.reserve(outputs.size());
    for (const auto& [node, pattern] : outputs) {
        State& state = states_[node];
        if (state.outputs_begin == state.outputs_end) {
            state.outputs_begin = static_cast<std::uint32_t>(outputs_.size());
        }
        outputs_.push_back(pattern);
        state.outputs_end = static_cast<std::uint32_t>(outputs_.size());
    }
}

void AhoCorasick::mark_starting_pairs(std::span<const std::string> patterns) {
    for (const std::string& pattern : patterns) {
        if (pattern.empty()) continue;
        const std::size_t first = static_cast<std::uint8_t>(pattern[0]) * kByteValues;
        if (pattern.size() == 1) {
            for (std::size_t second = 0; second < kByteValues; ++second)
                starting_.set(first + second);
        } else {
            starting_.set(first + static_cast<std::uint8_t>(pattern[1]));
        }
    }
}

void AhoCorasick::mark_starting_grams(std::span<const std::string> patterns) {
    block_scan_ = aho_has_block_scan();
    wide_block_scan_ = block_scan_ && aho_has_wide_block_scan();
    for (const std::string& pattern : patterns) {
        starting_.set(aho_gram_hash(aho_gram_of(pattern.data(), gram_bytes_)));
        // Patterns of one three-byte start share a bucket, so a common start costs one.
        constexpr std::uint64_t kBucketMultiplier = 0x9E3779B97F4A7C15ULL;
        const auto bucket =
            static_cast<unsigned>((aho_gram_of(pattern.data(), 3) * kBucketMultiplier) >> 61);
        const auto bit = static_cast<std::uint8_t>(1U << bucket);
        for (std::size_t k = 0; k < 3; ++k) {
            const auto byte = static_cast<std::uint8_t>(pattern[k]);
            start_nibbles_[2 * k][byte & 0x0F] |= bit;
            start_nibbles_[2 * k + 1][byte >> 4] |= bit;
        }
    }
}

// In gram mode: the first position from `from` on where a pattern may start, or the text's
// size when there is none.
std::size_t AhoCorasick::next_start(std::string_view text, std::size_t from) const {
    const std::size_t size = text.size();
    // No pattern fits past the last gram.
    if (size < gram_bytes_ || from > size - gram_bytes_) return size;
    const std::size_t last = size - gram_bytes_;
    const auto starts_here = [&](std::size_t at) {
        return starting_[aho_gram_hash(aho_gram_at(text, at, gram_bytes_))];
    };
    std::size_t at = from;
    if (block_scan_ && size >= kAhoBlockBytes) {
        const bool wide = wide_block_scan_ && size >= kAhoWideBlockBytes;
        const std::size_t positions = wide ? kAhoWideBlockPositions : kAhoBlockPositions;
        const std::size_t block_bytes = positions + 2;
        while (at <= last) {
            // The last block is moved back to end with the text; positions before `at` in
            // it were ruled on already.
            const std::size_t block = std::min(at, size - block_bytes);
            std::uint32_t candidates =
                wide ? aho_wide_block_candidates(start_nibbles_, text.data() + block)
                     : aho_block_candidates(start_nibbles_, text.data() + block);
            candidates &= ~0U << (at - block);
            if (last - block < positions - 1) candidates &= (2U << (last - block)) - 1;
            for (; candidates != 0; candidates &= candidates - 1) {
                const std::size_t position =
                    block + static_cast<std::size_t>(std::countr_zero(candidates));
                if (starts_here(position)) return position;
            }
            at = block + positions;
        }
        return size;
    }
    for (; at <= last; ++at) {
        if (starts_here(at)) return at;
    }
    return size;
}

// Breadth-first, so that a state's links are set before its children need them.
void AhoCorasick::link_failures(std::span<const std::uint32_t> edge_starts,
                                std::span<const std::uint8_t> edge_bytes,
                                std::span<const std::uint32_t> edge_children) {
    std::vector<std::uint32_t> queue;
    queue.reserve(states_.size());
    queue.push_back(0);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t node = queue[head];
        for (std::uint32_t e = edge_starts[node]; e < edge_starts[node + 1]; ++e) {
            const std::uint32_t child = edge_children[e];
            const std::uint32_t fail =
                node == 0 ? 0 : next_state(states_[node].fail, edge_bytes[e]);
            const State& target = states_[fail];
            states_[child].fail = fail;
            states_[child].output_link =
                target.outputs_begin != target.outputs_end ? fail : target.output_link;
            queue.push_back(child);
        }
    }
}

std::uint32_t AhoCorasick::child(const State& state, std::uint8_t byte) const {
    if (state.dense) return dense_[state.transitions_begin + byte];
    const std::uint8_t* bytes = edge_bytes_.data() + state.transitions_begin;
    for (std::uint32_t i = 0; i < state.transition_count; ++i) {
        if (bytes[i] == byte) return edge_targets_[state.transitions_begin + i];
    }
    return kNone;
}

std::uint32_t AhoCorasick::next_state(std::uint32_t state, std::uint8_t byte) const {
    while (true) {
        const std::uint32_t next = child(states_[state], byte);
        if (next != kNone) return next;
        state = states_[state].fail;
    }
}

void AhoCorasick::report(std::uint32_t state, AhoCorasickScratch& scratch,
                         std::vector<std::uint32_t>& found) const {
    const State& first = states_[state];
    std::uint32_t at = first.outputs_begin != first.outputs_end ? state : first.output_link;
    // A state met before in this search had its whole output chain reported then, so a
    // text full of repeats costs no more than one with each pattern once.
    while (at != kNone) {
        const State& current = states_[at];
        std::uint32_t& stamp = scratch.stamps_[current.outputs_begin];
        if (stamp == scratch.generation_) return;
        stamp = scratch.generation_;
        found.insert(found.end(), outputs_.begin() + current.outputs_begin,
                     outputs_.begin() + current.outputs_end);
        at = current.output_link;
    }
}

void AhoCorasick::find_all(std::string_view text, AhoCorasickScratch& scratch,
                           std::vector<std::uint32_t>& found) const {
    if (outputs_.empty()) return;
    if (scratch.stamps_.size() < outputs_.size()) scratch.stamps_.resize(outputs_.size(), 0);
    if (++scratch.generation_ == 0) {
        std::fill(scratch.stamps_.begin(), scratch.stamps_.end(), 0);
        scratch.generation_ = 1;
    }
    report(0, scratch, found);
    const std::uint32_t* root = dense_.data() + states_[0].transitions_begin;
    std::uint32_t state = 0;
    const std::size_t gram_bytes = gram_bytes_;
    const auto starts_no_match = [&](std::size_t i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (root[byte] == 0) return true;
        return i + 1 < text.size() &&
               !starting_[byte * kByteValues + static_cast<std::uint8_t>(text[i + 1])];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (state == 0) {
            // At the root only positions where a pattern could begin lead anywhere.
            if (gram_bytes != 0) {
                i = next_start(text, i);
                if (i == text.size()) return;
            } else {
                while (i < text.size() && starts_no_match(i))
                    ++i;
                if (i == text.size()) return;
            }
        }
        state = next_state(state, static_cast<std::uint8_t>(text[i]));
        if (states_[state].outputs_begin != states_[state].outputs_end ||
            states_[state].output_link != kNone) {
            report(state, scratch, found);
        }
    }
}

} // namespace tarvex_core::session::runtime::matcher
