// The automations window over a large profile: frames after the user's input, the pattern
// test pane, the command palette and the window's file work.
#include "markdown/document.hpp"
#include "sessions/session_records.hpp"
#include "support/automation_set.hpp"
#include "support/percentile.hpp"
#include "support/qt_application.hpp"
#include "support/window_frames.hpp"
#include "testing/temp_dir.hpp"
#include "windows/automations/files/file_change.hpp"
#include "windows/automations/folder_tree/tree_facts.hpp"
#include "windows/automations/folder_tree/tree_load.hpp"
#include "windows/automations/item_editor/pattern_checks.hpp"
#include "windows/automations/manifest/form.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_page/tasks.hpp"
#include "windows/automations/sidebar/rows.hpp"
#include "windows/automations/steps.hpp"
#include "windows/automations/update.hpp"
#include "windows/automations/view.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace automations = tarvex_ui::windows::automations;
namespace folder_tree = automations::folder_tree;
using Clock = std::chrono::steady_clock;

// Shared by the window and the file benchmarks, so they all start from the set this one seed
// gives.
constexpr std::uint32_t kSeed = 49;
constexpr int kScriptLines = 5000;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

using tarvex_bench::elapsed_ms;

// Fills a window's state from the generated set in memory, through the build and take steps and
// with no file read. The benchmarks change the state further before they hand it to WindowFrames,
// whose constructor already draws it.
automations::State loaded_window() {
    const tarvex_bench::AutomationSet set = tarvex_bench::make_automation_set(kSeed);
    automations::State state = automations::make_state({.id = {}, .server_name = "ice"});
    automations::take_loaded(state,
                             folder_tree::build_loaded_automations({.aliases = set.aliases,
                                                                    .hotkeys = set.hotkeys,
                                                                    .triggers = set.triggers,
                                                                    .switches = set.folders}),
                             automations::ErrorsPage::Keep);
    return state;
}

// 500 installed packages, 50 of them sharing a short name with another owner's, each
// requiring four others (2,000 requirements, some of them installed as requirements only),
// and 100 local packages.
constexpr int kInstalledPackages = 500;
// The number of specifiers at the end of the range that reuse a short name; installed_specifier
// and the enabled flags in add_packages both split the range at 500 - 50 = 450.
constexpr int kSameNamedPairs = 50;
constexpr int kRequirementsEach = 4;
constexpr int kLocalPackages = 100;

// Gives each index its own specifier, so that the lock and the requirements can name a package by
// number alone. The index must be below kInstalledPackages.
std::string installed_specifier(int i) {
    // The last 50 take the names of the first 50 under other owners.
    const int distinct = kInstalledPackages - kSameNamedPairs;
    if (i < distinct) return fmt::format("tarvex://owner{}/pkg-{:03}", i % 37, i);
    return fmt::format("tarvex://other{}/pkg-{:03}", i, i - distinct);
}

// Fills the package index in steps: the installed packages, the local ones with their records,
// then each installed package's requirements. Packages 0 to 449 are enabled and 450 to 499 are
// not; those whose number ends in 9, 50 in all, count as installed only as requirements.
void add_packages(automations::State& state) {
    namespace package_index = automations::package_index;
    package_index::PackageIndex& index = state.packages.index;
    std::vector<tarvex_records::script_packages::LockedPackage> lock;
    for (int i = 0; i < kInstalledPackages; ++i) {
        lock.push_back(
            {.specifier = installed_specifier(i),
             .last_resolved_version = "1.0.0",
             .consented_permissions = tarvex_records::script_packages::PackagePermissions{},
             // One of a same-named pair runs, the other could.
             .enabled = i < kInstalledPackages - kSameNamedPairs,
             .installed_as_requirement = i % 10 == 9});
    }
    index.replace_installed(std::move(lock));
    std::vector<std::string> names;
    std::vector<std::pair<std::string, const tarvex_records::script_packages::PackageManifest*>>
        local;
    for (int i = 0; i < kLocalPackages; ++i) {
        names.push_back(fmt::format("local-{:03}", i));
        // The null pointer stands for a local package without a manifest. The pair holds its own
        // copy of the name, so `names` can be moved away below while `local` is still in use.
        local.emplace_back(names.back(), nullptr);
    }
    index.replace_local(std::move(names));
    index.refresh_records(local);
    for (int i = 0; i < kInstalledPackages; ++i) {
        std::vector<package_index::PackageRequirement> requires_;
        for (int r = 1; r <= kRequirementsEach; ++r) {
            // Package 1 requires 38, 69, 100 and 131. The steps of 31 keep the four apart, and as
            // 7 shares no factor with 500, each package is required by exactly four others or
            // itself, which spreads the 2,000 requirements evenly.
            requires_.push_back({installed_specifier((i * 7 + r * 31) % kInstalledPackages), "^1"});
        }
        index.record_requirements(installed_specifier(i), requires_);
    }
}

automations::State window_with_packages() {
    automations::State state = loaded_window();
    add_packages(state);
    return state;
}

// The line number at the end makes every line of the script different. The `${matches[1]}` part is
// plain text here and is not filled in.
std::string long_script() {
    std::string text;
    for (int line = 0; line < kScriptLines; ++line) {
        text += "send(`look ${matches[1]}`); // line " + std::to_string(line) + "\n";
    }
    return text;
}

// The automations window on a 1920 by 1080 host.
class WindowFrames : public tarvex_bench::WindowFrames<automations::State, automations::Message> {
public:
    // Joins the window's update and view to the shared frame loop. The task an update returns is
    // dropped, so a benchmark has to send the message such work would have ended in. The session
    // records sit in a shared pointer because std::function needs a callable it can copy; they
    // live as long as the view does.
    explicit WindowFrames(automations::State state)
        : tarvex_bench::WindowFrames<automations::State, automations::Message>(
              std::move(state),
              [](automations::State& state, automations::Message message) {
                  (void)automations::automations_window_update(state, std::move(message));
              },
              [sessions = std::make_shared<tarvex_ui::sessions::SessionRecords>()](
                  const automations::State& state) {
                  return automations::automations_window_view(state, *sessions);
              },
              kWindowWidth, kWindowHeight) {}

    // The bar of the scroll area the pages stand in (the widest one), or null.
    QScrollBar* page_scroll_bar() {
        // Searches the host's whole widget tree by width. Of equally wide areas the first found
        // wins. The result belongs to Qt and may go with a later frame, so it is fetched again
        // after drawing rather than kept.
        QScrollArea* widest = nullptr;
        for (QScrollArea* area : host().findChildren<QScrollArea*>()) {
            if (widest == nullptr || area->width() > widest->width()) widest = area;
        }
        return widest == nullptr ? nullptr : widest->verticalScrollBar();
    }

    // What a scroll queued: the rows it brings into view, made.
    static void settle() {
        // The same two steps that end draw(), for changes made straight on a widget without a
        // reconcile. Their order matters: handling the events may drop widgets, and the second
        // call then deletes them.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A sidebar row of an item that is in view, or null.
    QWidget* sidebar_row() {
        // Finds the row by the prefix of its object name and takes the first one in Qt's child
        // order.
        for (QWidget* widget : host().findChildren<QWidget*>()) {
            if (widget->objectName().startsWith("automations-sidebar-item-")) return widget;
        }
        return nullptr;
    }

    // Moves the pointer onto `row` and over it; only the toolkit's hover work.
    double hover(QWidget& row, int step) {
        const Clock::time_point start = Clock::now();
        // The pointer wanders through x 10 to 49 at a fixed height, so consecutive events are at
        // different places.
        const QPointF at(10 + step % 40, 8);
        QMouseEvent move(QEvent::MouseMove, at, row.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QEnterEvent enter(at, at, row.mapToGlobal(at));
        // Even steps send an enter and odd steps a move; no leave is sent between them. The casts
        // are needed because the two event classes give the conditional no common pointer type.
        // sendEvent delivers at once and doesn't take ownership, so events on the stack are fine.
        QCoreApplication::sendEvent(&row, step % 2 == 0 ? static_cast<QEvent*>(&enter)
                                                        : static_cast<QEvent*>(&move));
        QCoreApplication::processEvents();
        return elapsed_ms(start);
    }
};

// Works on the samples a benchmark collected with its own clock. The library's time per iteration
// can differ, as it also takes in whatever else the loop does outside those samples.
void report(benchmark::State& bench, const std::vector<double>& ms) {
    bench.counters["p50_ms"] = tarvex_bench::percentile(ms, 0.5);
    bench.counters["p99_ms"] = tarvex_bench::percentile(ms, 0.99);
}

// Times one letter typed into a 5,000-line script. The text keeps the letters of earlier rounds,
// so it grows by one a frame.
void bm_automations_window_frame_script_keystroke(benchmark::State& bench) {
    automations::State state = loaded_window();
    (void)automations::automations_window_update(
        state, automations::Navigate{automations::SelectItem{"alias-0001", std::nullopt}});
    // Selecting may not end on an item's editor page, for instance when the set has no such alias.
    // A new alias then opens one, as the edit below is meant for that page.
    if (!std::holds_alternative<automations::ItemEditorPage>(state.page)) {
        (void)automations::automations_window_update(
            state, automations::Navigate{automations::NewAlias{}});
    }
    // Put straight into the state before the window exists, so the long script's first drawing
    // falls in the constructor and outside the samples.
    state.script_content = tarvex_toolkit::editor::Content(long_script());
    WindowFrames frames(std::move(state));
    std::vector<double> ms;
    for (auto _ : bench) {
        ms.push_back(frames.frame(
            automations::Editing{automations::EditorAction{tarvex_toolkit::editor::Insert{"x"}}}));
    }
    report(bench, ms);
}
BENCHMARK(bm_automations_window_frame_script_keystroke)->Unit(benchmark::kMillisecond);

// A package whose manifest has 50 table parameters of 10 dropdown columns, open in the editor.
automations::State manifest_window() {
    namespace script_packages = tarvex_records::script_packages;
    // 50 tables of 10 columns make 500 columns, and with three options each 1,500 dropdown options
    // in one form.
    constexpr int kParams = 50;
    constexpr int kColumns = 10;
    script_packages::LocalPackage package;
    package.name = "bench";
    package.manifest.version = "1.0.0";
    for (int p = 0; p < kParams; ++p) {
        script_packages::PackageParameter table{.key = "table" + std::to_string(p),
                                                .label = "Table " + std::to_string(p),
                                                .type = script_packages::ParamType::Table};
        for (int c = 0; c < kColumns; ++c) {
            // The last option has no label, so the form holds options of both kinds.
            table.fields.push_back({.key = "col" + std::to_string(c),
                                    .label = "Column " + std::to_string(c),
                                    .type = script_packages::ParamType::Dropdown,
                                    .options = {{.value = "a", .label = "A"},
                                                {.value = "b", .label = "B"},
                                                {.value = "c", .label = std::nullopt}}});
        }
        package.manifest.params.push_back(std::move(table));
    }
    automations::State state = loaded_window();
    // The selection, the page and the package being edited all have to name the same package,
    // "bench".
    state.selection = automations::selection::LocalPackage{"bench"};
    state.page = automations::PackageEditorPage{"bench"};
    auto& editor = state.package_editor;
    // The form has to be built first: the next line moves the package, and its manifest with it,
    // into the editor.
    editor.manifest_form = automations::manifest::manifest_form_from_manifest(package.manifest);
    editor.editing_package = std::move(package);
    editor.manifest_editing = true;
    editor.program_version = "0.4.1";
    return state;
}

void bm_automations_window_frame_manifest_keystroke(benchmark::State& bench) {
    namespace edit = automations::manifest::edit;
    WindowFrames frames(manifest_window());
    // Both texts start as manifest_window wrote them, so even the first edit differs from the form
    // by a single character.
    std::string version = "1.0.0";
    std::string label = "Column 5";
    std::vector<double> ms;
    std::vector<double> versions;
    std::vector<double> labels;
    std::size_t step = 0;
    for (auto _ : bench) {
        // Keystrokes alternate between the version field and a column label deep in the form.
        automations::manifest::ManifestEdit change;
        // The step is raised here, after the test, so the expression below sees the new value.
        const bool in_version = step++ % 2 == 0;
        if (in_version) {
            // Version edits see steps 1, 3, 5 and so on, which add "-" and "1" in turn: "1.0.0-",
            // "1.0.0-1", "1.0.0-1-".
            version += step % 4 == 1 ? "-" : "1";
            change =
                edit::ManifestFieldChanged{automations::manifest::ManifestField::Version, version};
        } else {
            // Column 5 of table 25 stands in the middle of the form. Its label gets one letter
            // longer at each edit and is never reset.
            label += "x";
            change = edit::ColumnFieldChanged{.param = 25,
                                              .column = 5,
                                              .field = automations::manifest::ColumnField::Label,
                                              .text = label};
        }
        ms.push_back(frames.frame(
            automations::PackageEditor{automations::ManifestEdited{std::move(change)}}));
        (in_version ? versions : labels).push_back(ms.back());
    }
    report(bench, ms);
    bench.counters["version_p99_ms"] = tarvex_bench::percentile(versions, 0.99);
    bench.counters["label_p99_ms"] = tarvex_bench::percentile(labels, 0.99);
}
BENCHMARK(bm_automations_window_frame_manifest_keystroke)->Unit(benchmark::kMillisecond);

// Types `query` into the sidebar's search, one letter more a frame. The first letter after the
// whole query searches afresh and shows nearly every row; the letters after it narrow the rows
// shown. Reports each kind's p99 beside the overall figures.
void type_in_search(benchmark::State& bench, WindowFrames& frames, const std::string& query) {
    // `query` must not be empty, since the loop takes a remainder by its length.
    std::vector<double> ms;
    std::vector<double> restarts;
    std::vector<double> narrowing;
    std::size_t typed = 0;
    for (auto _ : bench) {
        // Runs from 1 to the query's length and starts over: "trigger-01" is typed in ten frames
        // and the eleventh sends "t" again. The very first letter counts as a restart too, though
        // no query came before it.
        typed = typed % query.size() + 1;
        ms.push_back(
            frames.frame(automations::Sidebar{automations::FilterChanged{query.substr(0, typed)}}));
        (typed == 1 ? restarts : narrowing).push_back(ms.back());
    }
    report(bench, ms);
    bench.counters["restart_p99_ms"] = tarvex_bench::percentile(restarts, 0.99);
    bench.counters["narrowing_p99_ms"] = tarvex_bench::percentile(narrowing, 0.99);
}

void bm_automations_window_frame_search_keystroke(benchmark::State& bench) {
    WindowFrames frames(loaded_window());
    type_in_search(bench, frames, "trigger-01");
}
BENCHMARK(bm_automations_window_frame_search_keystroke)->Unit(benchmark::kMillisecond);

// The same over the window with its packages: their rows, which are needed and which of a
// same-named pair runs, worked out again for the narrowed list.
void bm_automations_window_frame_package_search(benchmark::State& bench) {
    automations::State state = window_with_packages();
    {
        // Works on a copy, so the Packages filter set for this count doesn't reach the window that
        // is timed. The counter gives the rows before any search text narrows them.
        automations::State listed = state;
        listed.sidebar.filter = automations::SidebarFilter::Packages;
        bench.counters["package_rows"] = static_cast<double>(
            automations::sidebar::sidebar_rows(listed.sidebar, automations::context_of(listed))
                ->size());
    }
    WindowFrames frames(std::move(state));
    type_in_search(bench, frames, "pkg-04");
}
BENCHMARK(bm_automations_window_frame_package_search)->Unit(benchmark::kMillisecond);

void bm_automations_window_frame_fold(benchmark::State& bench) {
    WindowFrames frames(loaded_window());
    // Takes the first entry of the tree, which must not be empty. The key is copied because the
    // frames work on the state that holds it.
    const std::string folder = frames.state().folder_tree.begin()->first;
    std::vector<double> ms;
    for (auto _ : bench) {
        // Sends the same toggle each time, so folding and unfolding take turns and the percentiles
        // cover both.
        ms.push_back(frames.frame(automations::Sidebar{automations::ToggleSidebarGroup{folder}}));
    }
    report(bench, ms);
}
BENCHMARK(bm_automations_window_frame_fold)->Unit(benchmark::kMillisecond);

void bm_automations_window_frame_hover(benchmark::State& bench) {
    WindowFrames frames(loaded_window());
    // Fetched once for the whole run: the loop sends events to the row and never calls frame(),
    // whose reconcile could replace the widget.
    QWidget* row = frames.sidebar_row();
    // Leaves before the loop, which would otherwise follow a null pointer.
    if (row == nullptr) {
        bench.SkipWithError("no item row in view");
        return;
    }
    std::vector<double> ms;
    int step = 0;
    for (auto _ : bench) {
        ms.push_back(frames.hover(*row, step++));
    }
    report(bench, ms);
}
BENCHMARK(bm_automations_window_frame_hover)->Unit(benchmark::kMillisecond);

// Closing the window over the large profile: its state, the reconciler's records and the
// widgets go, the deferred deletions included.
void bm_automations_window_teardown(benchmark::State& bench) {
    // Kept unchanged as the source for each round, since a window takes over the state it is given
    // and destroys it with itself.
    const automations::State loaded = loaded_window();
    std::vector<double> ms;
    for (auto _ : bench) {
        // Building the window and drawing its first frame stay outside the time.
        bench.PauseTiming();
        auto frames = std::make_unique<WindowFrames>(automations::State(loaded));
        bench.ResumeTiming();
        const Clock::time_point start = Clock::now();
        // Members go in reverse order: the reconciler first, then the view, the update and the
        // state, and the host widget last.
        frames.reset();
        // No event loop runs here, so widgets that are only marked for deletion would outlive the
        // sample without this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ms.push_back(elapsed_ms(start));
    }
    report(bench, ms);
}
// A fixed count, because the library would otherwise add rounds until the short timed part sums up
// to enough, and each round builds a whole window untimed.
BENCHMARK(bm_automations_window_teardown)->Unit(benchmark::kMillisecond)->Iterations(20);

void bm_pattern_test_pane(benchmark::State& bench) {
    namespace item_editor = automations::item_editor;
    item_editor::ItemEditorPage page;
    // Has to hold TriggerFields before the std::get below, which throws for any other alternative.
    page.fields = item_editor::TriggerFields{};
    auto& rows = std::get<item_editor::TriggerFields>(page.fields).rows;
    for (int i = 0; i < 20; ++i) {
        // Patterns 4, 9, 14 and 19 are anti-matches, the other 16 are matches. Each wants its own
        // number after the word, and the sample has no digits, so none of them finds a match.
        rows.push_back(
            {i % 5 == 4 ? automations::PatternKind::AntiMatch : automations::PatternKind::Match,
             "\\b(?:hurt|bleed\\w*|goblin) " + std::to_string(i) + "\\b"});
    }
    std::string sample;
    // One sentence has 52 characters, so 39 copies bring the sample to 2,028.
    while (sample.size() < 2000) {
        sample += "You are badly hurt and bleeding, the goblin laughs. ";
    }
    // The first check of the page is made before the clock starts; the samples then show a check
    // after one more letter.
    item_editor::refresh_checks(page, sample);
    std::vector<double> us;
    for (auto _ : bench) {
        // The added letter runs from a to z and is taken off again after the check. Each timed
        // text thus differs from the one before, while its length stays at 2,029.
        sample.push_back('a' + static_cast<char>(us.size() % 26));
        const Clock::time_point start = Clock::now();
        item_editor::refresh_checks(page, sample);
        benchmark::DoNotOptimize(page.checks.verdict);
        // elapsed_ms gives milliseconds; the counters of this benchmark are in microseconds.
        us.push_back(elapsed_ms(start) * 1000);
        sample.pop_back();
    }
    bench.counters["p50_us"] = tarvex_bench::percentile(us, 0.5);
    bench.counters["p99_us"] = tarvex_bench::percentile(us, 0.99);
}
BENCHMARK(bm_pattern_test_pane)->Unit(benchmark::kMicrosecond);

void bm_automations_palette(benchmark::State& bench) {
    WindowFrames frames(window_with_packages());
    const std::string query = "alias-12";
    std::vector<double> ms;
    // Closing repaints the whole window, opening dims a copy of its last frame, a query keystroke
    // repaints only the card: each has its own figure beside the overall one.
    std::vector<double> opening;
    std::vector<double> opens;
    std::vector<double> closes;
    std::vector<double> keystrokes;
    std::size_t typed = 0;
    for (auto _ : bench) {
        // After the eighth letter the next round closes the palette, opens it again and types the
        // first letter, three frames in one iteration. The first round has nothing to close. Eight
        // letters thus come with one open and one close, and the percentiles are taken per frame,
        // not per iteration.
        if (typed == query.size()) {
            closes.push_back(frames.frame(automations::ClosePalette{}));
            // `opening` gathers closes as well as opens and feeds the combined open_close_p99_ms.
            opening.push_back(closes.back());
            ms.push_back(closes.back());
            typed = 0;
        }
        if (typed == 0) {
            opens.push_back(frames.frame(automations::OpenPalette{}));
            opening.push_back(opens.back());
            ms.push_back(opens.back());
        }
        ++typed;
        keystrokes.push_back(frames.frame(
            automations::Palette{automations::PaletteQueryChanged{query.substr(0, typed)}}));
        ms.push_back(keystrokes.back());
    }
    report(bench, ms);
    bench.counters["open_close_p99_ms"] = tarvex_bench::percentile(opening, 0.99);
    bench.counters["open_p50_ms"] = tarvex_bench::percentile(opens, 0.5);
    bench.counters["open_p99_ms"] = tarvex_bench::percentile(opens, 0.99);
    bench.counters["close_p99_ms"] = tarvex_bench::percentile(closes, 0.99);
    bench.counters["query_p99_ms"] = tarvex_bench::percentile(keystrokes, 0.99);
}
BENCHMARK(bm_automations_palette)->Unit(benchmark::kMillisecond);

// The consent card of an install plan taking the Discover page, and Cancel taking it away,
// over the window with its packages.
tarvex_cloud::packages::client::InstallPreview consent_preview() {
    tarvex_cloud::packages::client::InstallPreview preview{
        .specifier = "tarvex://ann/app",
        .publisher = "ann",
        .name = "app",
        .version = "1.2.0",
        .permissions = {.net = {"mud.example:4000", "api.example"}, .read = {"$DATA/notes"}}};
    // The last of the five is already installed, so the card has both kinds to show.
    for (int i = 0; i < 5; ++i) {
        preview.also_installs.push_back({.specifier = fmt::format("tarvex://cy/part{}", i),
                                         .name = fmt::format("part{}", i),
                                         .version = "1.0.0",
                                         .already_installed = i == 4});
    }
    return preview;
}

void bm_install_consent_open(benchmark::State& bench) {
    automations::State state = window_with_packages();
    // The selection and the page are set together and before the window is made, so its first
    // drawing is already the Discover page.
    state.selection = automations::selection::Discover{};
    state.page = automations::DiscoverPage{};
    WindowFrames frames(std::move(state));
    const tarvex_cloud::packages::client::InstallPreview preview = consent_preview();
    std::vector<double> ms;
    std::vector<double> closing;
    for (auto _ : bench) {
        // Read again in each round, so the preview carries the number the state holds at that
        // moment, also after the cancel of the round before.
        const std::uint64_t request = frames.state().install.request;
        ms.push_back(frames.frame(
            automations::Install{automations::InstallPreviewLoaded{request, preview}}));
        // Takes the card away so the next round opens it afresh. Its time is kept apart: p50 and
        // p99 are for opening only.
        closing.push_back(frames.frame(automations::Install{automations::CancelInstall{}}));
    }
    report(bench, ms);
    bench.counters["close_p99_ms"] = tarvex_bench::percentile(closing, 0.99);
}
BENCHMARK(bm_install_consent_open)->Unit(benchmark::kMillisecond);

// An installed package's page as its registry answer arrives: a 1 MB README (parsed and built
// off the GUI thread, as the load does) and 200 modules.
constexpr std::string_view kOpenedPackage = "tarvex://ann/tools";

std::string megabyte_readme(int variant) {
    std::string text = "# Tools " + std::to_string(variant) + "\n\n";
    // Stops at the first section that brings the text to 1,048,576 bytes or more, so the result
    // runs over by less than one section. The variant in the title makes each document's text
    // different.
    for (int section = 0; text.size() < 1024 * 1024; ++section) {
        text += "## Section " + std::to_string(section) + "\n\nThe package keeps *notes* of " +
                "every room and sends `look` when you arrive; see [the guide](https://guide." +
                "example/" + std::to_string(section) + ").\n\n- one item\n- another item\n\n" +
                "```js\nsend(\"look\"); // " + std::to_string(section) + "\n```\n\n";
    }
    return text;
}

automations::InstalledVersionInfo opened_package_info(int variant) {
    tarvex_records::script_packages::ResolvedPackageWire resolved{.package_id = {},
                                                                  .owner_nickname = "ann",
                                                                  .name = "tools",
                                                                  .version = "1.0.0",
                                                                  .modules = {}};
    for (int module = 0; module < 200; ++module) {
        resolved.modules.push_back(
            {.subpath = "src/module_" + std::to_string(module) + ".js",
             .content_hash = "sha256-" + std::to_string(module),
             .byte_size = 4096,
             .content_url = "https://modules.example/" + std::to_string(module)});
    }
    return {.resolved = std::move(resolved),
            .versions = {"1.0.0", "0.9.0"},
            .detail = std::nullopt,
            .readme = automations::package_page::parse_readme(megabyte_readme(variant))};
}

void bm_automations_window_frame_package_open(benchmark::State& bench) {
    automations::State state = loaded_window();
    const std::string specifier(kOpenedPackage);
    state.packages.index.replace_installed(
        {{.specifier = specifier,
          .last_resolved_version = "1.0.0",
          .consented_permissions =
              tarvex_records::script_packages::PackagePermissions{.net = {"mud.example"}}}});
    state.packages.index.index_installed();
    state.packages.index.set_enabled_flag(specifier, true);
    // The index, the selection, the page and the page's own state must all carry the same
    // specifier, as does the answer sent in the loop.
    state.selection = automations::selection::InstalledPackage{specifier};
    state.page = automations::PackageDetailPage{specifier};
    state.package_page.specifier = specifier;
    WindowFrames frames(std::move(state));
    std::vector<double> ms;
    std::vector<double> redraws;
    std::vector<double> scrolls;
    std::size_t made = 0;
    int variant = 0;
    // Making and parsing the README happens inside the loop but before the frame's clock starts.
    // It therefore counts in the library's time per iteration and not in p50 or p99.
    for (auto _ : bench) {
        // A new document each time, as each opening parses its own.
        automations::InstalledVersionInfo info = opened_package_info(++variant);
        // Taken from the state just before the frame, so the answer carries the generation the
        // page has now.
        const std::uint64_t generation = frames.state().package_page.generation;
        const std::size_t made_before = frames.reconciler().stats().created;
        ms.push_back(frames.frame(automations::PackagePage{
            automations::PackagePageLoaded{generation, specifier, std::move(info)}}));
        // Read right after the opening frame, so widgets made by the redraw and by scrolling don't
        // count.
        made += frames.reconciler().stats().created - made_before;
        // The same page drawn again: what the document's first drawing costs beyond it.
        redraws.push_back(frames.redraw());
        // Down the README a screen at a time, and back to the top for the next opening.
        QScrollBar* bar = frames.page_scroll_bar();
        // Stops at 1080, 2160 and on to 5400; Qt holds a value beyond the bar's range at its end.
        // Without a scroll area nothing is scrolled and no sample is added.
        for (int screen = 1; screen <= 5 && bar != nullptr; ++screen) {
            const Clock::time_point start = Clock::now();
            bar->setValue(screen * kWindowHeight);
            frames.settle();
            scrolls.push_back(elapsed_ms(start));
        }
        // The way back up is left out of the samples, and it is settled before the next opening is
        // timed.
        if (bar != nullptr) bar->setValue(0);
        frames.settle();
    }
    report(bench, ms);
    bench.counters["redraw_p99_ms"] = tarvex_bench::percentile(redraws, 0.99);
    bench.counters["scroll_p99_ms"] = tarvex_bench::percentile(scrolls, 0.99);
    bench.counters["widgets_made_per_open"] =
        static_cast<double>(made) / static_cast<double>(ms.size());
}
BENCHMARK(bm_automations_window_frame_package_open)->Unit(benchmark::kMillisecond)->Iterations(30);

void bm_automations_files_load(benchmark::State& bench) {
    tarvex_testing::TempDir home;
    // Written once before the loop. The files don't change after that, so later rounds may read
    // them from the system's file cache.
    tarvex_bench::write_automation_set(tarvex_bench::make_automation_set(kSeed), home.path(),
                                       "ice");
    std::vector<double> ms;
    for (auto _ : bench) {
        const Clock::time_point start = Clock::now();
        folder_tree::LoadedAutomations loaded = folder_tree::build_loaded_automations(
            folder_tree::read_automation_files(home.path(), "ice"));
        // A new, empty cache each round, so no round profits from patterns kept by the one before.
        folder_tree::PatternCache cache;
        benchmark::DoNotOptimize(
            folder_tree::refresh_tree_facts(loaded.tree, loaded.switches, cache));
        // Taken before the loaded tree and the cache are destroyed, which happens at the end of
        // the round.
        ms.push_back(elapsed_ms(start));
    }
    report(bench, ms);
}
BENCHMARK(bm_automations_files_load)->Unit(benchmark::kMillisecond);

void bm_automations_files_save(benchmark::State& bench) {
    tarvex_testing::TempDir home;
    tarvex_bench::write_automation_set(tarvex_bench::make_automation_set(kSeed), home.path(),
                                       "ice");
    // The stored reference and the saved name are the same, so this is a save in place and not a
    // rename.
    const folder_tree::ItemRef stored{folder_tree::ItemKind::Trigger, "trigger-0042", std::nullopt};
    std::vector<double> ms;
    int saves = 0;
    for (auto _ : bench) {
        // The pattern counts up, "^hp 0" and then "^hp 1", so no save repeats the content of the
        // last. The record is built before the clock starts, and each save works on the files the
        // one before left.
        automations::files::change::SaveItem save{
            .stored = stored,
            .name = "trigger-0042",
            .record =
                tarvex_records::automations::TriggerDefinition{
                    .patterns = std::vector<std::string>{"^hp " + std::to_string(saves++)}},
            .keys = automations::files::KeyRewrite::Keep};
        const Clock::time_point start = Clock::now();
        auto outcome = automations::files::apply_file_change(home.path(), "ice", save);
        benchmark::DoNotOptimize(outcome);
        ms.push_back(elapsed_ms(start));
    }
    report(bench, ms);
}
BENCHMARK(bm_automations_files_save)->Unit(benchmark::kMillisecond);

} // namespace
