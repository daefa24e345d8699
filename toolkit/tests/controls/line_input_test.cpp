/*
 * Sends key and focus events straight to a line input and checks which messages its owner gets,
 * and in what order. A key press goes to the owner's handler first; a message from it consumes the
 * key, while an empty result lets the field edit its text and report the new value.
 */
#include "controls/line_input.hpp"

#include "support/reconciled_host.hpp"

#include <QFocusEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;

struct Edited {
    std::string value;
};
struct Bound {
    std::string key;
};
struct Left {};
using LineInputMessage = std::variant<Edited, Bound, Left>;
using LineInputHost = testing::ReconciledHost<LineInputMessage>;

Element<LineInputMessage> line(const std::string& value) {
    return text_input<LineInputMessage>("", value)
        .id("line")
        .on_input([](std::string v) { return Edited{std::move(v)}; })
        .on_key_press([](const event::KeyPressed& press) -> std::optional<LineInputMessage> {
            // Claims Tab and whatever is pressed with Control. For a plain "a" the handler returns
            // nullopt, so the key goes on to the field and comes back as Edited.
            if (press.key.is_named("Tab") || press.modifiers.control) {
                return Bound{press.key.value};
            }
            return std::nullopt;
        })
        .on_blur(Left{});
}

TEST(LineInputKeys, OwnerSeesKeysFirstTabIncludedAndHearsOfFocusLoss) {
    LineInputHost host;
    host.show(line(""));
    auto* input = qobject_cast<LineInput*>(host.reconciler().widget_by_id("line"));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(host.reconciler().focus("line"));

    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(input, &tab);
    // The event's text is a control character, yet the owner is expected to see "k": the key's
    // name must not be taken from the event's text.
    QKeyEvent ctrl_k(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, "\x0b");
    QApplication::sendEvent(input, &ctrl_k);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(input, &typed);

    std::vector<LineInputMessage> sent = host.take();
    // One message per key: the two claimed keys add no Edited of their own, and the typed letter
    // adds no Bound.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(std::get<Bound>(sent[0]).key, "Tab");
    EXPECT_EQ(std::get<Bound>(sent[1]).key, "k");
    EXPECT_EQ(std::get<Edited>(sent[2]).value, "a");
    EXPECT_TRUE(tab.isAccepted());
    EXPECT_EQ(input->text(), "a");

    // The reason given is a change of active window, so the blur message does not depend on focus
    // moving to another widget.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(input, &out);
    sent = host.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Left>(sent[0]));
}

} // namespace
} // namespace tarvex_toolkit::controls
