#pragma once

namespace tarvex_platform::json {

/// Arrays and objects a document may nest. The outermost one is the first level, so opening
/// the 128th level fails and 127 levels read; counting the innermost scalar as a level of its
/// own, a value 128 deep reads and one 129 deep does not. Values skipped as unknown members
/// are not counted, as skipping needs no recursion.
constexpr int kNestingBudget = 128;

} // namespace tarvex_platform::json
