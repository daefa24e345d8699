/*
 * Checks how widgets made by scripts are shown in a pane and how their messages are carried out.
 * pane_widget_layer turns a session's widget root into an element tree whose buttons carry a
 * SessionMessage; session_update or handle_widget_message turns such a message into sends or
 * follow-up messages, and a script call arrives as a RuntimeAction on a channel. The tests hold
 * both ends of that channel, so they see what the runtime would get without running one. Building
 * the view or reading a button's message has no effect by itself: the sends must be run.
 */
#include "sessions/pane_widget_layer.hpp"

#include "automations/isolate_token.hpp"
#include "channel/unbounded.hpp"
#include "controls/text_view.hpp"
#include "element/inspect.hpp"
#include "extension/element.hpp"
#include "reconcile/reconciler.hpp"
#include "sessions/session_update.hpp"
#include "support/log_lines.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvex_ui::sessions {
namespace {

namespace channel = tarvex_platform::channel;
namespace element = tarvex_toolkit::element;
namespace runtime = tarvex_core::session::runtime;
using tarvex_widgets::extension::RenderProcedure;
using tarvex_widgets::extension::ScriptCallback;
using tarvex_widgets::extension::WidgetMessage;
using tarvex_widgets::widget::WidgetKey;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Fields are separated by the byte 0x1F. The literal is split because a hex escape takes in as
// many hex digits as follow: joined to "acme" or "1.0.0" it would swallow the "ac" or the "1". The
// press test reads 7 back as the token number and "hud" as the package name.
constexpr std::string_view kToken = "7\x1Fpkg\x1F"
                                    "acme\x1Fhud\x1F"
                                    "1.0.0";

// A button labelled `label` whose press calls back callback slot `slot`.
std::shared_ptr<const RenderProcedure> button(std::string label, std::uint64_t slot = 3) {
    // Made once and captured, so repeated renders of the widget share one callback.
    auto callback = std::make_shared<const ScriptCallback>(slot, nullptr);
    return std::make_shared<const RenderProcedure>([label, callback] {
        return element::button<WidgetMessage>(element::text(label))
            .on_press(WidgetMessage{WidgetMessage::Callback{std::string(kToken), {}, callback}})
            .shared_node();
    });
}

// The message of the first button of `layer`, pressed once.
std::optional<SessionMessage> press(const element::Element<SessionMessage>& layer) {
    // Reading the message does not deliver it; the caller passes it to apply to carry out the
    // press. A layer without buttons gives nullopt.
    const auto buttons = element::find_all(
        layer, [](const element::Node& node) { return node.kind() == element::Kind::Button; });
    if (buttons.empty()) return std::nullopt;
    return buttons.front().message();
}

// A session record with a widget root, next to both ends of a runtime channel. The sender is kept
// outside the record, so a session starts without a runtime until the test assigns
// record.runtime_tx.
struct Session {
    sessions::SessionRecord record;
    channel::UnboundedSender<runtime::RuntimeAction> runtime_tx;
    channel::MpscReceiver<runtime::RuntimeAction> runtime_rx;

    // Delegates so that one make_unbounded call supplies both members; two calls would give a
    // sender and a receiver of unrelated channels.
    Session() : Session(channel::make_unbounded<runtime::RuntimeAction>()) {}
    explicit Session(std::pair<channel::UnboundedSender<runtime::RuntimeAction>,
                               channel::MpscReceiver<runtime::RuntimeAction>>
                         ends)
        : runtime_tx(std::move(ends.first)), runtime_rx(std::move(ends.second)) {
        record.id = 4;
        // Set before the root, which is built from this version.
        record.data.widget_version = make_widget_version();
        record.data.widget_root.emplace(record.data.widget_version);
        (void)testing::take_log_lines();
    }

    tarvex_widgets::widget::WidgetRoot& root() { return *record.data.widget_root; }

    // Updates the session with `message` and runs its sends, as the runtime would.
    void apply(SessionMessage message) {
        tarvex_toolkit::task::run_sends(session_update(record, std::move(message)).actions());
    }

    std::vector<std::string> texts(PaneId pane, LayerPane layer) {
        return element::texts(pane_widget_layer(record, pane, layer));
    }
};

TEST(PaneWidgetLayer, ShowsEnabledWidgetsOfThePaneInRegistryOrder) {
    Session session;
    // Inserted out of order on purpose: the result follows the key, first "a" before "b", then
    // "off" before "zeta". A widget with no pane (nullopt) appears in the main pane, as does one
    // mounted on pane 0.
    session.root().upsert(WidgetKey{"b", "hud"}, button("b-hud"), std::nullopt);
    session.root().upsert(WidgetKey{"a", "zeta"}, button("a-zeta"), 0);
    session.root().upsert(WidgetKey{"a", "side"}, button("a-side"), 3);
    session.root().upsert(WidgetKey{"a", "off"}, button("a-off"), std::nullopt);
    session.root().set_enabled(WidgetKey{"a", "off"}, false);

    EXPECT_THAT(session.texts(0, LayerPane::Main), ElementsAre("a-zeta", "b-hud"));
    EXPECT_THAT(session.texts(3, LayerPane::Other), ElementsAre("a-side"));
    EXPECT_TRUE(session.texts(5, LayerPane::Other).empty());
    // Enabling the widget again puts it back at its key's place, ahead of "a-zeta", not at the
    // end.
    session.root().set_enabled(WidgetKey{"a", "off"}, true);
    EXPECT_THAT(session.texts(0, LayerPane::Main), ElementsAre("a-off", "a-zeta", "b-hud"));

    // A record without a registry, or a pane without widgets, has an empty column.
    const element::Element<SessionMessage> empty =
        pane_widget_layer(sessions::SessionRecord{}, 0, LayerPane::Main);
    EXPECT_EQ(empty.shared_node()->kind(), element::Kind::Column);
    EXPECT_TRUE(empty.shared_node()->children.empty());
}

TEST(PaneWidgetLayer, EachWidgetGetsThePanesRoomNotTheFirstWidgetsBox) {
    Session session;
    session.root().upsert(WidgetKey{"a", "small"}, button("small"), std::nullopt);
    // The text sits below a 300 pixel gap, so it shows only if this widget gets far more height
    // than the one-button widget before it.
    session.root().upsert(WidgetKey{"b", "tall"}, std::make_shared<const RenderProcedure>([] {
                              return element::column<WidgetMessage>(
                                         {element::space(element::shrink, element::fixed(300)),
                                          element::text("below")})
                                  .shared_node();
                          }),
                          std::nullopt);
    QWidget host;
    // A height of 480 leaves room for the gap and the text below it, so a cut-off text cannot be
    // blamed on the host.
    host.resize(640, 480);
    tarvex_toolkit::reconcile::Reconciler reconciler(host, [](element::AnyMessage) {});
    reconciler.reconcile(pane_widget_layer(session.record, 0, LayerPane::Main).shared_node());
    // The host must be shown and its events processed before geometry is read: a hidden widget has
    // an empty visible region.
    host.show();
    QCoreApplication::processEvents();
    const tarvex_toolkit::controls::TextView* below = nullptr;
    // The toolkit's widgets carry no meta-object of their own: cast by C++ type.
    for (const QWidget* widget : host.findChildren<QWidget*>()) {
        const auto* text = dynamic_cast<const tarvex_toolkit::controls::TextView*>(widget);
        if (text != nullptr && text->props().content == "below") below = text;
    }
    ASSERT_NE(below, nullptr);
    // The position is mapped to the host because y() alone is relative to the direct parent. The
    // visible region then tells whether an ancestor clips the text, which its position would not
    // reveal.
    EXPECT_GE(below->mapTo(&host, QPoint(0, 0)).y(), 300);
    EXPECT_FALSE(below->visibleRegion().isEmpty()) << "the second widget is cut off";
}

TEST(PaneWidgetLayer, PressesReachTheRuntimeAsCallsIntoTheMintingIsolate) {
    Session session;
    session.root().upsert(WidgetKey{"a", "hud"}, button("go", 9), std::nullopt);

    // No runtime yet: the press is dropped with the sessions' warning.
    const auto unready = pane_widget_layer(session.record, 0, LayerPane::Main);
    const auto pressed = press(unready);
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(std::holds_alternative<session_message::ScriptWidget>(*pressed));
    // The view only names the press; the update carries it out.
    EXPECT_TRUE(testing::take_log_lines().empty());
    // The message is the one read from the view; the missing runtime is noticed when it is
    // applied.
    session.apply(*pressed);
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre(HasSubstr("Session 4: dropping runtime action: session runtime "
                                      "not ready")));
    EXPECT_FALSE(session.runtime_rx.try_receive());

    // From here the record has a sender, so the same kind of press ends in the receiver.
    session.record.runtime_tx = session.runtime_tx;
    const auto layer = pane_widget_layer(session.record, 0, LayerPane::Main);
    const auto message = press(layer);
    ASSERT_TRUE(message);
    EXPECT_FALSE(session.runtime_rx.try_receive());
    session.apply(*message);
    auto sent = session.runtime_rx.try_receive();
    ASSERT_TRUE(sent);
    const auto* call = runtime::action_if<runtime::action::CallScriptFunction>(*sent);
    ASSERT_NE(call, nullptr);
    // The slot given to button() comes back as the function id, and the number in front of the
    // token as token_number, so the call names both the callback and the isolate instance that
    // made it.
    EXPECT_EQ(call->function.id, 9U);
    EXPECT_EQ(call->token_number, 7U);
    const auto* package =
        std::get_if<tarvex_records::automations::IsolateId::Package>(&call->isolate.value);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->name.str(), "hud");
    // A button press passes no arguments, but the list itself must be present.
    EXPECT_TRUE(call->args && call->args->empty());
}

TEST(PaneWidgetLayer, EditsChangeTheEditorAndCallOnChangeOnlyForEdits) {
    Session session;
    session.record.runtime_tx = session.runtime_tx;
    auto& editors = *session.record.data.widget_registries.editors;
    editors["k"] = std::make_shared<tarvex_toolkit::editor::Content>("ab");
    auto on_change = std::make_shared<const ScriptCallback>(2, nullptr);
    // Hands the editor action straight to handle_widget_message, without a view, and runs the
    // resulting sends.
    auto edit = [&](tarvex_toolkit::editor::Action action, std::string key = "k") {
        tarvex_toolkit::task::run_sends(
            handle_widget_message(session.record, WidgetMessage{WidgetMessage::EditorAction{
                                                      std::move(key), std::string(kToken),
                                                      std::move(action), on_change}})
                .actions());
    };
    // Moving the cursor changes no text, so on_change is not called. The move still counts: it
    // puts the cursor behind "ab", so inserting "c" gives "abc".
    edit(tarvex_toolkit::editor::Move{tarvex_toolkit::editor::Motion::DocumentEnd});
    EXPECT_FALSE(session.runtime_rx.try_receive());
    edit(tarvex_toolkit::editor::Insert{"c"});
    auto sent = session.runtime_rx.try_receive();
    ASSERT_TRUE(sent);
    const auto* call = runtime::action_if<runtime::action::CallScriptFunction>(*sent);
    ASSERT_NE(call, nullptr);
    EXPECT_THAT(*call->args, ElementsAre("abc"));
    // No editor is registered under "gone", so the action neither calls back nor touches the
    // editor "k".
    edit(tarvex_toolkit::editor::Insert{"z"}, "gone");
    EXPECT_FALSE(session.runtime_rx.try_receive());
    EXPECT_EQ(editors.at("k")->text(), "abc");
}

TEST(PaneWidgetLayer, DefaultMarkdownLinksTakeTheTerminalLinkRoad) {
    using tarvex_core::session::LinkTarget;
    using tarvex_records::automations::IsolateId;
    using tarvex_records::terminal_text::SharedText;
    sessions::SessionRecord record;
    record.id = 4;
    // The link click a widget link comes back as, if any.
    const auto clicked = [&](WidgetMessage::DefaultLink link) {
        std::optional<session_message::LinkClicked> click;
        // Looks at the messages that are ready without running a task; if none is a LinkClicked
        // the result stays nullopt.
        for (SessionMessage& message :
             handle_widget_message(record, WidgetMessage{std::move(link)}).ready_messages()) {
            if (auto* found = std::get_if<session_message::LinkClicked>(&message)) click = *found;
        }
        return click;
    };
    const IsolateId package{
        IsolateId::Package{SharedText("ann"), SharedText("util"), SharedText("1.0.0")}};
    // Built by the same module that defines IsolateId, so the isolate expected below is exactly
    // the one encoded here, with instance number 3.
    const std::string token = tarvex_records::automations::isolate_token_text({3, package});
    struct Case {
        WidgetMessage::DefaultLink link;
        std::size_t kind;
    };
    // The flag says whether the label hides the target. A web address stays a Url with the flag
    // set, while "go north" is a ScriptCommand with false and a ServerCommand with true.
    const Case kCases[] = {
        {{"https://example.org/map", true, token}, LinkTarget::Variant(LinkTarget::Url{}).index()},
        {{"go north", false, token}, LinkTarget::Variant(LinkTarget::ScriptCommand{}).index()},
        {{"go north", true, token}, LinkTarget::Variant(LinkTarget::ServerCommand{}).index()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.link.url);
        const auto click = clicked(c.link);
        ASSERT_TRUE(click.has_value());
        // Compares variant indexes, so this checks the kind of target; the isolate is checked
        // separately below.
        EXPECT_EQ(click->click.link.value.index(), c.kind);
        // A command goes as the widget's package's own, checked against its grant when sent.
        if (const auto* command =
                std::get_if<LinkTarget::ScriptCommand>(&click->click.link.value)) {
            EXPECT_EQ(command->isolate, package);
        }
        // One whose label hides it waits for the user's consent and then goes as the same.
        if (const auto* command =
                std::get_if<LinkTarget::ServerCommand>(&click->click.link.value)) {
            EXPECT_EQ(command->isolate, package);
        }
    }
    // A token that names no isolate sends nothing.
    EXPECT_FALSE(clicked(WidgetMessage::DefaultLink{"go north", false, "not a token"}));
}

} // namespace
} // namespace tarvex_ui::sessions
