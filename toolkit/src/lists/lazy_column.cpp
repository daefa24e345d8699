/*
 * Builds a run of a lazy column's rows as one element and guesses how many rows fill a height.
 */
#include "lists/lazy_column.hpp"

#include <algorithm>
#include <string>

namespace tarvex_toolkit::lists {

element::NodePtr lazy_rows_node(const element::LazyRows& rows, float spacing, std::size_t first,
                                std::size_t last) {
    element::ColumnProps props{.spacing = spacing};
    auto node = std::make_shared<element::Node>();
    node->width = element::fill;
    last = std::min(last, rows.size());
    for (std::size_t index = first; index < last; ++index) {
        // The key is the index in the whole list, not the place in this run.
        props.keys.push_back(std::to_string(index));
        node->children.push_back(rows.row(index));
    }
    node->props = std::move(props);
    return node;
}

std::size_t rows_filling(const element::LazyRows& rows, float spacing, float width, float room) {
    std::size_t count = 0;
    float top = 0;
    while (count < rows.size() && top < room) {
        // With guesses of 30, spacing 10 and room 100, top goes 0, 40, 80, 120: three rows.
        top += rows.estimate(count, width) + spacing;
        ++count;
    }
    return count;
}

} // namespace tarvex_toolkit::lists
