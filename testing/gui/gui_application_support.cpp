#include "runner/gui_application.hpp"

#include <gtest/gtest.h>

namespace {

// Qt allows one application object per process; every Qt test in a binary shares it. It is
// the toolkit's own, so key listeners see whether a widget captured a key.
class GuiApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "tarvex_gui_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<tarvex_toolkit::runner::GuiApplication>(argc, argv);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<tarvex_toolkit::runner::GuiApplication> application_;
};

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiApplication);

} // namespace

// Font matching through the system's font configuration keeps caches it never frees; they are
// the library's, reachable until exit, and not ours to release.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
