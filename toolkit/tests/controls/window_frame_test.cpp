#include "controls/window_frame.hpp"

#include "canvas/canvas_widget.hpp"
#include "canvas/program.hpp"
#include "controls/screenshot.hpp"
#include "controls/surface.hpp"
#include "controls/vector_image_widget.hpp"
#include "switches/switches.hpp"
#include "testing/captured_log.hpp"
#include "testing/scoped_environment.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;
using tarvex_testing::ScopedEnvironment;

/// A shown window with a dark background.
struct Window {
    Window() {
        window.resize(200, 120);
        QPalette colours = window.palette();
        colours.setColor(QPalette::Window, QColor(20, 20, 20));
        window.setPalette(colours);
        window.setAutoFillBackground(true);
        window.show();
        QCoreApplication::processEvents();
    }
    /// What the window paints for `region`, over a picture of white.
    QImage repaint(const QRegion& region) {
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        window.render(&image, region.boundingRect().topLeft(), region,
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
        return image;
    }
    QWidget window;
};

TEST(WindowFrame, OutlinesWhatAFrameRepaintedWhileTheSwitchIsPresent) {
    Window shown;
    window_frame(shown.window);
    const QRect part(40, 30, 60, 40);
    {
        const ScopedEnvironment off({{tarvex_renderer::switches::kPaintDamage, std::nullopt}});
        EXPECT_EQ(shown.repaint(part).pixelColor(40, 30), QColor(20, 20, 20));
    }
    QImage outlined;
    {
        const ScopedEnvironment on({{tarvex_renderer::switches::kPaintDamage, "0"}});
        outlined = shown.repaint(part);
    }
    EXPECT_EQ(outlined.pixelColor(40, 30), QColor(255, 0, 0));
    EXPECT_EQ(outlined.pixelColor(99, 69), QColor(255, 0, 0));
    EXPECT_EQ(outlined.pixelColor(70, 50), QColor(20, 20, 20)) << "inside stays";
    EXPECT_EQ(outlined.pixelColor(30, 30), QColor(255, 255, 255)) << "outside was not painted";
}

TEST(WindowFrame, WritesADebugLinePerFrameWhileTheSwitchIsPresent) {
    tarvex_testing::CapturedLog& log = tarvex_testing::CapturedLog::instance();
    Window shown;
    shown.window.setProperty(kWindowIdProperty, QVariant::fromValue<qulonglong>(4242));
    window_frame(shown.window);
    const std::string line = "window 4242 frame: device 200x120";
    {
        const ScopedEnvironment off({{tarvex_renderer::switches::kDebug, std::nullopt}});
        static_cast<void>(shown.repaint(QRect(0, 0, 10, 10)));
        EXPECT_TRUE(log.lines_with(line).empty());
    }
    const ScopedEnvironment on({{tarvex_renderer::switches::kDebug, "0"}});
    static_cast<void>(shown.repaint(QRect(0, 0, 10, 10)));
    EXPECT_EQ(log.lines_with(line).size(), 1U);
}

/// A widget that keeps the regions it was asked to paint.
class PaintProbe : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<QRegion> painted;

protected:
    void paintEvent(QPaintEvent* event) override { painted.push_back(event->region()); }
};

TEST(WindowFrame, WidensAnyRepaintToTheWholeWindowUnderTheFullDamageSwitch) {
    Window shown;
    auto* near = new PaintProbe(&shown.window);
    near->setGeometry(0, 0, 20, 20);
    auto* far = new PaintProbe(&shown.window);
    far->setGeometry(150, 90, 20, 20);
    near->show();
    far->show();
    window_frame(shown.window);
    const auto repaint_near = [&] {
        near->painted.clear();
        far->painted.clear();
        near->update(QRect(2, 2, 4, 4));
        QCoreApplication::processEvents();
    };
    // A first round paints what showing the children left pending.
    repaint_near();
    {
        const ScopedEnvironment off({{tarvex_renderer::switches::kFullDamage, std::nullopt}});
        repaint_near();
        ASSERT_EQ(near->painted.size(), 1U);
        EXPECT_EQ(near->painted.front(), QRegion(2, 2, 4, 4));
        EXPECT_TRUE(far->painted.empty());
    }
    {
        // Counted by its value: "0" is off.
        const ScopedEnvironment zero({{tarvex_renderer::switches::kFullDamage, "0"}});
        repaint_near();
        EXPECT_TRUE(far->painted.empty());
    }
    const ScopedEnvironment on({{tarvex_renderer::switches::kFullDamage, "1"}});
    repaint_near();
    ASSERT_EQ(near->painted.size(), 1U);
    EXPECT_EQ(near->painted.front(), QRegion(near->rect()));
    ASSERT_EQ(far->painted.size(), 1U);
    EXPECT_EQ(far->painted.front(), QRegion(far->rect()));
}

const auto kIcon = std::make_shared<const std::string>(
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<circle cx="8" cy="8" r="6"/></svg>)");

TEST(WindowFrame, ItsVectorImagesShareRastersUntilAFrameLeavesThemUnused) {
    Window shown;
    std::vector<VectorImageWidget*> icons;
    for (int i = 0; i < 3; ++i) {
        auto* icon = new VectorImageWidget(&shown.window);
        icon->set_props({.svg = kIcon, .tint = Color::white(), .rotation = 0, .opacity = 1});
        icon->setGeometry(10 + 20 * i, 10, 16, 16);
        icon->show();
        icons.push_back(icon);
    }
    icons[2]->set_props({.svg = kIcon, .tint = Color::rgb(1, 0, 0), .rotation = 0, .opacity = 1});
    QCoreApplication::processEvents();
    tarvex_renderer::vector::VectorImageCache& cache = window_frame(shown.window).vectors();
    static_cast<void>(shown.repaint(QRect(0, 0, 80, 40)));
    EXPECT_EQ(cache.raster_count(), 2U) << "one raster per tint";
    // Drawn from the rasters the first frame made, the parsed picture went unused.
    EXPECT_EQ(cache.document_count(), 0U);
    // A frame that repaints none of them trims what it did not use.
    static_cast<void>(shown.repaint(QRect(150, 80, 10, 10)));
    EXPECT_EQ(cache.raster_count(), 0U);
    const QImage again = shown.repaint(QRect(0, 0, 80, 40));
    EXPECT_EQ(again.pixelColor(18, 18), QColor(255, 255, 255)) << "the kept raster still draws";
}

TEST(Screenshot, PaintsTheWindowAfreshAndLeavesTheCanvasesDamageAlone) {
    Window shown;
    auto* canvas = new canvas::CanvasWidget(&shown.window);
    canvas->setGeometry(0, 0, 200, 120);
    auto colour = std::make_shared<Color>(Color::rgb(0, 0, 1));
    struct None {};
    canvas::Program<None, None> program;
    program.draw = [colour](const None&, canvas::Frame& frame, Rectangle /*bounds*/,
                            std::optional<Point>) {
        frame.fill(canvas::Path::rectangle({10, 10, 20, 20}), *colour);
    };
    canvas->set_program(canvas::erase(std::move(program)));
    canvas->show();
    canvas->refresh();
    *colour = Color::rgb(0, 1, 0);
    const tarvex_renderer::pixels::Screenshot shot = screenshot(shown.window);
    ASSERT_EQ(shot.width, 200U);
    ASSERT_EQ(shot.height, 120U);
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * shot.width + x) * 4;
        return std::vector<std::uint8_t>(shot.rgba.begin() + static_cast<std::ptrdiff_t>(at),
                                         shot.rgba.begin() + static_cast<std::ptrdiff_t>(at) + 4);
    };
    EXPECT_EQ(pixel(15, 15), (std::vector<std::uint8_t>{0, 0, 255, 255})) << "the last frame";
    EXPECT_EQ(pixel(100, 100), (std::vector<std::uint8_t>{20, 20, 20, 255}));
    // The change still repaints: the screenshot took nothing from the canvas's comparison.
    canvas->refresh();
    EXPECT_TRUE(canvas->last_damage().contains(QPoint(15, 15)));
}

TEST(SurfaceShadow, IsPaintedBeneathTheBoxByAWidgetThatFollowsIt) {
    Window shown;
    auto* card = new Surface(&shown.window);
    ContainerStyle style;
    style.background = Color::rgb(0.5, 0.5, 0.5);
    style.shadow = {.color = Color::black(), .offset = {0, 4}, .blur = 8};
    card->set_style(style);
    card->setGeometry(60, 30, 80, 50);
    card->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(card->graphicsEffect(), nullptr);
    const QImage drawn = shown.repaint(shown.window.rect());
    EXPECT_EQ(drawn.pixelColor(100, 55), QColor(128, 128, 128)) << "the box over its shadow";
    EXPECT_LT(drawn.pixelColor(100, 84).red(), 20) << "the shadow below the box";
    EXPECT_EQ(drawn.pixelColor(100, 100), QColor(20, 20, 20)) << "nothing a blur away";
    card->move(60, 60);
    const QImage moved = shown.repaint(shown.window.rect());
    EXPECT_EQ(moved.pixelColor(100, 84), QColor(128, 128, 128));
    EXPECT_LT(moved.pixelColor(100, 114).red(), 20);
    card->hide();
    EXPECT_EQ(shown.repaint(shown.window.rect()).pixelColor(100, 114), QColor(20, 20, 20));
}

} // namespace
} // namespace tarvex_toolkit::controls
