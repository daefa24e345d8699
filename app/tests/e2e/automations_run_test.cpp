// The automations window in the real program on a private X server, against the scripted game
// server: create a trigger from the palette and test it, a TypeScript alias, a recorded chord,
// a folder switched off, the unsaved-edits guard, a restart, broken files and what scripts
// publish.
#include "automations/aliases.hpp"
#include "automations/hotkeys.hpp"
#include "automations/triggers.hpp"
#include "controls/button_widget.hpp"
#include "controls/pick_list_widget.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "program_engine.hpp"
#include "server_config/package_tree.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "testing/run_until.hpp"

#include <QKeyEvent>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
namespace records = tarvex_records::automations;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kRunLimit{300};
constexpr const char* kBleeding = "You are badly hurt and bleeding.";
/// The X keycode of F5 (evdev 63 plus X's offset of 8), as the X server sends it.
constexpr quint32 kF5KeyCode = 71;

// Saved before the first start: a TypeScript alias whose body computes what it sends, a trigger
// that marks how far the game's lines were read, and an alias whose script saves an alias.
constexpr std::string_view kAliases = R"json({
  "twice": {"pattern": "^tw (\\d+)$", "language": "TS",
            "script": "const n: number = Number(matches[1]);\n`say ${n * 2}`"},
  "mk": {"pattern": "^mk$", "language": "JS",
         "script": "userAutomations.aliases.save('from_script', {pattern: '^fs$', script: 'said'}); 'made'"}
})json";
constexpr std::string_view kTriggers =
    R"json({"ping": {"pattern": "^PING$", "script": "pong"}})json";
// A module that publishes a state root and creates an alias at run time. Only the modules
// folder's top files run, so a top module imports it from lib/.
constexpr std::string_view kMainModule = "import \"./lib/party.js\";\n";
constexpr std::string_view kPartyModule = R"js(
import { createState, createAlias, send } from "tarvex:core";
const party = createState("party");
party.value = { leader: "hero", members: ["ann", "bob"] };
createAlias("^greet$", () => { send("hello all"); }, { name: "greet" });
)js";

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether some shown text in any window is exactly `text`.
bool shows_exact_text(const GuiDriver& gui, std::string_view text) {
    for (WindowHost* window : gui.windows()) {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            auto* shown = dynamic_cast<tarvex_toolkit::controls::TextView*>(widget);
            if (shown != nullptr && shown->isVisible() && shown->props().content == text)
                return true;
        }
    }
    return false;
}

// A key press as the X server delivers it, with its keycode, so its physical key is known.
void press_x11_key(GuiDriver& gui, QWidget& window, Qt::Key key, quint32 keycode) {
    QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, keycode, 0, 0);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, keycode, 0, 0);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    gui.settle();
}

// The shown window holding the element `id`.
QWidget* window_of(GuiDriver& gui, const char* id) {
    QWidget* inside = gui.wait_for(id);
    return inside == nullptr ? nullptr : inside->window();
}

// Sends `line`, then PING: once the client answers "pong", it has read `line` and acted on it.
// A session reloading after a save handles the lines that arrive meanwhile without its
// automations, so PING is sent until the reloaded session answers it first.
void send_and_wait(GuiDriver& gui, tarvex_testing::MudServer& mud, const std::string& line) {
    const std::size_t before = times_received(mud, "pong");
    auto last_ping = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    ASSERT_TRUE(gui.wait_until([&] {
        if (std::chrono::steady_clock::now() - last_ping >= std::chrono::milliseconds(500)) {
            last_ping = std::chrono::steady_clock::now();
            mud.send_line("PING");
        }
        return times_received(mud, "pong") > before;
    })) << "the session never answered PING";
    const std::size_t pongs = times_received(mud, "pong");
    mud.send_line(line);
    mud.send_line("PING");
    ASSERT_TRUE(gui.wait_until([&] { return times_received(mud, "pong") > pongs; }))
        << "the client did not answer the marker";
}

// How often the sessions reloaded their automations, by their log; 0 without one.
std::size_t reloads(const tarvex_testing::LogRecorder* log) {
    return log == nullptr ? 0 : log->matching("Session runtime reloaded successfully").size();
}

// Waits for a reload after `before`: until then a PING may be answered by the automations
// the reload replaces, and a line sent while it runs is handled by none.
void wait_for_reload(GuiDriver& gui, const tarvex_testing::LogRecorder* log, std::size_t before) {
    if (log == nullptr) return;
    ASSERT_TRUE(gui.wait_until([&] { return reloads(log) > before; }))
        << "the sessions did not reload";
}

void connect_hero_once_shown(GuiDriver& gui, tarvex_testing::MudServer& mud) {
    ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
    ASSERT_TRUE(connect_hero(gui, mud));
}

// Presses the sidebar entry `id` until the page shows `shown`: a press that lands while the
// sidebar is rebuilt after a reload is lost.
void open_entry(GuiDriver& gui, const char* id, const char* shown) {
    ASSERT_TRUE(gui.wait_until([&] {
        if (QWidget* entry = gui.find(id)) gui.click(*entry);
        return gui.find(shown) != nullptr;
    })) << id
        << " did not open " << shown;
}

class AutomationsRunTest : public DesktopRunTest {
protected:
    void write_server(std::uint16_t port) const {
        const fs::path server = home_ / kServer;
        fs::create_directories(server);
        ASSERT_THAT(tarvex_records::server_config::update_server_config(home_, kServer,
                                                                        {.host = "127.0.0.1",
                                                                         .port = port,
                                                                         .trusted_link_hosts = {},
                                                                         .trust_all_links = false}),
                    IsOk());
        write_text(server / "profiles" / "hero" / "profile.json",
                   tarvex_records::server_config::profile_config_to_json(
                       {.caption = "Hero", .send_on_connect = ""}));
        write_text(server / "aliases" / "aliases.json", kAliases);
        write_text(server / "triggers" / "triggers.json", kTriggers);
        write_text(server / "modules" / "main.js", kMainModule);
        write_text(server / "modules" / "lib" / "party.js", kPartyModule);
    }
    fs::path file(std::string_view relative) const { return home_ / kServer / relative; }
};

TEST_F(AutomationsRunTest, EditsTestsAndSavesAutomationsThatTheSessionRunsAlsoAfterARestart) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "automations_run";

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_NO_FATAL_FAILURE(write_server(mud.port()));
    const tarvex_testing::LogRecorder* log = record_log();

    const auto first_run = [&](GuiDriver& gui) {
        ASSERT_NO_FATAL_FAILURE(connect_hero_once_shown(gui, mud));
        ASSERT_NO_FATAL_FAILURE(open_automations(gui));
        QWidget* window = window_of(gui, "automations-header-title");
        ASSERT_NE(window, nullptr) << "the automations window did not open";
        const auto picture = [&](const std::string& name) {
            EXPECT_THAT(gui.save_picture(*window, pictures, name), IsOk());
        };
        picture("01_overview");

        // Ctrl+P, "Create trigger".
        gui.press(*window, Qt::Key_P, Qt::ControlModifier);
        QWidget* palette = gui.wait_for("automations-palette-input");
        ASSERT_NE(palette, nullptr) << "Ctrl+P did not open the palette";
        gui.type(*palette, "create trig");
        picture("02_palette");
        gui.press(*palette, Qt::Key_Return);
        ASSERT_NE(gui.wait_for("automations-editor-name"), nullptr) << "no trigger form";

        // Name and a Match pattern; the sample would fire it, an Anti-match row stops it.
        fill(gui, "automations-editor-name", "bleed");
        fill(gui, "automations-editor-pattern-0", "hurt");
        fill(gui, "automations-test-sample", kBleeding);
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Would fire"); }));
        picture("03_would_fire");
        press_button(gui, "automations-editor-add-pattern");
        ASSERT_NO_FATAL_FAILURE(pick(gui, "automations-editor-pattern-kind-1", "Anti-match"));
        fill(gui, "automations-editor-pattern-1", "bleeding");
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("No match"); }));
        picture("04_anti_match");
        press_button(gui, "automations-editor-pattern-remove-1");
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Would fire"); }));

        // "Send as text" and the body, then create it.
        press_button(gui, "automations-editor-behavior-text");
        QWidget* script = gui.wait_for("automations-editor-script");
        ASSERT_NE(script, nullptr);
        gui.click(*script);
        gui.type(*script, "quaff potion");
        const std::size_t before_save = reloads(log);
        press_button(gui, "automations-editor-save");
        ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("Saved bleed."); }));
        picture("05_created");
        EXPECT_EQ(records::load_server_triggers(home_, kServer).value().at("bleed").script,
                  "quaff potion");

        // The session reloaded: the server's next line makes the client send the body.
        ASSERT_NO_FATAL_FAILURE(wait_for_reload(gui, log, before_save));
        ASSERT_NO_FATAL_FAILURE(send_and_wait(gui, mud, kBleeding));
        EXPECT_EQ(times_received(mud, "quaff potion"), 1U);

        // The TypeScript alias sends what its body computes.
        ASSERT_NO_FATAL_FAILURE(type_command(gui, "tw 21"));
        ASSERT_TRUE(gui.wait_until([&] { return received(mud, "say 42"); }))
            << "the TypeScript alias did not send its result";
        press_button(gui, "automations-sidebar-item-/twice");
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("TypeScript"); }));
        picture("06_typescript_alias");

        // A recorded chord fires from the input line.
        press_button(gui, "automations-sidebar-new");
        press_button(gui, "automations-sidebar-new-Hotkeys");
        fill(gui, "automations-editor-name", "north");
        press_button(gui, "automations-editor-shortcut");
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("listening..."); }) ||
                    gui.find("automations-editor-shortcut") != nullptr);
        press_x11_key(gui, *window, Qt::Key_F5, kF5KeyCode);
        QWidget* hotkey_script = gui.wait_for("automations-editor-script");
        ASSERT_NE(hotkey_script, nullptr);
        gui.click(*hotkey_script);
        gui.type(*hotkey_script, "go north");
        picture("07_hotkey");
        press_button(gui, "automations-editor-save");
        ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("Saved north."); }));
        EXPECT_EQ(records::load_server_hotkeys(home_, kServer).value().at("north").key, "Code(F5)");
        QWidget* input = gui.find_prefixed("session-input-");
        ASSERT_NE(input, nullptr);
        gui.click(*input);
        ASSERT_TRUE(gui.wait_until([&] {
            press_x11_key(gui, *input->window(), Qt::Key_F5, kF5KeyCode);
            return received(mud, "go north");
        })) << "the recorded chord did not fire";

        // The trigger moves into a new folder combat/healing, which is switched off.
        press_button(gui, "automations-sidebar-new");
        press_button(gui, "automations-sidebar-new-Folders");
        fill(gui, "automations-folder-path", "combat/healing");
        press_button(gui, "automations-folder-save");
        ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("Folder created."); }));
        // The move and the switch each reload the sessions: the move's is waited for, so the
        // one counted after the switch is the switch's.
        ASSERT_NO_FATAL_FAILURE(
            open_entry(gui, "automations-sidebar-item-/bleed", "automations-editor-folder"));
        const std::size_t before_move = reloads(log);
        ASSERT_NO_FATAL_FAILURE(pick(gui, "automations-editor-folder", "combat/healing"));
        ASSERT_TRUE(gui.wait_until([&] {
            return records::load_server_triggers(home_, kServer).value().at("bleed").package ==
                   std::optional<std::string>("combat/healing");
        })) << "the trigger was not moved";
        ASSERT_NO_FATAL_FAILURE(wait_for_reload(gui, log, before_move));
        press_button(gui, "automations-sidebar-folder-combat/healing");
        const std::size_t before_switch = reloads(log);
        press_button(gui, "automations-folder-enabled");
        ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("Disabled"); }));
        picture("08_folder_off");
        // The page shows the switch at once; the sessions reload once it is stored.
        ASSERT_NO_FATAL_FAILURE(wait_for_reload(gui, log, before_switch));
        ASSERT_NO_FATAL_FAILURE(send_and_wait(gui, mud, kBleeding));
        EXPECT_EQ(times_received(mud, "quaff potion"), 1U) << "the switched-off trigger fired";

        // Unsaved edits hold navigation and closing.
        const std::string aliases_before = file_text(file("aliases/aliases.json"));
        press_button(gui, "automations-sidebar-item-/twice");
        QWidget* pattern = gui.wait_for("automations-editor-pattern");
        ASSERT_NE(pattern, nullptr);
        gui.click(*pattern);
        gui.type(*pattern, "x");
        press_button(gui, "automations-sidebar-item-/north");
        ASSERT_NE(gui.wait_for("automations-unsaved-bar"), nullptr) << "no unsaved-changes bar";
        picture("09_unsaved_bar");
        press_button(gui, "automations-bar-keep");
        EXPECT_TRUE(gui.wait_until([&] { return gui.find("automations-unsaved-bar") == nullptr; }));
        EXPECT_NE(gui.find("automations-editor-pattern"), nullptr) << "the edits were dropped";
        window->close();
        ASSERT_NE(gui.wait_for("automations-unsaved-bar"), nullptr) << "closing was not held";
        picture("10_close_held");
        press_button(gui, "automations-bar-discard");
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }))
            << "Discard did not close the window";
        EXPECT_EQ(file_text(file("aliases/aliases.json")), aliases_before);
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, first_run, kRunLimit), kJoinDeadline);

    // The game server takes one connection: the restart connects to a second one.
    tarvex_testing::MudServer again(io);
    ASSERT_THAT(tarvex_records::server_config::update_server_config(home_, kServer,
                                                                    {.host = "127.0.0.1",
                                                                     .port = again.port(),
                                                                     .trusted_link_hosts = {},
                                                                     .trust_all_links = false}),
                IsOk());
    const auto second_run = [&](GuiDriver& gui) {
        ASSERT_NO_FATAL_FAILURE(connect_hero_once_shown(gui, again));
        ASSERT_NO_FATAL_FAILURE(open_automations(gui));
        QWidget* window = window_of(gui, "automations-header-title");
        ASSERT_NE(window, nullptr);
        const auto picture = [&](const std::string& name) {
            EXPECT_THAT(gui.save_picture(*window, pictures, name), IsOk());
        };

        // Every saved item, folder and switch is back; the trigger still does not fire.
        for (const char* id :
             {"automations-sidebar-item-combat/healing/bleed", "automations-sidebar-item-/north",
              "automations-sidebar-item-/twice", "automations-sidebar-folder-combat/healing"}) {
            EXPECT_NE(gui.wait_for(id), nullptr) << id;
        }
        press_button(gui, "automations-sidebar-folder-combat/healing");
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Disabled"); }));
        picture("11_after_restart");
        ASSERT_NO_FATAL_FAILURE(send_and_wait(gui, again, kBleeding));
        EXPECT_EQ(times_received(again, "quaff potion"), 0U);

        // A script saves an alias while the window saves another: both are kept.
        ASSERT_NO_FATAL_FAILURE(type_command(gui, "mk"));
        ASSERT_TRUE(gui.wait_until([&] {
            return records::load_server_aliases(home_, kServer).value().contains("from_script");
        })) << "the script did not save its alias";
        press_button(gui, "automations-sidebar-new");
        press_button(gui, "automations-sidebar-new-Aliases");
        // A new item goes into the folder the window shows, combat/healing.
        fill(gui, "automations-editor-name", "fromwindow");
        fill(gui, "automations-editor-pattern", "^fw$");
        press_button(gui, "automations-editor-save");
        ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("Saved fromwindow."); }));
        const records::Aliases both = records::load_server_aliases(home_, kServer).value();
        EXPECT_TRUE(both.contains("from_script"));
        EXPECT_TRUE(both.contains("fromwindow"));

        // The store page shows what the module published; its runtime alias is under it.
        press_button(gui, "automations-toolbar-store");
        EXPECT_TRUE(gui.wait_until([&] {
            return shows_exact_text(gui, "party") && gui.shows_text(R"(leader: "hero")");
        })) << "the published root is not shown";
        picture("12_session_store");
        press_button(gui, "automations-sidebar-owner-module:lib/party.js");
        EXPECT_NE(gui.wait_for("automations-sidebar-runtime-module:lib/party.js-0-greet"), nullptr)
            << "the module's runtime alias is not listed";
        picture("13_runtime_alias");

        // A malformed triggers.json and an alias whose folder runs through an item.
        write_text(file("triggers/triggers.json"), "{not json");
        auto aliases = records::load_server_aliases(home_, kServer).value();
        aliases["unplaced"] = records::AliasDefinition{.pattern = "^u$", .package = "twice/x"};
        ASSERT_THAT(records::save_server_aliases(home_, kServer, aliases), IsOk());
        press_button(gui, "automations-toolbar-reload");
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("Failed to parse triggers.json for server 'testrealm'") &&
                   gui.shows_text("Failed to load a script which belongs in 'twice', which is "
                                  "not a folder");
        })) << "the load errors are not both shown";
        picture("14_load_errors");

        // Saving an alias leaves triggers.json and the unplaced alias alone.
        ASSERT_NO_FATAL_FAILURE(open_entry(gui,
                                           "automations-sidebar-item-combat/healing/fromwindow",
                                           "automations-editor-pattern"));
        fill(gui, "automations-editor-pattern", "^fw2$");
        press_button(gui, "automations-editor-save");
        ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("Saved fromwindow."); }));
        EXPECT_EQ(file_text(file("triggers/triggers.json")), "{not json");
        EXPECT_EQ(records::load_server_aliases(home_, kServer).value().at("unplaced").package,
                  "twice/x");

        // Saving a trigger shows the file's error.
        gui.press(*window, Qt::Key_P, Qt::ControlModifier);
        QWidget* palette = gui.wait_for("automations-palette-input");
        ASSERT_NE(palette, nullptr);
        gui.type(*palette, "create trig");
        gui.press(*palette, Qt::Key_Return);
        fill(gui, "automations-editor-name", "another");
        fill(gui, "automations-editor-pattern-0", "x");
        press_button(gui, "automations-editor-save");
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text(
                "Failed to save: Failed to parse triggers.json for server 'testrealm'");
        }));
        picture("15_trigger_save_error");
        // The error pushed the form's buttons below the fold: the wheel brings Discard up.
        ASSERT_NO_FATAL_FAILURE(press_scrolled_into_view(gui, "automations-editor-discard"));
        EXPECT_TRUE(gui.wait_until([&] { return gui.find("automations-editor-name") == nullptr; }))
            << "Discard did not leave the form";
        window->close();
        EXPECT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, second_run, kRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
}

} // namespace
} // namespace tarvex_app::e2e
