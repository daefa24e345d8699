#include "element/inspect.hpp"

namespace tarvex_toolkit::element::detail {

namespace {
bool walk_from(const Node& node, MapChain& chain,
               const std::function<bool(const Node&, const MapChain&)>& visit) {
    if (const auto* map = std::get_if<MapProps>(&node.props)) {
        chain.push_back(&map->map);
        const bool stopped = walk_from(*node.children.front(), chain, visit);
        chain.pop_back();
        return stopped;
    }
    if (visit(node, chain)) return true;
    for (const NodePtr& child : node.children) {
        if (walk_from(*child, chain, visit)) return true;
    }
    return false;
}
// Wrappers whose text is that of their only child.
bool shows_child_text(Kind kind) {
    return kind == Kind::Button || kind == Kind::Container || kind == Kind::Map ||
           kind == Kind::MouseArea || kind == Kind::Opaque;
}
} // namespace

bool walk(const Node& root, const std::function<bool(const Node&, const MapChain&)>& visit) {
    MapChain chain;
    return walk_from(root, chain, visit);
}

AnyMessage through(AnyMessage message, const MapChain& chain) {
    for (auto map = chain.rbegin(); map != chain.rend(); ++map) {
        message = (**map)(std::move(message));
    }
    return message;
}

const std::optional<AnyMessage>* press_message(const Node& node) {
    if (const auto* button = std::get_if<ButtonProps>(&node.props)) return &button->on_press;
    if (const auto* area = std::get_if<MouseAreaProps>(&node.props)) return &area->on_press;
    return nullptr;
}

std::string text_of(const Node& node) {
    if (const auto* text = std::get_if<TextProps>(&node.props)) return text->content;
    if (const auto* input = std::get_if<TextInputProps>(&node.props)) return input->value;
    if (const auto* editor = std::get_if<TextEditorProps>(&node.props)) {
        return editor->content.text();
    }
    if (const auto* rich = std::get_if<RichTextProps>(&node.props)) {
        std::string joined;
        for (const Span& span : rich->spans) {
            joined += span.text;
        }
        return joined;
    }
    if (const auto* box = std::get_if<CheckboxProps>(&node.props)) return box->label;
    if (const auto* radio = std::get_if<RadioProps>(&node.props)) return radio->label;
    if (const auto* toggler = std::get_if<TogglerProps>(&node.props)) return toggler->label;
    if (const auto* list = std::get_if<PickListProps>(&node.props)) {
        return list->selected.value_or(std::string());
    }
    if (!shows_child_text(node.kind()) || node.children.size() != 1) return {};
    return text_of(*node.children.front());
}

} // namespace tarvex_toolkit::element::detail
