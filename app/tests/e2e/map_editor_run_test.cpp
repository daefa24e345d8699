// A session on a local map of a published game's size, every area filed in one atlas whose
// name only the atlas's own file gives, and a script that tells the mapper where the player
// is: driven through the real windows on a private X server, the session's notice names the
// atlas, and the map editor opens on the player's room and follows the player on.
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "entry/gui.hpp"
#include "map_generator/seeded_maps.hpp"
#include "program_engine.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "storage/area_file.hpp"
#include "storage/local_store.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
namespace storage = tarvex_maps::storage;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kMapEditorRunLimit{240};

// Puts the player in the room the game reports, in the map's largest area; the game hears back
// which room it was.
constexpr const char* kWhereScript = R"ts(
import {{ mapper, sendRaw }} from "tarvex:core";
import gmcp from "tarvex:state/gmcp";

const areaName = "{}";
let last = -1;
function follow(tree: any): void {{
  const room = tree?.Room?.Info?.num;
  if (room === undefined || room === null || Number(room) === last) return;
  // Before the maps have loaded the game hears so, and asks again.
  const area = mapper.areas.find((shown) => shown.name === areaName);
  if (area === undefined) {{
    sendRaw("no maps yet " + tree?.Room?.Info?.asked);
    return;
  }}
  last = Number(room);
  mapper.setCurrentLocation(area.id, last);
  sendRaw("located " + last);
}}
gmcp.watch(follow);
)ts";

class MapEditorRunTest : public DesktopRunTest {};

TEST_F(MapEditorRunTest, TheNoticeNamesTheAtlasAndTheEditorShowsWhereTheScriptPutThePlayer) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    const fs::path& home = home_;
    namespace script_engine = tarvex_engine;
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "map_editor_run";

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_game_server(home, "tbamud", mud.port()));
    // The areas as a public game's map is saved: filed in the atlas, without its name.
    const fs::path store = storage::local_store_dir(home / "tbamud");
    const tarvex_cloud::map::Atlas atlas{.id = tarvex_platform::uuid::random_uuid_v4(),
                                         .name = "tbaMUD"};
    ASSERT_TRUE(storage::write_atlas_file(atlas, storage::local_atlases_dir(store),
                                          storage::local_atlas_file(store, atlas.id)));
    std::string largest;
    std::size_t largest_rooms = 0;
    for (auto& area : tarvex_testing::services::seeded_map(
             tarvex_testing::services::published_game_shape(), 1219)) {
        area.area.atlas_id = atlas.id;
        area.area.atlas_name.reset();
        if (area.rooms.size() > largest_rooms) {
            largest_rooms = area.rooms.size();
            largest = area.area.name;
        }
        ASSERT_TRUE(storage::write_area_file(area, storage::local_areas_dir(store),
                                             storage::local_area_file(store, area.area.id)));
    }
    write_text(home / "tbamud" / "modules" / "where.ts",
               fmt::format(fmt::runtime(kWhereScript), largest));

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        QWidget& window = *gui.windows().front();
        const auto picture = [&](QWidget& of, const std::string& name) {
            EXPECT_THAT(gui.save_picture(of, pictures, name), IsOk());
        };
        ASSERT_TRUE(connect_hero(gui, mud, std::chrono::seconds(60), "tbamud"));
        mud.negotiate(tarvex_testing::TelnetCommand::Will, kOptionGmcp);
        // The first room is asked for until the script has the maps to place the player in.
        bool placed = false;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int asked = 0; !placed && std::chrono::steady_clock::now() < give_up; ++asked) {
            mud.send_gmcp("Room.Info", fmt::format(R"({{"num":1,"asked":{}}})", asked));
            placed = gui.wait_until(
                         [&] {
                             return received(mud, "located 1") ||
                                    received(mud, fmt::format("no maps yet {}", asked));
                         },
                         std::chrono::seconds(5)) &&
                     received(mud, "located 1");
        }
        // What the window shows instead says why (a script's error is echoed there).
        if (!placed) picture(window, "00_not_placed");
        ASSERT_TRUE(placed) << "the maps did not load; the game heard: "
                            << ::testing::PrintToString(mud.lines());

        // Ten reports in a row in one map tie it to the server, with a notice naming it.
        for (int room = 2; room <= 10; ++room) {
            mud.send_gmcp("Room.Info", fmt::format(R"({{"num":{}}})", room));
            ASSERT_TRUE(
                gui.wait_until([&] { return received(mud, fmt::format("located {}", room)); },
                               std::chrono::seconds(30)))
                << "the script did not place the player in room " << room;
        }
        const bool noticed =
            gui.wait_until([&] { return gui.shows_text("'tbaMUD' now shows on tbamud"); });
        picture(window, "01_notice_names_the_atlas");
        EXPECT_TRUE(noticed) << "no notice naming the atlas";

        QWidget* editor = open_map_editor(gui);
        ASSERT_NE(editor, nullptr) << "no map editor window";
        gui.settle();
        picture(*editor, "02_editor_opens_on_the_players_room");
        EXPECT_FALSE(gui.shows_text("No current location."))
            << "the editor does not know where the player is";

        // The player walks on: the editor follows.
        mud.send_gmcp("Room.Info", R"({"num":25})");
        ASSERT_TRUE(
            gui.wait_until([&] { return received(mud, "located 25"); }, std::chrono::seconds(30)));
        gui.settle();
        picture(*editor, "03_editor_follows_the_player");

        close_main_window(gui);
    };

    expect_clean_end(run_driven_gui(&io, script, kMapEditorRunLimit), kJoinDeadline);
    script_engine::set_program_tooling(nullptr);
}

} // namespace
} // namespace tarvex_app::e2e
