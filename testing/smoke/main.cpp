#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// One QApplication for the whole binary: Qt allows only one per process.
int main(int argc, char** argv) {
    // No display is needed or wanted; ctest sets this too, but a direct run should work alike.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
