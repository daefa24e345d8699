#include "scaled/scaled_screens.hpp"

#include "runner/gui_application.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace tarvex_testing {

namespace {

// The offscreen platform makes a screen's ratio its logical DPI over the base DPI.
constexpr char kScreens[] = R"({"screens": [
 {"name": "ratio-1", "x": 0, "y": 0, "width": 1600, "height": 1200,
  "logicalDpi": 96, "logicalBaseDpi": 96},
 {"name": "ratio-1.25", "x": 1600, "y": 0, "width": 1600, "height": 1200,
  "logicalDpi": 120, "logicalBaseDpi": 96},
 {"name": "ratio-1.5", "x": 3200, "y": 0, "width": 1600, "height": 1200,
  "logicalDpi": 144, "logicalBaseDpi": 96},
 {"name": "ratio-2", "x": 4800, "y": 0, "width": 1600, "height": 1200,
  "logicalDpi": 192, "logicalBaseDpi": 96}]})";

// The one Qt application of the binary, on offscreen screens of four pixel ratios, whatever
// platform the environment names. The toolkit's own application, as in every GUI test.
class ScaledApplication : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        const QString config = QDir(folder_.path()).filePath(QStringLiteral("screens.json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kScreens);
        file.close();
        platform_ = "offscreen:configfile=" + config.toStdString();
        static int argc = 3;
        static char name[] = "tarvex_scaled_tests";
        static char option[] = "-platform";
        arguments_ = {name, option, platform_.data(), nullptr};
        application_ =
            std::make_unique<tarvex_toolkit::runner::GuiApplication>(argc, arguments_.data());
    }
    void TearDown() override { application_.reset(); }

private:
    QTemporaryDir folder_;
    std::string platform_;
    std::vector<char*> arguments_;
    std::unique_ptr<tarvex_toolkit::runner::GuiApplication> application_;
};

[[maybe_unused]] auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScaledApplication);

} // namespace

QScreen* screen_with_ratio(qreal ratio) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (std::abs(screen->devicePixelRatio() - ratio) < 1e-6) return screen;
    }
    return nullptr;
}

bool show_at_ratio(QWidget& window, qreal ratio) {
    QScreen* screen = screen_with_ratio(ratio);
    if (screen == nullptr) return false;
    window.show();
    window.windowHandle()->setScreen(screen);
    window.move(screen->geometry().topLeft());
    QCoreApplication::processEvents();
    return std::abs(window.devicePixelRatioF() - ratio) < 1e-6;
}

} // namespace tarvex_testing

// Font matching through the system's font configuration keeps caches it never frees; they are
// the library's, reachable until exit, and not ours to release.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
