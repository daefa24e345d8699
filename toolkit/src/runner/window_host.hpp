#pragma once

#include "element/geometry.hpp"
#include "reconcile/reconciler.hpp"
#include "window/settings.hpp"
#include "window/style.hpp"
#include "window/window_id.hpp"

#include <QWidget>

#include <optional>

namespace tarvex_toolkit::runner {

/// One top-level window: its settings, its reconciled content, and the reports the runtime
/// turns into window events. A close request never closes it directly: the runtime decides.
class WindowHost : public QWidget {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void close_requested(window::WindowId id) = 0;
        virtual void resized(window::WindowId id, element::Size size) = 0;
        virtual void moved(window::WindowId id, std::optional<element::Point> position) = 0;
        virtual void focus_changed(window::WindowId id, bool focused) = 0;
        virtual void rescaled(window::WindowId id, float scale_factor) = 0;
    };

    WindowHost(window::WindowId id, const window::Settings& settings, Listener& listener,
               reconcile::Reconciler::Publish publish);

    window::WindowId id() const { return id_; }
    reconcile::Reconciler& reconciler() { return reconciler_; }
    void set_title(const std::string& title);
    void set_style(const window::WindowStyle& style);
    /// The position on screen in logical pixels, where the desktop tells it.
    std::optional<element::Point> position() const;
    /// Stops telling the listener anything: a closed window waits for its deferred deletion,
    /// which may come after the listener is gone, and still gets events (its hiding's
    /// activation change) meanwhile.
    void detach() { listener_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    window::WindowId id_;
    Listener* listener_;
    reconcile::Reconciler reconciler_;
    std::string title_;
    std::optional<window::WindowStyle> style_;
    bool watching_screen_ = false;
};

} // namespace tarvex_toolkit::runner
