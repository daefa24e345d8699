// The real program on a private X server: its one frameless main window, its log, the move of
// an old shared map store into the servers' stores, and its end through the window's own close
// button.

#include "files/read_file.hpp"
#include "server_config/server_config.hpp"
#include "settings/settings.hpp"
#include "testing/child_process.hpp"
#include "testing/http_server.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"
#include "testing/thread_names.hpp"
#include "testing/x11_window.hpp"
#include "testing/xvfb.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The main window's title bar: 42 pixels high with 5 pixels of padding, the close button last
// in it, a 14-pixel icon with 8 pixels of padding on each side.
constexpr int kTitleBarHeight = 42;
constexpr int kTitleBarPadding = 5;
constexpr int kCloseButtonWidth = 14 + 2 * 8;

// The window is due within a second of the process's start (the sanitizer build included);
// it is waited for far longer, so a slow start shows its time instead of a missing window.
constexpr milliseconds kWindowDue{1'000};
constexpr milliseconds kWindowDeadline{30'000};
constexpr milliseconds kExitDeadline{30'000};

// The file's text, or nothing when it cannot be read (yet).
std::string read_file(const fs::path& path) {
    return tarvex_platform::files::read_text_file(path).value_or("");
}

void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// What one run of the program showed.
struct ProgramRun {
    std::vector<std::string> windows_at_first_sight;
    std::vector<std::string> windows_before_close;
    std::string motif_hints;
    tarvex_testing::WindowGeometry geometry;
    std::optional<int> exit_code;
    /// From the start of the process to the start line in its log, to its window being
    /// viewable, and from the click on the close button to the process's end.
    milliseconds to_start_line{-1};
    milliseconds to_window{-1};
    milliseconds click_to_exit{-1};
    std::string log;
    /// What `ps`, `top` and `pgrep` see of it while its window shows.
    std::string process_name;
    std::vector<std::string> thread_names;
    std::string pgrep_output;
    pid_t pid = -1;
};

class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tarvex_testing::Xvfb::is_installed()) GTEST_SKIP() << "Xvfb is not installed";
        for (const char* tool : {"xdotool", "xprop", "import"}) {
            if (!tarvex_testing::find_program(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        auto server = tarvex_testing::Xvfb::start();
        ASSERT_TRUE(server.has_value()) << server.error().full_text();
        xvfb_.emplace(std::move(*server));
        fs::create_directories(artifacts_);
        std::error_code ignored;
        fs::remove(artifacts_ / "timings.txt", ignored);
    }

    // Starts the program on the data folder, waits for its window, takes its picture when
    // `picture` names a file, and clicks the close button in its title bar.
    ProgramRun run_and_close(const std::string& name, const std::optional<fs::path>& picture) {
        ProgramRun run;
        const std::string& display = xvfb_->display();
        const fs::path log_file = data_ / "tarvex.log";
        // The log of a run before would show its start line before this run writes its own.
        std::error_code ignored;
        fs::remove(log_file, ignored);
        const Clock::time_point started = Clock::now();
        auto program = tarvex_testing::ChildProcess::start(
            TARVEX_PROGRAM,
            {.arguments = {"--data-dir", data_.string()},
             .environment = {{"DISPLAY", display},
                             {"QT_QPA_PLATFORM", "xcb"},
                             {"TARVEX_LOG", "debug"},
                             // No keyring here: fail at once instead of starting a bus.
                             {"DBUS_SESSION_BUS_ADDRESS",
                              "unix:path=" + (scratch_.path() / "no-bus").string()}},
             .unset = {"WAYLAND_DISPLAY"},
             .output = artifacts_ / (name + ".output.txt")});
        if (!program) {
            ADD_FAILURE() << program.error().full_text();
            return run;
        }

        std::string last_failure;
        bool start_line_seen = false;
        const bool shown = tarvex_testing::wait_until(kWindowDeadline, [&] {
            if (!start_line_seen && read_file(log_file).find(kStartLine) != std::string::npos) {
                start_line_seen = true;
                run.to_start_line = since(started);
            }
            if (!program->is_running()) return true;
            auto windows = tarvex_testing::visible_windows_of(display, program->pid());
            if (!windows) last_failure = windows.error().full_text();
            if (!windows || windows->empty()) return false;
            run.to_window = since(started);
            run.windows_at_first_sight = std::move(*windows);
            return true;
        });
        if (!shown || run.windows_at_first_sight.empty()) {
            ADD_FAILURE() << name << ": no window within " << kWindowDeadline.count() << " ms "
                          << last_failure << "\n"
                          << read_file(log_file);
            return run;
        }
        const std::string window = run.windows_at_first_sight.front();

        auto hints = tarvex_testing::window_property(display, window, "_MOTIF_WM_HINTS");
        run.motif_hints = hints ? *hints : hints.error().full_text();
        auto geometry = tarvex_testing::window_geometry(display, window);
        if (!geometry) {
            ADD_FAILURE() << geometry.error().full_text();
            return run;
        }
        run.geometry = *geometry;
        if (picture) {
            auto saved = tarvex_testing::save_window_picture(display, window, *picture);
            EXPECT_TRUE(saved.has_value()) << saved.error().full_text();
        }
        auto windows = tarvex_testing::visible_windows_of(display, program->pid());
        if (windows) run.windows_before_close = *windows;
        run.pid = program->pid();
        run.process_name = tarvex_testing::system_process_name(program->pid());
        run.thread_names = tarvex_testing::system_thread_names(program->pid());
        auto found = tarvex_testing::run_tool("pgrep", {"-x", "tarvex"});
        run.pgrep_output = found ? *found : found.error().full_text();

        const Clock::time_point clicked = Clock::now();
        auto click = tarvex_testing::click_in_window(
            display, window, geometry->width - kTitleBarPadding - kCloseButtonWidth / 2,
            kTitleBarHeight / 2);
        EXPECT_TRUE(click.has_value()) << click.error().full_text();
        run.exit_code = program->wait_for(kExitDeadline);
        run.click_to_exit = since(clicked);
        run.log = read_file(log_file);
        fs::copy_file(log_file, artifacts_ / (name + ".tarvex.log"),
                      fs::copy_options::overwrite_existing, ignored);
        return run;
    }

    // A server folder the program lists, with an old shared map store beside it, and the cloud
    // service at the loopback server.
    void prepare_data_folder() {
        auto config = tarvex_records::server_config::server_config_to_json(
            {.host = "mud.example", .port = 4000});
        ASSERT_TRUE(config.has_value());
        write_file(data_ / "alpha" / "server.json", *config);
        write_file(data_ / "local" / "areas" / "forest.json", R"({"area":"forest"})");
        write_file(data_ / "local" / "areas" / "notes.txt", "not a map");
        write_file(data_ / "local" / "atlases" / "world.JSON", R"({"atlas":"world"})");

        tarvex_records::settings::Settings settings = tarvex_records::settings::settings_default();
        settings.api_base_url = cloud_.url("");
        settings.auto_check_for_updates = true;
        ASSERT_TRUE(tarvex_records::settings::settings_save(data_, settings).has_value());
        cloud_.route("GET", "/health", tarvex_testing::json_reply(200, R"({"ok":true})"));
    }

    void record_timings(const std::string& name, const ProgramRun& run) {
        std::ostringstream line;
        line << name << ": start line " << run.to_start_line.count() << " ms, window "
             << run.to_window.count() << " ms after the start; exit " << run.click_to_exit.count()
             << " ms after the click\n";
        std::cout << line.str();
        std::ofstream(artifacts_ / "timings.txt", std::ios::app) << line.str();
        RecordProperty(name + "_window_ms", static_cast<int>(run.to_window.count()));
    }

    static constexpr std::string_view kStartLine = "[INFO] tarvex started; version ";

    std::optional<tarvex_testing::Xvfb> xvfb_;
    tarvex_testing::TempDir scratch_;
    const fs::path data_ = scratch_.path() / "data";
    const fs::path artifacts_ = fs::path(TARVEX_ARTIFACTS_DIR) / "program_window";
    tarvex_testing::HttpServer cloud_;
};

TEST_F(ProgramWindowTest, OpensOneFramelessWindowMigratesTheOldStoreOnceAndClosesCleanly) {
    prepare_data_folder();
    const fs::path store = data_ / "alpha" / "local";

    const ProgramRun first = run_and_close("first_run", artifacts_ / "main_window.png");
    record_timings("first run", first);
    ASSERT_EQ(first.windows_at_first_sight.size(), 1U);
    // Timed from starting the process to xdotool finding its window viewable.
    EXPECT_LE(first.to_window, kWindowDue);
    EXPECT_EQ(first.windows_before_close, first.windows_at_first_sight);
    EXPECT_TRUE(tarvex_testing::motif_hints_say_undecorated(first.motif_hints))
        << first.motif_hints;
    EXPECT_EQ(first.geometry.width, 1024);
    EXPECT_EQ(first.geometry.height, 768);
    EXPECT_EQ(first.exit_code, std::optional(0));
    // The main thread is "main" only in the program's own records.
    EXPECT_EQ(first.process_name, "tarvex");
    EXPECT_THAT(first.thread_names, Contains("tarvex"));
    EXPECT_THAT(first.thread_names, Contains("gui-worker"));
    EXPECT_THAT(first.thread_names, Not(Contains("main")));
    EXPECT_THAT(first.pgrep_output, HasSubstr(std::to_string(first.pid)));
    EXPECT_THAT(first.log, HasSubstr(kStartLine));
    EXPECT_THAT(first.log, HasSubstr("[INFO] window 1 opened"));
    EXPECT_THAT(first.log, HasSubstr("[INFO] window 1 closed"));
    EXPECT_THAT(first.log, HasSubstr("[INFO] Application closing"));
    EXPECT_TRUE(fs::exists(artifacts_ / "main_window.png"));
    // The boot's update check went to the loopback service, not out to the internet.
    const auto requests = cloud_.requests();
    EXPECT_TRUE(std::ranges::any_of(requests, [](const auto& r) { return r.path == "/health"; }));

    EXPECT_EQ(read_file(store / "areas" / "forest.json"), R"({"area":"forest"})");
    EXPECT_EQ(read_file(store / "atlases" / "world.JSON"), R"({"atlas":"world"})");
    EXPECT_FALSE(fs::exists(store / "areas" / "notes.txt"));
    EXPECT_FALSE(fs::exists(data_ / "local"));

    // A second run finds nothing to move and leaves the copies, edited since, as they are.
    write_file(store / "areas" / "forest.json", R"({"area":"forest","edited":true})");
    const ProgramRun second = run_and_close("second_run", std::nullopt);
    record_timings("second run", second);
    EXPECT_EQ(second.windows_at_first_sight.size(), 1U);
    EXPECT_LE(second.to_window, kWindowDue);
    EXPECT_EQ(second.exit_code, std::optional(0));
    EXPECT_THAT(second.log, HasSubstr(kStartLine));
    EXPECT_EQ(read_file(store / "areas" / "forest.json"), R"({"area":"forest","edited":true})");
    EXPECT_EQ(read_file(store / "atlases" / "world.JSON"), R"({"atlas":"world"})");
    EXPECT_FALSE(fs::exists(data_ / "local"));
}

} // namespace
} // namespace tarvex_app::e2e
