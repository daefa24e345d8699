// The window as a person sees it, on a private X server: the program opens Qt WebEngine's
// developer-tools front end on a session's inspector server, shows what happens when the
// session goes away, and ends when its window is closed.
#include "inspector/server.hpp"
#include "logging/log.hpp"
#include "support/inspector_run.hpp"
#include "testing/child_process.hpp"
#include "testing/devtools_page.hpp"
#include "testing/log_recorder.hpp"
#include "testing/matchers.hpp"
#include "testing/ports.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"
#include "testing/x11_window.hpp"
#include "testing/xvfb.hpp"
#include "text/ascii.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace tarvex_inspector::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvex_testing::IsOk;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr auto kStartLimit = 60s;
constexpr const char* kFrontEndPrefix = "devtools://devtools/bundled/js_app.html";
constexpr const char* kTargetId = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

tarvex_testing::LogRecorder& recorded_log() {
    static tarvex_testing::LogRecorder* recorder = [] {
        auto owned = std::make_unique<tarvex_testing::LogRecorder>();
        auto* kept = owned.get();
        EXPECT_TRUE(tarvex_platform::logging::install_logger(std::move(owned)));
        tarvex_platform::logging::set_max_level(tarvex_platform::logging::Level::Info);
        return kept;
    }();
    return *recorder;
}

class InspectorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tarvex_testing::Xvfb::is_installed()) GTEST_SKIP() << "Xvfb is not installed";
        auto server = tarvex_testing::Xvfb::start();
        ASSERT_THAT(server, IsOk());
        xvfb_.emplace(std::move(*server));
        (void)recorded_log();
    }

    // The session's side: an inspector server whose connection changes land in `inbox_`.
    void start_session_server() {
        auto started = tarvex_jsrt::inspector::InspectorServer::start(
            {.target = {.id = kTargetId, .title = "tarvex", .url = {}}, .v8_version = "10.2"},
            inbox_, [] {});
        ASSERT_THAT(started, IsOk());
        server_ = std::move(*started);
    }
    std::string server_address() const {
        return "127.0.0.1:" + std::to_string(server_->endpoint().port);
    }

    tarvex_testing::ChildOptions on_display(std::vector<std::string> arguments) const {
        tarvex_testing::ChildOptions options{
            .arguments = std::move(arguments),
            .environment = {{"DISPLAY", xvfb_->display()}, {"QT_QPA_PLATFORM", "xcb"}},
            .unset = {"TARVEX_INSPECTOR_FRONTEND"}};
        for (auto& variable : tarvex_testing::web_engine_environment())
            options.environment.push_back(variable);
        return options;
    }

    // Waits for the front end to open the WebSocket; false after `kStartLimit`.
    bool wait_for_front_end() {
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            inbox_->wait_for(100ms);
            while (auto item = inbox_->take()) {
                if (std::holds_alternative<tarvex_jsrt::inspector::FrontEndConnected>(*item)) {
                    return true;
                }
            }
        }
        return false;
    }

    // The one window the program shows, once it shows one.
    std::optional<std::string> wait_for_window(pid_t pid) const {
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            auto windows = tarvex_testing::visible_windows_of(xvfb_->display(), pid);
            if (windows && windows->size() == 1) return windows->front();
            std::this_thread::yield();
        }
        return std::nullopt;
    }

    void picture(const std::string& window, const std::string& name) const {
        EXPECT_THAT(tarvex_testing::save_settled_window_picture(
                        xvfb_->display(), window,
                        fs::path(TARVEX_ARTIFACTS_DIR) / "inspector_window" / (name + ".png")),
                    IsOk());
    }

    std::optional<tarvex_testing::Xvfb> xvfb_;
    std::shared_ptr<tarvex_jsrt::inspector::Inbox> inbox_ =
        std::make_shared<tarvex_jsrt::inspector::Inbox>();
    std::unique_ptr<tarvex_jsrt::inspector::InspectorServer> server_;
};

TEST_F(InspectorWindowTest, ShowsTheFrontEndOnTheSessionUntilItsWindowIsClosed) {
    ASSERT_NO_FATAL_FAILURE(start_session_server());
    const std::uint16_t debugging_port = tarvex_testing::closed_port();
    tarvex_testing::ChildOptions options = on_display({server_address()});
    options.environment.emplace_back("QTWEBENGINE_REMOTE_DEBUGGING",
                                     std::to_string(debugging_port));
    auto run = InspectorRun::start(std::move(options));
    ASSERT_THAT(run, IsOk());

    ASSERT_TRUE(wait_for_front_end()) << "the front end did not attach:\n" << run->standard_error();
    EXPECT_THAT(recorded_log().matching("attached from origin devtools://devtools"),
                ::testing::SizeIs(1));
    const std::optional<std::string> window = wait_for_window(run->process().pid());
    ASSERT_TRUE(window.has_value()) << "no window";
    EXPECT_THAT(tarvex_testing::window_property(xvfb_->display(), *window, "_NET_WM_NAME"),
                ::testing::Optional(std::string("\"tarvex \u2014 script inspector\"")));
    auto geometry = tarvex_testing::window_geometry(xvfb_->display(), *window);
    ASSERT_THAT(geometry, IsOk());
    EXPECT_EQ(geometry->width, 800);
    EXPECT_EQ(geometry->height, 600);

    auto page = tarvex_testing::DevToolsPage::connect(debugging_port, kFrontEndPrefix, kStartLimit);
    ASSERT_THAT(page, IsOk());
    EXPECT_THAT(page->evaluate("location.href"),
                ::testing::Optional(HasSubstr("ws=" + server_address() + "/" + kTargetId +
                                              "&experiments=true&v8only=true")));
    // The front end has drawn its tabs once its panels are there.
    ASSERT_TRUE(tarvex_testing::wait_until(kStartLimit, [&] {
        auto text = page->shown_text();
        return text && text->find("Console") != std::string::npos;
    }));
    ASSERT_THAT(page->wait_for_frames(), IsOk());
    picture(*window, "01_attached");

    // The session ends: the front end says its connection is gone, and the program stays.
    server_.reset();
    ASSERT_TRUE(tarvex_testing::wait_until(30s, [&] {
        auto text = page->shown_text();
        return text && text->find("Debugging connection was closed") != std::string::npos;
    })) << "the front end does not show the connection gone";
    ASSERT_THAT(page->wait_for_frames(), IsOk());
    picture(*window, "02_session_gone");
    EXPECT_TRUE(run->process().is_running());

    ASSERT_THAT(tarvex_testing::request_window_close(xvfb_->display(), *window), IsOk());
    EXPECT_EQ(run->wait_for(30s), 0) << run->standard_error();
}

TEST_F(InspectorWindowTest, AnEngineWithoutItsDeveloperToolsDataFailsToLoadTheFrontEnd) {
    ASSERT_NO_FATAL_FAILURE(start_session_server());
    auto data = tarvex_testing::run_tool("qtpaths6", {"--query", "QT_INSTALL_DATA"});
    ASSERT_THAT(data, IsOk());
    const fs::path installed =
        fs::path(std::string(tarvex_platform::text::trim_ascii_white_space(*data))) / "resources";
    // The engine's other resources, without the one that holds the front end.
    tarvex_testing::TempDir resources;
    for (const fs::directory_entry& entry : fs::directory_iterator(installed)) {
        if (entry.path().filename() == "qtwebengine_devtools_resources.pak") continue;
        fs::create_symlink(entry.path(), resources.path() / entry.path().filename());
    }
    tarvex_testing::ChildOptions options = on_display({server_address()});
    options.environment.emplace_back("QTWEBENGINE_RESOURCES_PATH", resources.path().string());
    auto run = InspectorRun::start(std::move(options));
    ASSERT_THAT(run, IsOk());
    EXPECT_EQ(run->wait_for(kStartLimit), 1);
    const std::string ws = server_address() + "/" + kTargetId;
    EXPECT_THAT(run->standard_output(), StartsWith("tarvex_inspector: ws target  = " + ws));
    EXPECT_THAT(run->standard_error(),
                HasSubstr("Error: failed to load the developer-tools front end\n\nCaused by:\n"
                          "    devtools://devtools/bundled/js_app.html?ws=" +
                          ws + "&experiments=true&v8only=true\n"));
}

TEST_F(InspectorWindowTest, AMissingEngineHelperFailsToCreateTheWebView) {
    ASSERT_NO_FATAL_FAILURE(start_session_server());
    tarvex_testing::TempDir dir;
    tarvex_testing::ChildOptions options = on_display({server_address()});
    options.environment.emplace_back("QTWEBENGINEPROCESS_PATH",
                                     (dir.path() / "QtWebEngineProcess").string());
    auto run = InspectorRun::start(std::move(options));
    ASSERT_THAT(run, IsOk());
    EXPECT_EQ(run->wait_for(kStartLimit), 1);
    EXPECT_THAT(run->standard_output(), HasSubstr("tarvex_inspector: (frontend is embedded"));
    EXPECT_THAT(run->standard_error(),
                HasSubstr("Error: failed to create webview (is Qt WebEngine installed?)\n\n"
                          "Caused by:\n    "));
    EXPECT_EQ(tarvex_testing::visible_windows_of(xvfb_->display(), run->process().pid())
                  .value_or(std::vector<std::string>{"?"}),
              std::vector<std::string>{})
        << "a window was left";
}

} // namespace
} // namespace tarvex_inspector::testing
