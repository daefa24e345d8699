#include "canvas/canvas_widget.hpp"
#include "support/buffer_updates.hpp"
#include "support/qt_application.hpp"
#include "terminal_buffer/terminal_buffer.hpp"
#include "testing/process_memory.hpp"
#include "widgets/split_terminal_pane/split_terminal_pane.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace {

namespace session = tarvex_core::session;
namespace element = tarvex_toolkit::element;
namespace tb = tarvex_ui::terminal_buffer;
namespace split = tarvex_ui::widgets::split_terminal_pane;
using session::runtime::BufferUpdate;
using session::runtime::BufferUpdateKind;

constexpr std::uint64_t kPaintScrollbackRows = 100000;
constexpr std::size_t kStreamRows = 2000;
/// What the VT processor cuts a line without an end at.
constexpr std::size_t kLongLineBytes = 1024 * 1024;

tarvex_ui::widgets::terminal_pane::TerminalLook bench_look() {
    tarvex_ui::widgets::terminal_pane::TerminalLook look;
    look.font = element::Font::with_family("DejaVu Sans Mono");
    look.font_size = 14;
    look.line_height = 18;
    look.resolve = [](const tarvex_records::terminal_text::Color& color) {
        if (const auto* ansi =
                std::get_if<tarvex_records::terminal_text::Color::Ansi>(&color.value)) {
            return element::Color::rgb(ansi->index / 7.0, ansi->bold ? 1 : 0.5, 0.5);
        }
        if (const auto* rgb =
                std::get_if<tarvex_records::terminal_text::Color::Rgb>(&color.value)) {
            return element::Color::rgb(rgb->r / 255.0, rgb->g / 255.0, rgb->b / 255.0);
        }
        if (std::holds_alternative<tarvex_records::terminal_text::Color::DefaultBackground>(
                color.value)) {
            return element::Color::transparent();
        }
        return element::Color::white();
    };
    return look;
}

struct None {};

/// A pane of `rows` rows (100 unless said) of lines with a colour change every word, its middle
/// rows partly selected, painted into an offscreen image.
struct PaintFixture {
    static constexpr int kWidth = 1200;
    static constexpr int kRows = 100;

    explicit PaintFixture(int width = kWidth, int rows = kRows)
        : image(width, rows * 18, QImage::Format_ARGB32_Premultiplied) {
        for (const BufferUpdate& update : updates) {
            tb::apply_buffer_update(*buffer, update);
        }
        const std::uint64_t middle = buffer->total - static_cast<std::uint64_t>(rows) / 2;
        selection->state = tb::TerminalSelection::Selected{{middle - 10, 5}, {middle + 10, 7}};
        widget.resize(width, rows * static_cast<int>(look.line_height));
        widget.set_program(program());
    }
    /// The pane's program, `pages` Page Down presses less Page Up presses made so far.
    std::shared_ptr<const tarvex_toolkit::canvas::detail::ErasedProgram>
    program(std::int64_t pages = 0) {
        const element::Element<None> pane =
            split::split_terminal_pane(split::SplitTerminalPane<None>{.buffer = buffer,
                                                                      .selection = selection,
                                                                      .look = look,
                                                                      .on_link = {},
                                                                      .on_copy = {},
                                                                      .pages = pages});
        return std::get<element::CanvasProps>(pane.node().props).program;
    }
    void paint() {
        QPainter painter(&image);
        widget.render(&painter);
    }
    /// Adds `line` as a whole row.
    void add_row(const session::SharedLine& line) {
        tb::apply_buffer_update(*buffer, {BufferUpdateKind::AppendTo, 0, line});
    }
    split::SplitState& split_state() {
        return *std::any_cast<const split::SplitPaneCell&>(widget.state()).state;
    }

    // First: the widget below needs the application before it is made.
    QApplication& app = tarvex_bench::qt_application();
    const std::vector<BufferUpdate> updates =
        tarvex_bench::buffer_updates(tarvex_bench::dense_sgr_stream(kStreamRows, 7));
    std::shared_ptr<tb::TerminalBuffer> buffer =
        std::make_shared<tb::TerminalBuffer>(tb::terminal_buffer_new(kPaintScrollbackRows));
    std::shared_ptr<tb::TerminalSelection> selection = std::make_shared<tb::TerminalSelection>();
    tarvex_ui::widgets::terminal_pane::TerminalLook look = bench_look();
    tarvex_toolkit::canvas::CanvasWidget widget;
    QImage image;
};

// One frame of an unchanged pane: the row layouts come from the cache.
void bm_terminal_paint_cached(benchmark::State& state) {
    PaintFixture fixture;
    fixture.paint();
    for (auto _ : state) {
        fixture.paint();
    }
}
BENCHMARK(bm_terminal_paint_cached)->Unit(benchmark::kMillisecond);

// The same frame of a canvas with nothing to draw: what rendering the widget costs by itself.
void bm_terminal_paint_empty_canvas(benchmark::State& state) {
    PaintFixture fixture;
    fixture.widget.set_program(nullptr);
    fixture.paint();
    for (auto _ : state) {
        fixture.paint();
    }
}
BENCHMARK(bm_terminal_paint_empty_canvas)->Unit(benchmark::kMillisecond);

// One frame with every visible row laid out afresh (a new look generation drops the row
// layouts, as a theme or font change does), then painted.
void bm_terminal_paint(benchmark::State& state) {
    PaintFixture fixture;
    fixture.paint();
    for (auto _ : state) {
        ++fixture.look.generation;
        fixture.widget.set_program(fixture.program());
        fixture.paint();
    }
}
BENCHMARK(bm_terminal_paint)->Unit(benchmark::kMillisecond);

// One frame at 10,000 lines per second and 60 frames per second: 167 new rows, so every
// visible row is new and laid out, then painted.
void bm_terminal_paint_live_output(benchmark::State& state) {
    constexpr int kRowsPerFrame = 167;
    PaintFixture fixture;
    std::size_t next = 0;
    fixture.paint();
    for (auto _ : state) {
        int rows = 0;
        while (rows < kRowsPerFrame) {
            const BufferUpdate& update = fixture.updates[next];
            next = (next + 1) % fixture.updates.size();
            tb::apply_buffer_update(*fixture.buffer, update);
            if (update.kind == BufferUpdateKind::EndLine) ++rows;
        }
        fixture.widget.set_program(fixture.program());
        fixture.paint();
    }
}
BENCHMARK(bm_terminal_paint_live_output)->Unit(benchmark::kMillisecond);

enum LongLine : std::int64_t { kPlain, kColoured };

/// Words sent without a line end, in one colour or each in its own: the first line the VT
/// processor cuts from them, 1 MiB long.
const session::SharedLine& long_line(const benchmark::State& state) {
    static const session::SharedLine plain =
        tarvex_bench::received_lines(tarvex_bench::plain_text(kLongLineBytes)).at(0);
    static const session::SharedLine coloured =
        tarvex_bench::received_lines(tarvex_bench::dense_sgr_text(kLongLineBytes, 11)).at(0);
    return state.range(0) == kColoured ? coloured : plain;
}

// A frame of a pane filled by the last 100 visual lines of a 1 MiB row, laid out before.
void bm_terminal_paint_long_line(benchmark::State& state) {
    PaintFixture fixture;
    fixture.add_row(long_line(state));
    fixture.paint();
    for (auto _ : state) {
        fixture.paint();
    }
}
BENCHMARK(bm_terminal_paint_long_line)
    ->ArgName("coloured")
    ->Arg(kPlain)
    ->Arg(kColoured)
    ->Unit(benchmark::kMillisecond);

/// Frames timed for the first frame of a newly arrived line; the mean of them is reported.
constexpr int kFirstFrames = 5;

// The same frame with the 1 MiB row new, as each time more of a line without an end arrives:
// the open row is dropped and shown again. The loop shows the same line again, whose span list
// and layout the pane kept, so its mean is mostly cheap frames; `first_frame_ms` is the mean
// frame of a line the pane has not seen (a copy), laid out afresh, as each arriving piece is.
void bm_terminal_paint_long_line_arriving(benchmark::State& state) {
    PaintFixture fixture;
    tb::apply_buffer_update(*fixture.buffer, {BufferUpdateKind::Append, 0, long_line(state)});
    fixture.paint();
    double first_frames = 0;
    for (int turn = 0; turn < kFirstFrames; ++turn) {
        const auto copy = std::make_shared<const session::StyledLine>(*long_line(state));
        const auto start = std::chrono::steady_clock::now();
        tb::apply_buffer_update(*fixture.buffer, {BufferUpdateKind::DropOpenLine, 0, nullptr});
        tb::apply_buffer_update(*fixture.buffer, {BufferUpdateKind::Append, 0, copy});
        fixture.widget.set_program(fixture.program());
        fixture.paint();
        first_frames +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    state.counters["first_frame_ms"] = first_frames / kFirstFrames;
    tb::apply_buffer_update(*fixture.buffer, {BufferUpdateKind::DropOpenLine, 0, nullptr});
    tb::apply_buffer_update(*fixture.buffer, {BufferUpdateKind::Append, 0, long_line(state)});
    fixture.paint();
    for (auto _ : state) {
        tb::apply_buffer_update(*fixture.buffer, {BufferUpdateKind::DropOpenLine, 0, nullptr});
        tb::apply_buffer_update(*fixture.buffer, {BufferUpdateKind::Append, 0, long_line(state)});
        fixture.widget.set_program(fixture.program());
        fixture.paint();
    }
}
BENCHMARK(bm_terminal_paint_long_line_arriving)
    ->ArgName("coloured")
    ->Arg(kPlain)
    ->Arg(kColoured)
    ->Unit(benchmark::kMillisecond);

/// Scrolling back goes from this many rows after the long row to this many before it.
constexpr std::uint64_t kScrollAbove = 100;
constexpr std::uint64_t kScrollBelow = 10;
constexpr std::uint64_t kScrollCycle = 2 * (kScrollAbove + kScrollBelow);

// Scrolling back over a 1 MiB row one row a frame, to and fro: the row comes into the
// scrollback view from below and from above, and leaves it again. `worst_ms` is the
// slowest frame.
void bm_terminal_paint_long_line_scrolled_back(benchmark::State& state) {
    constexpr std::uint64_t kRowsAfter = 200;
    PaintFixture fixture;
    fixture.add_row(long_line(state));
    const std::uint64_t long_row = fixture.buffer->total;
    for (const session::SharedLine& line :
         tarvex_bench::received_lines(tarvex_bench::dense_sgr_stream(kRowsAfter, 8))) {
        fixture.add_row(line);
    }
    fixture.paint();
    std::uint64_t step = 0;
    double worst = 0;
    for (auto _ : state) {
        const std::uint64_t phase = step++ % kScrollCycle;
        const std::uint64_t back = std::min(phase, kScrollCycle - phase);
        const auto anchor = static_cast<float>(long_row + kScrollAbove - back);
        const auto start = std::chrono::steady_clock::now();
        split::split_pane_scroll_to(*fixture.buffer, fixture.split_state(), anchor);
        fixture.widget.refresh();
        fixture.paint();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
    }
    state.counters["worst_ms"] = worst;
}
// One whole cycle, to and fro.
BENCHMARK(bm_terminal_paint_long_line_scrolled_back)
    ->Iterations(kScrollCycle)
    ->ArgName("coloured")
    ->Arg(kPlain)
    ->Arg(kColoured)
    ->Unit(benchmark::kMillisecond);

// Page Up, a frame a page, from the bottom of a 4 MiB row to its top and on to the rows above,
// as a player reads it back. `heap_mb` is what the heap grew by on the way: a pane keeps the
// drawing parts of the lines it shows, not of every line it passed.
void bm_terminal_page_back_long_line(benchmark::State& state) {
    constexpr std::size_t kBytes = 4 * kLongLineBytes;
    PaintFixture fixture;
    // Whole, as a script's echo or a pane's own line may be: the VT processor would cut it.
    fixture.add_row(std::make_shared<const session::StyledLine>(
        session::StyledLine{.text = tarvex_bench::plain_text(kBytes)}));
    const std::uint64_t long_row = fixture.buffer->total;
    fixture.paint();
    const std::uint64_t heap_before = tarvex_testing::heap_bytes_in_use();
    std::int64_t pages = 0;
    for (auto _ : state) {
        fixture.widget.set_program(fixture.program(--pages));
        fixture.paint();
    }
    const std::uint64_t heap_after = tarvex_testing::heap_bytes_in_use();
    constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
    state.counters["heap_mb"] =
        static_cast<double>(heap_after > heap_before ? heap_after - heap_before : 0) /
        kBytesPerMegabyte;
    state.counters["top_reached"] =
        fixture.split_state().anchor < static_cast<float>(long_row) ? 1 : 0;
}
// 4 MiB at 1,200 pixels is about 30,000 lines: 400 pages of 89 reach the top.
BENCHMARK(bm_terminal_page_back_long_line)->Iterations(400)->Unit(benchmark::kMillisecond);

/// A full-screen pane: 1920x1080, 60 rows of 18.
struct FrameFixture : PaintFixture {
    static constexpr int kFrameWidth = 1920;
    static constexpr int kFrameRows = 60;

    FrameFixture() : PaintFixture(kFrameWidth, kFrameRows) { repaint(); }

    /// One frame after a change: the view's new program, recorded and compared with the last
    /// frame, then the repaint of what changed.
    void frame() {
        widget.set_program(program());
        widget.refresh();
        repaint(widget.last_damage());
    }
    void repaint(const QRegion& region = {}) {
        QPainter painter(&image);
        widget.render(&painter, region.boundingRect().topLeft(), region);
    }
    /// The next whole line of the recorded stream.
    void add_next_line() {
        for (;;) {
            const BufferUpdate& update = updates[next];
            next = (next + 1) % updates.size();
            tb::apply_buffer_update(*buffer, update);
            if (update.kind == BufferUpdateKind::EndLine) return;
        }
    }

    std::size_t next = 0;
};

// New output moves every row up: the whole pane changes.
void bm_terminal_frame_full(benchmark::State& state) {
    FrameFixture fixture;
    for (auto _ : state) {
        fixture.add_next_line();
        fixture.frame();
    }
}
BENCHMARK(bm_terminal_frame_full)->Unit(benchmark::kMillisecond);

// A prompt rewritten in place on the last row, as a game's prompt that counts down.
void bm_terminal_frame_one_line(benchmark::State& state) {
    const std::vector<session::SharedLine> prompts = {
        tarvex_bench::received_lines("\x1b[36mHP 100/100 SP 80/80>\x1b[0m \r\n").at(0),
        tarvex_bench::received_lines("\x1b[36mHP 99/100 SP 78/80>\x1b[0m \r\n").at(0)};
    FrameFixture fixture;
    tb::apply_buffer_update(*fixture.buffer, {BufferUpdateKind::Append, 0, prompts[0]});
    fixture.frame();
    std::size_t turn = 0;
    for (auto _ : state) {
        tb::apply_buffer_update(*fixture.buffer, {BufferUpdateKind::DropOpenLine, 0, nullptr});
        tb::apply_buffer_update(*fixture.buffer,
                                {BufferUpdateKind::Append, 0, prompts[++turn % prompts.size()]});
        fixture.frame();
    }
}
BENCHMARK(bm_terminal_frame_one_line)->Unit(benchmark::kMillisecond);

// One step of a selection drag: its end moves two rows on and back, so three rows change.
void bm_terminal_frame_selection_step(benchmark::State& state) {
    FrameFixture fixture;
    const std::uint64_t anchor_row = fixture.buffer->total - 40;
    const tb::TextPosition anchor{anchor_row, 3};
    const std::array<tb::TextPosition, 2> ends{tb::TextPosition{anchor_row + 10, 5},
                                               tb::TextPosition{anchor_row + 12, 9}};
    tb::extend_selection(*fixture.selection, anchor, ends[0]);
    fixture.selection->state = tb::TerminalSelection::Selecting{anchor, anchor, ends[0]};
    fixture.frame();
    std::size_t turn = 0;
    for (auto _ : state) {
        tb::extend_selection(*fixture.selection, anchor, ends[++turn % ends.size()]);
        fixture.frame();
    }
}
BENCHMARK(bm_terminal_frame_selection_step)->Unit(benchmark::kMillisecond);

// New output under a pane scrolled back: the frozen rows stay, the live strip below moves.
void bm_terminal_frame_live_strip(benchmark::State& state) {
    FrameFixture fixture;
    split::split_pane_scroll_to(*fixture.buffer, fixture.split_state(),
                                static_cast<float>(fixture.buffer->total - 300));
    fixture.frame();
    for (auto _ : state) {
        fixture.add_next_line();
        fixture.frame();
    }
}
BENCHMARK(bm_terminal_frame_live_strip)->Unit(benchmark::kMillisecond);

} // namespace
