#pragma once

#include "canvas/canvas_widget.hpp"
#include "credentials/system_credential_store.hpp"
#include "e2e/gui_driver.hpp"
#include "entry/gui.hpp"
#include "error/error.hpp"
#include "input/map_input.hpp"
#include "program_engine.hpp"
#include "record_files/credential_entries.hpp"
#include "record_files/home_dir.hpp"
#include "record_files/home_folders.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "settings/account.hpp"
#include "settings/settings.hpp"
#include "testing/log_recorder.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "testing/scoped_environment.hpp"
#include "testing/temp_dir.hpp"
#include "testing/xvfb.hpp"
#include "typescript/tooling.hpp"
#include "v8_process/v8_platform.hpp"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QScrollBar>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_app::e2e {

// Port 1 (tcpmux) is never listened on here: every request to it is refused at once.
/// How long the session runtime threads of a run that ended may take to join.
inline constexpr std::chrono::seconds kJoinDeadline{10};
/// The telnet option number of GMCP, which the game side of a run offers.
inline constexpr std::uint8_t kOptionGmcp = 201;
inline constexpr const char* kClosedLoopbackUrl = "http://127.0.0.1:1";
/// The player the cloud runs sign in as, and the server their profile plays on.
inline constexpr const char* kEmail = "me@example.com";
inline constexpr const char* kNickname = "Wanderer";
inline constexpr const char* kServer = "testrealm";

using tarvex_testing::ScopedEnvironment;

/// Makes `home` the program's home folder (once per process, as the command line's --data-dir
/// does) with settings that send the cloud service's checks at start, and package registry
/// requests, to a closed loopback port, never off this machine; starts V8.
[[nodiscard]] inline tarvex_platform::Result<void>
prepare_desktop_home(const std::filesystem::path& home) {
    tarvex_records::record_files::set_home_dir_override(home);
    std::filesystem::create_directories(home);
    tarvex_records::settings::Settings settings = tarvex_records::settings::settings_default();
    settings.api_base_url = kClosedLoopbackUrl;
    auto saved = tarvex_records::settings::settings_save(home, settings);
    tarvex_jsrt::v8_process::initialize_v8_platform();
    return saved;
}

/// The program in `home` signed in as at an earlier run: the cloud service at `api_url`,
/// `token` where a start reads it (with no session bus, the fallback file), `account` as the
/// account it last saw.
inline void sign_in_as_before(const std::filesystem::path& home, const std::string& api_url,
                              const std::string& token,
                              const tarvex_records::settings::AccountInfo& account) {
    tarvex_records::settings::Settings settings = tarvex_records::settings::settings_load(home);
    settings.api_base_url = api_url;
    ASSERT_THAT(tarvex_records::settings::settings_save(home, settings), tarvex_testing::IsOk());
    auto store = tarvex_platform::credentials::make_system_credential_store();
    ASSERT_THAT(tarvex_records::settings::cloud_session_token_store(
                    tarvex_records::record_files::make_secret_context(*store, home), token),
                tarvex_testing::IsOk());
    ASSERT_THAT(tarvex_records::settings::account_info_save(home, account), tarvex_testing::IsOk());
}

/// Whether the game server received the line `line`.
inline bool received(const tarvex_testing::MudServer& mud, const std::string& line) {
    return std::ranges::find(mud.lines(), line) != mud.lines().end();
}

/// How many times the game server received the line `line`.
inline std::size_t times_received(const tarvex_testing::MudServer& mud, const std::string& line) {
    return static_cast<std::size_t>(std::ranges::count(mud.lines(), line));
}

/// Fills the text field `id` with `text`, replacing what it held.
inline void fill(GuiDriver& gui, const char* id, const QString& text) {
    QWidget* field = gui.wait_for(id);
    ASSERT_NE(field, nullptr) << "no field " << id;
    gui.click(*field);
    // To the field itself: without a window manager a click does not make its window the
    // active one, and the select-all would go where that window's focus was.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    gui.type(*field, text);
}

/// Clicks the shown element `id`, once it is there.
inline void press_button(GuiDriver& gui, const char* id) {
    QWidget* button = gui.wait_for(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    gui.click(*button);
}

/// Types `command` into the session's input line and sends it.
inline void type_command(GuiDriver& gui, const std::string& command) {
    QWidget* input = nullptr;
    gui.wait_until([&] { return (input = gui.find_prefixed("session-input-")) != nullptr; });
    ASSERT_NE(input, nullptr) << "no input line";
    gui.click(*input);
    gui.press(*input, Qt::Key_A, Qt::ControlModifier);
    gui.type(*input, QString::fromStdString(command));
    gui.press(*input, Qt::Key_Return);
}

/// Types `command` until the game server gets `line` once more: a session reloading after an
/// install or an update handles what is typed meanwhile without the package.
inline bool type_until_received(GuiDriver& gui, const tarvex_testing::MudServer& mud,
                                const std::string& command, const std::string& line) {
    const std::size_t before = times_received(mud, line);
    const auto arrived = [&] { return times_received(mud, line) > before; };
    return gui.wait_until(
        [&] {
            if (arrived()) return true;
            type_command(gui, command);
            return gui.wait_until(arrived, std::chrono::seconds(2));
        },
        std::chrono::seconds(60));
}

/// The title bar's Automations button, shown with the menu.
inline void open_automations(GuiDriver& gui) {
    gui.settle();
    if (gui.find("toolbar-automations") == nullptr) press_button(gui, "title-menu");
    press_button(gui, "toolbar-automations");
}

/// Turns the wheel over the page holding the button `id` until the button is in view, then
/// presses it, as a player scrolls to a button below the page's fold.
inline void press_scrolled_into_view(GuiDriver& gui, const char* id) {
    QWidget* button = gui.wait_for(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    // The nearest page that scrolls: a form's rows may sit in scroll areas of their own.
    QAbstractScrollArea* area = nullptr;
    for (QWidget* up = button->parentWidget(); up != nullptr && area == nullptr;
         up = up->parentWidget()) {
        auto* scrolls = dynamic_cast<QAbstractScrollArea*>(up);
        if (scrolls != nullptr && scrolls->verticalScrollBar()->maximum() > 0) area = scrolls;
    }
    const auto in_view = [&] { return button->visibleRegion().contains(button->rect().center()); };
    constexpr int kMostTurns = 40;
    // Over the form's rows, not its scrollbar: the wheel must climb from the row under the
    // pointer, through whatever layer (the status toast) lies over the page.
    for (int turn = 0; area != nullptr && !in_view() && turn < kMostTurns; ++turn) {
        QWidget* rows = area->viewport();
        gui.wheel(*rows, rows->rect().center(), -1);
    }
    ASSERT_TRUE(in_view()) << id << " is not scrolled into view"
                           << (area == nullptr ? " (no scroll area)" : "") << " scrolled to "
                           << (area == nullptr ? -1 : area->verticalScrollBar()->value());
    gui.click(*button);
}

/// Opens the drop-down `id` and clicks its option `option`.
inline void pick(GuiDriver& gui, std::string_view id, const QString& option) {
    auto* combo = dynamic_cast<QComboBox*>(gui.wait_for(id));
    ASSERT_NE(combo, nullptr) << "no pick list " << id;
    const int index = combo->findText(option);
    ASSERT_GE(index, 0) << "no option " << option.toStdString();
    gui.click(*combo);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(gui.wait_until([&] { return list->isVisible(); }));
    const QRect row = list->visualRect(list->model()->index(index, 0));
    gui.click(*list->viewport(), row.center());
}

/// Opens the connect card unless it shows, and picks the server `server` in it.
inline void pick_server(GuiDriver& gui, const std::string& server = "testrealm") {
    if (gui.find("connect-card") == nullptr) press_button(gui, "empty-connect");
    press_button(gui, ("connect-server-row-" + server).c_str());
    gui.settle();
}

/// Connects the profile "hero" of `server` from the connect card: whether `mud` has the
/// client within `limit`.
[[nodiscard]] inline bool connect_hero(GuiDriver& gui, const tarvex_testing::MudServer& mud,
                                       std::chrono::milliseconds limit = std::chrono::seconds(20),
                                       const std::string& server = "testrealm") {
    pick_server(gui, server);
    press_button(gui, "connect-profile-connect-hero");
    return gui.wait_until([&] { return mud.has_client(); }, limit);
}

/// A run of the program's GUI on a private X server (skipped where Xvfb is missing), with its
/// data folder below the test's own.
class DesktopRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tarvex_testing::Xvfb::is_installed()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, see scripts/bootstrap); "
                            "the desktop run needs a private X server";
        }
        auto server = tarvex_testing::Xvfb::start();
        ASSERT_THAT(server, tarvex_testing::IsOk());
        xvfb_.emplace(std::move(*server));
    }

    /// The program's environment on the X server. No session bus: the system credential store
    /// cannot be reached, the way it is on a desktop without a keyring, and nothing starts a
    /// bus of its own.
    [[nodiscard]] ScopedEnvironment desktop_environment() const {
        return ScopedEnvironment({{"DISPLAY", xvfb_->display()},
                                  {"QT_QPA_PLATFORM", "xcb"},
                                  {"DBUS_SESSION_BUS_ADDRESS",
                                   "unix:path=" + (dir_.path() / "no-session-bus").string()}});
    }

    /// Makes `home_` the program's home folder, as `prepare_desktop_home` does. Only the first
    /// run of a process can: a later one would drive the program in the first one's folder.
    void prepare_home() {
        ASSERT_THAT(prepare_desktop_home(home_), tarvex_testing::IsOk());
        ASSERT_EQ(tarvex_records::record_files::tarvex_home_dir().value_or(""), home_)
            << "the program takes its home folder once per process: run each desktop run in a "
               "process of its own";
    }

    /// Starts the program's one TypeScript tooling as its start does, caching in the home
    /// folder's package cache; the test drops it again at its end.
    void start_program_tooling() {
        auto tooling = tarvex_jsrt::typescript::Tooling::start(
            {.cache_folder = home_ / tarvex_records::record_files::kPackageCacheFolder});
        ASSERT_THAT(tooling, tarvex_testing::IsOk());
        tarvex_engine::set_program_tooling(std::shared_ptr(std::move(*tooling)));
    }

    tarvex_testing::TempDir dir_;
    std::optional<tarvex_testing::Xvfb> xvfb_;
    const std::filesystem::path home_ = dir_.path() / "data";
};

/// Writes `text` to `file`, making its folder first.
inline void write_text(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

/// The game server `name` of a run, on a scripted game server's `port`, with the profile
/// "hero".
[[nodiscard]] inline bool write_game_server(const std::filesystem::path& home,
                                            std::string_view name, std::uint16_t port) {
    auto config =
        tarvex_records::server_config::server_config_to_json({.host = "127.0.0.1", .port = port});
    if (!config) return false;
    const std::filesystem::path folder = home / name;
    write_text(folder / "server.json", *config);
    write_text(folder / "profiles" / "hero" / "profile.json",
               tarvex_records::server_config::profile_config_to_json({}));
    return true;
}

/// The server "testrealm" most runs play on.
[[nodiscard]] inline bool write_test_realm(const std::filesystem::path& home, std::uint16_t port) {
    return write_game_server(home, "testrealm", port);
}

/// The same server with the script module `module` (a file name in its modules folder)
/// holding `source`.
[[nodiscard]] inline bool write_test_realm(const std::filesystem::path& home, std::uint16_t port,
                                           std::string_view module, std::string_view source) {
    if (!write_test_realm(home, port)) return false;
    write_text(home / "testrealm" / "modules" / module, source);
    return true;
}

/// Keeps every record the run logs at info level and above; null when another back end was
/// installed first.
[[nodiscard]] inline tarvex_testing::LogRecorder* record_log() {
    auto recorder = std::make_unique<tarvex_testing::LogRecorder>();
    tarvex_testing::LogRecorder* kept = recorder.get();
    tarvex_platform::logging::set_max_level(tarvex_platform::logging::Level::Info);
    if (!tarvex_platform::logging::install_logger(std::move(recorder))) return nullptr;
    return kept;
}

/// The first canvas inside `widget`.
inline tarvex_toolkit::canvas::CanvasWidget* canvas_in(QWidget& widget) {
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        if (auto* canvas = dynamic_cast<tarvex_toolkit::canvas::CanvasWidget*>(child)) {
            return canvas;
        }
    }
    return nullptr;
}

/// The shown session's input line and the canvas of its terminal.
struct SessionWidgets {
    QWidget* input = nullptr;
    tarvex_toolkit::canvas::CanvasWidget* canvas = nullptr;
};

/// Waits for the session's input line and terminal into `found`; a fatal failure when one of
/// them, or the terminal's canvas, does not show.
inline void wait_for_session_widgets(GuiDriver& gui, SessionWidgets& found) {
    gui.wait_until([&] { return (found.input = gui.find_prefixed("session-input-")) != nullptr; });
    ASSERT_NE(found.input, nullptr) << "no input line";
    QWidget* terminal = gui.wait_for("session-terminal");
    ASSERT_NE(terminal, nullptr) << "no terminal";
    found.canvas = canvas_in(*terminal);
    ASSERT_NE(found.canvas, nullptr) << "no canvas in the terminal";
}

/// Selects from `from` to `to` in the terminal with the mouse and copies with Ctrl+C; the
/// clipboard's text after it. Rows sit at the bottom of a pane and a press where no row lies
/// starts no selection, so `from` should be on the bottom row.
inline std::string select_and_copy(GuiDriver& gui, QWidget& terminal, QPoint from, QPoint to) {
    QGuiApplication::clipboard()->clear();
    gui.drag(terminal, from, to);
    gui.press(terminal, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text().toStdString();
}

/// The text the session's terminal shows, selected with the mouse from its bottom right to its
/// top left and copied with Ctrl+C.
inline std::string session_text(GuiDriver& gui) {
    QWidget* terminal = gui.wait_for("session-terminal");
    if (terminal == nullptr) return {};
    auto* canvas = canvas_in(*terminal);
    if (canvas == nullptr) return {};
    const QRect inside = canvas->rect().adjusted(3, 3, -20, -3);
    return select_and_copy(gui, *canvas, inside.bottomRight(), inside.topLeft());
}

/// The canvas of a shown map pane: the one running the plain map view's program.
inline tarvex_toolkit::canvas::CanvasWidget* map_canvas(GuiDriver& gui) {
    for (QWidget* window : gui.windows()) {
        // The canvas class has no meta-object: Qt's typed lookup would match any widget.
        for (QWidget* child : window->findChildren<QWidget*>()) {
            auto* canvas = dynamic_cast<tarvex_toolkit::canvas::CanvasWidget*>(child);
            if (canvas != nullptr && canvas->isVisible() &&
                canvas->state().type() == typeid(tarvex_mapview::input::PlainCanvasState)) {
                return canvas;
            }
        }
    }
    return nullptr;
}

/// Ends a run with the main window's own close button; no window is left after.
inline void close_main_window(GuiDriver& gui) {
    QWidget* close = gui.wait_for("window-close");
    ASSERT_NE(close, nullptr) << "no close button";
    gui.click(*close);
    EXPECT_TRUE(gui.wait_until([&] { return gui.windows().empty(); }))
        << "the window did not close";
}

/// Opens the settings window with the title bar's Settings button (behind the title menu when
/// the bar is narrow) and gives it once its sidebar item `section_id` shows; null when not.
inline QWidget* open_settings_window(GuiDriver& gui, const char* section_id) {
    if (!gui.wait_until([&] { return !gui.windows().empty(); })) return nullptr;
    gui.settle();
    if (gui.find("toolbar-settings") == nullptr) {
        if (QWidget* menu = gui.wait_for("title-menu")) gui.click(*menu);
    }
    QWidget* settings = gui.wait_for("toolbar-settings");
    if (settings == nullptr) return nullptr;
    gui.click(*settings);
    QWidget* section = gui.wait_for(section_id);
    return section == nullptr ? nullptr : section->window();
}

/// The window that opened since `before` was listed, once it shows; null when none came.
inline QWidget* window_opened_since(GuiDriver& gui, const std::vector<WindowHost*>& before) {
    QWidget* opened = nullptr;
    gui.wait_until([&] {
        for (WindowHost* window : gui.windows()) {
            if (std::ranges::find(before, window) == before.end()) opened = window;
        }
        return opened != nullptr;
    });
    return opened;
}

/// Opens a map editor with the title bar's map editor button (behind the title menu when the
/// bar is narrow or the menu is closed) and gives its window once shown; null when none came.
inline QWidget* open_map_editor(GuiDriver& gui) {
    const std::vector<WindowHost*> before = gui.windows();
    if (gui.find("toolbar-map-editor") == nullptr) press_button(gui, "title-menu");
    press_button(gui, "toolbar-map-editor");
    return window_opened_since(gui, before);
}

/// `theme` as a file or test name: "Solarized Light" as "solarized_light".
[[nodiscard]] inline std::string theme_file_name(std::string_view theme) {
    std::string name;
    for (const char c : theme)
        name += std::isalnum(static_cast<unsigned char>(c)) != 0
                    ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                    : '_';
    return name;
}

/// The picture of `what` in `theme` at `size`, as "solarized_light_1024x768_<what>".
[[nodiscard]] inline std::string themed_picture_name(std::string_view theme, QSize size,
                                                     std::string_view what) {
    return theme_file_name(theme) + "_" + std::to_string(size.width()) + "x" +
           std::to_string(size.height()) + "_" + std::string(what);
}

/// Makes `theme` the one the program in `home` starts in.
inline void use_theme(const std::filesystem::path& home, const char* theme) {
    auto settings = tarvex_records::settings::settings_load(home);
    settings.theme = theme;
    ASSERT_THAT(tarvex_records::settings::settings_save(home, settings), tarvex_testing::IsOk());
}

/// Whether `id`'s widget lies whole inside its window.
inline bool whole_in_window(GuiDriver& gui, const char* id) {
    QWidget* shown = gui.wait_for(id);
    if (shown == nullptr) return false;
    gui.settle();
    const QRect placed(shown->mapTo(shown->window(), QPoint(0, 0)), shown->size());
    return shown->window()->rect().contains(placed);
}

/// Sizes `window` to each of `sizes` in turn, runs `check` at each and keeps a picture there in
/// `folder`, named by `themed_picture_name`; leaves the window at the first size.
inline void picture_at_each_size(GuiDriver& gui, QWidget& window, std::span<const QSize> sizes,
                                 const std::filesystem::path& folder, std::string_view theme,
                                 std::string_view what, const std::function<void(QSize)>& check) {
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        gui.settle();
        ASSERT_TRUE(gui.wait_until([&] { return window.size() == size; }));
        gui.settle();
        if (check) check(size);
        EXPECT_THAT(gui.save_picture(window, folder, themed_picture_name(theme, size, what)),
                    tarvex_testing::IsOk());
    }
    window.resize(sizes.front());
    gui.settle();
}

/// The run ended as its script meant it to: the GUI without error, the script to its end, and
/// every session's runtime thread joined within `deadline`.
inline void expect_clean_end(const DrivenRun& run, std::chrono::milliseconds deadline) {
    EXPECT_THAT(run.gui, tarvex_testing::IsOk());
    EXPECT_TRUE(run.script_finished);
    EXPECT_TRUE(entry::close_sessions_and_join(deadline))
        << "session runtime threads still running";
}

} // namespace tarvex_app::e2e
