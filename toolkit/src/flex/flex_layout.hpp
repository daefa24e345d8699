#pragma once

#include "element/geometry.hpp"
#include "element/node.hpp"

#include <QLayout>
#include <QWidget>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tarvex_toolkit::flex {

/// How a child asks for room: its lengths and caps, as its element says.
struct ItemSize {
    element::Length width;
    element::Length height;
    float max_width = element::kUnbounded;
    float max_height = element::kUnbounded;

    static ItemSize of(const element::Node& node) {
        return {node.width, node.height, node.max_width, node.max_height};
    }
    bool operator==(const ItemSize&) const = default;
};

struct FlexOptions {
    float spacing = 0;
    /// Room between the lines of a flow.
    float line_spacing = 0;
    element::Padding padding{};
    /// Where children sit along the main axis when they leave room over.
    element::Alignment main = element::Alignment::Start;
    element::Alignment cross = element::Alignment::Start;
    bool operator==(const FlexOptions&) const = default;
};

/// A widget's size as a flex layout weighs it against its siblings. For a widget laid out by a
/// FlexLayout that is the layout's natural size, kept until something inside changes. Qt's own
/// hint adds the height at that natural width, which nothing lays out at: asked each time the
/// natural width moves (a longer word anywhere in a form), it measured every wrapping element
/// below at a width of its own.
QSize natural_hint(const QWidget& widget);
/// Qt's whole hint, with the height at the natural width: what a flow places a child by.
QSize whole_hint(const QWidget& widget);

/// A row, column or flow: its size hint is `natural_hint`, so a scroll area asking its content
/// for one (as Qt's does at every resize) measures nothing again.
class FlexWidget final : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return natural_hint(*this); }
};

/// One layout engine for rows, columns, containers and stacks, with the element model's
/// sizing: fixed lengths get their pixels, shrinking ones their size hint, filling ones share
/// what is left by portion; caps apply last. Children of fixed size 0 are left out.
///
/// The widgets it places are children of its parent widget, put there by the reconciler;
/// `set_items` only orders them, so reordering never recreates a widget.
class FlexLayout final : public QLayout {
public:
    /// A flow is a row that starts a new line when the next child would not fit.
    enum class Direction { Row, Column, Stack, Flow };

    explicit FlexLayout(Direction direction, QWidget* parent = nullptr);
    ~FlexLayout() override;

    Direction direction() const { return direction_; }
    void set_direction(Direction direction);
    void set_options(const FlexOptions& options);
    /// The children in order with their sizes. No-op when nothing changed.
    void set_items(std::vector<std::pair<QWidget*, ItemSize>> items);
    void set_items(std::span<const std::pair<QWidget*, ItemSize>> items);
    std::vector<QWidget*> widgets() const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    struct Entry {
        QLayoutItem* item;
        ItemSize size;
    };
    struct Placed {
        std::size_t entry;
        QRectF rect;
    };

    std::vector<const Entry*> laid_out() const;
    std::vector<Placed> arrange(QSizeF area) const;
    std::vector<Placed> arrange_flow(qreal width) const;
    QSizeF natural_size() const;

    Direction direction_;
    FlexOptions options_;
    std::vector<Entry> entries_;
    mutable std::optional<QSize> hint_;
    // One pass asks a layout's height at several widths (its natural width for its size hint,
    // the width it is given, a scroll area's viewport): with only the last one kept, each
    // asking at another width measured the whole subtree again, at every level below.
    static constexpr std::size_t kHeightsKept = 4;
    mutable std::array<std::pair<int, int>, kHeightsKept> heights_for_widths_{};
    mutable std::size_t heights_kept_ = 0;
    mutable std::size_t next_height_slot_ = 0;
    // Asked at every level of a layout pass and recursive, so kept as Qt's own layouts keep it.
    mutable std::optional<bool> has_height_for_width_;
};

} // namespace tarvex_toolkit::flex
