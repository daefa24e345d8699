#include "controls/reparent.hpp"

#include "controls/line_input.hpp"

#include <QSignalBlocker>
#include <QWidget>

namespace tarvex_toolkit::controls {

void reparent(QWidget& widget, QWidget& parent) {
    QWidget* focused = widget.window()->focusWidget();
    const bool inside = focused && (focused == &widget || widget.isAncestorOf(focused));
    auto* input = inside ? qobject_cast<LineInput*>(focused) : nullptr;
    const auto selection = input ? input->selection() : LineInput::Selection{};
    // The move takes the focus away and gives it back: that is no blur for the owner.
    const QSignalBlocker quiet(input);
    widget.setParent(&parent);
    widget.show();
    if (!inside) return;
    focused->setFocus(Qt::OtherFocusReason);
    if (input) input->restore(selection);
}

} // namespace tarvex_toolkit::controls
