#include "controls/tooltip_widget.hpp"

#include "controls/text_view.hpp"
#include "support/reconciled_host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;

struct Pressed {
    std::string what;
};
struct Resized {
    Size size;
};
using TooltipMessage = std::variant<Pressed, Resized>;
using TooltipHost = testing::ReconciledHost<TooltipMessage>;

TEST(ResponsiveWidget, RebuildsItsContentWhenItsSizeChanges) {
    TooltipHost host;
    host.show(responsive<TooltipMessage>(
        [](Size size) { return text(std::to_string(static_cast<int>(size.width))).id("size"); }));
    auto shown = [&] {
        return static_cast<controls::TextView*>(host.reconciler().widget_by_id("size"))
            ->props()
            .content;
    };
    EXPECT_EQ(shown(), "400");
    host.host().resize(250, 300);
    host.settle();
    EXPECT_EQ(shown(), "250");
}

TEST(ResponsiveWidget, TellsItsNewSizeAfterEachRebuild) {
    TooltipHost host;
    host.show(responsive<TooltipMessage>([](Size) {
                  return text("grid");
              }).on_resize([](Size size) { return TooltipMessage(Resized{size}); }));
    const auto widths = [&] {
        std::vector<float> seen;
        for (const TooltipMessage& message : host.take()) {
            if (const auto* resized = std::get_if<Resized>(&message)) {
                seen.push_back(resized->size.width);
            }
        }
        return seen;
    };
    EXPECT_EQ(widths(), std::vector<float>{400});
    host.host().resize(250, 300);
    host.settle();
    EXPECT_EQ(widths(), std::vector<float>{250});
    // A rebuild for another reason is no new size.
    host.show(responsive<TooltipMessage>([](Size) {
                  return text("grid again");
              }).on_resize([](Size size) { return TooltipMessage(Resized{size}); }));
    host.settle();
    EXPECT_TRUE(widths().empty());
}

TEST(TooltipWidget, ShowsItsTipWhileHovered) {
    TooltipHost host;
    // Centred, away from where the pointer rests.
    host.show(
        container<TooltipMessage>(
            tooltip<TooltipMessage>(text("hover me"), text("the tip")).id("tip").gap(5).into())
            .center());
    auto* tip = static_cast<TooltipWidget*>(host.reconciler().widget_by_id("tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->tip_shown());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(tip, &enter);
    EXPECT_TRUE(tip->tip_shown());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tip, &leave);
    EXPECT_FALSE(tip->tip_shown());
}

} // namespace
} // namespace tarvex_toolkit::controls
