#pragma once

#include "element/node.hpp"

#include <algorithm>
#include <concepts>
#include <initializer_list>
#include <type_traits>
#include <utility>

namespace tarvex_toolkit::element {

/// A view's tree of elements whose controls produce messages of type `M`.
///
/// A light value: copying shares the immutable nodes. Views build a new tree after every
/// update; the reconciler turns it into Qt widgets. Tests inspect it with `find_by_id` and
/// friends (`inspect.hpp`) without any display.
template <typename M> class Element {
public:
    static_assert(std::is_copy_constructible_v<M>,
                  "a message is copied into each handler and may be sent many times");
    using Message = M;

    /// An empty element: a space of size 0, left out of rows, columns and stacks.
    Element();
    /// Wraps an untyped node whose messages are all of type `M` (for builders).
    explicit Element(NodePtr node) : node_(std::move(node)) {}
    /// A child whose message converts to `M` (an alternative of a variant `M`) fits as is.
    template <typename N>
    requires(!std::is_same_v<N, M> && std::is_convertible_v<N, M>) Element(const Element<N>& child)
        : Element(child.map([](N message) { return M(std::move(message)); })) {}

    const Node& node() const { return *node_; }
    const NodePtr& shared_node() const { return node_; }

    /// This element with every message `m` it produces turned into `f(m)`.
    template <typename F>
    requires std::invocable<const F&, M> Element<std::invoke_result_t<const F&, M>> map(F f)
    const;

private:
    NodePtr node_{};
};

namespace detail {

/// A map node over `child`, as big as the child.
NodePtr map_node(NodePtr child, MapFunction map);

template <typename M, typename Arg, typename F> Handler<Arg> make_handler(F f) {
    return [f = std::move(f)](Arg arg) -> AnyMessage { return AnyMessage(M(f(std::move(arg)))); };
}

template <typename M> std::vector<NodePtr> nodes_of(std::vector<Element<M>> elements) {
    std::vector<NodePtr> nodes;
    nodes.reserve(elements.size());
    for (Element<M>& element : elements) {
        nodes.push_back(element.shared_node());
    }
    return nodes;
}

/// Setters shared by every builder. A builder owns its node until converted to an
/// `Element`; a setter called after that copies the node first, so elements stay immutable.
template <typename Self, typename P> class Builder {
public:
    /// Explicit identity for the reconciler and widget operations; unique within a window.
    Self& id(std::string id) {
        edit().id = std::move(id);
        return self();
    }
    Self& width(Length width) {
        edit().width = width;
        return self();
    }
    Self& height(Length height) {
        edit().height = height;
        return self();
    }
    /// Caps the width; non-finite or negative values leave it unbounded or 0.
    Self& max_width(double pixels) {
        edit().max_width = sanitize_pixels(pixels, kUnbounded);
        return self();
    }
    Self& max_height(double pixels) {
        edit().max_height = sanitize_pixels(pixels, kUnbounded);
        return self();
    }

    const Node& node() const { return *node_; }
    NodePtr shared_node() const { return node_; }

protected:
    explicit Builder(P props) : node_(std::make_shared<Node>()) { node_->props = std::move(props); }

    Node& edit() {
        if (node_.use_count() > 1) node_ = std::make_shared<Node>(*node_);
        return *node_;
    }
    P& props() { return std::get<P>(edit().props); }
    Self& self() { return static_cast<Self&>(*this); }

    /// Widens a shrinking size to fill where `child` fills.
    void enclose(const Node& child) {
        Node& node = edit();
        node.width = node.width.enclose(child.width.fluid());
        node.height = node.height.enclose(child.height.fluid());
    }
    void push_child(NodePtr child) {
        enclose(*child);
        edit().children.push_back(std::move(child));
    }

private:
    std::shared_ptr<Node> node_{};
};

/// A builder whose element produces no message, so it fits into a tree of any message type.
template <typename Self, typename P> class Plain : public Builder<Self, P> {
public:
    template <typename M> operator Element<M>() const { return Element<M>(this->shared_node()); }

protected:
    using Builder<Self, P>::Builder;
};

/// A builder whose element produces messages of type `M`.
template <typename M, typename Self, typename P> class Typed : public Builder<Self, P> {
public:
    operator Element<M>() const { return Element<M>(this->shared_node()); }
    Element<M> into() const { return Element<M>(this->shared_node()); }

protected:
    using Builder<Self, P>::Builder;
};

} // namespace detail

class Text : public detail::Plain<Text, TextProps> {
public:
    explicit Text(std::string content) : Plain(TextProps{}) {
        props().content = std::move(content);
    }

    Text& size(double pixels) {
        props().size = sanitize_pixels(pixels);
        return *this;
    }
    Text& font(Font font) {
        props().font = std::move(font);
        return *this;
    }
    Text& color(Color color) {
        props().color = color;
        return *this;
    }
    Text& line_height(LineHeight line_height) {
        props().line_height = line_height;
        return *this;
    }
    Text& align_x(Alignment alignment) {
        props().align_x = alignment;
        return *this;
    }
    Text& align_y(Alignment alignment) {
        props().align_y = alignment;
        return *this;
    }
    Text& wrapping(Wrapping wrapping) {
        props().wrapping = wrapping;
        return *this;
    }
};

inline Text text(std::string content) { return Text(std::move(content)); }

class Space : public detail::Plain<Space, SpaceProps> {
public:
    Space(Length width, Length height) : Plain(SpaceProps{}) {
        this->width(width);
        this->height(height);
    }
};

inline Space space(Length width, Length height) { return Space(width, height); }
/// Fills the room left in a row.
inline Space horizontal_space() { return Space(fill, shrink); }
/// Fills the room left in a column.
inline Space vertical_space() { return Space(shrink, fill); }

class Rule : public detail::Plain<Rule, RuleProps> {
public:
    Rule(Axis axis, double thickness) : Plain(RuleProps{}) {
        const float pixels = sanitize_pixels(thickness, 1);
        props().axis = axis;
        props().thickness = pixels;
        if (axis == Axis::Horizontal) {
            width(fill).height(Length::fixed(pixels));
        } else {
            width(Length::fixed(pixels)).height(fill);
        }
    }
    Rule& style(RuleStyle style) {
        props().style = style;
        return *this;
    }
};

inline Rule horizontal_rule(double thickness = 1) { return Rule(Axis::Horizontal, thickness); }
inline Rule vertical_rule(double thickness = 1) { return Rule(Axis::Vertical, thickness); }

template <typename M> class Row : public detail::Typed<M, Row<M>, RowProps> {
public:
    explicit Row(std::vector<Element<M>> children = {}) : Row::Typed(RowProps{}) {
        for (Element<M>& child : children) {
            push(std::move(child));
        }
    }
    Row& push(Element<M> child) {
        this->push_child(child.shared_node());
        return *this;
    }
    Row& spacing(double pixels) {
        this->props().spacing = sanitize_pixels(pixels);
        return *this;
    }
    Row& padding(Padding padding) {
        this->props().padding = padding;
        return *this;
    }
    Row& padding(double pixels) { return padding(Padding::all(pixels)); }
    /// Cross-axis alignment of the children.
    Row& align_y(Alignment alignment) {
        this->props().align_y = alignment;
        return *this;
    }
};

template <typename M> Row<M> row(std::vector<Element<M>> children = {}) {
    return Row<M>(std::move(children));
}

template <typename M> class Column : public detail::Typed<M, Column<M>, ColumnProps> {
public:
    explicit Column(std::vector<Element<M>> children = {}) : Column::Typed(ColumnProps{}) {
        for (Element<M>& child : children) {
            push(std::move(child));
        }
    }
    Column& push(Element<M> child) {
        this->push_child(child.shared_node());
        return *this;
    }
    Column& spacing(double pixels) {
        this->props().spacing = sanitize_pixels(pixels);
        return *this;
    }
    Column& padding(Padding padding) {
        this->props().padding = padding;
        return *this;
    }
    Column& padding(double pixels) { return padding(Padding::all(pixels)); }
    /// Cross-axis alignment of the children.
    Column& align_x(Alignment alignment) {
        this->props().align_x = alignment;
        return *this;
    }
    /// See `ColumnProps::reuse_children`.
    Column& reuse_children() {
        this->props().reuse_children = true;
        return *this;
    }
};

template <typename M> Column<M> column(std::vector<Element<M>> children = {}) {
    return Column<M>(std::move(children));
}

/// A column whose children are matched across rebuilds by key instead of position.
template <typename M> class KeyedColumn : public detail::Typed<M, KeyedColumn<M>, ColumnProps> {
public:
    KeyedColumn() : KeyedColumn::Typed(ColumnProps{}) {}
    /// Keys are unique among the children; a repeated key is matched by position instead.
    KeyedColumn& push(std::string key, Element<M> child) {
        this->props().keys.push_back(std::move(key));
        this->push_child(child.shared_node());
        return *this;
    }
    KeyedColumn& spacing(double pixels) {
        this->props().spacing = sanitize_pixels(pixels);
        return *this;
    }
    KeyedColumn& padding(Padding padding) {
        this->props().padding = padding;
        return *this;
    }
    KeyedColumn& align_x(Alignment alignment) {
        this->props().align_x = alignment;
        return *this;
    }
    /// See `ColumnProps::reuse_children`.
    KeyedColumn& reuse_children() {
        this->props().reuse_children = true;
        return *this;
    }
};

template <typename M> KeyedColumn<M> keyed_column() { return KeyedColumn<M>(); }

template <typename M> class Container : public detail::Typed<M, Container<M>, ContainerProps> {
public:
    explicit Container(Element<M> child) : Container::Typed(ContainerProps{}) {
        this->push_child(child.shared_node());
    }
    Container& padding(Padding padding) {
        this->props().padding = padding;
        return *this;
    }
    Container& padding(double pixels) { return padding(Padding::all(pixels)); }
    Container& align_x(Alignment alignment) {
        this->props().align_x = alignment;
        return *this;
    }
    Container& align_y(Alignment alignment) {
        this->props().align_y = alignment;
        return *this;
    }
    /// Fills both axes and centres the child in them.
    Container& center() {
        this->width(fill).height(fill);
        return align_x(Alignment::Center).align_y(Alignment::Center);
    }
    Container& clip(bool clip = true) {
        this->props().clip = clip;
        return *this;
    }
    Container& style(Shared<ContainerStyle> style) {
        this->props().style = std::move(style);
        return *this;
    }
};

template <typename M> Container<M> container(Element<M> child) {
    return Container<M>(std::move(child));
}

template <typename M> class Stack : public detail::Typed<M, Stack<M>, StackProps> {
public:
    explicit Stack(std::vector<Element<M>> layers = {}) : Stack::Typed(StackProps{}) {
        for (Element<M>& layer : layers) {
            push(std::move(layer));
        }
    }
    /// Adds a layer on top. The stack takes its size from the first layer.
    Stack& push(Element<M> layer) {
        if (this->node().children.empty()) {
            this->enclose(layer.node());
        }
        this->edit().children.push_back(layer.shared_node());
        return *this;
    }
};

template <typename M> Stack<M> stack(std::vector<Element<M>> layers = {}) {
    return Stack<M>(std::move(layers));
}

template <typename M> class Scrollable : public detail::Typed<M, Scrollable<M>, ScrollableProps> {
public:
    explicit Scrollable(Element<M> child) : Scrollable::Typed(ScrollableProps{}) {
        this->edit().children.push_back(child.shared_node());
        fit_cross_axis();
    }
    Scrollable& direction(ScrollDirection direction) {
        this->props().direction = direction;
        fit_cross_axis();
        return *this;
    }
    Scrollable& vertical_scrollbar(Scrollbar scrollbar) {
        this->props().vertical = scrollbar;
        return *this;
    }
    Scrollable& horizontal_scrollbar(Scrollbar scrollbar) {
        this->props().horizontal = scrollbar;
        return *this;
    }
    /// Keeps the end of the content in view while it grows, until the user scrolls away.
    Scrollable& anchor_end() {
        this->props().vertical.anchor = Anchor::End;
        return *this;
    }
    Scrollable& style(Shared<ScrollableStyle> style) {
        this->props().style = std::move(style);
        return *this;
    }

private:
    // The axis that does not scroll follows the child: a filling child makes it fill.
    void fit_cross_axis() {
        const Node& child = *this->node().children.front();
        Node& node = this->edit();
        switch (std::get<ScrollableProps>(node.props).direction) {
        case ScrollDirection::Vertical:
            node.width = node.width.enclose(child.width.fluid());
            return;
        case ScrollDirection::Horizontal:
            node.height = node.height.enclose(child.height.fluid());
            return;
        case ScrollDirection::Both:
            return;
        }
    }
};

template <typename M> Scrollable<M> scrollable(Element<M> child) {
    return Scrollable<M>(std::move(child));
}

template <typename M> class Flow : public detail::Typed<M, Flow<M>, FlowProps> {
public:
    explicit Flow(std::vector<Element<M>> children = {}) : Flow::Typed(FlowProps{}) {
        for (Element<M>& child : children) {
            push(std::move(child));
        }
    }
    Flow& push(Element<M> child) {
        this->edit().children.push_back(child.shared_node());
        return *this;
    }
    /// Room between children on a line.
    Flow& spacing(double pixels) {
        this->props().spacing = sanitize_pixels(pixels);
        return *this;
    }
    /// Room between lines.
    Flow& line_spacing(double pixels) {
        this->props().line_spacing = sanitize_pixels(pixels);
        return *this;
    }
};

/// A wrapping row: children at their own size, a new line when the next would not fit.
template <typename M> Flow<M> flow(std::vector<Element<M>> children = {}) {
    return Flow<M>(std::move(children));
}

template <typename M> class Responsive : public detail::Typed<M, Responsive<M>, ResponsiveProps> {
public:
    template <typename F>
    requires std::invocable<const F&, Size>
    explicit Responsive(F build) : Responsive::Typed(ResponsiveProps{}) {
        this->props().build = [build = std::move(build)](Size size) -> NodePtr {
            return Element<M>(build(size)).shared_node();
        };
        this->width(fill).height(fill);
    }

    /// Sends `f(size)` once the element was rebuilt for a new size, so an update can keep the
    /// room its view was given.
    template <typename F>
    requires std::invocable<const F&, Size> Responsive& on_resize(F f) {
        this->props().on_resize = detail::make_handler<M, Size>(std::move(f));
        return *this;
    }
};

/// An element built from the room it gets, again whenever that room changes.
template <typename M, typename F> Responsive<M> responsive(F build) {
    return Responsive<M>(std::move(build));
}

template <typename M> class Opaque : public detail::Typed<M, Opaque<M>, OpaqueProps> {
public:
    explicit Opaque(Element<M> child) : Opaque::Typed(OpaqueProps{}) {
        this->push_child(child.shared_node());
    }
};

/// `child`, taking every pointer event over its bounds so layers below see none.
template <typename M> Opaque<M> opaque(Element<M> child) { return Opaque<M>(std::move(child)); }

template <typename M> class MouseArea : public detail::Typed<M, MouseArea<M>, MouseAreaProps> {
public:
    explicit MouseArea(Element<M> child) : MouseArea::Typed(MouseAreaProps{}) {
        this->push_child(child.shared_node());
    }
    MouseArea& on_press(M message) { return set(&MouseAreaProps::on_press, std::move(message)); }
    MouseArea& on_release(M message) {
        return set(&MouseAreaProps::on_release, std::move(message));
    }
    /// Sent after the second press's own `on_press`.
    MouseArea& on_double_click(M message) {
        return set(&MouseAreaProps::on_double_click, std::move(message));
    }
    MouseArea& on_right_press(M message) {
        return set(&MouseAreaProps::on_right_press, std::move(message));
    }
    MouseArea& on_right_release(M message) {
        return set(&MouseAreaProps::on_right_release, std::move(message));
    }
    MouseArea& on_middle_press(M message) {
        return set(&MouseAreaProps::on_middle_press, std::move(message));
    }
    MouseArea& on_middle_release(M message) {
        return set(&MouseAreaProps::on_middle_release, std::move(message));
    }
    MouseArea& on_enter(M message) { return set(&MouseAreaProps::on_enter, std::move(message)); }
    MouseArea& on_exit(M message) { return set(&MouseAreaProps::on_exit, std::move(message)); }
    /// `f(point)` with the pointer position inside the area.
    template <typename F>
    requires std::invocable<const F&, Point> MouseArea& on_move(F f) {
        this->props().on_move = detail::make_handler<M, Point>(std::move(f));
        return *this;
    }
    template <typename F>
    requires std::invocable<const F&, ScrollDelta> MouseArea& on_scroll(F f) {
        this->props().on_scroll = detail::make_handler<M, ScrollDelta>(std::move(f));
        return *this;
    }
    /// The pointer's shape while over the area.
    MouseArea& cursor(CursorShape shape) {
        this->props().cursor = shape;
        return *this;
    }

private:
    MouseArea& set(std::optional<AnyMessage> MouseAreaProps::*field, M message) {
        this->props().*field = AnyMessage(std::move(message));
        return *this;
    }
};

/// Reports what the pointer does over `child` that `child` itself did not take.
template <typename M> MouseArea<M> mouse_area(Element<M> child) {
    return MouseArea<M>(std::move(child));
}

template <typename M> class Tooltip : public detail::Typed<M, Tooltip<M>, TooltipProps> {
public:
    Tooltip(Element<M> content, Element<M> tip, TooltipPosition position)
        : Tooltip::Typed(TooltipProps{}) {
        this->props().position = position;
        this->push_child(content.shared_node());
        this->edit().children.push_back(tip.shared_node());
    }
    Tooltip& gap(double pixels) {
        this->props().gap = sanitize_pixels(pixels);
        return *this;
    }
    Tooltip& padding(double pixels) {
        this->props().padding = Padding::all(pixels);
        return *this;
    }
    Tooltip& style(Shared<ContainerStyle> style) {
        this->props().style = std::move(style);
        return *this;
    }
};

/// `content` showing `tip` beside it while hovered, kept inside the screen.
template <typename M>
Tooltip<M> tooltip(Element<M> content, Element<M> tip,
                   TooltipPosition position = TooltipPosition::Bottom) {
    return Tooltip<M>(std::move(content), std::move(tip), position);
}

template <typename M> class RichText : public detail::Typed<M, RichText<M>, RichTextProps> {
public:
    explicit RichText(std::vector<Span> spans) : RichText::Typed(RichTextProps{}) {
        this->props().spans = std::move(spans);
    }
    /// `f(link)` is sent when a span with a link is clicked.
    template <typename F>
    requires std::invocable<const F&, std::string> RichText& on_link(F f) {
        this->props().on_link = detail::make_handler<M, std::string>(std::move(f));
        return *this;
    }
    /// The same with a handler already untyped (for composite views such as markdown).
    RichText& on_link_handler(Handler<std::string> handler) {
        this->props().on_link = std::move(handler);
        return *this;
    }
    RichText& size(double pixels) {
        this->props().size = sanitize_pixels(pixels);
        return *this;
    }
    RichText& font(Font font) {
        this->props().font = std::move(font);
        return *this;
    }
    RichText& color(Color color) {
        this->props().color = color;
        return *this;
    }
    RichText& line_height(LineHeight line_height) {
        this->props().line_height = line_height;
        return *this;
    }
    RichText& align_x(Alignment alignment) {
        this->props().align_x = alignment;
        return *this;
    }
    RichText& wrapping(Wrapping wrapping) {
        this->props().wrapping = wrapping;
        return *this;
    }
};

template <typename M> RichText<M> rich_text(std::vector<Span> spans) {
    return RichText<M>(std::move(spans));
}

/// A plain span of `text`.
inline Span span(std::string text) {
    Span made;
    made.text = std::move(text);
    return made;
}

/// One choice of a group: selected when `value == selected`; picking it sends
/// `f(value)`.
template <typename M> class Radio : public detail::Typed<M, Radio<M>, RadioProps> {
public:
    template <typename V, typename F>
    requires std::invocable<const F&, V> Radio(std::string label, V value,
                                               const std::optional<V>& selected, F f)
        : Radio::Typed(RadioProps{}) {
        this->props().label = std::move(label);
        this->props().selected = selected.has_value() && *selected == value;
        this->props().on_select = AnyMessage(M(f(std::move(value))));
    }
    /// Drawn disabled and never sends.
    Radio& disabled() {
        this->props().on_select.reset();
        return *this;
    }
    Radio& size(double pixels) {
        this->props().size = sanitize_pixels(pixels, 16);
        return *this;
    }
    Radio& spacing(double pixels) {
        this->props().spacing = sanitize_pixels(pixels);
        return *this;
    }
    Radio& text_size(double pixels) {
        this->props().text_size = sanitize_pixels(pixels);
        return *this;
    }
    Radio& style(Shared<CheckboxStyle> style) {
        this->props().style = std::move(style);
        return *this;
    }
};

template <typename M, typename V, typename F>
Radio<M> radio(std::string label, V value, const std::optional<V>& selected, F f) {
    return Radio<M>(std::move(label), std::move(value), selected, std::move(f));
}

template <typename M> class Toggler : public detail::Typed<M, Toggler<M>, TogglerProps> {
public:
    Toggler(std::string label, bool toggled) : Toggler::Typed(TogglerProps{}) {
        this->props().label = std::move(label);
        this->props().toggled = toggled;
    }
    template <typename F>
    requires std::invocable<const F&, bool> Toggler& on_toggle(F f) {
        this->props().on_toggle = detail::make_handler<M, bool>(std::move(f));
        return *this;
    }
    Toggler& size(double pixels) {
        this->props().size = sanitize_pixels(pixels, 20);
        return *this;
    }
    Toggler& spacing(double pixels) {
        this->props().spacing = sanitize_pixels(pixels);
        return *this;
    }
    Toggler& text_size(double pixels) {
        this->props().text_size = sanitize_pixels(pixels);
        return *this;
    }
    Toggler& style(Shared<CheckboxStyle> style) {
        this->props().style = std::move(style);
        return *this;
    }
};

template <typename M> Toggler<M> toggler(std::string label, bool toggled) {
    return Toggler<M>(std::move(label), toggled);
}

template <typename M> class PickList : public detail::Typed<M, PickList<M>, PickListProps> {
public:
    PickList(std::vector<std::string> options, std::optional<std::string> selected)
        : PickList::Typed(PickListProps{}) {
        this->props().options = std::move(options);
        this->props().selected = std::move(selected);
    }
    /// `f(option)` is sent with the option the user picks.
    template <typename F>
    requires std::invocable<const F&, std::string> PickList& on_select(F f) {
        this->props().on_select = detail::make_handler<M, std::string>(std::move(f));
        return *this;
    }
    /// `f(position)` is sent with the position of the option the user picks.
    template <typename F>
    requires std::invocable<const F&, std::size_t> PickList& on_select_index(F f) {
        this->props().on_select_index = detail::make_handler<M, std::size_t>(std::move(f));
        return *this;
    }
    /// Shows the option at `position` (none past the end), even where an earlier one shares
    /// its text.
    PickList& selected_index(std::optional<std::size_t> position) {
        auto& props = this->props();
        if (position && *position >= props.options.size()) position.reset();
        props.selected_index = position;
        props.selected = position ? std::optional(props.options[*position]) : std::nullopt;
        return *this;
    }
    PickList& placeholder(std::string text) {
        this->props().placeholder = std::move(text);
        return *this;
    }
    PickList& text_size(double pixels) {
        this->props().text_size = sanitize_pixels(pixels);
        return *this;
    }
    PickList& padding(Padding padding) {
        this->props().padding = padding;
        return *this;
    }
    PickList& font(Font font) {
        this->props().font = std::move(font);
        return *this;
    }
    PickList& style(Shared<PickListStyle> style) {
        this->props().style = std::move(style);
        return *this;
    }
};

template <typename M>
PickList<M> pick_list(std::vector<std::string> options, std::optional<std::string> selected) {
    return PickList<M>(std::move(options), std::move(selected));
}

template <typename M> class Slider : public detail::Typed<M, Slider<M>, SliderProps> {
public:
    /// A range whose end lies below its start (or is not finite) holds only its start.
    Slider(double min, double max, double value) : Slider::Typed(SliderProps{}) {
        const float low = sanitize_number(min, 0);
        const float high = std::max(low, sanitize_number(max, low));
        this->props().min = low;
        this->props().max = high;
        this->props().value = std::clamp(sanitize_number(value, low), low, high);
        this->width(fill).height(Length::fixed(16));
    }
    template <typename F>
    requires std::invocable<const F&, double> Slider& on_change(F f) {
        this->props().on_change = detail::make_handler<M, double>(std::move(f));
        return *this;
    }
    Slider& on_release(M message) {
        this->props().on_release = AnyMessage(std::move(message));
        return *this;
    }
    /// Values snap to multiples of `step` from the start; non-positive steps do not snap.
    Slider& step(double step) {
        this->props().step = sanitize_number(step, 0);
        return *this;
    }
    Slider& style(Shared<SliderStyle> style) {
        this->props().style = std::move(style);
        return *this;
    }
};

template <typename M> Slider<M> slider(double min, double max, double value) {
    return Slider<M>(min, max, value);
}

class ProgressBar : public detail::Plain<ProgressBar, ProgressBarProps> {
public:
    /// Sanitized like a slider's range; the value is clamped into it.
    ProgressBar(double min, double max, double value) : Plain(ProgressBarProps{}) {
        const float low = sanitize_number(min, 0);
        const float high = std::max(low, sanitize_number(max, low));
        props().min = low;
        props().max = high;
        props().value = std::clamp(sanitize_number(value, low), low, high);
        width(fill).height(Length::fixed(30));
    }
    /// Grows upwards; width and height still mean the size on screen.
    ProgressBar& vertical(bool vertical = true) {
        props().vertical = vertical;
        return *this;
    }
    ProgressBar& style(ProgressBarStyle style) {
        props().style = std::move(style);
        return *this;
    }
};

inline ProgressBar progress_bar(double min, double max, double value) {
    return ProgressBar(min, max, value);
}

class VectorImage : public detail::Plain<VectorImage, VectorImageProps> {
public:
    explicit VectorImage(std::shared_ptr<const std::string> svg) : Plain(VectorImageProps{}) {
        props().svg = std::move(svg);
    }
    /// Draws every painted pixel in `color`, keeping the picture's alpha.
    VectorImage& tint(Color color) {
        props().tint = color;
        return *this;
    }
    VectorImage& rotation(double radians) {
        props().rotation = sanitize_number(radians, 0);
        return *this;
    }
    VectorImage& opacity(double opacity) {
        props().opacity = std::clamp(sanitize_number(opacity, 1), 0.0f, 1.0f);
        return *this;
    }
};

/// An SVG picture; share the bytes (`std::make_shared`) across rebuilds.
inline VectorImage vector_image(std::shared_ptr<const std::string> svg) {
    return VectorImage(std::move(svg));
}

template <typename M> class Button : public detail::Typed<M, Button<M>, ButtonProps> {
public:
    explicit Button(Element<M> content) : Button::Typed(ButtonProps{}) {
        this->push_child(content.shared_node());
    }
    Button& on_press(M message) {
        this->props().on_press = AnyMessage(std::move(message));
        return *this;
    }
    /// Enabled only with a message.
    Button& on_press_maybe(std::optional<M> message) {
        if (!message) {
            this->props().on_press.reset();
            return *this;
        }
        return on_press(std::move(*message));
    }
    Button& padding(Padding padding) {
        this->props().padding = padding;
        return *this;
    }
    Button& padding(double pixels) { return padding(Padding::all(pixels)); }
    Button& style(Shared<ButtonStyle> style) {
        this->props().style = std::move(style);
        return *this;
    }
    Button& clip(bool clip = true) {
        this->props().clip = clip;
        return *this;
    }
};

template <typename M> Button<M> button(Element<M> content) { return Button<M>(std::move(content)); }

template <typename M> class TextInput : public detail::Typed<M, TextInput<M>, TextInputProps> {
public:
    TextInput(std::string placeholder, std::string value) : TextInput::Typed(TextInputProps{}) {
        this->props().placeholder = std::move(placeholder);
        this->props().value = std::move(value);
        this->width(fill);
    }
    /// `f(text)` is sent with the whole new value after each edit.
    template <typename F>
    requires std::invocable<const F&, std::string> TextInput& on_input(F f) {
        this->props().on_input = detail::make_handler<M, std::string>(std::move(f));
        return *this;
    }
    /// Sent on Enter; without it Enter is left to listeners.
    TextInput& on_submit(M message) {
        this->props().on_submit = AnyMessage(std::move(message));
        return *this;
    }
    /// `f(press)` sees key presses first while the input has the focus; a message it returns
    /// swallows the key (for hotkeys and keys bound by the owner).
    template <typename F>
    requires std::invocable<const F&, const event::KeyPressed&> TextInput& on_key_press(F f) {
        this->props().on_key_press =
            [f = std::move(f)](const event::KeyPressed& press) -> std::optional<AnyMessage> {
            std::optional<M> message = f(press);
            if (!message) return std::nullopt;
            return AnyMessage(std::move(*message));
        };
        return *this;
    }
    /// `f(press)` answers, for a press `on_key_press` sent nothing for, whether the input
    /// swallows it anyway: not typed, not left to listeners, nothing sent.
    template <typename F>
    requires std::is_invocable_r_v<bool, const F&, const event::KeyPressed&> TextInput&
    takes_key(F f) {
        this->props().takes_key = std::move(f);
        return *this;
    }
    /// Sent when the input loses the focus or its window is deactivated.
    TextInput& on_blur(M message) {
        this->props().on_blur = AnyMessage(std::move(message));
        return *this;
    }
    /// Read-only, yet focusable and selectable (for text the user must copy).
    TextInput& selectable(bool selectable = true) {
        this->props().selectable = selectable;
        return *this;
    }
    /// Shows bullets instead of the value.
    TextInput& secure(bool secure = true) {
        this->props().secure = secure;
        return *this;
    }
    TextInput& padding(Padding padding) {
        this->props().padding = padding;
        return *this;
    }
    TextInput& padding(double pixels) { return padding(Padding::all(pixels)); }
    TextInput& size(double pixels) {
        this->props().size = sanitize_pixels(pixels);
        return *this;
    }
    TextInput& font(Font font) {
        this->props().font = std::move(font);
        return *this;
    }
    TextInput& line_height(LineHeight line_height) {
        this->props().line_height = line_height;
        return *this;
    }
    TextInput& style(Shared<TextInputStyle> style) {
        this->props().style = std::move(style);
        return *this;
    }
};

template <typename M> TextInput<M> text_input(std::string placeholder, std::string value) {
    return TextInput<M>(std::move(placeholder), std::move(value));
}

template <typename M> class TextEditor : public detail::Typed<M, TextEditor<M>, TextEditorProps> {
public:
    explicit TextEditor(editor::Content content) : TextEditor::Typed(TextEditorProps{}) {
        this->props().content = std::move(content);
        this->width(fill);
    }
    /// `f(action)` is sent for every key, click and drag; apply it to the content.
    template <typename F>
    requires std::invocable<const F&, editor::Action> TextEditor& on_action(F f) {
        this->props().on_action = detail::make_handler<M, editor::Action>(std::move(f));
        return *this;
    }
    TextEditor& placeholder(std::string text) {
        this->props().placeholder = std::move(text);
        return *this;
    }
    TextEditor& font(Font font) {
        this->props().font = std::move(font);
        return *this;
    }
    TextEditor& size(double pixels) {
        this->props().size = sanitize_pixels(pixels);
        return *this;
    }
    TextEditor& line_height(LineHeight line_height) {
        this->props().line_height = line_height;
        return *this;
    }
    TextEditor& padding(double pixels) {
        this->props().padding = Padding::all(pixels);
        return *this;
    }
    /// Colours the text as `language` ("js", "ts", "txt" or a file extension).
    TextEditor& highlight(std::string language) {
        this->props().highlight = std::move(language);
        return *this;
    }
    TextEditor& style(Shared<TextInputStyle> style) {
        this->props().style = std::move(style);
        return *this;
    }
    /// The scroll bars' look, as a scrollable area takes it.
    TextEditor& scrollbar_style(Shared<ScrollableStyle> style) {
        this->props().scrollbar_style = std::move(style);
        return *this;
    }
};

/// An editor showing `content`; without a fixed height it grows with the text.
template <typename M> TextEditor<M> text_editor(editor::Content content) {
    return TextEditor<M>(std::move(content));
}

template <typename M> class Checkbox : public detail::Typed<M, Checkbox<M>, CheckboxProps> {
public:
    Checkbox(std::string label, bool checked) : Checkbox::Typed(CheckboxProps{}) {
        this->props().label = std::move(label);
        this->props().checked = checked;
    }
    /// `f(checked)` is sent with the new state when the user toggles.
    template <typename F>
    requires std::invocable<const F&, bool> Checkbox& on_toggle(F f) {
        this->props().on_toggle = detail::make_handler<M, bool>(std::move(f));
        return *this;
    }
    Checkbox& box_size(double pixels) {
        this->props().box_size = sanitize_pixels(pixels, 16);
        return *this;
    }
    Checkbox& spacing(double pixels) {
        this->props().spacing = sanitize_pixels(pixels);
        return *this;
    }
    Checkbox& text_size(double pixels) {
        this->props().text_size = sanitize_pixels(pixels);
        return *this;
    }
    Checkbox& font(Font font) {
        this->props().font = std::move(font);
        return *this;
    }
    Checkbox& style(Shared<CheckboxStyle> style) {
        this->props().style = std::move(style);
        return *this;
    }
};

template <typename M> Checkbox<M> checkbox(std::string label, bool checked) {
    return Checkbox<M>(std::move(label), checked);
}

template <typename M>
Element<M>::Element() : node_(Space(Length::fixed(0), Length::fixed(0)).shared_node()) {}

template <typename M> template <typename F>
requires std::invocable<const F&, M> Element<std::invoke_result_t<const F&, M>> Element<M>::map(F f)
const {
    using Parent = std::invoke_result_t<const F&, M>;
    MapFunction map = [f = std::move(f)](AnyMessage message) -> AnyMessage {
        return AnyMessage(Parent(f(std::any_cast<M>(std::move(message)))));
    };
    return Element<Parent>(detail::map_node(node_, std::move(map)));
}

/// Free form of `Element::map`.
template <typename M, typename F> auto map(const Element<M>& element, F f) {
    return element.map(std::move(f));
}

} // namespace tarvex_toolkit::element
