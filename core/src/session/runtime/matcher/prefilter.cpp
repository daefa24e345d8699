/*
 * Narrows a text to the expressions worth trying, then confirms each one. The builder gives every
 * accepted expression a position and files it under its required fragments, or in an unfiltered
 * list when it has none, and build flattens those filings into an index by fragment number. A
 * search tries the unfiltered expressions, then those filed under the fragments found, using
 * stamps in the caller's scratch so that none is tried twice.
 */
#include "session/runtime/matcher/prefilter.hpp"

#include "session/runtime/matcher/required_fragments.hpp"

#include <algorithm>

namespace tarvex_core::session::runtime::matcher {

// Checks run from cheapest to dearest, and only a candidate that reaches the compiled expression
// is counted as run.
bool PrefilteredSet::confirms(std::uint32_t position, std::string_view text,
                              PrefilterScratch& scratch) const {
    const Expression& expression = expressions_[position];
    // The empty test must come before front(). The cast keeps the index in 0 to 255: where char is
    // signed, byte 0xE9 would otherwise be -23.
    if (expression.first_byte_of &&
        (text.empty() || !(*expression.first_byte_of)[static_cast<unsigned char>(text.front())])) {
        return false;
    }
    if (expression.last_byte_of &&
        (text.empty() || !(*expression.last_byte_of)[static_cast<unsigned char>(text.back())])) {
        return false;
    }
    // An anchored literal was stored without a compiled expression, so this return must come
    // before regex is dereferenced.
    if (expression.anchored) return anchored_literal_matches(*expression.anchored, text);
    ++scratch.expressions_run;
    return expression.regex->is_match(text);
}

void PrefilteredSet::find_matches(std::string_view text,
                                  std::span<const std::uint32_t> fragments_found,
                                  PrefilterScratch& scratch,
                                  std::vector<std::uint32_t>& matched) const {
    if (expressions_.empty()) return;
    // The caller's vector may already hold entries; only those added from here on are sorted.
    const std::size_t first_match = matched.size();
    ByteSet present;
    if (any_unfiltered_bytes_) {
        for (const char c : text)
            present[static_cast<unsigned char>(c)] = true;
    }
    for (const Unfiltered& expression : unfiltered_) {
        // Skipped when the text has none of the needed bytes: an expression needing one of 'x' or
        // 'y' is not tried on "abc".
        if (expression.any_byte_of && (*expression.any_byte_of & present).none()) continue;
        if (confirms(expression.position, text, scratch)) matched.push_back(expression.position);
    }
    if (!fragments_found.empty()) {
        // The scratch may serve sets of different sizes, so the stamps only grow. New ones are 0,
        // which no live generation equals.
        if (scratch.stamps.size() < expressions_.size()) {
            scratch.stamps.resize(expressions_.size(), 0);
        }
        // A new generation makes all older stamps stale without clearing them. When the 32-bit
        // counter wraps to 0, old stamps could equal a coming generation, so they are wiped and
        // counting restarts at 1.
        if (++scratch.generation == 0) {
            std::fill(scratch.stamps.begin(), scratch.stamps.end(), 0);
            scratch.generation = 1;
        }
        for (const std::uint32_t fragment : fragments_found) {
            for (std::uint32_t i = filed_starts_[fragment]; i < filed_starts_[fragment + 1]; ++i) {
                const std::uint32_t position = filed_[i];
                if (scratch.stamps[position] == scratch.generation) continue;
                // Stamped before confirming, so an expression filed under several found fragments
                // is tried once even if it fails.
                scratch.stamps[position] = scratch.generation;
                if (confirms(position, text, scratch)) matched.push_back(position);
            }
        }
    }
    std::sort(matched.begin() + static_cast<std::ptrdiff_t>(first_match), matched.end());
}

// Every refusal returns before a member is changed, so positions stay dense and no filing points
// at a refused expression.
bool PrefilteredSetBuilder::push(std::string_view pattern, const Regex* compiled) {
    std::optional<Requirement> requirement = required_fragments(pattern);
    if (!requirement) return false;
    PrefilteredSet::Expression expression{.anchored = anchored_literal_of(pattern),
                                          .regex = std::nullopt,
                                          .first_byte_of = requirement->first_byte_of,
                                          .last_byte_of = requirement->last_byte_of};
    if (!expression.anchored) {
        if (compiled != nullptr) {
            expression.regex = *compiled;
        } else {
            Result<Regex> regex = Regex::compile(pattern);
            if (!regex) return false;
            expression.regex = std::move(*regex);
        }
    }
    const auto position = static_cast<std::uint32_t>(expressions_.size());
    expressions_.push_back(std::move(expression));
    if (requirement->any_of.empty()) {
        unfiltered_.push_back({.position = position, .any_byte_of = requirement->any_byte_of});
        return true;
    }
    for (std::string& fragment : requirement->any_of) {
        // The key is copied into the map, so the fragment can still be moved afterwards. A
        // fragment seen before keeps its number, letting several expressions share it.
        const auto [entry, added] =
            fragment_numbers_.try_emplace(fragment, static_cast<std::uint32_t>(fragments_.size()));
        if (added) fragments_.push_back(std::move(fragment));
        filings_.emplace_back(entry->second, position);
    }
    return true;
}

PrefilteredSet PrefilteredSetBuilder::build() && {
    PrefilteredSet set;
    set.expressions_ = std::move(expressions_);
    set.any_unfiltered_bytes_ =
        std::any_of(unfiltered_.begin(), unfiltered_.end(),
                    [](const PrefilteredSet::Unfiltered& u) { return u.any_byte_of.has_value(); });
    set.unfiltered_ = std::move(unfiltered_);
    // Sorting groups the filings by fragment, which the flat index relies on.
    std::sort(filings_.begin(), filings_.end());
    set.filed_starts_.assign(fragments_.size() + 1, 0);
    set.filed_.reserve(filings_.size());
    for (const auto& [fragment, position] : filings_) {
        // Counts are stored one slot ahead, so the running sum below turns them into start
        // offsets. Filings (0,2), (0,5), (1,2) give filed_ {2, 5, 2} and counts {0, 2, 1}, summed
        // to {0, 2, 3}; fragment 1 then owns the range from 2 up to 3.
        ++set.filed_starts_[fragment + 1];
        set.filed_.push_back(position);
    }
    for (std::size_t f = 0; f < fragments_.size(); ++f) {
        set.filed_starts_[f + 1] += set.filed_starts_[f];
    }
    set.fragments_ = std::move(fragments_);
    return set;
}

} // namespace tarvex_core::session::runtime::matcher
