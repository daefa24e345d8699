// Small repaints inside a window: a caret blink in a shadowed dialog card, and a title-bar
// icon repainted as the pointer hovers its button.
#include "element/element.hpp"
#include "reconcile/reconciler.hpp"
#include "support/qt_application.hpp"
#include "widgets/icons/icon_set.hpp"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tarvex_toolkit::element;

struct DialogEdited {
    std::string value;
};

constexpr int kDialogWindowWidth = 1024;
constexpr int kDialogWindowHeight = 768;

/// A dark window with a 420-wide card in its middle: a panel with the dialogs' 30-pixel
/// shadow, a title, and a text input holding the focus. A title-bar close button at the top.
Element<DialogEdited> dialog_view() {
    ContainerStyle card;
    card.background = Color::from_hex(0x24262c);
    card.border = {.color = Color::from_hex(0x3a3d45), .width = 1, .radius = Radius::all(8)};
    card.shadow = {.color = Color::black(), .offset = {}, .blur = 30};
    ButtonStyle title_button;
    title_button.hovered.background = Color::rgba(1, 1, 1, 0.12);
    title_button.active.background = Color::rgba(1, 1, 1, 0.12);
    auto body =
        column<DialogEdited>()
            .spacing(10)
            .padding(16)
            .push(text("Connect to a server").size(15))
            .push(text_input<DialogEdited>("host", "mud.example.org")
                      .id("bench-dialog-input")
                      .on_input([](std::string value) { return DialogEdited{std::move(value)}; }));
    auto close = button<DialogEdited>(vector_image(tarvex_ui::widgets::icons::icon_svg(
                                                       tarvex_ui::widgets::icons::Icon::Close))
                                          .tint(Color::white())
                                          .width(Length::fixed(16))
                                          .height(Length::fixed(16)))
                     .id("bench-title-close")
                     .padding(7)
                     .style(title_button)
                     .on_press(DialogEdited{});
    auto cardbox = container<DialogEdited>(body).style(card).width(Length::fixed(420));
    return column<DialogEdited>()
        .push(row<DialogEdited>().push(horizontal_space()).push(close))
        .push(container<DialogEdited>(cardbox).center());
}

struct DialogFixture {
    DialogFixture() {
        host.resize(kDialogWindowWidth, kDialogWindowHeight);
        host.show();
        reconciler.reconcile(dialog_view().shared_node());
        QCoreApplication::processEvents();
        input = reconciler.widget_by_id("bench-dialog-input");
        close = reconciler.widget_by_id("bench-title-close");
        input->setFocus();
        QCoreApplication::processEvents();
    }
    /// What Qt repaints for `widget_area`, a rectangle of `widget`: the window's pixels
    /// there, everything under and over it included.
    void repaint(const QWidget& widget, const QRect& widget_area) {
        const QRect area(widget.mapTo(&host, widget_area.topLeft()), widget_area.size());
        host.render(&image, area.topLeft(), QRegion(area));
    }

    QApplication& app = tarvex_bench::qt_application();
    QWidget host;
    tarvex_toolkit::reconcile::Reconciler reconciler{host, [](AnyMessage) {}};
    QWidget* input = nullptr;
    QWidget* close = nullptr;
    QImage image{kDialogWindowWidth, kDialogWindowHeight, QImage::Format_ARGB32_Premultiplied};
};

// One blink of the input's caret: its few pixels, inside the shadowed card.
void bm_dialog_caret(benchmark::State& state) {
    DialogFixture fixture;
    const QRect caret(4, 2, 4, fixture.input->height() - 4);
    for (auto _ : state) {
        fixture.repaint(*fixture.input, caret);
    }
}
BENCHMARK(bm_dialog_caret)->Unit(benchmark::kMicrosecond);

// The title bar's close button repainted under the pointer, its icon with it.
void bm_title_icon_hover(benchmark::State& state) {
    DialogFixture fixture;
    for (auto _ : state) {
        fixture.repaint(*fixture.close, fixture.close->rect());
    }
}
BENCHMARK(bm_title_icon_hover)->Unit(benchmark::kMicrosecond);

} // namespace
