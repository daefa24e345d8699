#pragma once

#include "element/style.hpp"
#include "pane_grid/events.hpp"
#include "pane_grid/layout.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tarvex_toolkit::pane_grid {

struct PaneGridSettings {
    std::shared_ptr<const Layout> layout;
    float spacing = 4;
    float min_size = 50;
    float leeway = 8;
    element::PaneGridStyle style;
    bool clickable = false;
    bool draggable = false;
    bool resizable = false;
};

/// The widgets of one pane, made by the reconciler.
struct PaneWidgets {
    PaneId id;
    QWidget* body = nullptr;
    QWidget* title = nullptr; ///< may be null
};

/// Lays panes out by a `Layout` and turns pointer gestures into pane events: a press in a
/// pane is a click; a press within the leeway of a divider drags the divider (before any
/// pane content sees it); a drag from a title bar (not from its buttons or inputs) picks the
/// pane up, highlights the region it would land in and drops it there on release.
class PaneGridWidget : public QWidget {
    Q_OBJECT

public:
    explicit PaneGridWidget(QWidget* parent = nullptr);

    void set_settings(PaneGridSettings settings);
    /// The panes' widgets in the order of the layout's panes; moved into place here.
    void set_panes(std::vector<PaneWidgets> panes);

signals:
    void clicked(PaneId pane);
    void dragged(const DragEvent& event);
    void resized(const ResizeEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Idle {};
    struct Resizing {
        Layout::Divider divider;
    };
    struct Pending {
        PaneId pane;
        QPointF origin;
    };
    struct Dragging {
        PaneId pane;
    };
    using Gesture = std::variant<Idle, Resizing, Pending, Dragging>;

    class Overlay;
    class Frame;

    element::Rectangle bounds() const;
    void relayout();
    bool press(QWidget& receiver, QPointF at);
    bool move(QPointF at, QPointF screen);
    bool release(QPointF at, QPointF screen);
    std::optional<Target> drop_target(PaneId dragged, QPointF at) const;
    bool over_pick_area(const Frame& frame, QWidget& receiver) const;

    PaneGridSettings settings_;
    std::vector<Frame*> frames_;
    std::vector<PaneId> ids_;
    Overlay* overlay_;
    Gesture gesture_ = Idle{};
    /// The last pointer event seen: Qt hands an ignored event to each parent in turn, and the
    /// application-wide filter would see every copy.
    struct Seen {
        int type = 0;
        std::uint64_t timestamp = 0;
        QPointF screen;
        bool operator==(const Seen&) const = default;
    };
    Seen last_seen_;
};

} // namespace tarvex_toolkit::pane_grid
