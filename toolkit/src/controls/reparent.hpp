#pragma once

class QWidget;

namespace tarvex_toolkit::controls {

/// Moves `widget` under `parent` and shows it. Qt drops the focus (and a text input its
/// selection) when a widget changes parents; both are put back.
void reparent(QWidget& widget, QWidget& parent);

} // namespace tarvex_toolkit::controls
