// The main window's resize grips in the real program on a private X server with no window
// manager: the X pointer (xdotool) drags each grip and the window's geometry is read back from
// the X server (xwininfo); a maximized window has no grips.
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "testing/child_process.hpp"
#include "testing/matchers.hpp"

#include <QRect>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kGripsRunLimit{120};

class ResizeGripsRunTest : public DesktopRunTest {
protected:
    // Runs xdotool on the run's display: real pointer input through the X server, or what a
    // window manager would do to a window.
    [[nodiscard]] bool pointer(std::vector<std::string> arguments) const {
        auto ran = tarvex_testing::run_tool("xdotool", std::move(arguments),
                                            {{"DISPLAY", xvfb_->display()}});
        if (!ran) ADD_FAILURE() << "xdotool: " << ran.error().message();
        return ran.has_value();
    }

    // The window `id`'s place and size as the X server has them; none when xwininfo fails.
    [[nodiscard]] std::optional<QRect> x_geometry(WId id) const {
        auto info = tarvex_testing::run_tool("xwininfo", {"-id", std::to_string(id)},
                                             {{"DISPLAY", xvfb_->display()}});
        if (!info) {
            ADD_FAILURE() << "xwininfo: " << info.error().message();
            return std::nullopt;
        }
        const auto field = [&](const std::string& name) -> std::optional<int> {
            const std::size_t at = info->find(name);
            if (at == std::string::npos) return std::nullopt;
            std::istringstream in(info->substr(at + name.size()));
            int value = 0;
            if (!(in >> value)) return std::nullopt;
            return value;
        };
        const auto x = field("Absolute upper-left X:");
        const auto y = field("Absolute upper-left Y:");
        const auto width = field("Width:");
        const auto height = field("Height:");
        if (!x || !y || !width || !height) return std::nullopt;
        return QRect(*x, *y, *width, *height);
    }
};

// A grip: where on the window it is pressed, and which edges follow the pointer.
struct Grip {
    const char* name;
    // The press point as fractions of the window's width and height, then a pixel inset
    // that keeps it inside the 6-pixel band.
    double across;
    double down;
    QPoint inset;
    bool left;
    bool top;
    bool right;
    bool bottom;
};

constexpr int kBand = 3;

// Each drag grows the window by `kPull` pixels on the grip's edges.
constexpr int kPull = 24;

const Grip kGrips[] = {
    {"right", 1.0, 0.5, {-kBand, 0}, false, false, true, false},
    {"bottom", 0.5, 1.0, {0, -kBand}, false, false, false, true},
    {"left", 0.0, 0.5, {kBand - 1, 0}, true, false, false, false},
    {"top", 0.5, 0.0, {0, kBand - 1}, false, true, false, false},
    {"top-left", 0.0, 0.0, {kBand - 1, kBand - 1}, true, true, false, false},
    {"top-right", 1.0, 0.0, {-kBand, kBand - 1}, false, true, true, false},
    {"bottom-left", 0.0, 1.0, {kBand - 1, -kBand}, true, false, false, true},
    {"bottom-right", 1.0, 1.0, {-kBand, -kBand}, false, false, true, true},
};

TEST_F(ResizeGripsRunTest, EachGripResizesTheWindowWithoutAWindowManager) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "resize_grips_run";

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        QWidget* main = gui.windows().front();
        ASSERT_NE(gui.wait_for("resize-grips"), nullptr) << "no grips";
        // Room on every side of the screen to pull each edge out.
        main->move(120, 120);
        gui.settle();
        ASSERT_TRUE(gui.wait_until([&] {
            const auto placed = x_geometry(main->winId());
            return placed && placed->topLeft() == QPoint(120, 120);
        }));

        for (const Grip& grip : kGrips) {
            SCOPED_TRACE(grip.name);
            const std::optional<QRect> before = x_geometry(main->winId());
            ASSERT_TRUE(before.has_value());
            const QPoint press = before->topLeft() +
                                 QPoint(static_cast<int>(grip.across * (before->width() - 1)),
                                        static_cast<int>(grip.down * (before->height() - 1))) +
                                 grip.inset;
            const QPoint pull((grip.left ? -kPull : 0) + (grip.right ? kPull : 0),
                              (grip.top ? -kPull : 0) + (grip.bottom ? kPull : 0));
            ASSERT_TRUE(
                pointer({"mousemove", std::to_string(press.x()), std::to_string(press.y())}));
            gui.settle();
            ASSERT_TRUE(pointer({"mousedown", "1"}));
            gui.settle();
            constexpr int kSteps = 6;
            for (int step = 1; step <= kSteps; ++step) {
                const QPoint at = press + pull * step / kSteps;
                ASSERT_TRUE(pointer({"mousemove", std::to_string(at.x()), std::to_string(at.y())}));
                gui.settle();
            }
            ASSERT_TRUE(pointer({"mouseup", "1"}));
            gui.settle();

            QRect expected = *before;
            if (grip.left) expected.setLeft(before->left() - kPull);
            if (grip.right) expected.setRight(before->right() + kPull);
            if (grip.top) expected.setTop(before->top() - kPull);
            if (grip.bottom) expected.setBottom(before->bottom() + kPull);
            std::optional<QRect> after;
            EXPECT_TRUE(gui.wait_until(
                [&] {
                    after = x_geometry(main->winId());
                    return after == expected;
                },
                std::chrono::seconds(5)))
                << fmt::format("from {},{} {}x{} to {},{} {}x{}, not {},{} {}x{}", before->x(),
                               before->y(), before->width(), before->height(),
                               after ? after->x() : -1, after ? after->y() : -1,
                               after ? after->width() : -1, after ? after->height() : -1,
                               expected.x(), expected.y(), expected.width(), expected.height());
        }
        EXPECT_THAT(gui.save_picture(*main, pictures, "01_after_every_grip"), IsOk());

        // Maximized, the window has no grips; restored, they are back. With no window manager
        // the X server leaves the window's size alone: the run fills the screen with it, as a
        // window manager would.
        press_button(gui, "window-maximize");
        const std::string window = std::to_string(main->winId());
        ASSERT_TRUE(pointer({"windowmove", window, "0", "0"}));
        ASSERT_TRUE(pointer({"windowsize", window, "1280", "1024"}));
        EXPECT_TRUE(gui.wait_until([&] { return gui.find("resize-grips") == nullptr; }))
            << "a maximized window kept its grips";
        EXPECT_THAT(gui.save_picture(*main, pictures, "02_maximized"), IsOk());
        press_button(gui, "window-maximize");
        ASSERT_TRUE(pointer({"windowsize", window, "1024", "768"}));
        EXPECT_NE(gui.wait_for("resize-grips"), nullptr) << "the restored window has no grips";
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(nullptr, script, kGripsRunLimit), kJoinDeadline);
}

} // namespace
} // namespace tarvex_app::e2e
