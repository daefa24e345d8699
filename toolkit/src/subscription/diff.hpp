#pragma once

#include "subscription/subscription.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace tarvex_toolkit::subscription {

/// What changes between the running sources and a new list of recipes.
struct Diff {
    /// Identities running now but absent from the new list: stop them.
    std::vector<std::string> stop{};
    /// Positions in the new list of recipes not running yet: start them. A repeated
    /// identity is started once, from its first recipe.
    std::vector<std::size_t> start{};
};

Diff diff(const std::unordered_set<std::string>& running, const std::vector<Recipe>& wanted);

} // namespace tarvex_toolkit::subscription
