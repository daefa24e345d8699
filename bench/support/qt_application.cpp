#include "support/qt_application.hpp"

namespace tarvex_bench {

QApplication& qt_application() {
    static int argc = 1;
    static char name[] = "tarvex_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit Qt's own globals may already be gone.
    static auto* instance = new QApplication(argc, argv);
    return *instance;
}

} // namespace tarvex_bench

// Qt's font database loads the system's font configuration, whose parsed configuration the
// library keeps unfreed until exit; the leak is the library's, not ours to release.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
