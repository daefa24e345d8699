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

} // namespace

Result<AhoCorasick> AhoCorasick::build(std::span<const std::string> patterns) {
    Result<Trie> trie = build_trie(patterns);
    if (!trie) return std::unexpected(std::move(trie.error()));
    AhoCorasick automaton;
    automaton.pattern_count_ = patterns.size();
    std::vector<State>& states = automaton.states_;
    states.resize(trie->node_count);

    // Edges grouped by parent, keeping each parent's ascending byte order.
    std::vector<std::uint32_t> edge_starts(trie->node_count + 1, 0);
    for (const Edge& edge : trie->edges)
        ++edge_starts[edge.parent + 1];
    std::partial_sum(edge_starts.begin(), edge_starts.end(), edge_starts.begin());
    std::vector<Edge> grouped(trie->edges.size());
    std::vector<std::uint32_t> fill(edge_starts.begin(), edge_starts.end() - 1);
    for (const Edge& edge : trie->edges)
        grouped[fill[edge.parent]++] = edge;
    trie->edges.clear();

    for (std::uint32_t node = 0; node < trie->node_count; ++node) {
        State& state = states[node];
        const std::uint32_t begin = edge_starts[node];
        const std::uint32_t end = edge_starts[node + 1];
        const bool root = node == 0;
        if (root || end - begin >= kDenseEdgeCount) {
            state.dense = true;
            state.transitions_begin = static_cast<std::uint32_t>(automaton.dense_.size());
            // The root's missing edges lead back to the root, so a search never leaves it
            // through a failure link.
            automaton.dense_.resize(automaton.dense_.size() + kByteValues, root ? 0 : kNone);
            for (std::uint32_t e = begin; e < end; ++e) {
                automaton.dense_[state.transitions_begin + grouped[e].byte] = grouped[e].child;
            }
            continue;
        }
        state.transitions_begin = static_cast<std::uint32_t>(automaton.edge_bytes_.size());
        state.transition_count = static_cast<std::uint16_t>(end - begin);
        for (std::uint32_t e = begin; e < end; ++e) {
            automaton.edge_bytes_.push_back(grouped[e].byte);
            automaton.edge_targets_.push_back(grouped[e].child);
        }
    }

    std::sort(trie->outputs.begin(), trie->outputs.end());
    automaton.outputs_.reserve(trie->outputs.size());
    for (const auto& [node, pattern] : trie->outputs) {
        State& state = states[node];
        if (state.outputs_begin == state.outputs_end) {
            state.outputs_begin = static_cast<std::uint32_t>(automaton.outputs_.size());
        }
        automaton.outputs_.push_back(pattern);
        state.outputs_end = static_cast<std::uint32_t>(automaton.outputs_.size());
    }

    // Failure and output links in breadth-first order, so a state's links are set before
    // its children need them.
    std::vector<std::uint32_t> queue;
    queue.reserve(trie->node_count);
    queue.push_back(0);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t node = queue[head];
        for (std::uint32_t e = edge_starts[node]; e < edge_starts[node + 1]; ++e) {
            const std::uint32_t child = grouped[e].child;
            const std::uint32_t fail =
                node == 0 ? 0 : automaton.next_state(states[node].fail, grouped[e].byte);
            states[child].fail = fail;
            const State& target = states[fail];
            states[child].output_link =
                target.outputs_begin != target.outputs_end ? fail : target.output_link;
            queue.push_back(child);
        }
    }
    return automaton;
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
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (state == 0) {
            // At the root only bytes that start a pattern lead anywhere.
            while (i < text.size() && root[static_cast<std::uint8_t>(text[i])] == 0)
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
