#pragma once

#include "element/node.hpp"
#include "lists/row_list.hpp"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvex_toolkit::lists {

/// Rows `[first, last)` of a lazy column.
struct RowSpan {
    std::size_t first = 0;
    std::size_t last = 0;
    bool operator==(const RowSpan&) const = default;
    bool empty() const { return first >= last; }
    std::size_t size() const { return empty() ? 0 : last - first; }
    bool holds(RowSpan other) const {
        return other.empty() || (first <= other.first && other.last <= last);
    }
};

/// The widget of a `lazy_column`. It is as tall as all its rows at its width: those from the top
/// to the part in view are measured first, the rest a slice each turn of the event loop, and
/// guessed at until then, so the rows above the part in view always stand where they will be
/// drawn. It holds the widgets of some rows only (`set_content`), placed at their rows' top, and
/// asks its owner to build them again (`on_rebuild`, from the event loop, never inside a
/// layout) when the part in view leaves them. Its ancestors' moves and sizes are watched: a
/// scroll of the area around it moves one of them.
class LazyColumnWidget : public QWidget {
public:
    explicit LazyColumnWidget(QWidget* parent = nullptr);
    ~LazyColumnWidget() override;

    /// Other rows forget what was measured; the same rows keep it.
    void set_rows(std::shared_ptr<const element::LazyRows> rows, float spacing);
    void set_on_rebuild(std::function<void()> rebuild) { on_rebuild_ = std::move(rebuild); }
    /// The rows to build now: those in view and a margin, or `initial` before the widget was
    /// laid out. `set_content` takes them.
    RowSpan begin_build(RowSpan initial);
    /// `content` is the column of the rows `begin_build` named, made by the owner.
    void set_content(QWidget* content);
    RowSpan held() const { return held_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows' heights at one width: the first `prefix` measured, each row flagged once it is.
    struct Heights {
        int width = -1;
        std::vector<float> heights;
        std::vector<bool> measured;
        std::size_t prefix = 0;
        // The bottom of row `prefix - 1` with the spacing after it.
        float prefix_bottom = 0;
        std::optional<RowLayout> layout;
    };

    bool laid_out() const;
    void measure_for(int width) const;
    void measure_row(std::size_t index) const;
    void measure_down_to(float bottom) const;
    const RowLayout& layout() const;
    // The part of this widget its ancestors let show, in its own coordinates, and the room they
    // leave (the viewport of the nearest scroll area, or the window).
    struct InView {
        float top = 0;
        float bottom = 0;
        float room = 0;
    };
    InView in_view() const;
    RowSpan span_for(const InView& view) const;
    void place_content();
    void take_content_heights();
    void watch_ancestors();
    void check_soon();
    void check();
    void measure_slice();

    std::shared_ptr<const element::LazyRows> rows_;
    float spacing_ = 0;
    // At this widget's width, once it has one; slices measure these only.
    mutable Heights heights_;
    // At the last other width it was asked about.
    mutable Heights other_heights_;
    QPointer<QWidget> content_;
    RowSpan held_;
    RowSpan building_;
    std::function<void()> on_rebuild_;
    std::vector<QPointer<QWidget>> watched_;
    QTimer slices_;
    bool check_queued_ = false;
    int last_total_ = -1;
    int natural_width_ = 0;
};

} // namespace tarvex_toolkit::lists
