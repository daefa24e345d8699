#pragma once

#include "element/element.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_toolkit::element {

namespace detail {
/// The map functions met on the way from the root down to a node, outermost first.
using MapChain = std::vector<const MapFunction*>;
/// Visits nodes in tree order (a parent before its children) until `visit` returns true;
/// true when it did. Map nodes are passed through, their functions added to the chain.
bool walk(const Node& root, const std::function<bool(const Node&, const MapChain&)>& visit);
/// `message` turned into the root's message by the chain, innermost map first.
AnyMessage through(AnyMessage message, const MapChain& chain);
/// The press message of a button or mouse area, else nothing.
const std::optional<AnyMessage>* press_message(const Node& node);
/// The text a test reads off an element: a text's content, an input's value, a checkbox's
/// label, the text of a button's content (through wrappers with one child); else empty.
std::string text_of(const Node& node);
} // namespace detail

/// An element found in a view, with what it needs to produce its messages as the root's
/// message type `M`. Empty when nothing was found: every query then answers "nothing".
/// Borrows the tree it was found in, which must outlive it.
template <typename M> class Found {
public:
    Found() = default;
    Found(const Node* node, detail::MapChain chain) : node_(node), chain_(std::move(chain)) {}

    explicit operator bool() const { return node_ != nullptr; }
    const Node* node() const { return node_; }
    std::optional<Kind> kind() const {
        if (!node_) return std::nullopt;
        return node_->kind();
    }
    std::string id() const { return node_ ? node_->id : std::string(); }
    std::string text() const { return node_ ? detail::text_of(*node_) : std::string(); }

    /// The element's props if it is of that kind.
    template <typename P> const P* props() const {
        return node_ ? std::get_if<P>(&node_->props) : nullptr;
    }

    /// The message a press sends (button, mouse area); nothing when disabled.
    std::optional<M> message() const {
        const std::optional<AnyMessage>* press = node_ ? detail::press_message(*node_) : nullptr;
        if (!press || !*press) return std::nullopt;
        return deliver(**press);
    }
    /// The message a text input sends when the user makes its value `value`.
    std::optional<M> input(std::string value) const {
        const auto* input = props<TextInputProps>();
        if (!input || !input->on_input) return std::nullopt;
        return deliver(input->on_input(std::move(value)));
    }
    /// The message a text input sends on Enter.
    std::optional<M> submit() const {
        const auto* input = props<TextInputProps>();
        if (!input || !input->on_submit) return std::nullopt;
        return deliver(*input->on_submit);
    }
    /// The message a checkbox or toggler sends when the user sets it to `checked`.
    std::optional<M> toggle(bool checked) const {
        if (const auto* box = props<CheckboxProps>(); box && box->on_toggle) {
            return deliver(box->on_toggle(checked));
        }
        if (const auto* toggler = props<TogglerProps>(); toggler && toggler->on_toggle) {
            return deliver(toggler->on_toggle(checked));
        }
        return std::nullopt;
    }
    /// The message a pick list sends when the user picks `option`, or a radio when picked.
    std::optional<M> select(std::string option = {}) const {
        if (const auto* list = props<PickListProps>(); list && list->on_select) {
            return deliver(list->on_select(std::move(option)));
        }
        if (const auto* list = props<PickListProps>(); list && list->on_select_index) {
            const auto at = std::ranges::find(list->options, option);
            if (at == list->options.end()) return std::nullopt;
            return deliver(
                list->on_select_index(static_cast<std::size_t>(at - list->options.begin())));
        }
        if (const auto* radio = props<RadioProps>(); radio && radio->on_select) {
            return deliver(*radio->on_select);
        }
        return std::nullopt;
    }
    /// The message a pick list sends when the user picks the option at `position`.
    std::optional<M> select_index(std::size_t position) const {
        const auto* list = props<PickListProps>();
        if (!list || position >= list->options.size()) return std::nullopt;
        if (list->on_select_index) return deliver(list->on_select_index(position));
        if (list->on_select) return deliver(list->on_select(list->options[position]));
        return std::nullopt;
    }
    /// The message a rich text sends when its link `link` is clicked.
    std::optional<M> follow(std::string link) const {
        const auto* rich = props<RichTextProps>();
        if (!rich || !rich->on_link) return std::nullopt;
        return deliver(rich->on_link(std::move(link)));
    }
    /// The message a text editor sends for `action`.
    std::optional<M> act(editor::Action action) const {
        const auto* editor = props<TextEditorProps>();
        if (!editor || !editor->on_action) return std::nullopt;
        return deliver(editor->on_action(std::move(action)));
    }
    /// The message a slider sends while dragged to `value`.
    std::optional<M> slide(double value) const {
        const auto* slider = props<SliderProps>();
        if (!slider || !slider->on_change) return std::nullopt;
        return deliver(slider->on_change(value));
    }

    /// The children, maps passed through.
    std::vector<Found<M>> children() const;
    /// The first element below this one (itself included) with `id`.
    Found<M> find_by_id(std::string_view id) const;

    /// An untyped message of this element turned into the root's type.
    M deliver(AnyMessage message) const {
        return std::any_cast<M>(detail::through(std::move(message), chain_));
    }

private:
    const Node* node_ = nullptr;
    detail::MapChain chain_{};
};

/// The first element of `tree` in tree order for which `match` holds.
template <typename M>
Found<M> find_first(const Element<M>& tree, const std::function<bool(const Node&)>& match) {
    Found<M> found;
    detail::walk(tree.node(), [&](const Node& node, const detail::MapChain& chain) {
        if (!match(node)) return false;
        found = Found<M>(&node, chain);
        return true;
    });
    return found;
}

/// Every element of `tree` for which `match` holds, in tree order.
template <typename M>
std::vector<Found<M>> find_all(const Element<M>& tree,
                               const std::function<bool(const Node&)>& match) {
    std::vector<Found<M>> found;
    detail::walk(tree.node(), [&](const Node& node, const detail::MapChain& chain) {
        if (match(node)) found.emplace_back(&node, chain);
        return false;
    });
    return found;
}

template <typename M> Found<M> find_by_id(const Element<M>& tree, std::string_view id) {
    return find_first(tree, [id](const Node& node) { return node.id == id; });
}

/// The first element whose text (see `Found::text`) is `text`. A button shows the text of
/// its content, so it is found before the text inside it.
template <typename M> Found<M> find_by_text(const Element<M>& tree, std::string_view text) {
    return find_first(tree, [text](const Node& node) { return detail::text_of(node) == text; });
}

/// The content of every text element, in tree order.
template <typename M> std::vector<std::string> texts(const Element<M>& tree) {
    std::vector<std::string> found;
    detail::walk(tree.node(), [&](const Node& node, const detail::MapChain&) {
        if (const auto* text = std::get_if<TextProps>(&node.props)) found.push_back(text->content);
        return false;
    });
    return found;
}

template <typename M> std::vector<Found<M>> Found<M>::children() const {
    std::vector<Found<M>> children;
    if (!node_) return children;
    for (const NodePtr& child : node_->children) {
        detail::MapChain chain = chain_;
        const Node* node = child.get();
        while (const auto* map = std::get_if<MapProps>(&node->props)) {
            chain.push_back(&map->map);
            node = node->children.front().get();
        }
        children.emplace_back(node, std::move(chain));
    }
    return children;
}

template <typename M> Found<M> Found<M>::find_by_id(std::string_view id) const {
    Found<M> found;
    if (!node_) return found;
    detail::walk(*node_, [&](const Node& node, const detail::MapChain& chain) {
        if (node.id != id) return false;
        detail::MapChain full = chain_;
        full.insert(full.end(), chain.begin(), chain.end());
        found = Found<M>(&node, std::move(full));
        return true;
    });
    return found;
}

} // namespace tarvex_toolkit::element
