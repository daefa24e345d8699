// Script widgets in the real windows on a private X server, against the scripted game server:
// a HUD bound to the server's vitals, its button, a command chip and an editor, a package's
// panel installed from the server's local packages folder, and a reload that uninstalls it.
#include "controls/button_widget.hpp"
#include "controls/rich_text_view.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "editor/editor_view.hpp"
#include "entry/gui.hpp"
#include "program_engine.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "testing/log_recorder.hpp"
#include "testing/matchers.hpp"
#include "testing/run_until.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
namespace script_engine = tarvex_engine;
using tarvex_testing::IsOk;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;

constexpr std::chrono::seconds kWidgetsRunLimit{240};

// The user's module: a HUD mounted once per load, over the GMCP vitals; a button mounted only
// by the first load, so after a reload it is the former isolate's; an alias that reloads.
constexpr std::string_view kHudModule = R"js(
import { createWidget, Column, Row, Text, ProgressBar, Button, Markdown, TextEditor }
    from "tarvex:widgets";
import { send, createAlias, reload } from "tarvex:core";
import gmcp from "tarvex:state/gmcp";

const hp = gmcp.bind("Char.Vitals.hp", { fallback: 0 });
const max = gmcp.bind("Char.Vitals.maxhp", { fallback: 100 });
let rests = 0;
createWidget("hud", Column({ padding: 12, spacing: 8, width: 360 }, [
    Text({ size: 18 }, ["HP ", hp, " / ", max]),
    ProgressBar({ value: hp, max: max, width: 320, height: 12, color: "tomato" }),
    Row({ spacing: 8 }, [
        Button({ variant: "primary", onPress: () => { rests += 1; send("rest " + rests); } },
               "Rest"),
    ]),
    Markdown({ size: 15 }, ["Try <look> here."]),
    TextEditor({ id: "notes", value: "notes", height: 60,
                 onChange: (text) => send("edited " + text) }),
]));
if (!localStorage.getItem("old")) {
    localStorage.setItem("old", "1");
    createWidget("old", Row({ padding: 12 }, [
        Row({ width: 640 }),
        Button({ onPress: () => send("old pressed") }, "Old button"),
    ]));
}
createAlias("^reloadnow$", () => { reload(); });
)js";

// A sandboxed local package with the widgets capability: a line of text beside the HUD. (A
// press over an upper layer's empty part reaches only the terminal, not a lower widget layer,
// so the widgets here keep clear of the HUD's controls.)
constexpr std::string_view kPanelManifest =
    R"({"version": "1.2.0", "permissions": {"tarvex": {"widgets": ["create"]}}})";
constexpr std::string_view kPanelModule = R"js(
import { createWidget, Row, Text } from "tarvex:widgets";
createWidget("panel", Row({ padding: 12 }, [
    Row({ width: 400 }),
    Text({ size: 16, color: "gold" }, ["Panel from a local package"]),
]));
)js";

void write_lock(const fs::path& server, bool with_panel) {
    write_text(server / "tarvex.lock.json",
               with_panel ? R"({"packages": [{"specifier": "tarvex://local/panel",
                                               "mode": {"mode": "auto"}}]})"
                          : R"({"packages": []})");
}

// The button whose label contains `label`.
QWidget* button_labelled(GuiDriver& gui, std::string_view label) {
    for (QWidget* at = gui.find_text(label); at != nullptr; at = at->parentWidget()) {
        if (dynamic_cast<tarvex_toolkit::controls::ButtonWidget*>(at) != nullptr) return at;
    }
    return nullptr;
}

// The shown widgets of type `W`, in every window.
template <typename W> std::vector<W*> shown_widgets(GuiDriver& gui) {
    std::vector<W*> shown;
    for (WindowHost* window : gui.windows()) {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<W*>(widget); found != nullptr && found->isVisible())
                shown.push_back(found);
        }
    }
    return shown;
}

// A shown rich text with the link `link`, and a point on it.
std::optional<std::pair<QWidget*, QPoint>> link_point(GuiDriver& gui, std::string_view link) {
    for (auto* view : shown_widgets<tarvex_toolkit::controls::RichTextView>(gui)) {
        for (int y = 1; y < view->height(); y += 2) {
            for (int x = 1; x < view->width(); x += 2) {
                if (view->link_at(QPointF(x, y)) == std::string(link))
                    return std::pair<QWidget*, QPoint>(view, QPoint(x, y));
            }
        }
    }
    return std::nullopt;
}

class WidgetsRunTest : public DesktopRunTest {};

TEST_F(WidgetsRunTest, AHudFollowsGmcpItsControlsRunTheirScriptsAndAReloadDropsWhatIsStale) {
    const ScopedEnvironment environment = desktop_environment();
    tarvex_testing::LogRecorder* recorded = record_log();
    ASSERT_NE(recorded, nullptr);
    tarvex_testing::LogRecorder& log = *recorded;
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    const fs::path& home = home_;
    // What the program's start does besides the GUI: the tooling package modules are read with.
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "widgets_run";

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    const fs::path server = home / "testrealm";
    fs::create_directories(server);
    ASSERT_THAT(tarvex_records::server_config::update_server_config(home, "testrealm",
                                                                    {.host = "127.0.0.1",
                                                                     .port = mud.port(),
                                                                     .trusted_link_hosts = {},
                                                                     .trust_all_links = false}),
                IsOk());
    write_text(server / "profiles" / "hero" / "profile.json",
               tarvex_records::server_config::profile_config_to_json(
                   {.caption = "Hero", .send_on_connect = ""}));
    write_text(server / "modules" / "hud.js", kHudModule);
    write_text(server / "packages" / "panel" / "tarvex.package.json", kPanelManifest);
    write_text(server / "packages" / "panel" / "index.js", kPanelModule);
    write_lock(server, true);

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        QWidget& window = *gui.windows().front();
        const auto picture = [&](const std::string& name) {
            EXPECT_THAT(gui.save_picture(window, pictures, name), IsOk());
        };
        ASSERT_TRUE(connect_hero(gui, mud));

        // The HUD shows the server's vitals and follows them: the module mounts it once and
        // never looks at GMCP itself.
        mud.negotiate(tarvex_testing::TelnetCommand::Will, kOptionGmcp);
        mud.send_gmcp("Char.Vitals", R"({"hp": 40, "maxhp": 100})");
        mud.send_prompt("HP> ");
        ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("HP 40 / 100"); }))
            << "the HUD does not show the vitals";
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_text("Panel from a local package"); }))
            << "the installed package's panel is not shown";
        picture("01_hud");
        mud.send_gmcp("Char.Vitals", R"({"hp": 75, "maxhp": 120})");
        ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("HP 75 / 120"); }))
            << "the HUD did not follow the vitals";
        EXPECT_FALSE(gui.shows_text("HP 40 / 100"));
        picture("02_hud_followed");

        // A press runs `onPress` in the module's isolate, which sends a line.
        QWidget* rest = button_labelled(gui, "Rest");
        ASSERT_NE(rest, nullptr);
        gui.click(*rest);
        ASSERT_TRUE(gui.wait_until([&] { return received(mud, "rest 1"); }))
            << "the button's onPress did not run";
        QWidget* old = button_labelled(gui, "Old button");
        ASSERT_NE(old, nullptr);
        gui.click(*old);
        ASSERT_TRUE(gui.wait_until([&] { return received(mud, "old pressed"); }));

        // The `<look>` chip sends its command.
        const auto chip = link_point(gui, "look");
        ASSERT_TRUE(chip) << "no <look> link drawn";
        gui.click(*chip->first, chip->second);
        ASSERT_TRUE(gui.wait_until([&] { return received(mud, "look"); }))
            << "the chip did not send its command";

        // Typing in the editor reports the whole text to `onChange`.
        const auto editors = shown_widgets<tarvex_toolkit::editor::EditorView>(gui);
        ASSERT_EQ(editors.size(), 1U);
        QWidget* editor = editors.front();
        gui.click(*editor);
        gui.press(*editor, Qt::Key_End, Qt::ControlModifier);
        gui.type(*editor, "!");
        ASSERT_TRUE(gui.wait_until([&] { return received(mud, "edited notes!"); }))
            << "the editor's edit was not reported; received: "
            << ::testing::PrintToString(mud.lines());
        picture("03_pressed_and_edited");

        // Uninstalled, the package loads no more; the reload unmounts its panel and keeps the
        // user's widgets, the button made by the former isolate among them.
        write_lock(server, false);
        QWidget* input = gui.find_prefixed("session-input-");
        ASSERT_NE(input, nullptr);
        gui.click(*input);
        gui.type(*input, "reloadnow");
        gui.press(*input, Qt::Key_Return);
        ASSERT_TRUE(gui.wait_until([&] {
            return !log.matching("Session runtime reloaded successfully").empty();
        })) << "the alias did not reload the scripts";
        EXPECT_TRUE(gui.wait_until([&] { return !gui.shows_text("Panel from a local package"); }))
            << "the uninstalled package's panel is still shown";
        EXPECT_EQ(log.matching("Unmounted 1 widget(s) of packages no longer loaded").size(), 1U);
        mud.send_gmcp("Char.Vitals", R"({"hp": 90, "maxhp": 120})");
        ASSERT_TRUE(gui.wait_until([&] { return gui.shows_text("HP 90 / 120"); }));
        picture("04_after_reload");

        old = button_labelled(gui, "Old button");
        ASSERT_NE(old, nullptr) << "the former isolate's button is gone";
        gui.click(*old);
        ASSERT_TRUE(gui.wait_until([&] {
            return !log.matching("(widget outlived an engine rebuild)").empty();
        })) << "the stale press was not logged";
        EXPECT_THAT(log.matching("Dropping widget callback into Main"),
                    ElementsAre(ContainsRegex("^Dropping widget callback into Main: minted by "
                                              "isolate instance [0-9]+, live instance is [0-9]+ "
                                              "\\(widget outlived an engine rebuild\\)$")));
        // The rebuilt HUD's button calls the new isolate.
        rest = button_labelled(gui, "Rest");
        ASSERT_NE(rest, nullptr);
        gui.click(*rest);
        ASSERT_TRUE(gui.wait_until(
            [&] { return std::ranges::count(mud.lines(), std::string("rest 1")) == 2; }));
        EXPECT_EQ(std::ranges::count(mud.lines(), std::string("old pressed")), 1);

        close_main_window(gui);
    };

    expect_clean_end(run_driven_gui(&io, script, kWidgetsRunLimit), kJoinDeadline);
    script_engine::set_program_tooling(nullptr);
}

} // namespace
} // namespace tarvex_app::e2e
