#pragma once

#include "error/error.hpp"

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime::matcher {

using tarvex_platform::Error;
using tarvex_platform::Result;

/// What one caller reuses between searches, so that a warmed-up search allocates nothing.
/// One per thread; it may serve any number of automatons, one search at a time.
class AhoCorasickScratch {
public:
    AhoCorasickScratch() = default;

private:
    friend class AhoCorasick;
    std::vector<std::uint32_t> stamps_;
    std::uint32_t generation_ = 0;
};

/// A multi-pattern byte-string matcher: case-sensitive, unanchored, finding every occurrence
/// of every pattern, overlapping ones included, in one pass over the text however many
/// patterns there are. Immutable once built; searches from several threads may share it.
class AhoCorasick {
public:
    /// An automaton of no patterns, which finds nothing.
    AhoCorasick() = default;

    /// The automaton over `patterns`, numbered by their position. Fails when the patterns
    /// need more states than the limit allows.
    [[nodiscard]] static Result<AhoCorasick> build(std::span<const std::string> patterns);

    [[nodiscard]] std::size_t pattern_count() const { return pattern_count_; }

    /// Appends to `found` the number of every pattern that occurs in `text`, each number
    /// once however often the pattern occurs, in no particular order. Identical patterns
    /// are reported under each of their numbers; an empty pattern occurs in every text.
    void find_all(std::string_view text, AhoCorasickScratch& scratch,
                  std::vector<std::uint32_t>& found) const;

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    struct State {
        std::uint32_t fail = 0;
        // The nearest state on the failure chain (this state excluded) that ends a pattern.
        std::uint32_t output_link = kNone;
        std::uint32_t outputs_begin = 0;
        std::uint32_t outputs_end = 0;
        // Into `dense_` (blocks of 256) when `dense`, else into the sparse edge arrays.
        std::uint32_t transitions_begin = 0;
        std::uint16_t transition_count = 0;
        bool dense = false;
    };

    // Build steps over the trie's edges grouped by parent: node `n` has the edges
    // `[edge_starts[n], edge_starts[n + 1])` of `edge_bytes` and `edge_children`.
    void add_transitions(std::uint32_t node, std::span<const std::uint8_t> bytes,
                         std::span<const std::uint32_t> children);
    void add_outputs(std::vector<std::pair<std::uint32_t, std::uint32_t>> outputs);
    void mark_starting_pairs(std::span<const std::string> patterns);
    void mark_starting_grams(std::span<const std::string> patterns);
    void link_failures(std::span<const std::uint32_t> edge_starts,
                       std::span<const std::uint8_t> edge_bytes,
                       std::span<const std::uint32_t> edge_children);
    std::uint32_t next_state(std::uint32_t state, std::uint8_t byte) const;
    std::uint32_t child(const State& state, std::uint8_t byte) const;
    void report(std::uint32_t state, AhoCorasickScratch& scratch,
                std::vector<std::uint32_t>& found) const;

    std::size_t pattern_count_ = 0;
    std::vector<State> states_;
    std::vector<std::uint32_t> outputs_;
    std::vector<std::uint8_t> edge_bytes_;
    std::vector<std::uint32_t> edge_targets_;
    std::vector<std::uint32_t> dense_;
    // At the root, a text position that no pattern can start at is skipped without a step
    // into the automaton. When every pattern is `gram_bytes_` (3 to 8) bytes long or more,
    // this holds the hashes of the patterns' first `gram_bytes_` bytes, so a position is
    // tested on several bytes at once; otherwise the byte pairs that begin a pattern (a
    // one-byte pattern begins every pair it leads).
    std::bitset<256 * 256> starting_;
    std::uint8_t gram_bytes_ = 0;
    // In gram mode, where a machine has the shuffles for it: for each of a pattern's first
    // three bytes, which of eight buckets of patterns hold a byte of that low and that high
    // nibble there (low nibbles' table, then high nibbles'). A text position where no bucket
    // holds all three bytes starts no pattern: sixteen positions are ruled on at once.
    bool block_scan_ = false;
    // Thirty-two positions at once instead of sixteen, where the machine has the shuffles.
    bool wide_block_scan_ = false;
    std::array<std::array<std::uint8_t, 16>, 6> start_nibbles_{};

    std::size_t next_start(std::string_view text, std::size_t from) const;
};

} // namespace tarvex_core::session::runtime::matcher
