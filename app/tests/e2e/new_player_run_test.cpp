// The windows as a new player meets them, in the real program on a private X server: each run
// starts in the default theme, a light and a dark shipped one, and looks at the window at the
// program's first size and at 1920 x 1080. The automations window keeps "Create trigger", the
// Create button under an error and the palette's key in sight; the account page with no
// service reachable says so in plain words; a broken pattern says why in the test pane and once
// in the session, naming its trigger; a script reads GMCP through its state module, and an
// event lookup that could never fire is refused in the session. Pictures of each are kept.
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "e2e/map_fixtures.hpp"
#include "storage/local_backend.hpp"
#include "storage/local_store.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kNewPlayerRunLimit{180};
constexpr const char* kRunThemes[] = {"Tarvex", "Solarized Light", "Dracula"};
constexpr QSize kSizes[] = {{1024, 768}, {1920, 1080}};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class NewPlayerRunTest : public DesktopRunTest {
protected:
    // Runs `script` once per theme, the program started anew in each.
    void in_each_theme(const std::function<void(GuiDriver&, const char* theme)>& script) {
        for (const char* theme : kRunThemes) {
            SCOPED_TRACE(theme);
            use_theme(theme);
            expect_clean_end(
                run_driven_gui(
                    nullptr, [&](GuiDriver& gui) { script(gui, theme); }, kNewPlayerRunLimit),
                kJoinDeadline);
        }
    }

    // As `in_each_theme`, with a game server of its own for each start, which `realm` makes
    // the home's server "testrealm" point at.
    void in_each_theme_playing(const std::function<bool(std::uint16_t port)>& realm,
                               const std::function<void(GuiDriver&, const char* theme,
                                                        tarvex_testing::MudServer&)>& script) {
        for (const char* theme : kRunThemes) {
            SCOPED_TRACE(theme);
            use_theme(theme);
            boost::asio::io_context io;
            tarvex_testing::MudServer mud(io);
            ASSERT_TRUE(realm(mud.port()));
            expect_clean_end(
                run_driven_gui(
                    &io, [&](GuiDriver& gui) { script(gui, theme, mud); }, kNewPlayerRunLimit),
                kJoinDeadline);
        }
    }

    void use_theme(const char* theme) const { e2e::use_theme(home_, theme); }

    // Sizes `window` to each size in turn, runs `check` and keeps a picture at each.
    void at_each_size(GuiDriver& gui, QWidget& window, const char* theme, std::string_view what,
                      const std::function<void(QSize)>& check) const {
        picture_at_each_size(gui, window, kSizes, pictures_, theme, what, check);
    }

    const fs::path pictures_ = fs::path(TARVEX_ARTIFACTS_DIR) / "new_player_run";
};

// The automations window: a new trigger whose Create fails under a broken triggers file, its
// "Create trigger" bar, the Create button under the error banner and the palette's key whole.
TEST_F(NewPlayerRunTest, TheAutomationsWindowKeepsCreateAndThePaletteKeyInSight) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const auto realm = [&](std::uint16_t port) {
        if (!write_test_realm(home_, port)) return false;
        // A file the window cannot read back: a save into it fails, and says so.
        write_text(home_ / "testrealm" / "triggers" / "triggers.json", "{ not json");
        return true;
    };

    in_each_theme_playing(
        realm, [&](GuiDriver& gui, const char* theme, tarvex_testing::MudServer& mud) {
            ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
            ASSERT_TRUE(connect_hero(gui, mud));
            const std::vector<WindowHost*> before = gui.windows();
            if (gui.find("toolbar-automations") == nullptr) press_button(gui, "title-menu");
            press_button(gui, "toolbar-automations");
            QWidget* window = window_opened_since(gui, before);
            ASSERT_NE(window, nullptr) << "the automations window did not open";
            gui.press(*window, Qt::Key_P, Qt::ControlModifier);
            QWidget* palette = gui.wait_for("automations-palette-input");
            ASSERT_NE(palette, nullptr) << "Ctrl+P did not open the palette";
            gui.type(*palette, "create trig");
            gui.press(*palette, Qt::Key_Return);
            ASSERT_NE(gui.wait_for("automations-editor-name"), nullptr) << "no trigger form";
            fill(gui, "automations-editor-name", "a trigger with a rather long name indeed");
            fill(gui, "automations-editor-pattern-0", "hurt");
            press_button(gui, "automations-editor-save");
            ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("Failed to save"); }))
                << "the failed save showed no error";
            at_each_size(gui, *window, theme, "automations_create_failed", [&](QSize) {
                EXPECT_TRUE(gui.shows_text("Create trigger"));
                EXPECT_TRUE(whole_in_window(gui, "automations-editor-save"))
                    << "Create is cut off under the error";
                EXPECT_TRUE(whole_in_window(gui, "automations-toolbar-palette"));
                QWidget* key = gui.find("automations-toolbar-palette");
                QWidget* reload = gui.find("automations-toolbar-reload");
                ASSERT_NE(key, nullptr);
                ASSERT_NE(reload, nullptr);
                EXPECT_LE(key->height(), reload->height()) << "the palette's key wrapped";
            });
            // The failed trigger stays unsaved: closing asks first, and it is let go.
            window->close();
            press_button(gui, "automations-bar-discard");
            ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
            close_main_window(gui);
        });
    tarvex_engine::set_program_tooling(nullptr);
}

// With no service reachable: "Email me a code" says so in a player's words, "I already have a
// code" asks for the address instead of claiming a code was sent; Security, signed out, says
// to sign in and waits on nothing.
TEST_F(NewPlayerRunTest, TheAccountPagesSayTheServiceCannotBeReached) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());

    in_each_theme([&](GuiDriver& gui, const char* theme) {
        QWidget* window = open_settings_window(gui, "section-Account");
        ASSERT_NE(window, nullptr) << "no settings window";
        press_button(gui, "section-Account");
        fill(gui, "settings-account-email", "new@example.com");
        press_button(gui, "settings-account-email-code");
        ASSERT_TRUE(gui.wait_until([&] {
            return gui.shows_text("Network error: could not talk to the tarvex service.");
        })) << "no words for an unreachable service";
        at_each_size(gui, *window, theme, "account_unreachable", [&](QSize) {
            EXPECT_FALSE(gui.shows_text("Couldn't connect to server"));
            EXPECT_FALSE(gui.shows_text("127.0.0.1"));
        });
        press_button(gui, "settings-account-have-code");
        ASSERT_NE(gui.wait_for("settings-account-code"), nullptr) << "no code step";
        at_each_size(gui, *window, theme, "account_code_step", [&](QSize) {
            EXPECT_FALSE(gui.shows_text("We emailed a code to"))
                << "a code no one sent is said to be emailed";
            EXPECT_NE(gui.find("settings-account-email"), nullptr)
                << "the code step does not ask for the address";
        });
        press_button(gui, "section-Security");
        ASSERT_TRUE(gui.wait_until([&] {
            return gui.shows_text("Sign in on the Account page to see your API keys and sessions.");
        })) << "Security does not say to sign in";
        at_each_size(gui, *window, theme, "security_signed_out", [&](QSize) {
            EXPECT_FALSE(gui.shows_text("Loading\u2026"));
            EXPECT_FALSE(gui.shows_text("no credential configured"));
        });
        const std::size_t open = gui.windows().size();
        window->close();
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() < open; }));
        close_main_window(gui);
    });
}

// A saved trigger whose pattern does not compile: the test pane says why, and the session has
// one line naming the trigger and its file.
TEST_F(NewPlayerRunTest, ABrokenPatternSaysWhyInTheTestPaneAndOnceInTheSession) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const auto realm = [&](std::uint16_t port) {
        if (!write_test_realm(home_, port)) return false;
        write_text(home_ / "testrealm" / "triggers" / "triggers.json",
                   R"json({"hit": {"pattern": "^(k [a-", "script": "grin"}})json");
        return true;
    };
    constexpr const char* kReason = "missing terminating ] for character class at offset 7";
    const std::string named = "trigger 'hit' in triggers/triggers.json: " + std::string(kReason);

    in_each_theme_playing(
        realm, [&](GuiDriver& gui, const char* theme, tarvex_testing::MudServer& mud) {
            ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
            QWidget* main = gui.windows().front();
            ASSERT_TRUE(connect_hero(gui, mud));
            std::string shown;
            EXPECT_TRUE(gui.wait_until([&] {
                shown = session_text(gui);
                return shown.find(named) != std::string::npos;
            })) << "the session's line does not name the trigger: "
                << shown;
            EXPECT_EQ(occurrences(shown, kReason), 1U) << shown;
            at_each_size(gui, *main, theme, "session_broken_pattern", [](QSize) {});

            const std::vector<WindowHost*> before = gui.windows();
            if (gui.find("toolbar-automations") == nullptr) press_button(gui, "title-menu");
            press_button(gui, "toolbar-automations");
            QWidget* window = window_opened_since(gui, before);
            ASSERT_NE(window, nullptr) << "the automations window did not open";
            press_button(gui, "automations-sidebar-item-/hit");
            ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("Invalid pattern"); }))
                << "the test pane gives no verdict";
            at_each_size(gui, *window, theme, "automations_broken_pattern", [&](QSize) {
                EXPECT_TRUE(gui.shows_text(kReason)) << "the test pane does not say why";
            });
            window->close();
            ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
            close_main_window(gui);
        });
    tarvex_engine::set_program_tooling(nullptr);
}

// A module reads GMCP's Room.Info through the state module's watch; its lookup of a GMCP event
// that never fires is refused with a reason in the session.
constexpr std::string_view kGmcpModule = R"ts(
import { events, sendRaw } from "tarvex:core";
import gmcp from "tarvex:state/gmcp";

gmcp.watch((tree: any) => {
  const info = tree?.Room?.Info;
  if (info?.name !== undefined) sendRaw("saw " + String(info.name));
});
// A player's first guess: refused at once, with where GMCP messages are read instead.
events.lookup("gmcp", "Room.Info").on(() => sendRaw("never"));
)ts";

TEST_F(NewPlayerRunTest, AScriptWatchesRoomInfoAndAnEventLookupThatCannotFireIsRefused) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const auto realm = [&](std::uint16_t port) {
        return write_test_realm(home_, port, "gmcp_room.ts", kGmcpModule);
    };

    int room = 0;
    in_each_theme_playing(realm, [&](GuiDriver& gui, const char* theme,
                                     tarvex_testing::MudServer& mud) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        QWidget* main = gui.windows().front();
        ASSERT_TRUE(connect_hero(gui, mud));
        mud.negotiate(tarvex_testing::TelnetCommand::Will, kOptionGmcp);
        ASSERT_TRUE(gui.wait_until([&] {
            return mud.received_negotiation(tarvex_testing::TelnetCommand::Do, kOptionGmcp);
        })) << "the client did not take GMCP";
        const std::string name = "Hall " + std::to_string(++room);
        mud.send_gmcp("Room.Info",
                      R"({"num":)" + std::to_string(room) + R"(,"name":")" + name + R"("})");
        EXPECT_TRUE(gui.wait_until([&] { return received(mud, "saw " + name); }))
            << "the watch did not see Room.Info; the game heard: "
            << ::testing::PrintToString(mud.lines());
        std::string shown;
        EXPECT_TRUE(gui.wait_until([&] {
            shown = session_text(gui);
            return shown.find("gmcp has no event \"Room.Info\"") != std::string::npos;
        })) << "no refusal in the session: "
            << shown;
        EXPECT_NE(shown.find("import gmcp from \"tarvex:state/gmcp\""), std::string::npos) << shown;
        at_each_size(gui, *main, theme, "session_gmcp_refusal", [](QSize) {});
        close_main_window(gui);
    });
    tarvex_engine::set_program_tooling(nullptr);
}

// The map editor at its first size: a room with exits selected shows the exit form's lists and
// hints whole, with the window's own scroll bar beside them.
TEST_F(NewPlayerRunTest, TheMapEditorsExitFormShowsItsTextsWhole) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    namespace map = tarvex_cloud::map;
    map::AreaWithDetails area;
    area.area.id.bytes[0] = 0x7b;
    area.area.name = "Northern Midgaard";
    area.rooms = {room_at(1, 0, 0, "Temple Square"), room_at(2, 2, 0, "Market")};
    for (const auto& [byte, direction] :
         {std::pair{1, map::Direction::Southeast}, std::pair{2, map::Direction::Special}}) {
        map::Exit exit;
        exit.id.bytes[0] = 0xe0;
        exit.id.bytes[15] = static_cast<std::uint8_t>(byte);
        exit.from_direction = direction;
        exit.to_area_id = area.area.id;
        exit.to_room_number = 2;
        exit.to_direction = map::Direction::Northwest;
        exit.style = map::ExitStyle::Meandering;
        exit.weight = 1;
        area.rooms[0].exits.push_back(exit);
    }
    const auto realm = [&](std::uint16_t port) {
        if (!write_test_realm(home_, port)) return false;
        auto store = tarvex_maps::storage::local_store_dir(home_, "testrealm");
        if (!store) return false;
        tarvex_maps::storage::LocalBackend backend(*store);
        (void)on_mapper_strand(backend.delete_area(area.area.id));
        return on_mapper_strand(backend.import_area(area)).has_value();
    };
    in_each_theme_playing(realm, [&](GuiDriver& gui, const char* theme,
                                     tarvex_testing::MudServer& mud) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        ASSERT_TRUE(connect_hero(gui, mud));
        QWidget* editor = open_map_editor(gui);
        ASSERT_NE(editor, nullptr);
        editor->resize(kSizes[0]);
        gui.settle();
        tarvex_toolkit::canvas::CanvasWidget* canvas = nullptr;
        ASSERT_TRUE(gui.wait_until([&] { return (canvas = canvas_in(*editor)) != nullptr; }));
        // The canvas opens centred between the two rooms, 40 pixels a unit: the square is
        // 40 pixels left of the middle.
        gui.click(*canvas, canvas->rect().center() - QPoint(40, 0));
        ASSERT_NE(gui.wait_for("map-editor-inspector-exit-1-style"), nullptr)
            << "the room's exits are not shown";
        at_each_size(gui, *editor, theme, "map_editor_exit_form", [&](QSize) {
            for (const char* id :
                 {"map-editor-inspector-exit-0-direction", "map-editor-inspector-exit-1-direction",
                  "map-editor-inspector-exit-0-target", "map-editor-inspector-exit-0-return",
                  "map-editor-inspector-exit-0-style"}) {
                QWidget* list = gui.find(id);
                ASSERT_NE(list, nullptr) << id;
                EXPECT_GE(list->width(), list->sizeHint().width()) << id;
            }
            // The pane's foot holds the last exit's fields: scrolled there, the picture shows
            // them beside the scroll bar.
            if (QWidget* path = gui.find("map-editor-inspector-exit-1-path")) {
                gui.click(*path);
            }
        });
        close_main_window(gui);
    });
}

} // namespace
} // namespace tarvex_app::e2e
