/*
 * Places a widget's children as a row, column, stack or wrapping flow, and answers Qt's size
 * questions about them. Children enter through set_items, which rebuilds the entry list and drops
 * the cached answers. Measuring and placing both start from laid_out, so they leave out the same
 * children. arrange works in fractional pixels from a zero origin, and setGeometry moves the
 * result into place and rounds it. A change to entries, direction or options has to end in
 * invalidate, or the cached hint and heights go stale.
 */
#include "flex/flex_layout.hpp"

#include "flex/sizing.hpp"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::flex {

namespace {

using element::Alignment;
using element::Length;

// A plain QWidget without a layout reports a hint of (-1, -1); clamping each axis to 0 keeps such
// a value from taking pixels off a sum.
QSizeF non_negative(QSize hint) {
    return {static_cast<qreal>(std::max(hint.width(), 0)),
            static_cast<qreal>(std::max(hint.height(), 0))};
}

QSizeF hint_of(const QLayoutItem& item) {
    return non_negative(item.widget() ? natural_hint(*item.widget()) : item.sizeHint());
}

// A flow places each child at its hint, height and all.
QSizeF whole_hint_of(const QLayoutItem& item) {
    return non_negative(item.widget() ? whole_hint(*item.widget()) : item.sizeHint());
}

// Qt asks in whole pixels, so the width is rounded first: 100.6 is asked as 101. An item whose
// height does not depend on its width answers with its hint, and a negative answer counts as 0.
qreal height_for(const QLayoutItem& item, qreal width) {
    if (!item.hasHeightForWidth()) return hint_of(item).height();
    return std::max(item.heightForWidth(static_cast<int>(std::lround(width))), 0);
}

// A child's width as its hint says, asked only when `length` needs it.
qreal natural_width(const QLayoutItem& item, Length length) {
    return shares_by_natural(length) ? hint_of(item).width() : 0;
}

// 100 spare pixels give 0, 50 or 100 for Start, Center and End. With nothing spare, or a negative
// amount, the result is 0, so content that is too large runs over the far end only.
qreal offset(Alignment alignment, qreal room) {
    if (room <= 0) return 0;
    switch (alignment) {
    case Alignment::Start:
        return 0;
    case Alignment::Center:
        return room / 2;
    case Alignment::End:
        return room;
    }
    return 0;
}

const FlexLayout* flex_of(const QWidget& widget) {
    return dynamic_cast<const FlexLayout*>(widget.layout());
}

} // namespace

QSize natural_hint(const QWidget& widget) {
    const FlexLayout* layout = flex_of(widget);
    if (!layout) return widget.sizeHint();
    // Qt's hint less the height at the natural width: the margins it adds, after polishing.
    widget.ensurePolished();
    // These are added to the layout's hint: 200 by 40 with margins of 5 on each side gives 210 by
    // 50.
    const QMargins margins = widget.contentsMargins();
    return layout->sizeHint() +
           QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize whole_hint(const QWidget& widget) {
    const FlexLayout* layout = flex_of(widget);
    if (!layout) return widget.sizeHint();
    QSize hint = natural_hint(widget);
    if (layout->hasHeightForWidth()) {
        const QMargins margins = widget.contentsMargins();
        // This replaces the height from natural_hint, its margins included, so top and bottom have
        // to be added again.
        hint.setHeight(layout->heightForWidth(hint.width()) + margins.top() + margins.bottom());
    }
    return hint;
}

FlexLayout::FlexLayout(Direction direction, QWidget* parent)
    : QLayout(parent), direction_(direction) {
    // Keeps QLayout from imposing a minimum or maximum size on the parent widget. Margins and
    // spacing go to 0 because the arithmetic here reads only FlexOptions.
    setSizeConstraint(QLayout::SetNoConstraint);
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

FlexLayout::~FlexLayout() {
    // The layout owns its items but not the widgets they wrap; deleting a QWidgetItem leaves its
    // widget alive.
    for (Entry& entry : entries_) {
        delete entry.item;
    }
}

void FlexLayout::set_direction(Direction direction) {
    if (direction == direction_) return;
    direction_ = direction;
    invalidate();
}

void FlexLayout::set_options(const FlexOptions& options) {
    if (options == options_) return;
    options_ = options;
    invalidate();
}

void FlexLayout::set_items(std::vector<std::pair<QWidget*, ItemSize>> items) {
    set_items(std::span<const std::pair<QWidget*, ItemSize>>(items));
}

void FlexLayout::set_items(std::span<const std::pair<QWidget*, ItemSize>> items) {
    // Order counts as well as content, so a mere reordering is a change. The size check comes
    // first because this form of std::equal reads as many entries as there are items.
    const bool same =
        items.size() == entries_.size() &&
        std::equal(items.begin(), items.end(), entries_.begin(),
                   [](const auto& item, const Entry& entry) {
                       return entry.item->widget() == item.first && entry.size == item.second;
                   });
    if (same) return;
    std::vector<Entry> next;
    next.reserve(items.size());
    for (const auto& [widget, size] : items) {
        auto kept = std::find_if(entries_.begin(), entries_.end(), [widget](const Entry& entry) {
            return entry.item && entry.item->widget() == widget;
        });
        if (kept != entries_.end()) {
            next.push_back({kept->item, size});
            // Marks the item as moved. The cleanup below then skips it, and a widget listed twice
            // gets a second item instead of two entries sharing one pointer that would be deleted
            // twice.
            kept->item = nullptr;
        } else {
            next.push_back({new QWidgetItemV2(widget), size});
        }
    }
    // What remains belongs to widgets no longer listed. Going from A, B, C to C, A, the items of C
    // and A have moved over and only B's is deleted; the widget B itself lives on.
    for (Entry& entry : entries_) {
        delete entry.item;
    }
    entries_ = std::move(next);
    invalidate();
}

std::vector<QWidget*> FlexLayout::widgets() const {
    std::vector<QWidget*> widgets;
    for (const Entry& entry : entries_) {
        widgets.push_back(entry.item->widget());
    }
    return widgets;
}

void FlexLayout::addItem(QLayoutItem* item) {
    entries_.push_back({item, ItemSize{}});
    invalidate();
}

QLayoutItem* FlexLayout::itemAt(int index) const {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
    return entries_[static_cast<std::size_t>(index)].item;
}

// Hands ownership to the caller. Later entries move down by one, so a loop that empties the layout
// keeps taking index 0.
QLayoutItem* FlexLayout::takeAt(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
    QLayoutItem* item = entries_[static_cast<std::size_t>(index)].item;
    entries_.erase(entries_.begin() + index);
    invalidate();
    return item;
}

int FlexLayout::count() const { return static_cast<int>(entries_.size()); }

void FlexLayout::invalidate() {
    hint_.reset();
    // Setting the count to 0 is enough to forget the heights, as lookups read only the first
    // heights_kept_ slots. The next slot must go back to 0 with it: writing to slot 2 with a count
    // of 1 would make the lookup read an old pair in slot 0.
    heights_kept_ = 0;
    next_height_slot_ = 0;
    has_height_for_width_.reset();
    QLayout::invalidate();
}

std::vector<const FlexLayout::Entry*> FlexLayout::laid_out() const {
    std::vector<const Entry*> kept;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue; // hidden widgets
        // A length of 0 on either axis drops the child altogether, so it adds no gap: callers
        // count gaps from this list, not from entries_.
        if (entry.size.width.is_zero() || entry.size.height.is_zero()) continue;
        kept.push_back(&entry);
    }
    return kept;
}

// The size with no outside limit: filling children count at their hint, like shrinking ones.
// Before padding, two children of 50 by 20 and 30 by 40 with spacing 10 make a row of 90 by 40, or
// a column of 50 by 70.
QSizeF FlexLayout::natural_size() const {
    const auto entries = laid_out();
    qreal width = 0;
    qreal height = 0;
    for (const Entry* entry : entries) {
        const QSizeF hint = hint_of(*entry->item);
        const qreal w = cap(own_size(entry->size.width, hint.width()), entry->size.max_width);
        const qreal h = cap(own_size(entry->size.height, hint.height()), entry->size.max_height);
        switch (direction_) {
        case Direction::Row:
        case Direction::Flow:
            width += w;
            height = std::max(height, h);
            break;
        case Direction::Column:
            width = std::max(width, w);
            height += h;
            break;
        case Direction::Stack:
            // A stack is as big as its first layer.
            if (entry == entries.front()) {
                width = w;
                height = h;
            }
            break;
        }
    }
    // The check for more than one entry also guards the unsigned subtraction, which would wrap to
    // a huge number for an empty list.
    const qreal gaps = entries.size() > 1 ? options_.spacing * (entries.size() - 1) : 0;
    if (direction_ == Direction::Row || direction_ == Direction::Flow) width += gaps;
    if (direction_ == Direction::Column) height += gaps;
    return {width + options_.padding.horizontal(), height + options_.padding.vertical()};
}

QSize FlexLayout::sizeHint() const {
    if (!hint_) {
        const QSizeF natural = natural_size();
        hint_ = QSize(static_cast<int>(std::ceil(natural.width())),
                      static_cast<int>(std::ceil(natural.height())));
    }
    return *hint_;
}

// Together with SetNoConstraint this lets the parent become smaller than its children's hints.
// Shrinking and filling children then give way, while fixed ones keep their pixels and may run
// over.
QSize FlexLayout::minimumSize() const { return {0, 0}; }

Qt::Orientations FlexLayout::expandingDirections() const { return {}; }

bool FlexLayout::hasHeightForWidth() const {
    if (direction_ == Direction::Flow) return true;
    if (!has_height_for_width_) {
        // A child of fixed height gives the same height at any width.
        has_height_for_width_ =
            std::any_of(entries_.begin(), entries_.end(), [](const Entry& entry) {
                return sums_by_natural(entry.size.height) && !entry.item->isEmpty() &&
                       entry.item->hasHeightForWidth();
            });
    }
    return *has_height_for_width_;
}

// Repeats the width arithmetic of arrange, so that children are measured at the widths they would
// be given. `width` still contains the padding and is the cache key in that form.
int FlexLayout::heightForWidth(int width) const {
    for (std::size_t i = 0; i < heights_kept_; ++i) {
        if (heights_for_widths_[i].first == width) return heights_for_widths_[i].second;
    }
    const auto entries = laid_out();
    const qreal inner = std::max<qreal>(width - options_.padding.horizontal(), 0);
    const qreal gaps = entries.size() > 1 ? options_.spacing * (entries.size() - 1) : 0;
    qreal height = 0;
    switch (direction_) {
    case Direction::Column:
        for (const Entry* entry : entries) {
            if (!sums_by_natural(entry->size.height)) {
                height += cap(entry->size.height.value(), entry->size.max_height);
                continue;
            }
            const qreal w =
                cross_size(entry->size.width, natural_width(*entry->item, entry->size.width), inner,
                           entry->size.max_width);
            // A filling height counts at its content's height here, since no total height is known
            // yet that could be shared out.
            height += cap(height_for(*entry->item, w), entry->size.max_height);
        }
        height += gaps;
        break;
    case Direction::Row: {
        std::vector<Length> lengths;
        std::vector<qreal> naturals;
        std::vector<float> maximums;
        for (const Entry* entry : entries) {
            lengths.push_back(entry->size.width);
            naturals.push_back(natural_width(*entry->item, entry->size.width));
            maximums.push_back(entry->size.max_width);
        }
        // Widths come first because each child's height follows from its share: in 300 pixels with
        // one gap of 20, two equal fills are measured at 140 each.
        const auto widths = share_main(lengths, naturals, maximums, inner - gaps);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = *entries[i];
            const qreal own = sums_by_natural(entry.size.height)
                                  ? height_for(*entry.item, widths[i])
                                  : entry.size.height.value();
            height = std::max(height, cap(own, entry.size.max_height));
        }
        break;
    }
    case Direction::Flow: {
        for (const Placed& placed : arrange_flow(inner)) {
            // Placed rectangles already start below the top padding, and the full vertical padding
            // is added at the end, so the top part is taken off here. The maximum is needed as the
            // last child need not be the lowest.
            height = std::max(height, placed.rect.bottom() - options_.padding.top);
        }
        break;
    }
    case Direction::Stack:
        if (!entries.empty()) {
            const Entry& first = *entries.front();
            const qreal w =
                cross_size(first.size.width, natural_width(*first.item, first.size.width), inner,
                           first.size.max_width);
            const qreal own = sums_by_natural(first.size.height) ? height_for(*first.item, w)
                                                                 : first.size.height.value();
            height = cap(own, first.size.max_height);
        }
        break;
    }
    const int result = static_cast<int>(std::ceil(height + options_.padding.vertical()));
    // The slots form a ring: once four widths are kept, the next new one overwrites the oldest.
    heights_for_widths_[next_height_slot_] = {width, result};
    next_height_slot_ = (next_height_slot_ + 1) % kHeightsKept;
    heights_kept_ = std::min(heights_kept_ + 1, kHeightsKept);
    return result;
}

// Rectangles come out relative to the layout's own corner and carry the index in entries_, since
// left-out children make positions in the two lists differ.
std::vector<FlexLayout::Placed> FlexLayout::arrange(QSizeF area) const {
    const auto entries = laid_out();
    const element::Padding& padding = options_.padding;
    const qreal inner_width = std::max<qreal>(area.width() - padding.horizontal(), 0);
    const qreal inner_height = std::max<qreal>(area.height() - padding.vertical(), 0);
    std::vector<Placed> placed;
    placed.reserve(entries.size());
    auto index_of = [this](const Entry* entry) {
        return static_cast<std::size_t>(entry - entries_.data());
    };

    if (direction_ == Direction::Flow) return arrange_flow(inner_width);
    if (direction_ == Direction::Stack) {
        for (const Entry* entry : entries) {
            const qreal w =
                cross_size(entry->size.width, natural_width(*entry->item, entry->size.width),
                           inner_width, entry->size.max_width);
            const qreal natural =
                shares_by_natural(entry->size.height) ? height_for(*entry->item, w) : 0;
            const qreal h =
                cross_size(entry->size.height, natural, inner_height, entry->size.max_height);
            // Each layer is placed on its own in the whole inner area: `cross` moves it sideways
            // and `main` up and down, as in a column.
            const qreal x = padding.left + offset(options_.cross, inner_width - w);
            const qreal y = padding.top + offset(options_.main, inner_height - h);
            placed.push_back({index_of(entry), QRectF(x, y, w, h)});
        }
        return placed;
    }

    const bool row = direction_ == Direction::Row;
    const qreal main_room = row ? inner_width : inner_height;
    const qreal cross_room = row ? inner_height : inner_width;
    const qreal gaps = entries.size() > 1 ? options_.spacing * (entries.size() - 1) : 0;

    std::vector<Length> lengths;
    std::vector<qreal> naturals;
    std::vector<float> maximums;
    std::vector<qreal> crosses;
    // A child's own size is asked only where its length shrinks to it: a list of rows of
    // fixed heights lays out without measuring their text.
    for (const Entry* entry : entries) {
        if (row) {
            lengths.push_back(entry->size.width);
            naturals.push_back(natural_width(*entry->item, entry->size.width));
            maximums.push_back(entry->size.max_width);
        } else {
            // A column knows each child's width first, so wrapping text can tell its height.
            const qreal w =
                cross_size(entry->size.width, natural_width(*entry->item, entry->size.width),
                           cross_room, entry->size.max_width);
            // For a column the cross sizes are ready before share_main; a row fills `crosses` only
            // afterwards, because its heights depend on the shared widths.
            crosses.push_back(w);
            lengths.push_back(entry->size.height);
            naturals.push_back(shares_by_natural(entry->size.height) ? height_for(*entry->item, w)
                                                                     : 0);
            maximums.push_back(entry->size.max_height);
        }
    }
    const auto mains = share_main(lengths, naturals, maximums, main_room - gaps);
    if (row) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = *entries[i];
            const qreal natural =
                shares_by_natural(entry.size.height) ? height_for(*entry.item, mains[i]) : 0;
            crosses.push_back(
                cross_size(entry.size.height, natural, cross_room, entry.size.max_height));
        }
    }

    qreal total = gaps;
    for (qreal size : mains) {
        total += size;
    }
    // In 300 pixels, children of 50 and 70 with a gap of 10 total 130 and leave 170: Center starts
    // at 85 and puts the second child at 145. An uncapped filling child takes the rest, so
    // alignment then has nothing to move.
    qreal position = offset(options_.main, main_room - total);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const qreal across = offset(options_.cross, cross_room - crosses[i]);
        const QRectF rect =
            row ? QRectF(padding.left + position, padding.top + across, mains[i], crosses[i])
                : QRectF(padding.left + across, padding.top + position, crosses[i], mains[i]);
        placed.push_back({index_of(entries[i]), rect});
        position += mains[i] + options_.spacing;
    }
    return placed;
}

std::vector<FlexLayout::Placed> FlexLayout::arrange_flow(qreal width) const {
    std::vector<Placed> placed;
    const element::Padding& padding = options_.padding;
    qreal x = 0;
    qreal y = 0;
    qreal line_height = 0;
    bool line_empty = true;
    for (const Entry* entry : laid_out()) {
        const QSizeF hint = whole_hint_of(*entry->item);
        const qreal w = cap(own_size(entry->size.width, hint.width()), entry->size.max_width);
        const qreal h = cap(own_size(entry->size.height, hint.height()), entry->size.max_height);
        // A child that does not fit starts a new line, unless the line is empty: a child
        // wider than the whole line stands alone on it.
        if (!line_empty && x + w > width) {
            // With width 100 and spacing 10, children 40 wide start at 0 and 50; the third would
            // start at 100 and end at 140, so it moves to the next line.
            x = 0;
            y += line_height + options_.line_spacing;
            line_height = 0;
        }
        placed.push_back({static_cast<std::size_t>(entry - entries_.data()),
                          QRectF(padding.left + x, padding.top + y, w, h)});
        x += w + options_.spacing;
        line_height = std::max(line_height, h);
        line_empty = false;
    }
    return placed;
}

void FlexLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto arranged = arrange(rect.size());
    std::vector<bool> shown(entries_.size(), false);
    for (const Placed& placed : arranged) {
        shown[placed.entry] = true;
    }
    // Children left out still exist; give them no room rather than a stale one.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        QWidget* widget = entries_[i].item->widget();
        // Set on the widget itself, since a QWidgetItem ignores setGeometry while its widget is
        // hidden.
        if (!shown[i] && widget) widget->setGeometry(QRect(rect.topLeft(), QSize(0, 0)));
    }
    for (const Placed& placed : arranged) {
        const QRectF within = placed.rect.translated(rect.topLeft());
        // Whole pixels: the left and top edges round, the size follows from the right and
        // bottom edges, so neighbours never overlap or leave a gap.
        const QPoint top_left(static_cast<int>(std::lround(within.left())),
                              static_cast<int>(std::lround(within.top())));
        // Edges at 33.4 and 66.8 round to 33 and 67, so two children of 33.4 become 33 and 34
        // pixels wide and still meet at 33.
        const QPoint bottom_right(static_cast<int>(std::lround(within.right())),
                                  static_cast<int>(std::lround(within.bottom())));
        QLayoutItem* item = entries_[placed.entry].item;
        // Built from a size because a QRect made from two corners counts the second as inside and
        // would be one pixel too large.
        const QRect target(top_left,
                           QSize(bottom_right.x() - top_left.x(), bottom_right.y() - top_left.y()));
        if (QWidget* widget = item->widget()) {
            widget->setGeometry(target);
        } else {
            item->setGeometry(target);
        }
    }
}

} // namespace tarvex_toolkit::flex
