/*
 * Checks that the wheel's line count follows the application-wide Qt setting, and falls back to
 * the desktop's number when that setting is 0.
 */
#include "desktop/wheel.hpp"

#include <QApplication>
#include <gtest/gtest.h>

namespace tarvex_toolkit::desktop {
namespace {

TEST(WheelScrollLines, FollowsTheApplicationsSettingOrTheDesktops) {
    const int before = QApplication::wheelScrollLines();
    EXPECT_EQ(before, 3) << "the offscreen desktop's default";
    struct Case {
        int setting;
        int lines;
    };
    // Qt reads 0 as "not set": the desktop's own number holds.
    for (const Case c : {Case{5, 5}, Case{1, 1}, Case{0, 3}}) {
        SCOPED_TRACE(c.setting);
        QApplication::setWheelScrollLines(c.setting);
        EXPECT_EQ(wheel_scroll_lines(), c.lines);
    }
    // The setting is static and shared by the whole process, so later tests would inherit the last
    // value.
    QApplication::setWheelScrollLines(before);
}

} // namespace
} // namespace tarvex_toolkit::desktop
