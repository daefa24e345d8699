#pragma once

#include <QApplication>

namespace tarvex_bench {

/// The one Qt application of the benchmark process, offscreen unless QT_QPA_PLATFORM says
/// otherwise; made on first use.
QApplication& qt_application();

} // namespace tarvex_bench
