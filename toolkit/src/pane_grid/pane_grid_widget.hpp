#pragma once

#include "element/style.hpp"
#include "pane_grid/events.hpp"
#include "pane_grid/layout.hpp"
#include "pane_grid/transfer.hpp"

#include <QWidget>

#include <cstdint>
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
    /// Panes move to and from other grids of the process that allow it too: a pane drag
    /// becomes the system's drag and drop, which also crosses windows.
    bool transferable = false;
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
///
/// A transferable grid hands the drag to the system (`QDrag`), so a pane can also be let go
/// over another transferable grid, in any window of the process, which reports it received.
/// A drag that ends over nothing that takes it is canceled with the cursor's screen position.
class PaneGridWidget : public QWidget {
    Q_OBJECT

public:
    explicit PaneGridWidget(QWidget* parent = nullptr);

    void set_settings(PaneGridSettings settings);
    /// The panes' widgets in the order of the layout's panes; moved into place here.
    void set_panes(std::vector<PaneWidgets> panes);
    /// This grid's identity in drags, unique in the process.
    std::uint64_t handle() const { return handle_; }

signals:
    void clicked(PaneId pane);
    void dragged(const DragEvent& event);
    void resized(const ResizeEvent& event);
    void received(const Received& event);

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
    void transfer(PaneId pane);
    bool drag_event(QWidget& receiver, QEvent& event);
    std::optional<QRectF> landing_region(const PaneTransfer& transfer, QPointF at) const;

    PaneGridSettings settings_;
    std::uint64_t handle_;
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
