/*
 * Works out how high an element would be at a given width without building its widget, by walking
 * the element tree with the rules the layouts use. measured_height settles the root's own width,
 * then Measure recurses: hint gives natural sizes, height_for_width gives the height once a width
 * is known, and flex_natural and flex_height do the same for containers. A kind it cannot measure
 * sets failed_, which stays set through the recursion and turns the final result into nullopt.
 */
#include "controls/measure.hpp"

#include "controls/rich_text_view.hpp"
#include "controls/text_lines.hpp"
#include "controls/text_view.hpp"
#include "flex/sizing.hpp"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvex_toolkit::controls {
namespace {

// The rules of `flex::FlexLayout` and of Qt's item of a widget, over elements: a widget with a
// layout is asked through the layout, a widget without one through its own size policy.
using element::Kind;
using element::Length;
using element::Node;

enum class Flex { None, Row, Column, Stack };

// None covers leaves such as text and rules as well as kinds that cannot be measured, so callers
// handle the leaves they know before they treat None as a failure.
Flex flex_of(Kind kind) {
    switch (kind) {
    case Kind::Row:
        return Flex::Row;
    case Kind::Column:
    case Kind::Container:
    case Kind::Button:
        return Flex::Column;
    case Kind::Stack:
    case Kind::MouseArea:
    case Kind::Opaque:
        return Flex::Stack;
    default:
        return Flex::None;
    }
}

struct Options {
    float spacing = 0;
    element::Padding padding{};
};

// Kinds outside these four, the stacks among them, lay out with no spacing and no padding.
Options options_of(const Node& node) {
    if (const auto* row = std::get_if<element::RowProps>(&node.props)) {
        return {row->spacing, row->padding};
    }
    if (const auto* column = std::get_if<element::ColumnProps>(&node.props)) {
        return {column->spacing, column->padding};
    }
    if (const auto* box = std::get_if<element::ContainerProps>(&node.props)) {
        return {0, box->padding};
    }
    if (const auto* button = std::get_if<element::ButtonProps>(&node.props)) {
        return {0, button->padding};
    }
    return {};
}

using flex::cap;
using flex::cross_size;
using flex::own_size;
using flex::shares_by_natural;
using flex::sums_by_natural;

class Measure {
public:
    // Keeps a reference: the font has to outlive the object.
    explicit Measure(const QFont& font) : font_(font) {}
    bool failed() const { return failed_; }

    // The widget of `node`: a map has none and stands for its child.
    static const Node& shown(const Node& node) {
        // Only the kind, properties and children come from the node found; callers still read
        // width, height and maximums from the map itself. A map without children is returned as it
        // is and ends up as a failure in hint.
        const Node* at = &node;
        while (at->kind() == Kind::Map && !at->children.empty())
            at = at->children.front().get();
        return *at;
    }

    QSize hint(const Node& node) {
        const Node& widget = shown(node);
        switch (widget.kind()) {
        case Kind::Text:
            return natural_size(
                text_lines(std::get<element::TextProps>(widget.props), font_, -1));
        case Kind::RichText:
            return natural_size(
                rich_text_lines(std::get<element::RichTextProps>(widget.props), font_, -1));
        case Kind::Space:
            return {0, 0};
        case Kind::Rule: {
            const auto& rule = std::get<element::RuleProps>(widget.props);
            // Rounded up to whole pixels: a thickness of 1.5 takes 2. Along its axis a rule asks
            // for nothing.
            const int thickness = static_cast<int>(std::ceil(rule.thickness));
            return rule.axis == element::Axis::Horizontal ? QSize(0, thickness)
                                                          : QSize(thickness, 0);
        }
        case Kind::Scrollable:
            if (widget.children.empty()) return {0, 0};
            return hint(*widget.children.front());
        default:
            break;
        }
        if (flex_of(widget.kind()) == Flex::None) {
            // The zero size only lets the recursion finish; measured_height throws the result away
            // once failed_ is set.
            failed_ = true;
            return {0, 0};
        }
        const QSizeF natural = flex_natural(widget);
        // Rounded up so content is not cut: 120.4 wide becomes 121, and the height below is taken
        // for 121, replacing the natural one when a child wraps.
        QSize size(static_cast<int>(std::ceil(natural.width())),
                   static_cast<int>(std::ceil(natural.height())));
        // As a layout's total hint: the height for its own width where it has one.
        if (flex_has_height_for_width(widget)) size.setHeight(flex_height(widget, size.width()));
        return size;
    }

    // As Qt's item asks: a widget with a layout through the layout, else its size policy.
    bool has_height_for_width(const Node& node) {
        const Node& widget = shown(node);
        switch (widget.kind()) {
        case Kind::Text:
        case Kind::RichText:
            return true;
        case Kind::Space:
        case Kind::Rule:
        case Kind::Scrollable:
            return false;
        default:
            break;
        }
        if (flex_of(widget.kind()) == Flex::None) {
            failed_ = true;
            return false;
        }
        return flex_has_height_for_width(widget);
    }

    int height_for_width(const Node& node, int width) {
        const Node& widget = shown(node);
        switch (widget.kind()) {
        case Kind::Text:
            return whole_height(
                text_lines(std::get<element::TextProps>(widget.props), font_, width));
        case Kind::RichText:
            return whole_height(
                rich_text_lines(std::get<element::RichTextProps>(widget.props), font_, width));
        default:
            break;
        }
        // A leaf without wrapping has one height, whatever the width.
        if (flex_of(widget.kind()) == Flex::None) return hint(widget).height();
        return flex_height(widget, width);
    }

    qreal height_of(const Node& item, qreal width) {
        if (!has_height_for_width(item)) return hint(item).height();
        // A layout width is fractional here but widgets get whole pixels: 99.6 is measured as 100.
        return std::max(height_for_width(item, static_cast<int>(std::lround(width))), 0);
    }

private:
    qreal natural_width(const Node& item, Length length) {
        // The natural size is costly, as it walks the whole subtree, and is skipped for a length
        // that does not use it.
        return shares_by_natural(length) ? hint(item).width() : 0;
    }

    static std::vector<const Node*> laid_out(const Node& node) {
        std::vector<const Node*> kept;
        for (const element::NodePtr& child : node.children) {
            // A child of zero width or height takes no place, so it adds no gap either.
            if (child->width.is_zero() || child->height.is_zero()) continue;
            kept.push_back(child.get());
        }
        return kept;
    }

    QSizeF flex_natural(const Node& node) {
        const Flex direction = flex_of(node.kind());
        const Options options = options_of(node);
        const auto entries = laid_out(node);
        qreal width = 0;
        qreal height = 0;
        for (const Node* entry : entries) {
            const QSize own = hint(*entry);
            const qreal w = cap(own_size(entry->width, own.width()), entry->max_width);
            const qreal h = cap(own_size(entry->height, own.height()), entry->max_height);
            switch (direction) {
            case Flex::Row:
                width += w;
                height = std::max(height, h);
                break;
            case Flex::Column:
                width = std::max(width, w);
                height += h;
                break;
            case Flex::Stack:
                // Only the first child sizes a stack. The others are still measured above, so an
                // unsupported kind among them fails the result too.
                if (entry == entries.front()) {
                    width = w;
                    height = h;
                }
                break;
            case Flex::None:
                break;
            }
        }
        // Three entries with a spacing of 8 give 16. The test also keeps size() - 1 from wrapping
        // round to a huge number when nothing is laid out.
        const qreal gaps =
            entries.size() > 1 ? options.spacing * static_cast<qreal>(entries.size() - 1) : 0;
        if (direction == Flex::Row) width += gaps;
        if (direction == Flex::Column) height += gaps;
        return {width + options.padding.horizontal(), height + options.padding.vertical()};
    }

    bool flex_has_height_for_width(const Node& node) {
        return std::any_of(node.children.begin(), node.children.end(),
                           [this](const element::NodePtr& child) {
                               // A child whose height does not come from its content is the same
                               // at any width; one child that does wrap is enough.
                               return sums_by_natural(child->height) &&
                                      has_height_for_width(*child);
                           });
    }

    int flex_height(const Node& node, int width) {
        const Options options = options_of(node);
        const auto entries = laid_out(node);
        const qreal inner = std::max<qreal>(width - options.padding.horizontal(), 0);
        const qreal gaps =
            entries.size() > 1 ? options.spacing * static_cast<qreal>(entries.size() - 1) : 0;
        qreal height = 0;
        switch (flex_of(node.kind())) {
        case Flex::Column:
            for (const Node* entry : entries) {
                if (!sums_by_natural(entry->height)) {
                    height += cap(entry->height.value(), entry->max_height);
                    continue;
                }
                // The child's width has to be settled first, because its wrapped height depends on
                // it.
                const qreal w = cross_size(entry->width, natural_width(*entry, entry->width),
                                           inner, entry->max_width);
                height += cap(height_of(*entry, w), entry->max_height);
            }
            height += gaps;
            break;
        case Flex::Row: {
            // Gaps come off before the widths are shared: 180 inside with two gaps of 10 leaves
            // 160. The result has one width per entry, in the same order, which the loop relies
            // on.
            const std::vector<qreal> widths = share_row(entries, inner - gaps);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const Node& entry = *entries[i];
                const qreal own = sums_by_natural(entry.height) ? height_of(entry, widths[i])
                                                                : entry.height.value();
                // The tallest entry sets the row's height, each limited by its own maximum first.
                height = std::max(height, cap(own, entry.max_height));
            }
            break;
        }
        case Flex::Stack:
            if (!entries.empty()) {
                const Node& first = *entries.front();
                const qreal w = cross_size(first.width, natural_width(first, first.width), inner,
                                           first.max_width);
                const qreal own = sums_by_natural(first.height) ? height_of(first, w)
                                                                : first.height.value();
                height = cap(own, first.max_height);
            }
            break;
        case Flex::None:
            break;
        }
        return static_cast<int>(std::ceil(height + options.padding.vertical()));
    }

    // The three lists must stay in step, one place per entry, so an entry whose natural width is
    // not used still puts in 0.
    std::vector<qreal> share_row(const std::vector<const Node*>& entries, qreal room) {
        std::vector<Length> lengths;
        std::vector<qreal> naturals;
        std::vector<float> maximums;
        for (const Node* entry : entries) {
            lengths.push_back(entry->width);
            naturals.push_back(natural_width(*entry, entry->width));
            maximums.push_back(entry->max_width);
        }
        return flex::share_main(lengths, naturals, maximums, room);
    }

    const QFont& font_;
    bool failed_ = false;
};

} // namespace

std::optional<float> measured_height(const element::Node& node, float width, const QFont& font) {
    Measure measure(font);
    const qreal room = std::max(width, 0.0f);
    qreal height = 0;
    // A height not taken from the content needs no measuring, so in this case even a tree with
    // unsupported kinds gives a result.
    if (!sums_by_natural(node.height)) {
        height = cap(node.height.value(), node.max_height);
    } else {
        const qreal natural = shares_by_natural(node.width) ? measure.hint(node).width() : 0;
        height = cap(measure.height_of(node, cross_size(node.width, natural, room, node.max_width)),
                     node.max_height);
    }
    // Checked last, since the measuring above can set it at any depth.
    if (measure.failed()) return std::nullopt;
    return static_cast<float>(height);
}

} // namespace tarvex_toolkit::controls
