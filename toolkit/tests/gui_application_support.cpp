#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Qt allows one application object per process; every Qt test in this binary shares it.
class GuiApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (QApplication::instance()) return;
        static int argc = 1;
        static char name[] = "tarvex_toolkit_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiApplication);

} // namespace
