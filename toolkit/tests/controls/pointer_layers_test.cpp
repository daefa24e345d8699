/*
 * Tests how presses and wheel turns find their way through widgets stacked on one another. Layers
 * are listed from the bottom up; input starts at the top and sinks past layers that do not take it
 * until a control, scroll area or mouse area does. Each case shows a stack in a reconciled host,
 * sends input at a point and checks the messages or scroll positions that follow. An opaque layer
 * ends the descent even though it sends nothing itself.
 */
#include "controls/pointer_layers.hpp"

#include "controls/scroll_view.hpp"
#include "support/reconciled_host.hpp"

#include <QScrollBar>
#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;

struct Pressed {
    std::string what;
};
using PointerLayersMessage = std::variant<Pressed>;
using PointerLayersHost = testing::ReconciledHost<PointerLayersMessage>;

// Unwraps the messages in the order they were sent, so the expected lists below check order as
// well as content.
std::vector<std::string> names(std::vector<PointerLayersMessage> messages) {
    std::vector<std::string> out;
    for (const PointerLayersMessage& message : messages) {
        out.push_back(std::get<Pressed>(message).what);
    }
    return out;
}

// The fixed size and the centring keep the button away from the edges of the layer, clear of the
// text that an upper layer may have at its top.
Element<PointerLayersMessage> lower_button() {
    return container<PointerLayersMessage>(button<PointerLayersMessage>(text("below"))
                                               .id("below")
                                               .on_press(Pressed{"below"})
                                               .width(Length::fixed(120))
                                               .height(Length::fixed(40))
                                               .into())
        .center();
}

TEST(StackWidget, PressesAnUpperLayerLeavesFallThrough) {
    PointerLayersHost host;
    host.show(stack<PointerLayersMessage>({lower_button(), space(fill, fill)}));
    host.click(host.centre_of(*host.reconciler().widget_by_id("below")));
    EXPECT_EQ(names(host.take()), std::vector<std::string>{"below"});

    // An opaque card over it takes the press.
    host.show(stack<PointerLayersMessage>(
        {lower_button(), opaque<PointerLayersMessage>(space(fill, fill))}));
    host.click(host.centre_of(*host.reconciler().widget_by_id("below")));
    EXPECT_TRUE(host.take().empty());
}

// A pane's widget layers over its terminal: a press on the empty part of upper layers goes to
// what a lower layer has there, and leaves the layers only where none of them takes it.
TEST(StackWidget, APressOnEmptyPartsOfUpperLayersReachesALowerLayersControlFirst) {
    // The text takes up just the top; the rest of the column is space with nothing to take a
    // press, and that is the part lying over the centred button.
    const auto empty_part = [] {
        return column<PointerLayersMessage>({text("upper"), space(fill, Length::fixed(260))})
            .width(fill)
            .into();
    };
    // The mouse area lies beneath a nested stack, so a press must first be turned down by the
    // inner layers and then leave their stack before "terminal" is sent.
    const auto pane = [](std::vector<Element<PointerLayersMessage>> layers) {
        return stack<PointerLayersMessage>(
            {mouse_area<PointerLayersMessage>(space(fill, fill)).on_press(Pressed{"terminal"}),
             stack<PointerLayersMessage>(std::move(layers)).width(fill).height(fill)});
    };
    // A button with no press handler: it still has a widget whose centre can be aimed at, but it
    // does not take the press.
    const auto disabled =
        container<PointerLayersMessage>(button<PointerLayersMessage>(text("below"))
                                            .id("below")
                                            .width(Length::fixed(120))
                                            .height(Length::fixed(40))
                                            .into())
            .center();
    struct Case {
        const char* what;
        std::vector<Element<PointerLayersMessage>> layers;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"one layer above", {lower_button(), empty_part()}, {"below"}},
        {"two layers above", {lower_button(), empty_part(), empty_part()}, {"below"}},
        {"nothing that takes it", {disabled, empty_part(), empty_part()}, {"terminal"}},
    };
    for (const Case& row : cases) {
        PointerLayersHost host;
        host.show(pane(row.layers));
        // The same spot is pressed in each case, on the lower button, whether or not that button
        // can take it.
        const QPoint at = host.centre_of(*host.reconciler().widget_by_id("below"));
        host.click(at);
        EXPECT_EQ(names(host.take()), row.sent) << row.what;
    }
}

Element<PointerLayersMessage> long_page(const char* id) {
    auto lines = column<PointerLayersMessage>();
    // Sixty lines are meant to overflow the viewport; the test asserts a scroll range above 0,
    // since a page that fits could not tell a lost wheel turn from one that arrived.
    for (int i = 0; i < 60; ++i) {
        lines.push(text("line " + std::to_string(i)));
    }
    return scrollable<PointerLayersMessage>(lines.into()).id(id).width(fill).height(fill);
}

// A status card at the foot of a layer over the whole window, as a toast is placed.
Element<PointerLayersMessage> toast_layer() {
    // The space above the text pushes it to the bottom, so the layer covers the whole area while
    // most of it is empty.
    return container<PointerLayersMessage>(
               column<PointerLayersMessage>({vertical_space(), text("Saved")}))
        .width(fill)
        .height(fill)
        .padding(20);
}

// The wheel over a text of the page climbs to the page's scroll area through the empty parts
// of the layers above it, as a press reaches a control; what an upper layer takes stays there.
TEST(StackWidget, AWheelTurnTheUpperLayersLeaveScrollsTheLayerBelow) {
    struct Case {
        const char* what;
        std::vector<Element<PointerLayersMessage>> above;
        bool page_scrolls;
    };
    const Case cases[] = {
        {"no layer above", {}, true},
        {"a toast's layer", {toast_layer()}, true},
        {"two empty layers", {toast_layer(), space(fill, fill)}, true},
        {"an opaque cover", {opaque<PointerLayersMessage>(space(fill, fill))}, false},
        {"a layer that scrolls itself", {long_page("upper")}, false},
    };
    for (const Case& row : cases) {
        PointerLayersHost host;
        // The page goes in first and is therefore the lowest layer; the case's own layers are
        // added above it in their order.
        std::vector<Element<PointerLayersMessage>> layers{long_page("page")};
        layers.insert(layers.end(), row.above.begin(), row.above.end());
        host.show(stack<PointerLayersMessage>(std::move(layers)).width(fill).height(fill));
        QScrollBar* page =
            static_cast<ScrollView*>(host.reconciler().widget_by_id("page"))->verticalScrollBar();
        ASSERT_GT(page->maximum(), 0) << row.what;

        // A negative turn moves down the page, raising the scroll value from 0. A positive one
        // could not be noticed, as the page starts at its top.
        host.wheel(QPoint(12, 100), -2);
        EXPECT_EQ(page->value() > 0, row.page_scrolls) << row.what;
        // Present just in the case whose upper layer scrolls. There the turn must have moved that
        // layer, so it was used and not merely kept from the page.
        if (QWidget* upper = host.reconciler().widget_by_id("upper")) {
            EXPECT_GT(static_cast<ScrollView*>(upper)->verticalScrollBar()->value(), 0);
        }
    }
}

TEST(MouseAreaWidget, ReportsWhatItsContentLeaves) {
    PointerLayersHost host;
    host.show(mouse_area<PointerLayersMessage>(column<PointerLayersMessage>({
                                                   button<PointerLayersMessage>(text("inner"))
                                                       .id("inner")
                                                       .on_press(Pressed{"inner"})
                                                       .into(),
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
    // The button uses up both halves of the click: the area around it reports neither a press nor
    // a release.
    EXPECT_EQ(names(host.take()), std::vector<std::string>{"inner"});

    const QPoint empty(200, 200);
    host.click(empty);
    // Qt delivers the second press of a double click as this event, so the area sends "press" and
    // then "double" for it. With the click before it and the release after it, that makes five
    // messages; the right click adds one on its press and none on its release.
    host.pointer(QEvent::MouseButtonDblClick, empty);
    host.pointer(QEvent::MouseButtonRelease, empty);
    host.click(empty, Qt::RightButton);
    EXPECT_EQ(names(host.take()), (std::vector<std::string>{"press", "release", "press", "double",
                                                            "release", "right"}));
}

} // namespace
} // namespace tarvex_toolkit::controls
