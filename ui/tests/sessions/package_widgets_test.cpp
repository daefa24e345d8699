#include "element/inspect.hpp"
#include "packages/client/package_api_client.hpp"
#include "program_engine.hpp"
#include "sessions/pane_widget_layer.hpp"
#include "sessions/session_stream_fixture.hpp"
#include "support/log_lines.hpp"
#include "testing/temp_dir.hpp"
#include "typescript/tooling.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_ui::sessions {
namespace {

namespace element = tarvex_toolkit::element;
namespace script_engine = tarvex_engine;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Port 1 is never listened on here: a registry request is refused at once, and local packages
// need none.
constexpr std::string_view kClosedRegistry = "http://127.0.0.1:1";

void write_text(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Mounts a button labelled `label` under `name` once per data folder, so a reload keeps the
// widget the first run mounted; `pane` names the pane handle to mount it on, if any.
std::string mount_once(std::string_view name, std::string_view label, std::string_view on_press,
                       std::string_view pane = {}) {
    const std::string options = pane.empty() ? "" : ", { pane: " + std::string(pane) + " }";
    return "import { createWidget, Button } from 'tarvex:widgets';\n"
           "import { send, session } from 'tarvex:core';\n"
           "if (!localStorage.getItem('" +
           std::string(name) +
           "')) {\n"
           "  localStorage.setItem('" +
           std::string(name) + "', '1');\n  createWidget('" + std::string(name) +
           "', Button({ onPress: () => { " + std::string(on_press) + " } }, '" +
           std::string(label) + "')" + options + ");\n}\n";
}

class PackageWidgetsTest : public testing_support::SessionStreamFixture {
protected:
    PackageWidgetsTest() {
        // As at the program's start: package modules are read through the tooling.
        auto tooling = tarvex_jsrt::typescript::Tooling::start({.cache_folder = tooling_.path()});
        EXPECT_TRUE(tooling.has_value());
        if (tooling) script_engine::set_program_tooling(std::shared_ptr(std::move(*tooling)));
        script_engine::set_program_package_client(
            std::make_shared<const tarvex_cloud::packages::client::PackageApiClient>(
                tarvex_cloud::packages::client::package_api_client_new(
                    kClosedRegistry, tarvex_cloud::cloud_api::CredentialSlot())));
        const std::filesystem::path server = home_.path() / "ice";
        local_package(server, "gone", R"({"version": "1.0.0"})",
                      "import { createWidget, Button } from 'tarvex:widgets';\n"
                      "createWidget('gauge', Button({ onPress: () => {} }, 'gone'));\n");
        local_package(server, "boxed",
                      R"({"version": "2.0.0", "permissions": {"tarvex": {"widgets": ["create"]}}})",
                      mount_once("panel", "boxed", ""));
        write_text(server / "modules" / "ui.js",
                   mount_once("hud", "user", "send('pressed');", "session.mainPane"));
        lock(true);
        (void)testing::take_log_lines();
    }
    ~PackageWidgetsTest() override {
        script_engine::set_program_package_client(nullptr);
        script_engine::set_program_tooling(nullptr);
    }

    static void local_package(const std::filesystem::path& server, std::string_view name,
                              std::string_view manifest, const std::string& code) {
        write_text(server / "packages" / name / "tarvex.package.json", manifest);
        write_text(server / "packages" / name / "index.js", code);
    }

    void lock(bool with_gone) {
        std::string packages = R"({"specifier": "tarvex://local/boxed", "mode": {"mode": "auto"}})";
        if (with_gone) {
            packages += R"(, {"specifier": "tarvex://local/gone", "mode": {"mode": "auto"},
                             "trusted": true})";
        }
        write_text(home_.path() / "ice" / "tarvex.lock.json",
                   R"({"packages": [)" + packages + "]}");
    }

    std::size_t mounted() { return record().data.widget_root->snapshot()->widgets.size(); }

    element::Element<SessionMessage> layer() {
        return pane_widget_layer(record(), 0, LayerPane::Main);
    }

    // Presses the button labelled `label` in the main pane's widget layer.
    void press(std::string_view label) {
        const auto shown = layer();
        std::optional<SessionMessage> message;
        for (const auto& button : element::find_all(shown, [](const element::Node& node) {
                 return node.kind() == element::Kind::Button;
             })) {
            if (button.text() == label) message = button.message();
        }
        ASSERT_TRUE(message) << "no button " << label;
        apply(sessions::record_message::Session{std::move(*message)});
    }

    // Runs until a log line holding `part` has been written; every line seen is kept.
    bool logged(std::string_view part) {
        return run_until([&] {
            for (std::string& line : testing::take_log_lines())
                log_.push_back(std::move(line));
            return std::ranges::any_of(
                log_, [&](const std::string& line) { return line.find(part) != line.npos; });
        });
    }

    tarvex_testing::TempDir tooling_;
    std::vector<std::string> log_;
};

TEST_F(PackageWidgetsTest, AReloadUnmountsOnlyTheWidgetsOfPackagesItNoLongerLoads) {
    open(SessionStart::Connect);
    ASSERT_TRUE(run_until([&] { return mounted() == 3 && record().runtime_tx; }))
        << ::testing::PrintToString(main_rows());
    EXPECT_THAT(element::texts(layer()), UnorderedElementsAre("user", "boxed", "gone"));
    std::weak_ptr<const tarvex_widgets::extension::RenderProcedure> gone_render;
    {
        const auto snapshot = record().data.widget_root->snapshot();
        const auto gone = std::ranges::find_if(snapshot->widgets, [](const auto& entry) {
            return entry.first.creator.find("\"gone\"") != std::string::npos;
        });
        ASSERT_NE(gone, snapshot->widgets.end());
        gone_render = gone->second.render;
        EXPECT_THAT(gone->first.creator, HasSubstr(R"("owner":"local")"));
        EXPECT_THAT(gone->first.creator, HasSubstr(R"("version":"1.0.0")"));
    }

    // Before the reload a press runs the user's `onPress` in its isolate, once the session is
    // connected to send what it sends.
    ASSERT_TRUE(
        run_until([&] { return std::ranges::count(main_rows(), std::string("Connected.")) == 1; }));
    press("user");
    ASSERT_TRUE(run_until(
        [&] { return std::ranges::count(server_.lines(), std::string("pressed")) == 1; }));

    // The trusted package is uninstalled; the scripts are built again.
    lock(false);
    apply(sessions::record_message::Session{session_message::Reload{}});
    ASSERT_TRUE(logged("Unmounted 1 widget(s) of packages no longer loaded"));
    ASSERT_TRUE(logged("Session runtime reloaded successfully"));
    EXPECT_EQ(mounted(), 2u);
    EXPECT_THAT(element::texts(layer()), UnorderedElementsAre("user", "boxed"));
    // Nothing holds the removed widget's tree any more: its bindings and callbacks went with it.
    EXPECT_TRUE(gone_render.expired());

    // The kept buttons were built by the former isolates: a press is dropped with the line
    // naming both instances, and the user's `onPress` does not run again.
    press("user");
    ASSERT_TRUE(logged("Dropping widget callback into Main: minted by isolate instance "));
    press("boxed");
    ASSERT_TRUE(logged(
        R"(Dropping widget callback into Package { owner: "local", name: "boxed", version: "2.0.0" })"));
    std::vector<std::string> drops;
    std::ranges::copy_if(log_, std::back_inserter(drops), [](const std::string& line) {
        return line.find("Dropping widget callback") != line.npos;
    });
    ASSERT_EQ(drops.size(), 2u);
    for (const std::string& line : drops) {
        EXPECT_THAT(line, ContainsRegex("minted by isolate instance [0-9]+, live instance is "
                                        "[0-9]+ \\(widget outlived an engine rebuild\\)$"));
    }
    server_.send_prompt("> ");
    ASSERT_TRUE(run_until([&] { return server_.script_done(); }));
    EXPECT_EQ(std::ranges::count(server_.lines(), std::string("pressed")), 1);
}

// A package the user's scripts import only once the session runs is not loaded yet when a
// rebuilt engine reports what it loaded: no build ever loaded it, so its widget stays for the
// scripts to replace, as the user's own does, while an installed package the new build leaves
// out still loses its widget.
TEST_F(PackageWidgetsTest, AReloadKeepsTheWidgetOfAPackageTheScriptsImportOnDemand) {
    const std::filesystem::path server = home_.path() / "ice";
    local_package(server, "later", R"({"version": "1.0.0"})", mount_once("late", "later", ""));
    write_text(server / "modules" / "later.js",
               "setTimeout(() => { import('tarvex://local/later'); }, 300);\n");
    open(SessionStart::Connect);
    ASSERT_TRUE(run_until([&] { return mounted() == 4 && record().runtime_tx; }))
        << ::testing::PrintToString(main_rows());

    lock(false);
    apply(sessions::record_message::Session{session_message::Reload{}});
    ASSERT_TRUE(logged("Unmounted 1 widget(s) of packages no longer loaded"));
    ASSERT_TRUE(logged("Session runtime reloaded successfully"));
    EXPECT_THAT(element::texts(layer()), UnorderedElementsAre("user", "boxed", "later"));
}

} // namespace
} // namespace tarvex_ui::sessions
