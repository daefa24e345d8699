#include "controls/repaint_batch.hpp"

#include "controls/text_view.hpp"
#include "flex/flex_layout.hpp"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace tarvex_toolkit::controls {
namespace {

// The paint events a widget gets, and the part of it they cover.
class Paints : public QObject {
public:
    explicit Paints(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;
    QRegion covered;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            covered += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

element::TextProps text_of(std::string content) {
    element::TextProps props;
    props.content = std::move(content);
    props.size = 14;
    return props;
}

void settle() {
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Two texts in a column, the first inside `parent`: changing it inside a batch repaints it
// whole (also below an ancestor Qt treats as opaque), leaves its unchanged neighbour alone, and
// a text that no longer fits gets the room it now needs.
TEST(RepaintBatch, ChangedTextsAreRepaintedWholeAndTheirNeighboursLeftAlone) {
    for (const bool opaque_parent : {false, true}) {
        QWidget root;
        root.resize(300, 200);
        auto* column = new QWidget(&root);
        auto* layout = new flex::FlexLayout(flex::FlexLayout::Direction::Column, column);
        auto* parent = new QWidget(column);
        parent->setAutoFillBackground(opaque_parent);
        new flex::FlexLayout(flex::FlexLayout::Direction::Stack, parent);
        auto* changed = new TextView(parent);
        auto* neighbour = new TextView(column);
        changed->set_props(text_of("HP 42"));
        neighbour->set_props(text_of("SP 7"));
        static_cast<flex::FlexLayout*>(parent->layout())
            ->set_items({{changed, {element::Length::shrink(), element::Length::shrink()}}});
        layout->set_items({{parent, {element::Length::fill(), element::Length::shrink()}},
                           {neighbour, {element::Length::shrink(), element::Length::shrink()}}});
        column->resize(300, 200);
        root.show();
        settle();
        Paints changed_paints(*changed);
        Paints neighbour_paints(*neighbour);

        {
            const RepaintBatch batch(root);
            changed->set_props(text_of("HP 43"));
        }
        settle();
        EXPECT_GE(changed_paints.count, 1) << "opaque parent: " << opaque_parent;
        EXPECT_TRUE(changed_paints.covered.contains(changed->rect()))
            << "opaque parent: " << opaque_parent;
        EXPECT_EQ(neighbour_paints.count, 0) << "opaque parent: " << opaque_parent;

        const int width = changed->width();
        {
            const RepaintBatch batch(root);
            changed->set_props(text_of("HP 43 of 100, resting"));
        }
        settle();
        EXPECT_GT(changed->width(), width) << "opaque parent: " << opaque_parent;
        EXPECT_GE(changed->width(), changed->sizeHint().width())
            << "opaque parent: " << opaque_parent;
    }
}

} // namespace
} // namespace tarvex_toolkit::controls
