#include "controls/slider_widget.hpp"

#include "support/reconciled_host.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;

struct Moved {
    double value;
};
struct Let {};
using SliderMessage = std::variant<Moved, Let>;

TEST(SliderWidget, DraggingSendsSnappedValuesThenTheRelease) {
    testing::ReconciledHost<SliderMessage> host;
    host.show(container<SliderMessage>(slider<SliderMessage>(-1, 1, 0)
                                           .id("slider")
                                           .step(0.5)
                                           .on_change([](double v) { return Moved{v}; })
                                           .on_release(Let{})
                                           .width(Length::fixed(214))
                                           .into()));
    QWidget* slider = host.reconciler().widget_by_id("slider");
    ASSERT_NE(slider, nullptr);
    // A handle radius of 7 leaves 200 pixels of travel.
    const QPoint origin = slider->mapTo(&host.host(), QPoint(0, 8));
    host.pointer(QEvent::MouseButtonPress, origin + QPoint(7, 0));
    host.pointer(QEvent::MouseMove, origin + QPoint(60, 0));
    // Past the end: Qt keeps sending to the pressed widget, as here.
    const QPointF outside(500, 8);
    QMouseEvent move(QEvent::MouseMove, outside, slider->mapToGlobal(outside), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, slider->mapToGlobal(outside),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &release);
    const auto sent = host.take();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_DOUBLE_EQ(std::get<Moved>(sent[0]).value, -1);
    EXPECT_DOUBLE_EQ(std::get<Moved>(sent[1]).value, -0.5);
    EXPECT_DOUBLE_EQ(std::get<Moved>(sent[2]).value, 1);
    EXPECT_TRUE(std::holds_alternative<Let>(sent[3]));
}

TEST(SliderWidget, RangesFromOutsideAreSanitized) {
    struct Case {
        double min, max, value;
        float low, high, shown;
    };
    const Case cases[] = {
        {0, 1, 2, 0, 1, 1},
        {5, 1, 3, 5, 5, 5},
        {std::nan(""), 1, 0.5, 0, 1, 0.5},
        {0, 1, std::nan(""), 0, 1, 0},
    };
    for (const Case& c : cases) {
        const Element<SliderMessage> bar = progress_bar(c.min, c.max, c.value);
        const auto& props = props_of<ProgressBarProps>(bar.node());
        EXPECT_EQ(props.min, c.low);
        EXPECT_EQ(props.max, c.high);
        EXPECT_EQ(props.value, c.shown);
        const Element<SliderMessage> knob = slider<SliderMessage>(c.min, c.max, c.value);
        EXPECT_EQ(props_of<SliderProps>(knob.node()).value, c.shown);
    }
}

} // namespace
} // namespace tarvex_toolkit::controls
