#include "typescript/syntax_tree.hpp"

namespace tarvex_jsrt::typescript {

std::string_view SyntaxTree::kind_name(const SyntaxNode& node) const {
    if (!kind_names || node.kind >= kind_names->size()) return {};
    return (*kind_names)[node.kind];
}

std::vector<std::uint32_t> SyntaxTree::children(std::uint32_t index) const {
    std::vector<std::uint32_t> found;
    const std::uint32_t end = nodes.at(index).descendants_end;
    for (std::uint32_t child = index + 1; child < end; child = nodes[child].descendants_end) {
        found.push_back(child);
    }
    return found;
}

} // namespace tarvex_jsrt::typescript
