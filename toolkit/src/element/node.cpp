/*
 * Wraps a node so that a message mapping sits above it, and names kinds as text. Node::kind()
 * casts the index of the props variant straight to Kind, so both lists must run in the same order;
 * the compile-time checks help guard that. Nodes are const once shared, so map_node fills in a new
 * one before returning it.
 */
#include "element/node.hpp"

#include "element/element.hpp"

namespace tarvex_toolkit::element {

// LazyColumn is the last enumerator, at 27, so Props must hold 28 alternatives. A kind appended
// after it has to take its place in this check.
static_assert(std::variant_size_v<Props> == static_cast<std::size_t>(Kind::LazyColumn) + 1,
              "Kind lists the alternatives of Props in order");
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind::Map), Props>,
                             MapProps>);
static_assert(std::is_same_v<
              std::variant_alternative_t<static_cast<std::size_t>(Kind::Text), Props>, TextProps>);

namespace detail {
NodePtr map_node(NodePtr child, MapFunction map) {
    auto node = std::make_shared<Node>();
    // Copied so that a parent reading the wrapper's sizes sees the child's; child must not be
    // null.
    node->width = child->width;
    node->height = child->height;
    node->max_width = child->max_width;
    node->max_height = child->max_height;
    node->props = MapProps{std::move(map)};
    // Moved in last, since the lines above still read through child.
    node->children.push_back(std::move(child));
    return node;
}
} // namespace detail

std::string_view kind_name(Kind kind) {
    switch (kind) {
    case Kind::Row:
        return "row";
    case Kind::Column:
        return "column";
    case Kind::Container:
        return "container";
    case Kind::Stack:
        return "stack";
    case Kind::Space:
        return "space";
    case Kind::Rule:
        return "rule";
    case Kind::Scrollable:
        return "scrollable";
    case Kind::Flow:
        return "flow";
    case Kind::Responsive:
        return "responsive";
    case Kind::Opaque:
        return "opaque";
    case Kind::MouseArea:
        return "mouse_area";
    case Kind::Tooltip:
        return "tooltip";
    case Kind::Text:
        return "text";
    case Kind::RichText:
        return "rich_text";
    case Kind::Button:
        return "button";
    case Kind::TextInput:
        return "text_input";
    case Kind::Checkbox:
        return "checkbox";
    case Kind::Radio:
        return "radio";
    case Kind::Toggler:
        return "toggler";
    case Kind::PickList:
        return "pick_list";
    case Kind::Slider:
        return "slider";
    case Kind::ProgressBar:
        return "progress_bar";
    case Kind::VectorImage:
        return "vector_image";
    case Kind::TextEditor:
        return "text_editor";
    case Kind::Canvas:
        return "canvas";
    case Kind::PaneGrid:
        return "pane_grid";
    case Kind::Map:
        return "map";
    case Kind::LazyColumn:
        return "lazy_column";
    }
    // No default case, so compilers can warn about an unnamed kind; this serves values outside the
    // enumerators.
    return "unknown";
}

} // namespace tarvex_toolkit::element
