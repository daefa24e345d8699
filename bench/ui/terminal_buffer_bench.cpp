// Before any Qt header: Qt defines `emit` as a macro, which the decoder uses as a name.
// clang-format off
#include "session/connection/vt_processor.hpp"
// clang-format on

#include "terminal_buffer/terminal_buffer.hpp"

#include "canvas/canvas_widget.hpp"
#include "support/game_stream.hpp"
#include "widgets/split_terminal_pane/split_terminal_pane.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace session = tarvex_core::session;
namespace element = tarvex_toolkit::element;
namespace tb = tarvex_ui::terminal_buffer;
namespace split = tarvex_ui::widgets::split_terminal_pane;
using session::runtime::BufferUpdate;
using session::runtime::BufferUpdateKind;

constexpr std::size_t kChunkBytes = 4096;
constexpr std::uint64_t kScrollbackRows = 100000;

/// A recorded-style session (colours, OSC 8 links, prompts) as the GUI receives it.
std::vector<BufferUpdate> session_updates(std::size_t bytes) {
    namespace connection = session::connection;
    const std::string input = tarvex_bench::game_stream({.bytes = bytes, .seed = 42});
    std::vector<BufferUpdate> updates;
    connection::VtProcessor vt(
        [&updates](connection::ProtocolEvent event) {
            if (const auto* line = std::get_if<connection::ReceivedLine>(&event)) {
                updates.push_back({BufferUpdateKind::Append, 0, line->line});
                updates.push_back({BufferUpdateKind::EndLine, 0, nullptr});
            } else if (const auto* partial = std::get_if<connection::PartialLine>(&event)) {
                updates.push_back({BufferUpdateKind::Append, 0, partial->line});
            } else if (std::holds_alternative<connection::EndPartialLine>(event)) {
                updates.push_back({BufferUpdateKind::DropOpenLine, 0, nullptr});
            }
        },
        std::make_shared<std::atomic<bool>>(false));
    for (std::size_t at = 0; at < input.size(); at += kChunkBytes) {
        vt.feed(std::string_view(input).substr(at, kChunkBytes));
        vt.end_of_chunk();
    }
    return updates;
}

std::uint64_t started_rows(const std::vector<BufferUpdate>& updates) {
    tb::TerminalBuffer counter = tb::terminal_buffer_new(1, 0);
    for (const BufferUpdate& update : updates) {
        tb::apply_buffer_update(counter, update);
    }
    return counter.total;
}

// Fragments and line ends into a buffer kept full at 100,000 rows, so every new row evicts.
void bm_terminal_buffer_push(benchmark::State& state) {
    const std::vector<BufferUpdate> updates = session_updates(4 * 1024 * 1024);
    tb::TerminalBuffer buffer = tb::terminal_buffer_new(kScrollbackRows, 0);
    while (buffer.rows.size() < kScrollbackRows) {
        for (const BufferUpdate& update : updates) {
            tb::apply_buffer_update(buffer, update);
        }
    }
    const std::uint64_t rows = started_rows(updates);
    for (auto _ : state) {
        for (const BufferUpdate& update : updates) {
            tb::apply_buffer_update(buffer, update);
        }
        benchmark::DoNotOptimize(buffer.total);
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(bm_terminal_buffer_push)->Unit(benchmark::kMillisecond);

QApplication& application() {
    static int argc = 1;
    static char name[] = "tarvex_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit Qt's own globals may already be gone.
    static auto* instance = new QApplication(argc, argv);
    return *instance;
}

tarvex_ui::widgets::terminal_pane::TerminalLook bench_look() {
    tarvex_ui::widgets::terminal_pane::TerminalLook look;
    look.font = element::Font::with_family("DejaVu Sans Mono");
    look.font_size = 14;
    look.line_height = 18;
    look.resolve = [](const session::Color& color) {
        if (const auto* ansi = std::get_if<session::Color::Ansi>(&color.value)) {
            return element::Color::rgb(ansi->index / 7.0, ansi->bold ? 1 : 0.5, 0.5);
        }
        if (const auto* rgb = std::get_if<session::Color::Rgb>(&color.value)) {
            return element::Color::rgb(rgb->r / 255.0, rgb->g / 255.0, rgb->b / 255.0);
        }
        if (std::holds_alternative<session::Color::DefaultBackground>(color.value)) {
            return element::Color::transparent();
        }
        return element::Color::white();
    };
    return look;
}

struct None {};

/// A 100-row pane of the session's densest lines, its middle rows partly selected.
struct PaintFixture {
    static constexpr int kWidth = 1200;
    static constexpr int kRows = 100;

    PaintFixture() {
        for (const BufferUpdate& update : session_updates(1024 * 1024)) {
            tb::apply_buffer_update(*buffer, update);
        }
        const std::uint64_t middle = buffer->total - kRows / 2;
        selection->state = tb::TerminalSelection::Selected{{middle - 10, 5}, {middle + 10, 7}};
        widget.resize(kWidth, kRows * static_cast<int>(look.line_height));
        widget.set_program(program());
    }
    std::shared_ptr<const tarvex_toolkit::canvas::detail::ErasedProgram> program() {
        const element::Element<None> pane =
            split::split_terminal_pane(split::SplitTerminalPane<None>{
                .buffer = buffer, .selection = selection, .look = look, .on_link = {}});
        return std::get<element::CanvasProps>(pane.node().props).program;
    }
    void paint() {
        QPainter painter(&image);
        widget.render(&painter);
    }

    // First: the widget below needs the application before it is made.
    QApplication& app = application();
    std::shared_ptr<tb::TerminalBuffer> buffer =
        std::make_shared<tb::TerminalBuffer>(tb::terminal_buffer_new(kScrollbackRows, 0));
    std::shared_ptr<tb::TerminalSelection> selection = std::make_shared<tb::TerminalSelection>();
    tarvex_ui::widgets::terminal_pane::TerminalLook look = bench_look();
    tarvex_toolkit::canvas::CanvasWidget widget;
    QImage image{kWidth, kRows * 18, QImage::Format_ARGB32_Premultiplied};
};

// One frame of an unchanged pane: the row layouts come from the cache.
void bm_terminal_paint(benchmark::State& state) {
    PaintFixture fixture;
    fixture.paint();
    for (auto _ : state) {
        fixture.paint();
    }
}
BENCHMARK(bm_terminal_paint)->Unit(benchmark::kMillisecond);

// One frame at 10,000 lines per second and 60 frames per second: 167 new rows, so every
// visible row is laid out afresh, then painted.
void bm_terminal_paint_live_output(benchmark::State& state) {
    constexpr int kRowsPerFrame = 167;
    PaintFixture fixture;
    const std::vector<BufferUpdate> updates = session_updates(1024 * 1024);
    std::size_t next = 0;
    fixture.paint();
    for (auto _ : state) {
        int rows = 0;
        while (rows < kRowsPerFrame) {
            const BufferUpdate& update = updates[next];
            next = (next + 1) % updates.size();
            tb::apply_buffer_update(*fixture.buffer, update);
            if (update.kind == BufferUpdateKind::EndLine) ++rows;
        }
        fixture.widget.set_program(fixture.program());
        fixture.paint();
    }
}
BENCHMARK(bm_terminal_paint_live_output)->Unit(benchmark::kMillisecond);

} // namespace
