#include "flex/flex_layout.hpp"

#include "support/reconciled_host.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
} // namespace tarvex_toolkit::flex
