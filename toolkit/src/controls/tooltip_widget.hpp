#pragma once

#include "element/node.hpp"

#include <QWidget>

namespace tarvex_toolkit::controls {

class Surface;

/// Content that shows a tip beside it while the pointer is over it. The tip floats in a
/// window of its own, moved so it stays on the screen, and never takes the pointer.
class TooltipWidget : public QWidget {
public:
    explicit TooltipWidget(QWidget* parent = nullptr);
    ~TooltipWidget() override;

    void set_props(const element::TooltipProps& props);
    /// Where the reconciler puts the tip's widget.
    QWidget& tip_holder();
    void set_tip(QWidget* tip);
    bool tip_shown() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void place_tip();

    element::TooltipProps props_;
    Surface* popup_;
};

/// Builds its content from its size: tells the reconciler whenever the size changes.
class ResponsiveWidget : public QWidget {
public:
    explicit ResponsiveWidget(QWidget* parent = nullptr);
    void set_on_resize(std::function<void()> on_resize) { on_resize_ = std::move(on_resize); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> on_resize_;
    bool queued_ = false;
};

} // namespace tarvex_toolkit::controls
