/*
 * Builds checkbox, radio and toggler elements, shows them through a reconciled host and tests the
 * resulting widgets. Clicks travel from the host to a widget, whose handler turns them into a
 * Picked or Toggled message, and the tests drain those with take(). The elements carry the state:
 * a click yields a message, and another show() with new values is what changes the checks here.
 * Widgets are found by the id given to their element, so the ids in the builders and in the
 * lookups must match.
 */
#include "controls/check_box.hpp"

#include "support/reconciled_host.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;

struct Picked {
    std::string value;
};
struct Toggled {
    bool on;
};
using CheckBoxMessage = std::variant<Picked, Toggled>;
using CheckBoxHost = testing::ReconciledHost<CheckBoxMessage>;

Element<CheckBoxMessage> choices(const std::optional<std::string>& selected, bool switched) {
    auto list = column<CheckBoxMessage>().spacing(4);
    for (std::string value : {"north", "south", "east"}) {
        auto choice = radio<CheckBoxMessage>(value, value, selected, [](std::string v) {
                          return Picked{std::move(v)};
                      }).id(value);
        // Disabled, this choice still has a widget that can be clicked, but the click sends no
        // message.
        if (value == "east") choice.disabled();
        list.push(choice);
    }
    list.push(toggler<CheckBoxMessage>("switch", switched)
                  .id("switch")
                  .on_toggle([](bool on) { return Toggled{on}; })
                  .into());
    return list;
}

TEST(CheckBox, RadiosPickTheirValueAndTogglersAskForTheOtherState) {
    CheckBoxHost host;
    host.show(choices(std::string("north"), false));
    // Looks the widget up again at each call, so it also serves after the second show().
    auto widget = [&](const char* id) {
        return static_cast<CheckBox*>(host.reconciler().widget_by_id(id));
    };
    EXPECT_TRUE(widget("north")->is_checked());
    EXPECT_FALSE(widget("south")->is_checked());

    host.click(host.centre_of(*widget("north")));
    host.click(host.centre_of(*widget("south")));
    host.click(host.centre_of(*widget("east")));
    host.click(host.centre_of(*widget("switch")));
    const auto sent = host.take();
    // Four clicks give three messages, since the disabled "east" adds none. "north" does send one,
    // although it is already the selected value.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(std::get<Picked>(sent[0]).value, "north");
    EXPECT_EQ(std::get<Picked>(sent[1]).value, "south");
    EXPECT_TRUE(std::get<Toggled>(sent[2]).on);

    // None selected is a valid group state.
    host.show(choices(std::nullopt, true));
    EXPECT_FALSE(widget("north")->is_checked());
    EXPECT_TRUE(widget("switch")->is_checked());
}

TEST(CheckBox, ALabelWiderThanItsRoomWrapsOntoMoreLines) {
    const std::string label = "Make admin \u2014 rename, delete, move, manage shares & reveal "
                              "secrets (everything but transfer)";
    CheckBoxHost host;
    host.show(column<CheckBoxMessage>({checkbox<CheckBoxMessage>(label, false).id("long")}));
    auto* box = static_cast<CheckBox*>(host.reconciler().widget_by_id("long"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->hasHeightForWidth());
    const QSize natural = box->sizeHint();
    EXPECT_EQ(box->heightForWidth(natural.width()), natural.height()) << "one line when it fits";
    // Qt's height-for-width answers for a width without resizing, so the narrower cases need no
    // layout pass.
    const int half = box->heightForWidth(natural.width() / 2);
    EXPECT_GT(half, natural.height()) << "more lines at half its width";
    EXPECT_GT(box->heightForWidth(natural.width() / 4), half);
    // Without a label there is nothing to wrap.
    host.show(column<CheckBoxMessage>({checkbox<CheckBoxMessage>("", false).id("bare")}));
    EXPECT_FALSE(host.reconciler().widget_by_id("bare")->hasHeightForWidth());
}

} // namespace
} // namespace tarvex_toolkit::controls
