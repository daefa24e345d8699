/*
 * Turns a stored value into tree rows and compares the texts they show, covering a lone string, a
 * long array and the same array closed by a toggle.
 */
#include "blocks/value_tree_rows.hpp"

#include "element/inspect.hpp"
#include "look/theme.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::blocks {
namespace {

namespace element = tarvex_toolkit::element;
namespace store = tarvex_core::session::runtime::store;

// Starts at depth 0 with an empty path under the name root, so a test closes the top value with
// value_node_key("root", ""). The toggle returns its key unchanged, which makes a plain string the
// message type.
std::vector<std::string> rows_of(const store::StoreNode& node,
                                 const std::set<std::string>& toggled) {
    const BlockLook look = make_block_look(tarvex_theme::look::theme_default());
    const ValueTreeRows<std::string> tree{
        .look = look, .toggled = toggled, .toggle = [](std::string key) { return key; }};
    auto column = element::column<std::string>();
    value_tree_rows(tree, column, "root", "", std::nullopt, node, 0);
    return element::texts(element::Element<std::string>(column));
}

// Each element equals its index, from 0 to count - 1; a count of 0 gives an empty array.
store::StoreNode array_of(std::size_t count) {
    store::StoreArray array;
    for (std::size_t i = 0; i < count; ++i) {
        array.elements.emplace_back(static_cast<std::uint64_t>(i));
    }
    return store::StoreNode(std::move(array));
}

TEST(ValueTreeRows, TheFirstTwoLevelsOpenAndTwoHundredChildrenAtMost) {
    EXPECT_EQ(rows_of(store::StoreNode(std::string("hp")), {}), std::vector<std::string>{"\"hp\""});
    const std::vector<std::string> big = rows_of(array_of(250), {});
    // The chevron, the bullet and the count, then 200 values and the line for the rest.
    ASSERT_EQ(big.size(), 3U + 200U + 1U);
    EXPECT_EQ(big[2], "[250]");
    // 250 elements less the 200 shown leaves 50 for this line.
    EXPECT_EQ(big.back(), "\u2026 50 more not shown");
    // Toggling the value closes it.
    EXPECT_EQ(rows_of(array_of(250), {value_node_key("root", "")}).size(), 3U);
}

} // namespace
} // namespace tarvex_ui::blocks
