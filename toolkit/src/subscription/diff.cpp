#include "subscription/diff.hpp"

namespace tarvex_toolkit::subscription {

Diff diff(const std::unordered_set<std::string>& running, const std::vector<Recipe>& wanted) {
    Diff result;
    std::unordered_set<std::string_view> seen;
    for (std::size_t index = 0; index < wanted.size(); ++index) {
        const std::string& identity = wanted[index].identity;
        if (!seen.insert(identity).second) continue;
        if (!running.contains(identity)) result.start.push_back(index);
    }
    for (const std::string& identity : running) {
        if (!seen.contains(identity)) result.stop.push_back(identity);
    }
    return result;
}

} // namespace tarvex_toolkit::subscription
