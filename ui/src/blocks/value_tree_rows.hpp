#pragma once

#include "blocks/block_look.hpp"
#include "element/element.hpp"
#include "icons/icon_font.hpp"
#include "look/metrics.hpp"
#include "session/runtime/store/store_node.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tarvex_ui::blocks {

/// Where a value tree gets its open and closed nodes and how a press on a node is sent.
template <typename M> struct ValueTreeRows {
    const BlockLook& look;
    /// Keys of the nodes the user toggled: a node is open when its depth is below 2 or it is
    /// here, but not both.
    const std::set<std::string>& toggled;
    std::function<M(std::string key)> toggle;
};

/// The key a node is toggled by across redraws: the tree's context text, a NUL, the node's
/// path ("/member", "/[index]" per level from the root's empty path).
[[nodiscard]] inline std::string value_node_key(std::string_view context, std::string_view path) {
    std::string key(context);
    key.push_back('\0');
    key.append(path);
    return key;
}

/// Appends the rows of `node` (and of its open descendants) to `column`: an array or object
/// as a toggle row with a chevron, its label and its element count, a scalar as its JSON
/// text. At most 200 children of one node are shown, then a line counts the rest.
template <typename M>
void value_tree_rows(const ValueTreeRows<M>& tree, tarvex_toolkit::element::Column<M>& column,
                     std::string_view context, const std::string& path,
                     const std::optional<std::string>& label,
                     const tarvex_core::session::runtime::store::StoreNode& node,
                     std::size_t depth) {
    namespace element = tarvex_toolkit::element;
    namespace store = tarvex_core::session::runtime::store;
    constexpr double kIndent = 14;
    constexpr double kScalarIndent = 17;
    constexpr std::size_t kMaxChildren = 200;
    constexpr std::size_t kOpenDepth = 2;
    const element::Font mono =
        element::Font::with_family(std::string(tarvex_theme::look::kMonoFontFamily));
    const double indent = kIndent * static_cast<double>(depth);
    const store::StoreArray* array = node.as_array();
    const store::StoreObject* object = node.as_object();
    if (!array && !object) {
        const std::string json = store::store_node_to_json(node);
        column.push(element::container<M>(
                        element::text(label ? *label + ": " + json : json).size(12).font(mono))
                        .padding(element::Padding::sides(0, 0, 0, indent + kScalarIndent)));
        return;
    }
    const std::size_t count = array ? array->elements.size() : object->entries.size();
    const std::string key = value_node_key(context, path);
    const bool open = (depth < kOpenDepth) != tree.toggled.contains(key);
    auto row = element::row<M>().spacing(6).align_y(element::Alignment::Center);
    row.push(
        element::text(tarvex_theme::icons::icon_text(open ? tarvex_theme::icons::kChevronDown
                                                          : tarvex_theme::icons::kChevronRight))
            .font(element::Font::with_family(std::string(tarvex_theme::icons::kIconFontFamily)))
            .size(10)
            .color(tree.look.faint));
    if (label) {
        row.push(element::text(*label).size(12).font(mono));
    } else {
        row.push(element::text("\u2022").size(12).color(tree.look.faint));
    }
    row.push(
        element::text(array ? "[" + std::to_string(count) + "]" : "{" + std::to_string(count) + "}")
            .size(11)
            .color(tree.look.faint));
    column.push(element::container<M>(element::button<M>(row)
                                          .padding(element::Padding::axes(1, 2))
                                          .style(tree.look.styles.tab)
                                          .on_press(tree.toggle(key)))
                    .padding(element::Padding::sides(0, 0, 0, indent)));
    if (!open) return;
    for (std::size_t i = 0; i < count && i < kMaxChildren; ++i) {
        if (array) {
            value_tree_rows(tree, column, context, path + "/[" + std::to_string(i) + "]",
                            std::nullopt, array->elements[i], depth + 1);
        } else {
            const auto& [member, value] = object->entries[i];
            value_tree_rows(tree, column, context, path + "/" + member, member, value, depth + 1);
        }
    }
    if (count > kMaxChildren) {
        column.push(
            element::container<M>(
                element::text("\u2026 " + std::to_string(count - kMaxChildren) + " more not shown")
                    .size(12)
                    .color(tree.look.faint))
                .padding(element::Padding::sides(0, 0, 0, indent + kIndent + kScalarIndent)));
    }
}

} // namespace tarvex_ui::blocks
