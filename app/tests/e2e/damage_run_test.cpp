// A player's session through the repaints it makes, on a private X server: a dialog typed
// into, output and a prompt from the scripted game server, a selection, scroll-back with new
// output under it, and a map pane panned. After each step, what the X server shows once the
// windows repainted only what changed must be what it shows after repainting them whole
// under the full-damage switch (a picture grabbed from the widgets would paint afresh and
// hide a region left out). Pictures outlined by the paint-damage switch are kept, and the
// debug switch writes its line per frame.
#include "canvas/canvas_widget.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "entry/gui.hpp"
#include "input/map_input.hpp"
#include "switches/switches.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kDamageRunLimit{300};

// A map pane on the right of the terminal, its camera on the room the game reports.
constexpr const char* kRoomsScript = R"ts(
import { mapper, currentSession } from "tarvex:core";
import { createWidget, MapView } from "tarvex:widgets";

const area = await mapper.createArea("Test realm", { ephemeral: true });
currentSession().mainPane.split("right", { name: "map", width: 360, terminal: false });
createWidget("map", MapView(), { pane: "map" });
let number = 0;
for (let y = 0; y < 5; ++y) {
  for (let x = 0; x < 5; ++x) {
    number = mapper.createRoom(area, { title: "Room " + x + "," + y, x, y });
  }
}
mapper.setCurrentLocation(area.id, number);
)ts";

/// The window's pixels as the X server holds them.
QImage x_picture(QWidget& window) {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

/// The window's pixels once they stop changing: a line the session thread is still handing
/// over, or a camera still gliding, would otherwise land between two pictures under load.
QImage settled_picture(GuiDriver& gui, QWidget& window) {
    constexpr int kTries = 50;
    constexpr std::chrono::milliseconds kQuiet{100};
    gui.settle();
    QImage last = x_picture(window);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const auto until = std::chrono::steady_clock::now() + kQuiet;
        (void)gui.wait_until([&] { return std::chrono::steady_clock::now() >= until; });
        gui.settle();
        QImage now = x_picture(window);
        if (now == last) return now;
        last = std::move(now);
    }
    return last;
}

/// How many pixels of `a` and `b` differ.
int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
}

class DamageRunTest : public DesktopRunTest {};

TEST_F(DamageRunTest, WhatRepaintsInPartShowsAsAWholeRepaintWould) {
    const ScopedEnvironment environment = desktop_environment();
    tarvex_testing::LogRecorder* recorded = record_log();
    ASSERT_NE(recorded, nullptr);
    tarvex_testing::LogRecorder& log = *recorded;
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    const fs::path& home = home_;
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "damage_run";
    fs::create_directories(pictures);

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home, mud.port(), "map.ts", kRoomsScript));

    const auto script = [&](GuiDriver& gui) {
        // A caret that blinks between two pictures would be a change of its own.
        QApplication::setCursorFlashTime(0);
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        QWidget& window = *gui.windows().front();
        const auto save = [&](const QImage& picture, const std::string& name) {
            EXPECT_TRUE(
                picture.save(QString::fromStdString((pictures / (name + ".png")).string())));
        };
        // The damage-limited picture against the whole repaint's, kept under `name`.
        const auto as_whole = [&](const std::string& name) {
            const QImage part = settled_picture(gui, window);
            QImage whole;
            {
                const ScopedEnvironment full({{tarvex_renderer::switches::kFullDamage, "1"}});
                window.update();
                whole = settled_picture(gui, window);
            }
            gui.settle();
            save(part, name);
            const int differ = differing(part, whole);
            if (differ != 0) save(whole, name + "_whole");
            EXPECT_EQ(differ, 0) << name << ": pixels the partial repaints left stale";
        };
        // A step with the outline switch on: what it repainted, in red, kept as a picture;
        // then a whole repaint wipes the outlines off.
        const auto outlined = [&](const std::string& name, const std::function<void()>& step) {
            {
                const ScopedEnvironment outline({{tarvex_renderer::switches::kPaintDamage, ""}});
                step();
                gui.settle();
                save(x_picture(window), name);
            }
            window.update();
            gui.settle();
        };

        // A dialog typed into: the connect card over the window, with its shadow.
        pick_server(gui);
        press_button(gui, "connect-new-profile");
        QWidget* name = gui.wait_for("connect-profile-name");
        ASSERT_NE(name, nullptr);
        gui.click(*name);
        as_whole("01_dialog_open");
        gui.type(*name, "gu");
        as_whole("02_dialog_typed");
        outlined("03_dialog_typed_more_outlined", [&] { gui.type(*name, "est"); });
        press_button(gui, "connect-profile-cancel");
        press_button(gui, "connect-profile-connect-hero");
        ASSERT_TRUE(gui.wait_until([&] { return mud.has_client(); }));

        // Output and a prompt, with the map pane beside them.
        tarvex_toolkit::canvas::CanvasWidget* map = nullptr;
        ASSERT_TRUE(gui.wait_until([&] { return (map = map_canvas(gui)) != nullptr; },
                                   std::chrono::seconds(60)))
            << "no map pane";
        QWidget* terminal = gui.wait_for("session-terminal");
        ASSERT_NE(terminal, nullptr);
        auto* pane = canvas_in(*terminal);
        ASSERT_NE(pane, nullptr);
        for (int line = 1; line <= 40; ++line) {
            mud.send_line("\x1b[1;33mLine " + std::to_string(line) +
                          "\x1b[0m of the \x1b[32mrealm\x1b[0m, \x1b[41mon red\x1b[0m.");
        }
        mud.send_prompt("\x1b[36mHP 100>\x1b[0m ");
        ASSERT_TRUE(gui.wait_until([&] { return mud.script_done(); }));
        gui.wait_until([&] { return !map->frame_requested(); });
        as_whole("04_output");
        const auto prompt = [&](const std::string& text) {
            mud.send_prompt("\x1b[36m" + text + "\x1b[0m ");
            gui.wait_until([&] { return mud.script_done(); });
        };
        prompt("HP 99>");
        as_whole("05_prompt");
        outlined("05_prompt_outlined", [&] { prompt("HP 98>"); });

        // A selection dragged over the rows.
        const QRect rows = pane->rect().adjusted(3, 3, -20, -3);
        const auto select = [&](int up) {
            gui.drag(*pane, rows.bottomRight() - QPoint(0, 30), rows.bottomLeft() - QPoint(0, up));
        };
        select(90);
        as_whole("06_selection");
        outlined("06_selection_outlined", [&] { select(70); });

        // Scrolled back, then new output into the live strip under it.
        gui.wheel(*pane, rows.center(), 10);
        as_whole("07_scrolled_back");
        const auto more_output = [&](int lines) {
            for (int line = 1; line <= lines; ++line)
                mud.send_line("New \x1b[35mline " + std::to_string(line) + "\x1b[0m.");
            gui.wait_until([&] { return mud.script_done(); });
        };
        more_output(3);
        as_whole("08_output_under_scroll_back");
        outlined("08_output_under_scroll_back_outlined", [&] { more_output(2); });

        // The map dragged with the right button (its pan), then zoomed a notch by the wheel.
        const QPoint middle = map->rect().center();
        const QImage before_pan = x_picture(window);
        const auto pan = [&](QPoint by) {
            gui.drag(*map, middle, middle + by, Qt::RightButton);
            gui.wait_until([&] { return !map->frame_requested(); });
        };
        pan({-70, 35});
        as_whole("09_map_panned");
        EXPECT_NE(differing(before_pan, x_picture(window)), 0) << "the map did not pan";
        outlined("09_map_panned_outlined", [&] { pan({40, -20}); });
        gui.wheel(*map, middle, 1);
        gui.wait_until([&] { return !map->frame_requested(); });
        as_whole("10_map_zoomed");

        // The debug switch's line, "0" counting as present.
        {
            const ScopedEnvironment debugging({{tarvex_renderer::switches::kDebug, "0"}});
            gui.wheel(*pane, rows.center(), -10);
            gui.settle();
        }
        EXPECT_FALSE(log.matching("damage rects coalesced to").empty())
            << "no debug line with the switch set";

        close_main_window(gui);
    };

    expect_clean_end(run_driven_gui(&io, script, kDamageRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
}

} // namespace
} // namespace tarvex_app::e2e
