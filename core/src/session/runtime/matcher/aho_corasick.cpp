#include "session/runtime/matcher/aho_corasick.hpp"

#include "session/runtime/matcher/limits.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

namespace tarvex_core::session::runtime::matcher {
namespace {

constexpr std::size_t kByteValues = 256;
// States with this many edges or more get a full table: they are few (near the root) and
// visited most, and a scan of many edges costs more than the table's memory.
constexpr std::size_t kDenseEdgeCount = 10;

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
    automaton.mark_starting_pairs(patterns);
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
                starting_pairs_.set(first + second);
        } else {
            starting_pairs_.set(first + static_cast<std::uint8_t>(pattern[1]));
        }
    }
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
    const auto starts_no_match = [&](std::size_t i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (root[byte] == 0) return true;
        return i + 1 < text.size() &&
               !starting_pairs_[byte * kByteValues + static_cast<std::uint8_t>(text[i + 1])];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (state == 0) {
            // At the root only positions where a pattern could begin lead anywhere.
            while (i < text.size() && starts_no_match(i))
                ++i;
            if (i == text.size()) return;
        }
        state = next_state(state, static_cast<std::uint8_t>(text[i]));
        if (states_[state].outputs_begin != states_[state].outputs_end ||
            states_[state].output_link != kNone) {
            report(state, scratch, found);
        }
    }
}

} // namespace tarvex_core::session::runtime::matcher
