/*
 * Drives a real reconciler inside a shown window and checks which widgets survive when a new
 * element tree replaces the old one. The fixture turns a view into widgets with show, which also
 * lets queued layout and deletions finish, and gathers what the widgets send in sent_. Tests read
 * those messages or feed them to the model, then show the next view. Widget pointers and the
 * created and destroyed counts, compared across such rebuilds, tell what was kept.
 */
#include "reconcile/reconciler.hpp"

#include "controls/line_input.hpp"
#include "controls/text_view.hpp"
#include "element/element.hpp"
#include "flex/flex_layout.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::reconcile {
namespace {

using namespace element;

struct Edited {
    std::string value;
};
struct Saved {};
struct FromRow {
    int row;
    Saved inner;
};
using ReconcilerMessage = std::variant<Edited, Saved, FromRow>;

struct Model {
    std::string name;
    std::string status = "idle";
    // While true, form puts one more text at the top, which moves the row from place 0 to 1 and
    // the status from 1 to 2.
    bool notice = false;
};

void update_model(Model& model, const ReconcilerMessage& message) {
    if (const auto* edited = std::get_if<Edited>(&message)) model.name = edited->value;
}

Element<ReconcilerMessage> form(const Model& model) {
    auto body = column<ReconcilerMessage>().spacing(4);
    if (model.notice) body.push(text("Saved elsewhere"));
    body.push(row<ReconcilerMessage>({
        text("Name"),
        text_input<ReconcilerMessage>("name", model.name)
            .id("name")
            .on_input([](std::string value) { return Edited{std::move(value)}; })
            .on_submit(Saved{})
            .into(),
    }));
    body.push(text(model.status));
    return body;
}

// A shown, active window whose reconciler records what its widgets send.
class ReconcilerTest : public ::testing::Test {
protected:
    // host_ is declared before reconciler_ because the reconciler is handed it on construction; it
    // also outlives the reconciler, as members are destroyed in reverse. sent_ comes last, so the
    // callback may run only once construction is past it.
    ReconcilerTest() : reconciler_(host_, [this](AnyMessage m) { sent_.push_back(std::move(m)); }) {
        host_.resize(480, 320);
        host_.show();
        host_.activateWindow();
    }

    void show(const Element<ReconcilerMessage>& view) {
        reconciler_.reconcile(view.shared_node());
        settle();
    }
    // Runs queued layout requests and deferred deletions.
    static void settle() {
        // One event can queue another, as a layout pass that asks for a further one, so a single
        // round may leave work behind; the count bounds the loop.
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents();
            // Deferred deletions are asked for by type, because Qt's general event sending can
            // hold them back until control returns to an event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    controls::LineInput* input(std::string_view id) {
        return qobject_cast<controls::LineInput*>(reconciler_.widget_by_id(id));
    }
    // Types `text` into the focused widget as key presses, then feeds what it sent to `model`.
    void type(Model& model, const QString& text) {
        for (QChar character : text) {
            // The key code is 0, so the input can act only on the event's text, one character per
            // press.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(host_.focusWidget(), &press);
        }
        // The model hears of the keys only after the last one, and no view is shown in between.
        // Typing xy at caret 1 of ann gives Edited axnn, then axynn, and the later one stands.
        for (const AnyMessage& message : sent_) {
            update_model(model, std::any_cast<ReconcilerMessage>(message));
        }
        sent_.clear();
    }
    // Empties sent_ as it reads, so a second call returns just what came after the first. The
    // model is not updated here, unlike in type.
    std::vector<ReconcilerMessage> messages() {
        std::vector<ReconcilerMessage> out;
        for (const AnyMessage& message : sent_) {
            out.push_back(std::any_cast<ReconcilerMessage>(message));
        }
        sent_.clear();
        return out;
    }

    QWidget host_;
    Reconciler reconciler_;
    std::vector<AnyMessage> sent_;
};

// The rebuild hands the input the text it already holds, axynn, so the caret has to stay at 3: it
// began at 1 and moved one place per typed character.
TEST_F(ReconcilerTest, TypingKeepsTheSameInputWithItsFocusAndCaret) {
    Model model{.name = "ann"};
    show(form(model));
    controls::LineInput* name = input("name");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(reconciler_.focus("name"));
    name->setCursorPosition(1);

    type(model, "xy");
    EXPECT_EQ(model.name, "axynn");
    model.status = "typing";
    show(form(model));

    EXPECT_EQ(input("name"), name);
    EXPECT_EQ(host_.focusWidget(), name);
    EXPECT_EQ(name->text(), "axynn");
    EXPECT_EQ(name->cursorPosition(), 3);
}

TEST_F(ReconcilerTest, AnInputWhoseIdMovesKeepsItsWidgetFocusAndSelection) {
    Model model{.name = "hello world"};
    show(form(model));
    controls::LineInput* name = input("name");
    ASSERT_TRUE(reconciler_.focus("name"));
    ASSERT_TRUE(reconciler_.select_range("name", 6, 11));
    const auto created = reconciler_.stats().created;

    // The notice shifts every later child down one place: the row no longer matches by
    // position, but the input is found again by its id.
    model.notice = true;
    show(form(model));

    EXPECT_EQ(input("name"), name);
    EXPECT_EQ(host_.focusWidget(), name);
    EXPECT_EQ(name->selectedText(), "world");
    EXPECT_GT(reconciler_.stats().created, created);

    model.notice = false;
    show(form(model));
    EXPECT_EQ(input("name"), name);
    EXPECT_EQ(name->selectedText(), "world");
}

// Z at caret 2 makes abZc with the caret at 3. The next tree is equal to the one shown before, so
// comparing trees alone would find nothing to do; the input's own text has to be compared with the
// model's value. Back at abc, caret 3 still fits, as the end of the text.
TEST_F(ReconcilerTest, ModelRefusingAnEditPutsItsValueBackAndKeepsTheCaret) {
    Model model{.name = "abc"};
    show(form(model));
    controls::LineInput* name = input("name");
    ASSERT_TRUE(reconciler_.focus("name"));
    name->setCursorPosition(2);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, "Z");
    QApplication::sendEvent(name, &press);
    ASSERT_EQ(messages().size(), 1u); // the update ignores it: the model keeps "abc"

    show(form(model));
    EXPECT_EQ(name->text(), "abc");
    EXPECT_EQ(name->cursorPosition(), 3);
}

TEST_F(ReconcilerTest, KeyedRowsReorderWithoutNewWidgets) {
    // The key is the input's value too, so the texts read back from the widgets tell which row
    // each one shows.
    auto list = [](const std::vector<std::string>& keys) {
        auto rows = keyed_column<ReconcilerMessage>();
        for (const std::string& key : keys) {
            rows.push(key, text_input<ReconcilerMessage>(key, key).on_input(
                               [](std::string v) { return Edited{std::move(v)}; }));
        }
        return Element<ReconcilerMessage>(rows);
    };
    auto inputs = [this] {
        std::vector<std::string> values;
        std::vector<QWidget*> widgets =
            static_cast<flex::FlexLayout*>(reconciler_.root_widget()->layout())->widgets();
        for (QWidget* widget : widgets) {
            // The test depends on each row being a QLineEdit itself, with no wrapper around it;
            // otherwise the cast gives null.
            values.push_back(qobject_cast<QLineEdit*>(widget)->text().toStdString());
        }
        return std::pair(widgets, values);
    };

    show(list({"a", "b", "c"}));
    const auto [before, before_values] = inputs();
    before[2]->setFocus();
    const auto created = reconciler_.stats().created;

    show(list({"c", "a", "b"}));
    const auto [after, values] = inputs();
    EXPECT_EQ(values, (std::vector<std::string>{"c", "a", "b"}));
    // c was at place 2, a at 0 and b at 1, so the old pointers must show up in that order.
    EXPECT_EQ(after, (std::vector<QWidget*>{before[2], before[0], before[1]}));
    EXPECT_EQ(reconciler_.stats().created, created);
    EXPECT_EQ(host_.focusWidget(), before[2]);

    show(list({"a", "d"}));
    const auto [last, last_values] = inputs();
    EXPECT_EQ(last_values, (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(last[0], before[0]);
    EXPECT_EQ(reconciler_.stats().created, created + 1);
    // The rows c and b are gone. The count runs from the reconciler's start, so 2 also shows that
    // the reorder destroyed nothing.
    EXPECT_EQ(reconciler_.stats().destroyed, 2u);
}

TEST_F(ReconcilerTest, AKindChangeMakesANewWidgetAndTheSameTreeChangesNothing) {
    show(column<ReconcilerMessage>({text("one")}));
    QWidget* first =
        static_cast<flex::FlexLayout*>(reconciler_.root_widget()->layout())->widgets().front();
    const auto created = reconciler_.stats().created;
    show(column<ReconcilerMessage>({text("two")}));
    QWidget* same =
        static_cast<flex::FlexLayout*>(reconciler_.root_widget()->layout())->widgets().front();
    EXPECT_EQ(same, first);
    EXPECT_EQ(static_cast<controls::TextView*>(same)->props().content, "two");
    EXPECT_EQ(reconciler_.stats().created, created);

    // The text still reads two, but it now sits inside a button, so neither the button nor its
    // text reuses the old view.
    show(column<ReconcilerMessage>(
        {button<ReconcilerMessage>(text("two")).on_press(Saved{}).into()}));
    EXPECT_EQ(reconciler_.stats().created, created + 2); // the button and its text
}

// A page dropped whole takes its widgets with it, all but an input the new page takes by id.
TEST_F(ReconcilerTest, ADroppedPageGoesWithItsWidgetsButNotAnInputTakenByItsId) {
    const auto name = [] {
        return text_input<ReconcilerMessage>("name", "kept").id("name").into();
    };
    show(column<ReconcilerMessage>(
        {column<ReconcilerMessage>({name(), text("a"), row<ReconcilerMessage>({text("b")})})}));
    QPointer<QWidget> page =
        static_cast<flex::FlexLayout*>(reconciler_.root_widget()->layout())->widgets().front();
    QPointer<QWidget> kept = input("name");
    std::vector<QPointer<QWidget>> dropped;
    // findChildren goes through all levels: the text a, the inner row and the text b make at least
    // 3 besides the input, which is left out here because it has to survive.
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (widget != kept) dropped.emplace_back(widget);
    }
    ASSERT_GE(dropped.size(), 3U);

    // The root turns from a column into a row, and the page is not in the new tree. show also runs
    // the deferred deletions, and a QPointer turns null once its widget is deleted.
    show(row<ReconcilerMessage>({name()}));
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(std::ranges::all_of(dropped, [](const auto& widget) { return widget.isNull(); }));
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(input("name"), kept.data());
    // A widget left without a parent would be its own window, so this shows the input hangs under
    // the host again.
    EXPECT_EQ(kept->window(), &host_);
}

TEST_F(ReconcilerTest, WidgetsOfElementsWithAnIdCarryItAsTheirObjectName) {
    Model model{.name = "ann"};
    show(form(model));
    QWidget* name = host_.findChild<QWidget*>("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name, reconciler_.widget_by_id("name"));

    // Moved elsewhere in the tree, the kept widget still answers to its id.
    model.notice = true;
    show(form(model));
    EXPECT_EQ(host_.findChild<QWidget*>("name"), name);
}

TEST_F(ReconcilerTest, PressesSendTheMappedMessageOfTheCurrentTree) {
    auto rows = [](int first) {
        auto list = column<ReconcilerMessage>();
        for (int row = first; row < first + 2; ++row) {
            Element<Saved> save =
                button<Saved>(text("save")).id("save-" + std::to_string(row)).on_press(Saved{});
            // The row number is captured by value, so each button's press gives FromRow with its
            // own number, whatever its place in the list.
            list.push(save.map([row](Saved inner) { return FromRow{row, inner}; }));
        }
        return Element<ReconcilerMessage>(list);
    };
    show(rows(0));
    QWidget* button = reconciler_.widget_by_id("save-1");
    ASSERT_NE(button, nullptr);
    auto click = [button] {
        const QPointF centre(button->width() / 2.0, button->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &release);
    };
    click();
    auto sent = messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<FromRow>(sent[0]).row, 1);

    // Same widget, new map: the press now reports the new row number.
    show(rows(1));
    ASSERT_EQ(reconciler_.widget_by_id("save-1"), button);
    click();
    sent = messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<FromRow>(sent[0]).row, 1);
}

TEST_F(ReconcilerTest, FocusMovesInTreeOrderAndSelectionUsesByteOffsets) {
    auto three = [](bool swapped) {
        auto field = [](std::string id, std::string value) {
            return Element<ReconcilerMessage>(
                text_input<ReconcilerMessage>(id, std::move(value))
                    .id(id)
                    .on_input([](std::string v) { return Edited{std::move(v)}; }));
        };
        // Created in the order a, b, c; shown as c, a, b once swapped.
        return swapped
                   ? column<ReconcilerMessage>({field("c", "c"), field("a", "a"), field("b", "b")})
                   : column<ReconcilerMessage>(
                         {field("a", "a"), field("b", "b"), field("c", "naïve ✓ ok")});
    };
    show(three(false));
    show(three(true));
    ASSERT_TRUE(reconciler_.focus("c"));
    // From c, the first in the tree, next goes to a. Going back twice passes c and then wraps
    // round from the first input to the last, b.
    ASSERT_TRUE(reconciler_.focus_next());
    EXPECT_TRUE(reconciler_.is_focused("a"));
    ASSERT_TRUE(reconciler_.focus_previous());
    ASSERT_TRUE(reconciler_.focus_previous());
    EXPECT_TRUE(reconciler_.is_focused("b"));

    // Brings back the order a, b, c and gives c its long text. Its bytes are n 0, a 1, ï 2 and 3,
    // v 4, e 5, space 6, ✓ 7 to 9, space 10, o 11 and k 12, 13 in all.
    show(three(false));
    struct Case {
        std::size_t from;
        std::size_t to;
        const char* selected;
    };
    const Case cases[] = {
        {0, 6, "naïve"}, // ï takes two bytes
        {7, 10, "✓"},    // ✓ takes three
        {8, 13, "✓ ok"}, // inside ✓: snaps to its start
        {10, 99, " ok"}, // past the end: the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        ASSERT_TRUE(reconciler_.select_range("c", c.from, c.to));
        EXPECT_EQ(input("c")->selectedText(), QString::fromUtf8(c.selected));
    }
    EXPECT_FALSE(reconciler_.select_range("missing", 0, 1));
}

TEST_F(ReconcilerTest, ScrollOffsetSurvivesRebuilds) {
    auto long_list = [](const std::string& title) {
        auto lines = column<ReconcilerMessage>();
        lines.push(text(title));
        for (int i = 0; i < 200; ++i) {
            lines.push(text("line " + std::to_string(i)));
        }
        return Element<ReconcilerMessage>(
            scrollable<ReconcilerMessage>(lines.into()).id("list").height(Length::fixed(200)));
    };
    show(long_list("first"));
    auto* area = qobject_cast<QScrollArea*>(reconciler_.widget_by_id("list"));
    ASSERT_NE(area, nullptr);
    // A scroll bar clamps its value to its maximum, so with less than 500 the offset set next
    // would not be 500.
    ASSERT_GT(area->verticalScrollBar()->maximum(), 500);
    area->verticalScrollBar()->setValue(500);

    show(long_list("second"));
    EXPECT_EQ(reconciler_.widget_by_id("list"), area);
    EXPECT_EQ(area->verticalScrollBar()->value(), 500);
}

} // namespace
} // namespace tarvex_toolkit::reconcile
