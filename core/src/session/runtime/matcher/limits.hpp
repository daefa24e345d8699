#pragma once

#include <cstddef>
#include <cstdint>

// Bounds on what one pattern match and one pattern-set build may cost. Patterns come from
// users and scripts and lines from game servers, so neither may stall a session.
namespace tarvex_core::session::runtime::matcher {

/// Most backtracking steps one expression may take on one text; a match that needs more
/// counts as no match. About ten milliseconds of work for a compiled expression.
constexpr std::uint32_t kMatchLimit = 1'000'000;

/// Deepest backtracking nesting one interpreted match may reach.
constexpr std::uint32_t kDepthLimit = 10'000;

/// Most heap the interpreter may use for its backtracking frames in one match.
constexpr std::uint32_t kHeapLimitKib = 20 * 1024;

/// Stack of one thread's compiled (JIT) matches: its first and largest size.
constexpr std::size_t kJitStackStartBytes = 32 * 1024;
constexpr std::size_t kJitStackMaxBytes = 1024 * 1024;

/// Shortest literal fragment used to rule an expression out; shorter fragments occur in
/// too many lines to filter anything.
constexpr std::size_t kMinFragmentBytes = 2;

/// Longest fragment kept: any piece of a required fragment is required too, and shorter
/// fragments keep the search automaton small.
constexpr std::size_t kMaxFragmentBytes = 32;

/// Most alternative texts followed through one part of an expression before the extractor
/// falls back to the fragments around it (`(a|b)(c|d)` is four texts).
constexpr std::size_t kMaxExactTexts = 16;

/// Most fragments of which one must occur for an expression to be a candidate; an
/// expression needing more is tried on every text instead.
constexpr std::size_t kMaxAlternativeFragments = 64;

/// Deepest group nesting the fragment extractor follows; deeper expressions are refused
/// and tried on every text.
constexpr std::size_t kMaxGroupDepth = 64;

/// Largest literal search automaton, in states (about one per byte of distinct pattern
/// text); a pattern set needing more fails to build.
constexpr std::size_t kMaxAutomatonStates = 4'000'000;

} // namespace tarvex_core::session::runtime::matcher
