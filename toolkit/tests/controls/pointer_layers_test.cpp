#include "controls/pointer_layers.hpp"

#include "support/reconciled_host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;

struct Pressed {
    std::string what;
};
using Message = std::variant<Pressed>;
using Host = testing::ReconciledHost<Message>;

std::vector<std::string> names(std::vector<Message> messages) {
    std::vector<std::string> out;
    for (const Message& message : messages) {
        out.push_back(std::get<Pressed>(message).what);
    }
    return out;
}

Element<Message> lower_button() {
    return container<Message>(button<Message>(text("below"))
                                  .id("below")
                                  .on_press(Pressed{"below"})
                                  .width(Length::fixed(120))
                                  .height(Length::fixed(40))
                                  .into())
        .center();
}

TEST(StackWidget, PressesAnUpperLayerLeavesFallThrough) {
    Host host;
    host.show(stack<Message>({lower_button(), space(fill, fill)}));
    host.click(host.centre_of(*host.reconciler().widget_by_id("below")));
    EXPECT_EQ(names(host.take()), std::vector<std::string>{"below"});

    // An opaque card over it takes the press.
    host.show(stack<Message>({lower_button(), opaque<Message>(space(fill, fill))}));
    host.click(host.centre_of(*host.reconciler().widget_by_id("below")));
    EXPECT_TRUE(host.take().empty());
}

TEST(MouseAreaWidget, ReportsWhatItsContentLeaves) {
    Host host;
    host.show(mouse_area<Message>(
                  column<Message>({
                      button<Message>(text("inner")).id("inner").on_press(Pressed{"inner"}).into(),
                      space(fill, Length::fixed(100)),
                  }))
                  .id("area")
                  .on_press(Pressed{"press"})
                  .on_release(Pressed{"release"})
                  .on_double_click(Pressed{"double"})
                  .on_right_press(Pressed{"right"})
                  .width(fill)
                  .height(fill));
    host.click(host.centre_of(*host.reconciler().widget_by_id("inner")));
    EXPECT_EQ(names(host.take()), std::vector<std::string>{"inner"});

    const QPoint empty(200, 200);
    host.click(empty);
    host.pointer(QEvent::MouseButtonDblClick, empty);
    host.pointer(QEvent::MouseButtonRelease, empty);
    host.click(empty, Qt::RightButton);
    EXPECT_EQ(names(host.take()), (std::vector<std::string>{"press", "release", "press", "double",
                                                            "release", "right"}));
}

} // namespace
} // namespace tarvex_toolkit::controls
