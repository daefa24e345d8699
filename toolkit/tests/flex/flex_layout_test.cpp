#include "flex/flex_layout.hpp"

#include "controls/scroll_view.hpp"
#include "support/reconciled_host.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <variant>

namespace tarvex_toolkit::flex {
namespace {

using namespace element;

struct Pressed {
    std::string what;
};
using Message = std::variant<Pressed>;
using Host = testing::ReconciledHost<Message>;
using Direction = FlexLayout::Direction;

TEST(FlowLayout, StartsANewLineWhenTheNextChildWouldNotFit) {
    Host host;
    auto chip = [](int width, std::string id) {
        return Element<Message>(space(Length::fixed(width), Length::fixed(20)).id(std::move(id)));
    };
    host.show(container<Message>(flow<Message>({chip(50, "a"), chip(50, "b"), chip(50, "c"),
                                                chip(200, "wide"), chip(30, "d")})
                                     .spacing(6)
                                     .line_spacing(4)
                                     .into())
                  .width(Length::fixed(170)));
    struct Case {
        const char* id;
        QPoint at;
    };
    const Case cases[] = {
        {"a", {0, 0}}, {"b", {56, 0}}, {"c", {112, 0}}, {"wide", {0, 24}}, {"d", {0, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QWidget* chip_widget = host.reconciler().widget_by_id(c.id);
        ASSERT_NE(chip_widget, nullptr);
        EXPECT_EQ(chip_widget->pos(), c.at);
    }
    EXPECT_EQ(host.reconciler().root_widget()->height(), 68);
}

// Text that wraps: its height depends on its width, and each asking is counted.
class Wrapping final : public QWidget {
public:
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        ++asked;
        return 1200 / std::max(width, 1);
    }
    QSize sizeHint() const override { return {120, 10}; }
    mutable int asked = 0;
};

TEST(FlexLayout, AChildOfFixedHeightIsNotMeasuredAndItsParentsHeightNeedsNoWidth) {
    for (const Direction direction : {FlexLayout::Direction::Column, FlexLayout::Direction::Row,
                                      FlexLayout::Direction::Stack}) {
        SCOPED_TRACE(static_cast<int>(direction));
        QWidget parent;
        auto* layout = new FlexLayout(direction, &parent);
        auto* child = new Wrapping;
        child->setParent(&parent);
        layout->set_items(
            {{child, ItemSize{.width = Length::fill(), .height = Length::fixed(30)}}});
        parent.resize(60, 200);
        parent.show();
        layout->activate();
        EXPECT_FALSE(layout->hasHeightForWidth());
        EXPECT_EQ(layout->heightForWidth(60), 30);
        EXPECT_EQ(child->height(), 30);
        EXPECT_EQ(child->asked, 0);

        // Shrinking to its own height, it is asked for the width it gets.
        layout->set_items({{child, ItemSize{.width = Length::fill(), .height = Length::shrink()}}});
        layout->activate();
        EXPECT_TRUE(layout->hasHeightForWidth());
        EXPECT_EQ(layout->heightForWidth(40), 30);
        EXPECT_EQ(child->height(), 20);
        EXPECT_GT(child->asked, 0);
    }
}

// Whether a layout needs a width for its height is kept between passes; hiding or showing a
// child deep inside changes it at the next pass.
TEST(FlexLayout, WhetherAHeightNeedsAWidthFollowsAChildShownOrHiddenInside) {
    QWidget outer;
    auto* outer_layout = new FlexLayout(Direction::Column, &outer);
    auto* inner = new QWidget(&outer);
    auto* inner_layout = new FlexLayout(Direction::Column, inner);
    auto* child = new Wrapping;
    child->setParent(inner);
    const ItemSize shrink{.width = Length::fill(), .height = Length::shrink()};
    inner_layout->set_items({{child, shrink}});
    outer_layout->set_items({{inner, shrink}});
    outer.resize(60, 200);
    outer.show();
    const auto settle = [&] {
        QCoreApplication::sendPostedEvents();
        outer_layout->activate();
    };
    settle();
    EXPECT_TRUE(outer_layout->hasHeightForWidth());
    child->hide();
    settle();
    EXPECT_FALSE(outer_layout->hasHeightForWidth());
    EXPECT_EQ(outer_layout->heightForWidth(60), 0);
    child->show();
    settle();
    EXPECT_TRUE(outer_layout->hasHeightForWidth());
    EXPECT_EQ(outer_layout->heightForWidth(60), 20);
}

// A leaf of a size the test sets, as text whose content changed would report it; it counts
// how often it is measured and at which widths.
class Leaf final : public QWidget {
public:
    explicit Leaf(QWidget* parent, QSize natural) : QWidget(parent), natural_(natural) {}
    void set_natural(QSize natural) {
        natural_ = natural;
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        ++asked;
        widths.insert(width);
        return natural_.height();
    }
    QSize sizeHint() const override { return natural_; }
    mutable int asked = 0;
    mutable std::set<int> widths;

private:
    QSize natural_;
};

// Layout requests climb one level per round of posted events.
void settle() {
    for (int round = 0; round < 30; ++round) {
        QCoreApplication::sendPostedEvents();
    }
}

const ItemSize kFillShrink{.width = Length::fill(), .height = Length::shrink()};

// A column of two cards, each a column holding a leaf; the first card is 300 by 80 whatever
// its content, the second shrinks to its leaf.
struct TwoCards {
    FlexWidget window;
    FlexLayout* layout = new FlexLayout(Direction::Column, &window);
    FlexWidget* fixed_card = new FlexWidget(&window);
    FlexWidget* shrinking_card = new FlexWidget(&window);
    Leaf* inside_fixed = new Leaf(fixed_card, {100, 20});
    Leaf* inside_shrinking = new Leaf(shrinking_card, {100, 20});
    QWidget* below = new QWidget(&window);

    TwoCards() {
        new FlexLayout(Direction::Column, fixed_card);
        new FlexLayout(Direction::Column, shrinking_card);
        static_cast<FlexLayout*>(fixed_card->layout())->set_items({{inside_fixed, kFillShrink}});
        static_cast<FlexLayout*>(shrinking_card->layout())
            ->set_items({{inside_shrinking, kFillShrink}});
        layout->set_items(
            {{fixed_card, ItemSize{.width = Length::fixed(300), .height = Length::fixed(80)}},
             {shrinking_card, kFillShrink},
             {below, ItemSize{.width = Length::fill(), .height = Length::fixed(10)}}});
        window.resize(400, 600);
        window.show();
        settle();
        inside_fixed->asked = 0;
        inside_shrinking->asked = 0;
    }
};

TEST(FlexLayout, AChangeInsideACardOfFixedSizeLaysOutThatCardAlone) {
    TwoCards cards;
    const QRect card_before = cards.fixed_card->geometry();
    const QRect sibling_before = cards.shrinking_card->geometry();

    cards.inside_fixed->set_natural({100, 50});
    settle();

    EXPECT_EQ(cards.inside_fixed->height(), 50);
    EXPECT_EQ(cards.fixed_card->geometry(), card_before);
    EXPECT_EQ(cards.shrinking_card->geometry(), sibling_before);
    // The sibling's content is neither measured nor moved.
    EXPECT_EQ(cards.inside_shrinking->asked, 0);
    EXPECT_EQ(cards.inside_shrinking->geometry(), QRect(0, 0, 400, 20));
}

TEST(FlexLayout, AChangeOfSizeMovesTheSiblingsAfterIt) {
    TwoCards cards;
    cards.inside_shrinking->set_natural({100, 45});
    settle();

    EXPECT_EQ(cards.fixed_card->geometry(), QRect(0, 0, 300, 80));
    EXPECT_EQ(cards.shrinking_card->geometry(), QRect(0, 80, 400, 45));
    EXPECT_EQ(cards.below->geometry(), QRect(0, 125, 400, 10));
    // The card of fixed size is left alone.
    EXPECT_EQ(cards.inside_fixed->asked, 0);
}

// A page in a scroll area: a line whose natural width grows with each keystroke, above a
// section that fills the width and wraps. The page's natural width moves at every keystroke,
// but the section is laid out at the area's width only and measured at no other.
TEST(FlexLayout, ANaturalWidthThatMovesMeasuresNothingAtIt) {
    QWidget window;
    auto* window_layout = new FlexLayout(Direction::Stack, &window);
    auto* area = new controls::ScrollView(&window);
    window_layout->set_items({{area, ItemSize{.width = Length::fill(), .height = Length::fill()}}});
    auto* page = new FlexWidget;
    auto* page_layout = new FlexLayout(Direction::Column, page);
    auto* line = new Leaf(page, {120, 16});
    auto* section = new FlexWidget(page);
    auto* section_layout = new FlexLayout(Direction::Column, section);
    auto* wrapping = new Leaf(section, {900, 40});
    section_layout->set_items({{wrapping, kFillShrink}});
    page_layout->set_items({{line, ItemSize{.width = Length::shrink(), .height = Length::shrink()}},
                            {section, kFillShrink}});
    area->set_content(page);
    window.resize(500, 300);
    window.show();
    settle();
    wrapping->widths.clear();

    for (int width : {1000, 1010, 1025}) {
        line->set_natural({width, 16});
        settle();
    }
    EXPECT_EQ(wrapping->width(), area->viewport()->width());
    for (int width : wrapping->widths) {
        EXPECT_EQ(width, area->viewport()->width());
    }
    EXPECT_EQ(page->sizeHint().width(), 1025);
}

} // namespace
} // namespace tarvex_toolkit::flex
