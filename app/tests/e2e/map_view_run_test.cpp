// A session whose script maps the rooms the scripted game server reports over GMCP, tells the
// mapper where the player is and shows a map pane: driven through the real windows on a
// private X server, the map's camera follows the player from room to room.
#include "canvas/canvas_widget.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "entry/gui.hpp"
#include "input/map_input.hpp"
#include "program_engine.hpp"
#include "record_files/home_folders.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "typescript/tooling.hpp"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kMapViewRunLimit{240};
// Pixels per map unit of a new map view.
constexpr int kZoom = 40;

// Maps each room the game reports by its own number, tells the mapper the player is there and
// answers the game with the room it mapped; the map pane is on the right of the terminal.
constexpr const char* kMapScript = R"ts(
import { mapper, currentSession, sendRaw } from "tarvex:core";
import { createWidget, MapView } from "tarvex:widgets";
import gmcp from "tarvex:state/gmcp";

const area = await mapper.createArea("Test realm", { ephemeral: true });
currentSession().mainPane.split("right", { name: "map", width: 420, terminal: false });
createWidget("map", MapView(), { pane: "map" });

const mapped = new Map<string, number>();
let last = "";
function follow(tree: any): void {
  const info = tree?.Room?.Info;
  if (info === undefined || info === null || info.num === undefined) return;
  const key = String(info.num);
  if (key === last) return;
  last = key;
  let number = mapped.get(key);
  if (number === undefined) {
    number = mapper.createRoom(area, { title: String(info.name), x: Number(info.x),
                                       y: Number(info.y), externalId: key });
    mapped.set(key, number);
  }
  mapper.setCurrentLocation(area.id, number);
  sendRaw("mapped " + key);
}
gmcp.watch(follow);
follow(gmcp.value);
)ts";

// Which of the spots one map unit left of, at and right of the canvas centre show something
// other than the empty map (its top-left corner): the player's room sits at the centre once
// the camera is on it.
struct Shown {
    bool left = false;
    bool centre = false;
    bool right = false;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& shown) {
        return out << "left " << shown.left << ", centre " << shown.centre << ", right "
                   << shown.right;
    }
};

Shown shown_around_centre(const QImage& picture) {
    const QColor empty = picture.pixelColor(3, 3);
    const QPoint centre(picture.width() / 2, picture.height() / 2);
    const auto filled = [&](int dx) { return picture.pixelColor(centre + QPoint(dx, 0)) != empty; };
    return {.left = filled(-kZoom), .centre = filled(0), .right = filled(kZoom)};
}

class MapViewRunTest : public DesktopRunTest {};

TEST_F(MapViewRunTest, AScriptsMapPaneFollowsThePlayerReportedOverGmcp) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    const fs::path& home = home_;
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "map_view_run";

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home, mud.port(), "map.ts", kMapScript));

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        QWidget& window = *gui.windows().front();
        const auto picture = [&](const std::string& name) {
            EXPECT_THAT(gui.save_picture(window, pictures, name), IsOk());
        };

        ASSERT_TRUE(connect_hero(gui, mud));

        tarvex_toolkit::canvas::CanvasWidget* map = nullptr;
        const bool shown = gui.wait_until([&] { return (map = map_canvas(gui)) != nullptr; },
                                          std::chrono::seconds(60));
        // What the window shows instead says why (a script's error is echoed there).
        if (!shown) picture("00_no_map_pane");
        ASSERT_TRUE(shown) << "no map pane";
        mud.negotiate(tarvex_testing::TelnetCommand::Will, kOptionGmcp);
        mud.send_line("You stand before the gate.");
        // Each step shows what the step before did not, so a picture that matches is this
        // step's own once the camera is at rest.
        struct Step {
            const char* room_info;
            const char* answer;
            Shown expected;
            const char* picture;
            const char* fault;
        };
        const Step steps[] = {
            {R"({"num":100,"name":"Gate","x":0,"y":0})",
             "mapped 100",
             {.left = false, .centre = true, .right = false},
             "01_first_room",
             "the first room is not at the centre"},
            // One room east: the camera glides after the player; the gate is one unit left.
            {R"({"num":101,"name":"Road","x":1,"y":0})",
             "mapped 101",
             {.left = true, .centre = true, .right = false},
             "02_one_room_east",
             "the camera did not follow the player east"},
            // Back onto a room the map has: the road is one unit right.
            {R"({"num":100,"name":"Gate","x":0,"y":0})",
             "mapped 100",
             {.left = false, .centre = true, .right = true},
             "03_back_at_the_gate",
             "the camera did not follow the player back west"},
            // Far off screen: the camera jumps, and nothing mapped is near.
            {R"({"num":300,"name":"Tower","x":40,"y":25})",
             "mapped 300",
             {.left = false, .centre = true, .right = false},
             "04_far_room",
             "the camera did not jump to the far room"},
        };
        std::size_t answered = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.room_info);
            mud.send_gmcp("Room.Info", step.room_info);
            ++answered;
            ASSERT_TRUE(gui.wait_until(
                [&] {
                    return static_cast<std::size_t>(
                               std::ranges::count_if(mud.lines(), [](const std::string& line) {
                                   return line.starts_with("mapped ");
                               })) >= answered;
                },
                std::chrono::seconds(30)))
                << "the script did not map the room; received: "
                << ::testing::PrintToString(mud.lines());
            EXPECT_EQ(mud.lines().back(), step.answer);
            Shown shown;
            gui.wait_until([&] {
                if (map->frame_requested()) return false;
                shown = shown_around_centre(map->grab().toImage());
                return shown == step.expected;
            });
            EXPECT_EQ(shown, step.expected) << step.fault;
            EXPECT_FALSE(map->frame_requested()) << "the camera never came to rest";
            picture(step.picture);
        }

        close_main_window(gui);
    };

    expect_clean_end(run_driven_gui(&io, script, kMapViewRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
}

} // namespace
} // namespace tarvex_app::e2e
