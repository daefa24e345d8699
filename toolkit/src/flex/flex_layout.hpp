#pragma once

#include "element/geometry.hpp"
#include "element/node.hpp"

#include <QLayout>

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
    mutable std::optional<std::pair<int, int>> height_for_width_;
    // Asked at every level of a layout pass and recursive, so kept as Qt's own layouts keep it.
    mutable std::optional<bool> has_height_for_width_;
};

} // namespace tarvex_toolkit::flex
