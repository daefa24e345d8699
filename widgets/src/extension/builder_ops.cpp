/*
 * Turns script calls into elements, each made of a render procedure and its nesting depth. A
 * builder enters a build frame, reads its props once, and moves the results into a lambda that
 * builds a new node tree on each render. Most props become appliers that run over the finished
 * node, while bars, modals and markdown keep theirs in a struct. Bindable values are resolved at
 * render time, so a bound prop can change without a rebuild. The frame has to stay alive until the
 * last prop is read, since getters may run script.
 */
#include "extension/builder_ops.hpp"

#include "convert/strings.hpp"
#include "element/element.hpp"
#include "extension/build_frame.hpp"
#include "extension/element_ops.hpp"
#include "extension/prop_applier.hpp"
#include "extension/prop_lookup.hpp"
#include "markdown_links/document_cache.hpp"
#include "markdown_links/markdown_link.hpp"
#include "ops/op_binding.hpp"
#include "render/markdown_render.hpp"
#include "render/widget_look.hpp"

#include <v8.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_widgets::extension {
namespace {

namespace el = tarvex_toolkit::element;
using el::Node;
using el::NodePtr;
using tarvex_jsrt::ops::ErrorClass;
using tarvex_jsrt::ops::OpCall;
using tarvex_jsrt::ops::OpError;
using tarvex_jsrt::ops::Wrapped;

using Built = std::expected<v8::Local<v8::Value>, OpError>;

constexpr float kDefaultBarGirth = 30;
constexpr float kDefaultMarkdownSize = 16;
el::Color default_backdrop() { return el::Color::rgba(0, 0, 0, 0.6F); }

OpError depth_error(const tarvex_platform::Error& error) {
    return OpError{.error_class = ErrorClass::Error, .message = error.message()};
}

// Width and height keep the defaults of Node; callers that need others set them afterwards.
std::shared_ptr<Node> node_of(el::Props props) {
    auto node = std::make_shared<Node>();
    node->props = std::move(props);
    return node;
}

// A wrapper of one child, as large as the child asks to be made fluid, then its props.
NodePtr around(el::Props props, NodePtr inner, const PropAppliers& appliers) {
    auto node = node_of(std::move(props));
    // The size is copied before inner is moved into the children. The appliers run last, so an
    // explicit width or height prop replaces the one taken from the child.
    node->width = inner->width.fluid();
    node->height = inner->height.fluid();
    node->children.push_back(std::move(inner));
    apply_all(appliers, *node);
    return node;
}

void set_width(Node& node, const el::Length& length) { node.width = length; }
void set_height(Node& node, const el::Length& length) { node.height = length; }

// P must be the alternative the node holds, since std::get throws for any other. build_line meets
// this by using the same P for the node and its setters.
template <typename P> void set_spacing(Node& node, const float& spacing) {
    std::get<P>(node.props).spacing = spacing;
}
template <typename P> void set_padding(Node& node, const float& padding) {
    std::get<P>(node.props).padding = el::Padding::all(padding);
}

// Builders call this before adding other appliers, so the size props come first in the list. The
// horizontal scrollable depends on that, because its applier reads the height again.
void read_size_props(const PropReader& props, PropAppliers& appliers) {
    add_applier(appliers, props.length("width"), &set_width);
    add_applier(appliers, props.length("height"), &set_height);
}

// Layout children: a child with a zero extent is left out; a filling child makes a shrinking
// axis fill.
std::vector<NodePtr> render_children(const std::vector<Element>& children, Node& parent) {
    std::vector<NodePtr> nodes;
    nodes.reserve(children.size());
    for (const Element& child : children) {
        NodePtr node = (*child.render)();
        // A skipped child also has no say in the parent's size. Of two children where one has zero
        // width, only the other is kept and enclosed.
        if (!node || node->width.is_zero() || node->height.is_zero()) continue;
        parent.width = parent.width.enclose(node->width);
        parent.height = parent.height.enclose(node->height);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

v8::Local<v8::Value> wrap(OpCall& call, RenderProcedure render, std::size_t depth) {
    return wrap_element(call, make_element(std::move(render), depth));
}

// The start of every builder over a list: the build frame, the depth checked, then the
// children moved out (a refused build leaves the list as it was).
struct ListChildren {
    // Keeps the isolate marked as building while the caller reads props, so the struct must
    // outlive those reads.
    BuildFrame frame;
    std::vector<Element> children;
    std::size_t depth = 1;
};

std::expected<ListChildren, OpError> start_list(OpCall& call, ElementList& list) {
    auto frame = BuildFrame::enter(call);
    if (!frame) return std::unexpected(frame.error());
    // Measured before take(), which moves the items out of the list.
    auto depth = depth_over(list.items());
    if (!depth) return std::unexpected(depth_error(depth.error()));
    return ListChildren{.frame = std::move(*frame), .children = list.take(), .depth = *depth};
}

// Shared by columns and rows, which differ only in the props type P. The list's children are used
// up by the build, but the resulting element can render many times because the lambda keeps them
// and calls their render procedures anew.
template <typename P>
Built build_line(OpCall& call, Wrapped<ElementList> list, v8::Local<v8::Object> props) {
    auto start = start_list(call, *list.payload);
    if (!start) return std::unexpected(start.error());
    std::vector<Element> children = std::move(start->children);
    const PropReader reader = start->frame.reader(props);
    PropAppliers appliers;
    read_size_props(reader, appliers);
    add_applier(appliers, reader.number("spacing", NumberKind::Size), &set_spacing<P>);
    add_applier(appliers, reader.number("padding", NumberKind::Size), &set_padding<P>);
    auto render = [children = std::move(children), appliers = std::move(appliers)]() -> NodePtr {
        auto node = node_of(P{});
        // The children may widen the node's size, so they are rendered before the appliers; an
        // explicit width or height then has the last word.
        node->children = render_children(children, *node);
        apply_all(appliers, *node);
        return node;
    };
    return wrap(call, std::move(render), start->depth);
}

Built op_tarvex_widget_build_column(OpCall& call, Wrapped<ElementList> list,
                                    v8::Local<v8::Object> props) {
    return build_line<el::ColumnProps>(call, list, props);
}

Built op_tarvex_widget_build_row(OpCall& call, Wrapped<ElementList> list,
                                 v8::Local<v8::Object> props) {
    return build_line<el::RowProps>(call, list, props);
}

// Unlike a column or row, a stack does not grow to enclose its children. If the first child
// renders with zero width and the second does not, the second is the one that sizes the stack.
Built op_tarvex_widget_build_stack(OpCall& call, Wrapped<ElementList> list,
                                   v8::Local<v8::Object> props) {
    auto start = start_list(call, *list.payload);
    if (!start) return std::unexpected(start.error());
    std::vector<Element> children = std::move(start->children);
    PropAppliers appliers;
    read_size_props(start->frame.reader(props), appliers);
    auto render = [children = std::move(children), appliers = std::move(appliers)]() -> NodePtr {
        auto node = node_of(el::StackProps{});
        for (const Element& child : children) {
            NodePtr layer = (*child.render)();
            if (!layer || layer->width.is_zero() || layer->height.is_zero()) continue;
            // The first layer kept sizes the stack.
            if (node->children.empty()) {
                // Has to happen before the push below, which moves the layer away and makes the
                // children non-empty.
                node->width = layer->width.fluid();
                node->height = layer->height.fluid();
            }
            node->children.push_back(std::move(layer));
        }
        apply_all(appliers, *node);
        return node;
    };
    return wrap(call, std::move(render), start->depth);
}

// The start of every builder over one child: the build frame and the child's depth checked.
struct OneChild {
    BuildFrame frame;
    Element child;
    std::size_t depth = 1;
};

// The child is copied, not taken, so the script's element stays usable and can be placed in
// several parents. As with lists, nothing is built when a builder is already reading props or the
// depth check fails.
std::expected<OneChild, OpError> start_one_child(OpCall& call, const Element& child) {
    auto frame = BuildFrame::enter(call);
    if (!frame) return std::unexpected(frame.error());
    auto depth = depth_over(std::span(&child, 1));
    if (!depth) return std::unexpected(depth_error(depth.error()));
    return OneChild{.frame = std::move(*frame), .child = child, .depth = *depth};
}

// Replaces the whole container style, not just its background, and so leaves the text color unset.
void set_background(Node& node, const el::Color& color) {
    std::get<el::ContainerProps>(node.props).style =
        el::ContainerStyle{.text_color = std::nullopt, .background = el::Background(color)};
}

Built op_tarvex_widget_build_container(OpCall& call, v8::Local<v8::Object> props,
                                       Wrapped<Element> child) {
    auto start = start_one_child(call, *child.payload);
    if (!start) return std::unexpected(start.error());
    const Element content = start->child;
    const PropReader reader = start->frame.reader(props);
    PropAppliers appliers;
    read_size_props(reader, appliers);
    // Alignments are captured as plain values at build time and stay the same for each render of
    // this element.
    if (auto align = reader.horizontal_alignment("align_x")) {
        appliers.push_back([align = *align](Node& node) {
            std::get<el::ContainerProps>(node.props).align_x = align;
        });
    }
    if (auto align = reader.vertical_alignment("align_y")) {
        appliers.push_back([align = *align](Node& node) {
            std::get<el::ContainerProps>(node.props).align_y = align;
        });
    }
    add_applier(appliers, reader.color("background"), &set_background);
    auto render = [content, appliers = std::move(appliers)] {
        return around(el::ContainerProps{}, (*content.render)(), appliers);
    };
    return wrap(call, std::move(render), start->depth);
}

// A shrinking size on the axis that does not scroll fills when the content fills it.
void fit_cross_axis(Node& node) {
    const NodePtr& content = node.children.front();
    const auto direction = std::get<el::ScrollableProps>(node.props).direction;
    if (direction == el::ScrollDirection::Vertical) node.width = node.width.enclose(content->width);
    if (direction == el::ScrollDirection::Horizontal) {
        node.height = node.height.enclose(content->height);
    }
}

Built op_tarvex_widget_build_scrollable(OpCall& call, v8::Local<v8::Object> props,
                                        Wrapped<Element> child) {
    auto start = start_one_child(call, *child.payload);
    if (!start) return std::unexpected(start.error());
    const Element content = start->child;
    const PropReader reader = start->frame.reader(props);
    PropAppliers appliers;
    read_size_props(reader, appliers);
    // A missing keyword and an unknown one both end up matching neither branch, which keeps the
    // default direction of ScrollableProps.
    const std::string direction = reader.keyword("direction").value_or(std::string());
    if (direction == "horizontal") {
        // The direction must change before the fit, because the fit picks its axis from it. For a
        // horizontal scrollable, that is the height.
        appliers.push_back([](Node& node) {
            std::get<el::ScrollableProps>(node.props).direction = el::ScrollDirection::Horizontal;
            fit_cross_axis(node);
        });
    } else if (direction == "both") {
        appliers.push_back([](Node& node) {
            std::get<el::ScrollableProps>(node.props).direction = el::ScrollDirection::Both;
        });
    }
    // The anchor applies to one axis. Only a purely horizontal scrollable anchors its horizontal
    // axis; with direction "both" and anchor "end", the vertical axis goes to the end and the
    // horizontal one keeps its default.
    if (reader.keyword("anchor") == std::optional<std::string>("end")) {
        if (direction == "horizontal") {
            appliers.push_back([](Node& node) {
                std::get<el::ScrollableProps>(node.props).horizontal.anchor = el::Anchor::End;
            });
        } else {
            appliers.push_back([](Node& node) {
                std::get<el::ScrollableProps>(node.props).vertical.anchor = el::Anchor::End;
            });
        }
    }
    auto render = [content, appliers = std::move(appliers)]() -> NodePtr {
        auto node = node_of(el::ScrollableProps{});
        node->children.push_back((*content.render)());
        // Runs before the appliers, so a width or height prop replaces the fitted size. The
        // horizontal applier then fits once more for its own direction.
        fit_cross_axis(*node);
        apply_all(appliers, *node);
        return node;
    };
    return wrap(call, std::move(render), start->depth);
}

// One piece of a Text: given once, or a bound store value shown through its format.
using TextPart = std::variant<std::string, ResolvedBinding>;

// Tests only the shape: an object whose marker property is a number. Whether the id resolves is
// decided later, and a failed lookup of the marker counts as no token.
bool is_token_shaped(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
    if (!value->IsObject()) return false;
    v8::Local<v8::Value> id;
    return lookup_prop(context, value.As<v8::Object>(), "__tarvexStoreBinding").ToLocal(&id) &&
           id->IsNumber();
}

// Keeps the parts in order. For the parts "HP " and a token that resolves, the result is a string
// followed by a ResolvedBinding.
std::vector<TextPart> read_text_parts(const BuildFrame& frame, v8::Local<v8::Array> parts) {
    const v8::Local<v8::Context> context = frame.context();
    std::vector<TextPart> read;
    read.reserve(parts->Length());
    // The length is read again on each pass, since reading an element may run script that changes
    // the array.
    for (std::uint32_t i = 0; i < parts->Length(); ++i) {
        v8::Local<v8::Value> value;
        // An element that cannot be read adds no part at all.
        if (!lookup_index(context, parts, i).ToLocal(&value)) continue;
        if (is_token_shaped(context, value)) {
            if (auto binding = resolve_store_binding(context, frame.lookup(), value)) {
                read.emplace_back(std::move(*binding));
            } else {
                // A token that does not resolve shows as empty text, so the object itself is never
                // turned into text.
                read.emplace_back(std::string());
            }
            continue;
        }
        read.emplace_back(script_text(context, value).value_or(std::string()));
    }
    return read;
}

void set_text_color(Node& node, const el::Color& color) {
    std::get<el::TextProps>(node.props).color = color;
}
void set_text_size(Node& node, const float& size) {
    std::get<el::TextProps>(node.props).size = size;
}

Built op_tarvex_widget_build_text(OpCall& call, v8::Local<v8::Object> props,
                                  v8::Local<v8::Array> parts) {
    auto frame = BuildFrame::enter(call);
    if (!frame) return std::unexpected(frame.error());
    const PropReader reader = frame->reader(props);
    PropAppliers appliers;
    add_applier(appliers, reader.color("color"), &set_text_color);
    add_applier(appliers, reader.number("size", NumberKind::Size), &set_text_size);
    std::vector<TextPart> pieces = read_text_parts(*frame, parts);
    std::optional<std::string> joined;
    // Text without bindings is joined once here instead of on each render: "a" and "b" become
    // "ab". An empty parts array also passes this test and gives an empty joined string.
    if (std::all_of(pieces.begin(), pieces.end(), [](const TextPart& part) {
            return std::holds_alternative<std::string>(part);
        })) {
        joined.emplace();
        for (const TextPart& part : pieces)
            *joined += std::get<std::string>(part);
        // The joined copy replaces the pieces, so the lambda does not carry both.
        pieces.clear();
    }
    auto render = [pieces = std::move(pieces), joined = std::move(joined),
                   appliers = std::move(appliers)]() -> NodePtr {
        el::TextProps text;
        // Tests whether a joined string exists, not whether it has content, so fixed empty text
        // takes this branch too.
        if (joined) {
            text.content = *joined;
        } else {
            for (const TextPart& part : pieces) {
                if (const auto* fixed = std::get_if<std::string>(&part)) {
                    text.content += *fixed;
                } else {
                    // Formatted anew on each render, which is how a changed store value reaches
                    // the text.
                    text.content += format_bound_value(std::get<ResolvedBinding>(part));
                }
            }
        }
        auto node = node_of(std::move(text));
        apply_all(appliers, *node);
        return node;
    };
    // A text has no child elements, so its depth is always 1.
    return wrap(call, std::move(render), 1);
}

// What a progress bar shows at one render: the range end is the larger of max and min and the
// value is clamped into the range.
struct BarProps {
    std::optional<Bindable<float>> min;
    std::optional<Bindable<float>> max;
    std::optional<Bindable<float>> value;
    std::optional<Bindable<el::Color>> background;
    std::optional<Bindable<el::Color>> color;
    // Length runs along the bar and girth across it, whichever way the bar is turned.
    std::optional<Bindable<el::Length>> length;
    std::optional<Bindable<el::Length>> girth;
    bool vertical = false;
};

// Resolves a prop for the current render. An absent prop gives no value, and the caller adds its
// own default.
template <typename T> std::optional<T> now(const std::optional<Bindable<T>>& prop) {
    if (!prop) return std::nullopt;
    return current_value(*prop);
}

NodePtr render_bar(const BarProps& bar) {
    const float min = now(bar.min).value_or(0);
    // std::clamp is undefined when its lower bound exceeds the upper one, so the end is never
    // allowed below min. With min 50, max 20 and value 30, the end becomes 50 and the value is
    // clamped to 50.
    const float end = std::max(now(bar.max).value_or(100), min);
    const float value = std::clamp(now(bar.value).value_or(0), min, end);
    el::ProgressBarStyle style;
    if (auto track = now(bar.background)) {
        style.track = *track;
    } else {
        // The themed track is looked up at render time, so it follows the styles current at that
        // moment.
        style.track = render::current_widget_styles()->progress_bar.track;
    }
    style.bar = now(bar.color).value_or(el::Color::white());
    style.border = {};
    const el::Length length = now(bar.length).value_or(el::Length::fill());
    const el::Length girth = now(bar.girth).value_or(el::Length::fixed(kDefaultBarGirth));
    auto node = node_of(el::ProgressBarProps{
        .min = min, .max = end, .value = value, .vertical = bar.vertical, .style = style});
    // Turns length and girth back into screen axes. A vertical bar without size props is 30 wide
    // and fills the height.
    node->width = bar.vertical ? girth : length;
    node->height = bar.vertical ? length : girth;
    return node;
}

Built op_tarvex_widget_build_progress_bar(OpCall& call, v8::Local<v8::Object> props) {
    auto frame = BuildFrame::enter(call);
    if (!frame) return std::unexpected(frame.error());
    const PropReader reader = frame->reader(props);
    BarProps bar;
    bar.min = reader.number("min", NumberKind::Any);
    bar.max = reader.number("max", NumberKind::Any);
    bar.value = reader.number("value", NumberKind::Any);
    bar.background = reader.color("background");
    bar.color = reader.color("color");
    // Held under their screen names until the orientation is known. For a vertical bar with width
    // 20 and height 200, the length becomes 200 and the girth 20.
    auto width = reader.length("width");
    auto height = reader.length("height");
    v8::Local<v8::Value> vertical;
    // Follows script truthiness, so 1 or a non-empty string also makes the bar vertical. A failed
    // lookup leaves it horizontal.
    bar.vertical = lookup_prop(frame->context(), props, "vertical").ToLocal(&vertical) &&
                   vertical->BooleanValue(call.isolate());
    // Width and height always mean the on-screen extents; a vertical bar's length is its height.
    bar.length = bar.vertical ? std::move(height) : std::move(width);
    bar.girth = bar.vertical ? std::move(width) : std::move(height);
    return wrap(
        call, [bar = std::move(bar)] { return render_bar(bar); }, 1);
}

// The message shares ownership of the callback handle, so the handle lives at least as long as any
// copy of the message.
el::AnyMessage callback_message(const std::string& token, const SharedCallback& callback,
                                std::vector<std::string> args = {}) {
    return WidgetMessage{WidgetMessage::Callback{token, std::move(args), callback}};
}

// A missing or unknown name falls back to the subtle variant instead of failing the build.
tarvex_theme::styles::ButtonVariant button_variant(const PropReader& reader) {
    using tarvex_theme::styles::ButtonVariant;
    const std::optional<std::string> name = reader.keyword("variant");
    if (!name) return ButtonVariant::Subtle;
    if (*name == "primary") return ButtonVariant::Primary;
    if (*name == "secondary") return ButtonVariant::Secondary;
    if (*name == "link") return ButtonVariant::Link;
    return ButtonVariant::Subtle;
}

Built op_tarvex_widget_build_button(OpCall& call, v8::Local<v8::Object> props,
                                    Wrapped<Element> label, std::string token) {
    auto start = start_one_child(call, *label.payload);
    if (!start) return std::unexpected(start.error());
    const Element content = start->child;
    const PropReader reader = start->frame.reader(props);
    PropAppliers appliers;
    read_size_props(reader, appliers);
    // A value that is not a function gives no handle, and on_press then keeps its default.
    // Otherwise the message is made once here and copied into the node on each render.
    if (SharedCallback on_press = start->frame.callback(props, "onPress")) {
        appliers.push_back([message = callback_message(token, on_press)](Node& node) {
            std::get<el::ButtonProps>(node.props).on_press = message;
        });
    }
    const auto variant = button_variant(reader);
    auto render = [content, variant, appliers = std::move(appliers)] {
        el::ButtonProps button;
        // Only the variant is fixed at build time; the style for it comes from the styles current
        // at each render.
        button.style = render::current_widget_styles()->button(variant);
        return around(std::move(button), (*content.render)(), appliers);
    };
    return wrap(call, std::move(render), start->depth);
}

struct ModalParts {
    Element content;
    std::optional<Bindable<el::Color>> background;
    // Empty when the script gave no onDismiss function; a press on the backdrop then has no
    // message to send.
    std::optional<el::AnyMessage> on_dismiss;
};

// Builds a stack of two layers that both fill the space. The first is a mouse area around the
// colored backdrop, which carries the dismiss message; the second is a box that centers the
// content.
NodePtr render_modal(const ModalParts& modal) {
    const el::Color backdrop_color = now(modal.background).value_or(default_backdrop());
    auto fill_space = node_of(el::SpaceProps{});
    fill_space->width = el::Length::fill();
    fill_space->height = el::Length::fill();
    auto backdrop = node_of(el::ContainerProps{
        .style = el::ContainerStyle{.text_color = std::nullopt,
                                    .background = el::Background(backdrop_color)}});
    backdrop->width = el::Length::fill();
    backdrop->height = el::Length::fill();
    backdrop->children.push_back(std::move(fill_space));
    el::MouseAreaProps area;
    area.on_press = modal.on_dismiss;
    auto pressable = node_of(std::move(area));
    pressable->width = el::Length::fill();
    pressable->height = el::Length::fill();
    pressable->children.push_back(std::move(backdrop));

    // This box is a sibling of the mouse area, not its child, so the content is not nested in the
    // area that dismisses the modal.
    auto box = node_of(
        el::ContainerProps{.align_x = el::Alignment::Center, .align_y = el::Alignment::Center});
    box->width = el::Length::fill();
    box->height = el::Length::fill();
    box->children.push_back((*modal.content.render)());

    auto stack = node_of(el::StackProps{});
    stack->width = el::Length::fill();
    stack->height = el::Length::fill();
    // The order matters: the backdrop is the first layer and the content the one after it.
    stack->children = {std::move(pressable), std::move(box)};
    return stack;
}

Built op_tarvex_widget_build_modal(OpCall& call, v8::Local<v8::Object> props,
                                   Wrapped<Element> content, std::string token) {
    auto start = start_one_child(call, *content.payload);
    if (!start) return std::unexpected(start.error());
    ModalParts modal{.content = start->child,
                     .background = start->frame.reader(props).color("background"),
                     .on_dismiss = {}};
    // Read while the frame in start is still alive, as callback() needs it both for the lookup and
    // for the callback table.
    if (SharedCallback on_dismiss = start->frame.callback(props, "onDismiss")) {
        modal.on_dismiss = callback_message(token, on_dismiss);
    }
    return wrap(
        call, [modal = std::move(modal)] { return render_modal(modal); }, start->depth);
}

struct MarkdownParts {
    std::optional<Bindable<float>> size;
    // Obtained from the source once at build time and shared, so a render passes on this document
    // instead of the source text.
    std::shared_ptr<const tarvex_toolkit::markdown::Document> document;
    render::LinkAction links;
};

// The size may be bound and is resolved per render, while the document and the link action stay as
// they were built.
NodePtr render_markdown(const MarkdownParts& markdown) {
    return render::render_script_markdown(
        *markdown.document, now(markdown.size).value_or(kDefaultMarkdownSize), markdown.links);
}

// The script API's default link handler carries this mark; its links are left to the GUI.
bool is_default_link_handler(const BuildFrame& frame, v8::Local<v8::Object> props) {
    // A missing onLink, or one that is not a function, is not the default handler.
    v8::Local<v8::Value> handler;
    if (!lookup_prop(frame.context(), props, "onLink").ToLocal(&handler) ||
        !handler->IsFunction()) {
        return false;
    }
    v8::Local<v8::Value> mark;
    return lookup_prop(frame.context(), handler.As<v8::Object>(), "__tarvexDefaultLink")
               .ToLocal(&mark) &&
           mark->IsTrue();
}

// The destinations some link shows under a label other than the destination itself.
std::shared_ptr<const std::set<std::string>> relabelled_links(std::string_view source) {
    auto relabelled = std::make_shared<std::set<std::string>>();
    for (const markdown_links::MarkdownLink& link : markdown_links::extract_markdown_links(source))
        if (link.label != link.url) relabelled->insert(link.url);
    return relabelled;
}

Built op_tarvex_widget_build_markdown(OpCall& call, v8::Local<v8::Object> props, std::string source,
                                      std::string token) {
    auto frame = BuildFrame::enter(call);
    if (!frame) return std::unexpected(frame.error());
    // The token is moved out here, but the source is not, because the relabelled links are
    // extracted from it below.
    MarkdownParts markdown{.size = frame->reader(props).number("size", NumberKind::Size),
                           .document = markdown_links::intern_markdown_document(source),
                           .links = {.token = std::move(token)}};
    if (is_default_link_handler(*frame, props)) {
        // The default handler takes no slot in the callback table; the link action carries the
        // relabelled destinations instead.
        markdown.links.default_relabelled = relabelled_links(source);
    } else {
        markdown.links.on_link = frame->callback(props, "onLink");
    }
    return wrap(
        call, [markdown = std::move(markdown)] { return render_markdown(markdown); }, 1);
}

// Returns a new array with one object per link, holding its label and url, in the order they were
// extracted. No links give an empty array.
tarvex_platform::Result<v8::Local<v8::Value>>
op_tarvex_widget_extract_markdown_links(OpCall& call, std::string source) {
    const std::vector<markdown_links::MarkdownLink> links =
        markdown_links::extract_markdown_links(source);
    v8::Isolate* isolate = call.isolate();
    const v8::Local<v8::Context> context = call.context();
    v8::Local<v8::Array> array = v8::Array::New(isolate, static_cast<int>(links.size()));
    for (std::uint32_t i = 0; i < links.size(); ++i) {
        v8::Local<v8::Object> link = v8::Object::New(isolate);
        v8::Local<v8::String> label;
        v8::Local<v8::String> url;
        // Each of these steps can fail inside V8. The first failure ends the whole call with an
        // error, so a script never receives a partly filled array.
        if (!tarvex_jsrt::convert::make_string(isolate, links[i].label).ToLocal(&label) ||
            !tarvex_jsrt::convert::make_string(isolate, links[i].url).ToLocal(&url) ||
            link->Set(context, tarvex_jsrt::convert::make_string(isolate, "label").ToLocalChecked(),
                      label)
                .IsNothing() ||
            link->Set(context, tarvex_jsrt::convert::make_string(isolate, "url").ToLocalChecked(),
                      url)
                .IsNothing() ||
            array->Set(context, i, link).IsNothing()) {
            return std::unexpected(tarvex_platform::Error("widgets: could not build the links"));
        }
    }
    return array;
}

} // namespace

// Pairs each op function with the name it is registered under. A new builder needs an entry here
// as well as its function.
std::vector<tarvex_jsrt::runtime::OpDecl> builder_ops() {
    using tarvex_jsrt::ops::sync_op;
    return {
        sync_op<op_tarvex_widget_build_column>("op_tarvex_widget_build_column"),
        sync_op<op_tarvex_widget_build_container>("op_tarvex_widget_build_container"),
        sync_op<op_tarvex_widget_build_row>("op_tarvex_widget_build_row"),
        sync_op<op_tarvex_widget_build_stack>("op_tarvex_widget_build_stack"),
        sync_op<op_tarvex_widget_build_text>("op_tarvex_widget_build_text"),
        sync_op<op_tarvex_widget_build_progress_bar>("op_tarvex_widget_build_progress_bar"),
        sync_op<op_tarvex_widget_build_button>("op_tarvex_widget_build_button"),
        sync_op<op_tarvex_widget_build_scrollable>("op_tarvex_widget_build_scrollable"),
        sync_op<op_tarvex_widget_build_markdown>("op_tarvex_widget_build_markdown"),
        sync_op<op_tarvex_widget_build_modal>("op_tarvex_widget_build_modal"),
        sync_op<op_tarvex_widget_extract_markdown_links>("op_tarvex_widget_extract_markdown_links"),
    };
}

} // namespace tarvex_widgets::extension
