// What a session keeps as it grows, in the real program on a private X server: each small
// sandboxed package it loads, a window opened and closed again, and theme switches. The program
// is driven as a player drives it (clicks and keys through xdotool) and its resident memory is
// read from /proc after each step, so the figures hold the program's own work only.
#include "app/measured_stage.hpp"
#include "program_stage/program_stage.hpp"
#include "script_packages/package_lock.hpp"
#include "settings/settings.hpp"
#include "testing/process_memory.hpp"
#include "testing/x11_window.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace script_packages = tarvex_records::script_packages;
using namespace std::chrono_literals;

// The first paints and the scripts' first event-loop turns settle before a figure is read.
constexpr auto kSettle = 3s;
constexpr auto kStepDeadline = 30s;

using tarvex_bench::megabytes;

struct Stage : tarvex_bench::MeasuredStage {
    // Resident bytes of `program` once it has been left alone for `kSettle`.
    std::uint64_t settled_resident(const tarvex_testing::ChildProcess& program) {
        return settled_memory(program).resident;
    }
    tarvex_testing::ProcessMemory settled_memory(const tarvex_testing::ChildProcess& program) {
        wait(kSettle, [] { return false; });
        return tarvex_testing::process_memory(program.pid());
    }

    void click(const std::string& window, int x, int y) {
        (void)tarvex_testing::click_in_window(display(), window, x, y);
    }
};

// A small sandboxed local package: one alias, and a line sent as its module loads, which says
// the session has it.
void write_small_package(const fs::path& server, int index) {
    const fs::path folder = server / "packages" / fmt::format("small{}", index);
    fs::create_directories(folder);
    std::ofstream(folder / "tarvex.package.json")
        << R"({"version":"1.0.0","entry":"index.js","permissions":{"tarvex":{)"
           R"("automations":["aliases"],"session":["send"]}}})";
    std::ofstream(folder / "index.js") << fmt::format(R"js(
import {{ createAlias, send }} from "tarvex:core";
createAlias("^probe{0}$", () => {{ send("probe {0}"); }}, {{ name: "probe{0}" }});
send("small{0} loaded");
)js",
                                                      index);
}

bool write_small_packages(const fs::path& home, int count) {
    std::vector<script_packages::LockedPackage> entries;
    for (int index = 0; index < count; ++index) {
        write_small_package(home / "ice", index);
        entries.push_back(
            {.specifier = fmt::format("{}small{}", script_packages::kLocalPackagePrefix, index),
             .consented_permissions =
                 script_packages::PackagePermissions{.tarvex = {.aliases = true, .send = true}}});
    }
    return script_packages::package_lock_save(home, "ice", entries).has_value();
}

std::size_t loaded_packages(const tarvex_testing::MudServer& mud) {
    return static_cast<std::size_t>(std::ranges::count_if(
        mud.lines(), [](const std::string& line) { return line.ends_with(" loaded"); }));
}

// The figure of a session with `count` small sandboxed packages loaded, on a stage of its
// own (its game server serves one connection); an error in `error`.
std::uint64_t resident_with_packages(int count, std::string& error) {
    Stage stage;
    if (!stage.error().empty()) {
        error = stage.error();
        return 0;
    }
    if (!write_small_packages(stage.home(), count)) {
        error = "the packages could not be written";
        return 0;
    }
    stage.mud().send_line("Welcome to the test realm.");
    auto program = stage.open_session([&] {
        return stage.mud().has_client() &&
               loaded_packages(stage.mud()) == static_cast<std::size_t>(count);
    });
    if (!program) {
        error = stage.error();
        return 0;
    }
    const std::uint64_t resident = stage.settled_resident(*program);
    program->stop();
    return resident;
}

// A session with no package, then one with `state.range(0)` small sandboxed packages: what
// each package keeps resident.
void bm_small_package_memory(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::uint64_t without = 0;
    std::uint64_t with = 0;
    for (auto _ : state) {
        std::string error;
        without = resident_with_packages(0, error);
        if (error.empty()) with = resident_with_packages(count, error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["rss_without_mb"] = megabytes(without);
    state.counters["rss_with_mb"] = megabytes(with);
    state.counters["per_package_mb"] =
        (megabytes(with) - megabytes(without)) / static_cast<double>(count);
}
BENCHMARK(bm_small_package_memory)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Where the clicks land in the 1024 by 768 main window: the title bar's menu button, then the
// buttons of the menu it shows.
using tarvex_testing::Click;
constexpr Click kTitleMenu{20, 21};
constexpr Click kMenuAutomations{170, 21};
constexpr Click kMenuMapEditor{269, 21};
constexpr Click kMenuSettings{355, 21};
// In the settings window: the Preferences section, and its theme pick list.
constexpr Click kPreferencesSection{60, 62};
constexpr Click kThemePickList{296, 322};

// The program's shown windows other than the main one.
std::vector<std::string> other_windows(Stage& stage, const tarvex_testing::ChildProcess& program) {
    auto windows = tarvex_testing::visible_windows_of(stage.display(), program.pid());
    if (!windows) return {};
    std::erase(*windows, stage.main_window());
    return *windows;
}

// Opens the window the menu's button at `button` opens; its X window id, empty when none came.
// The menu stays as a window closing left it, shown or not, so a click that finds it hidden is
// followed by another.
std::string open_from_menu(Stage& stage, const tarvex_testing::ChildProcess& program,
                           Click button) {
    constexpr int kTries = 4;
    std::string opened;
    for (int attempt = 0; attempt < kTries && opened.empty(); ++attempt) {
        stage.click(stage.main_window(), kTitleMenu.x, kTitleMenu.y);
        stage.wait(1s, [] { return false; });
        stage.click(stage.main_window(), button.x, button.y);
        stage.wait(kStepDeadline / kTries, [&] {
            const std::vector<std::string> others = other_windows(stage, program);
            if (!others.empty()) opened = others.front();
            return !opened.empty();
        });
    }
    return opened;
}

bool close_window(Stage& stage, const tarvex_testing::ChildProcess& program,
                  const std::string& window) {
    if (!tarvex_testing::request_window_close(stage.display(), window)) return false;
    return stage.wait(kStepDeadline, [&] { return other_windows(stage, program).empty(); });
}

// The main window's figure before a window is first opened, and after each of three openings
// and closings of the window the menu button `button` opens. A window closed gives back what it
// took: after the second closing (the first fills the caches a window shares) the figure is
// within a few megabytes of where it stood before.
void bm_window_memory(benchmark::State& state, Click button) {
    constexpr int kRounds = 3;
    Stage stage;
    if (!stage.ready(state)) return;
    std::vector<std::uint64_t> figures;
    // Pages of the program's code a window ran stay mapped after it closed: file-backed, the
    // system drops them when it needs the room. What the window itself kept is anonymous.
    std::vector<std::uint64_t> anonymous;
    const auto note = [&](const tarvex_testing::ChildProcess& program) {
        const tarvex_testing::ProcessMemory memory = stage.settled_memory(program);
        figures.push_back(memory.resident);
        anonymous.push_back(memory.anonymous);
    };
    for (auto _ : state) {
        auto program = stage.open_session_for(state, [&] { return stage.mud().has_client(); });
        if (!program) return;
        note(*program);
        for (int round = 0; round < kRounds; ++round) {
            const std::string window = open_from_menu(stage, *program, button);
            if (window.empty()) {
                state.SkipWithError("the window did not open");
                return;
            }
            note(*program);
            if (!close_window(stage, *program, window)) {
                state.SkipWithError("the window did not close");
                return;
            }
            note(*program);
        }
        program->stop();
    }
    state.counters["before_mb"] = megabytes(figures[0]);
    for (int round = 0; round < kRounds; ++round) {
        state.counters[fmt::format("open{}_mb", round + 1)] = megabytes(figures[1 + 2 * round]);
        state.counters[fmt::format("closed{}_mb", round + 1)] = megabytes(figures[2 + 2 * round]);
    }
    state.counters["kept_after_2_mb"] = megabytes(figures[4]) - megabytes(figures[0]);
    state.counters["kept_2_to_3_mb"] = megabytes(figures[6]) - megabytes(figures[4]);
    state.counters["anon_kept_after_2_mb"] = megabytes(anonymous[4]) - megabytes(anonymous[0]);
}
BENCHMARK_CAPTURE(bm_window_memory, automations, kMenuAutomations)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(bm_window_memory, map_editor, kMenuMapEditor)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Picks the theme a row below (`key` "Down") or above ("Up") the current one in the theme pick
// list, as a player does with its popup; false when the settings never took a new theme.
bool switch_theme(Stage& stage, const std::string& settings, const char* key) {
    const std::string before = tarvex_records::settings::settings_load(stage.home()).theme;
    stage.click(settings, kThemePickList.x, kThemePickList.y);
    stage.wait(800ms, [] { return false; });
    if (!tarvex_testing::press_keys(stage.display(), {key, "Return"})) return false;
    return stage.wait(kStepDeadline, [&] {
        return tarvex_records::settings::settings_load(stage.home()).theme != before;
    });
}

// The figure after one theme switch and after 27 (every shipped theme once, then one back),
// with the settings window open on its Preferences: 27 switches end within 5 % of where one
// ends.
void bm_theme_switch_memory(benchmark::State& state) {
    constexpr int kSwitches = 27;
    Stage stage;
    if (!stage.ready(state)) return;
    std::uint64_t before = 0;
    std::uint64_t after_one = 0;
    std::uint64_t after_all = 0;
    for (auto _ : state) {
        auto program = stage.open_session_for(state, [&] { return stage.mud().has_client(); });
        if (!program) return;
        const std::string settings = open_from_menu(stage, *program, kMenuSettings);
        if (settings.empty()) {
            state.SkipWithError("the settings window did not open");
            return;
        }
        stage.click(settings, kPreferencesSection.x, kPreferencesSection.y);
        before = stage.settled_resident(*program);
        for (int done = 0; done < kSwitches; ++done) {
            // Down through the list's 27 themes from the first, then back up one.
            if (!switch_theme(stage, settings, done < kSwitches - 1 ? "Down" : "Up")) {
                state.SkipWithError(fmt::format("theme switch {} was not taken", done + 1).c_str());
                return;
            }
            if (done == 0) after_one = stage.settled_resident(*program);
        }
        after_all = stage.settled_resident(*program);
        program->stop();
    }
    state.counters["before_mb"] = megabytes(before);
    state.counters["after_1_mb"] = megabytes(after_one);
    state.counters["after_27_mb"] = megabytes(after_all);
    state.counters["growth_1_to_27_pct"] =
        100.0 * (megabytes(after_all) - megabytes(after_one)) / megabytes(after_one);
}
BENCHMARK(bm_theme_switch_memory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
