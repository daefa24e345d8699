#pragma once

#include "element/node.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

class QWidget;

namespace tarvex_toolkit::reconcile {

/// Keeps a window's long-lived Qt widgets in step with the latest element tree.
///
/// Each pass matches the new tree against the widgets made for the last one: by position
/// and kind, by explicit id anywhere in the window (a widget whose id moves elsewhere is
/// moved, not remade), and by key among a keyed column's children; below a column that
/// reuses its children, a widget of the same kind at the same place takes the new element
/// and its id (a list's rows in view showing other entries). A matched widget is
/// patched, and only where a property changed, so focus, caret, selection, scroll offsets
/// and hover survive; a kind change makes a new widget. Runs on the GUI thread, never from
/// inside a widget's own event handler (the runtime queues messages and reconciles later).
class Reconciler {
public:
    /// Where a widget's message goes, already mapped to the root's message type.
    using Publish = std::function<void(element::AnyMessage)>;

    /// Builds into `host`, which must outlive this object.
    Reconciler(QWidget& host, Publish publish);
    ~Reconciler();
    Reconciler(const Reconciler&) = delete;
    Reconciler& operator=(const Reconciler&) = delete;

    void reconcile(element::NodePtr root);

    /// The widget made for the element with `id`, if shown.
    QWidget* widget_by_id(std::string_view id) const;
    /// The widget of the root element.
    QWidget* root_widget() const;

    /// Widget operations by id; false when there is no such widget or it cannot do that.
    bool focus(std::string_view id);
    /// Moves the focus along the tree order of focusable widgets, wrapping around.
    bool focus_next();
    bool focus_previous();
    bool select_all(std::string_view id);
    /// Selects UTF-8 byte offsets `[from, to)` of a text input's value.
    bool select_range(std::string_view id, std::size_t from, std::size_t to);
    bool is_focused(std::string_view id) const;
    /// Moves the scrollable area `id` by `step`.
    bool scroll(std::string_view id, element::ScrollStep step);

    struct Stats {
        std::size_t created = 0;   ///< widgets made, over all passes
        std::size_t destroyed = 0; ///< widgets dropped, over all passes
        std::size_t patched = 0;   ///< elements compared against a kept widget, last pass
    };
    const Stats& stats() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tarvex_toolkit::reconcile
