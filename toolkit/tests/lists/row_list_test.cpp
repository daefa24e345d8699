#include "lists/row_list.hpp"

#include "support/reconciled_host.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>

namespace tarvex_toolkit::lists {
namespace {

using namespace element;

RowLayout uniform(std::size_t count, float height, float spacing = 0) {
    return RowLayout(std::vector<float>(count, height), spacing);
}

TEST(RowLayout, RowsSitAtTheirTopsWithSpacingOnlyBetweenThem) {
    const RowLayout layout({27, 23, 23}, 3);
    EXPECT_EQ(layout.top(0), 0);
    EXPECT_EQ(layout.top(1), 30);
    EXPECT_EQ(layout.top(2), 56);
    EXPECT_EQ(layout.total(), 79);
    // The spacing below a row belongs to it; past the end is no row.
    EXPECT_EQ(layout.row_at(29.5f), 0u);
    EXPECT_EQ(layout.row_at(30), 1u);
    EXPECT_EQ(layout.row_at(78), 2u);
    EXPECT_EQ(layout.row_at(79), 3u);
    EXPECT_EQ(layout.row_at(-5), 0u);
    // Heights from outside that are not sizes count as nothing.
    EXPECT_EQ(RowLayout({-4, std::numeric_limits<float>::quiet_NaN(), 10}).total(), 10);
}

TEST(RowLayout, TheRowsInViewAreTheFewTheRoomShows) {
    const RowLayout tall = uniform(10000, 20);
    struct Case {
        float offset;
        float room;
        RowWindow expected;
    };
    for (const Case& c : {
             Case{0, 100, {0, 5}},
             // Rows start whole at the top: part of a row scrolled past is not shown.
             Case{35, 100, {1, 6}},
             Case{35, 110, {1, 7}},
             // The end shows the last row whole at the bottom, also past the end or unsized.
             Case{1e9f, 100, {9995, 10000}},
             Case{1e9f, 110, {9995, 10000}},
             Case{-50, 100, {0, 5}},
             Case{std::numeric_limits<float>::infinity(), 100, {0, 5}},
             Case{0, 0, {0, 0}},
         }) {
        EXPECT_EQ(rows_in_view(tall, c.offset, c.room), c.expected)
            << "offset " << c.offset << " room " << c.room;
    }
    EXPECT_EQ(rows_in_view(RowLayout(), 0, 100), (RowWindow{0, 0}));
    // A list shorter than its room shows all of it.
    EXPECT_EQ(rows_in_view(uniform(3, 20), 40, 100), (RowWindow{0, 3}));
}

TEST(RowLayout, TheThumbStandsForTheRoomsShareOfTheWholeList) {
    const RowLayout list = uniform(50, 20); // 1000 tall
    EXPECT_EQ(thumb_of(list, 0, 250), (Thumb{.top = 0, .height = 62.5f}));
    EXPECT_EQ(thumb_of(list, 375, 250), (Thumb{.top = 93.75f, .height = 62.5f}));
    EXPECT_EQ(thumb_of(list, 750, 250), (Thumb{.top = 187.5f, .height = 62.5f}));
    // A long list keeps a thumb one can grab; a list that fits has none.
    EXPECT_EQ(thumb_of(uniform(10000, 20), 0, 100)->height, 32);
    EXPECT_FALSE(thumb_of(list, 0, 1000));
    EXPECT_FALSE(thumb_of(list, 0, 0));
}

TEST(ListScroll, RevealingARowScrollsTheLeastThatShowsItWhole) {
    const RowLayout list = uniform(100, 20);
    const ListScroll at_top{.offset = 0, .room = 100};
    struct Case {
        ListScroll scroll;
        std::size_t row;
        float offset;
    };
    for (const Case& c : {
             Case{at_top, 2, 0},                          // in view: unchanged
             Case{at_top, 4, 0},                          // the last whole row
             Case{at_top, 5, 20},                         // just below: one row down
             Case{at_top, 60, 1120},                      // far below: it ends at the bottom
             Case{{.offset = 1200, .room = 100}, 7, 140}, // above: it starts at the top
             Case{{.offset = 0, .room = 0}, 42, 840},     // unsized: at the top
             Case{at_top, 99, 1900},                      // the last row
             Case{at_top, 500, 0},                        // no such row
         }) {
        EXPECT_EQ(revealed(c.scroll, c.row, list).offset, c.offset) << "row " << c.row;
    }
    // Uneven rows: the one that ends past the room is shown whole, from a row start.
    const RowLayout uneven({27, 23, 23, 23, 23, 27}, 3);
    const ListScroll shown = revealed({.offset = 0, .room = 80}, 3, uneven);
    const RowWindow window = rows_in_view(uneven, shown.offset, shown.room);
    EXPECT_LE(uneven.top(3) + uneven.height(3), uneven.top(window.first) + shown.room);
    EXPECT_LE(window.first, 3u);
}

TEST(ListScroll, WheelResizeAndTheBarMoveTheOffsetInsideTheList) {
    const RowLayout list = uniform(100, 20); // 2000 tall
    ListScroll scroll = scrolled({}, list_event::Resized{{200, 100}}, list);
    EXPECT_EQ(scroll.room, 100);
    // A notch towards the user goes down three rows; up past the top stops there.
    scroll = scrolled(scroll, list_event::Wheel{{ScrollDelta::Unit::Lines, 0, -1}}, list);
    EXPECT_EQ(scroll.offset, 60);
    scroll = scrolled(scroll, list_event::Wheel{{ScrollDelta::Unit::Pixels, 0, 500}}, list);
    EXPECT_EQ(scroll.offset, 0);
    scroll = scrolled(scroll, list_event::Wheel{{ScrollDelta::Unit::Pixels, 0, -1e6f}}, list);
    EXPECT_EQ(scroll.offset, 1900);
    // Pressing the bar puts the thumb's middle under the pointer, dragging follows it, and
    // moves after the release only track the pointer.
    scroll = scrolled(scroll, list_event::BarPointer{16}, list);
    EXPECT_EQ(scroll.offset, 1900);
    scroll = scrolled(scroll, list_event::BarPressed{}, list);
    EXPECT_TRUE(scroll.dragging);
    EXPECT_EQ(scroll.offset, 0);
    scroll = scrolled(scroll, list_event::BarPointer{50}, list);
    EXPECT_FLOAT_EQ(scroll.offset, 950);
    scroll = scrolled(scroll, list_event::BarReleased{}, list);
    scroll = scrolled(scroll, list_event::BarPointer{90}, list);
    EXPECT_FLOAT_EQ(scroll.offset, 950);
    // A list that shrank under the offset keeps it inside.
    EXPECT_EQ(clamped(scroll, uniform(10, 20)).offset, 100);
}

struct Scrolled {
    ListEvent event;
};
using Message = std::variant<Scrolled>;

TEST(RowListWidget, BuildsOnlyTheRowsInViewAndScrollsByItsOwnersState) {
    testing::ReconciledHost<Message> host({300, 200});
    const auto layout = std::make_shared<const RowLayout>(uniform(10000, 20, 2));
    auto view = [&](ListScroll scroll) {
        return row_list<Message>(
            layout, scroll,
            [](std::size_t index) {
                return Element<Message>(text("row " + std::to_string(index))
                                            .id("row-" + std::to_string(index))
                                            .size(12));
            },
            [](ListEvent event) { return Scrolled{std::move(event)}; });
    };
    host.show(view({}));
    // Unsized, it builds a screenful; laid out, it tells its owner the room it got.
    EXPECT_TRUE(host.reconciler().widget_by_id("row-30"));
    ListScroll scroll;
    for (const Message& sent : host.take())
        scroll = scrolled(scroll, std::get<Scrolled>(sent).event, *layout);
    EXPECT_EQ(scroll.room, 200);
    host.show(view(scroll));
    const reconcile::Reconciler& reconciler = host.reconciler();
    ASSERT_TRUE(reconciler.widget_by_id("row-0"));
    ASSERT_TRUE(reconciler.widget_by_id("row-9"));
    EXPECT_FALSE(reconciler.widget_by_id("row-10"));
    EXPECT_FALSE(reconciler.widget_by_id("row-30"));
    EXPECT_LT(reconciler.stats().created - reconciler.stats().destroyed, 60u);

    // The wheel reaches the owner, whose new offset brings the rows far below.
    host.wheel({100, 100}, -2);
    for (const Message& sent : host.take())
        scroll = scrolled(scroll, std::get<Scrolled>(sent).event, *layout);
    EXPECT_EQ(scroll.offset, 6 * 22);
    scroll = revealed(scroll, 7000, *layout);
    host.show(view(scroll));
    QWidget* row = reconciler.widget_by_id("row-7000");
    ASSERT_TRUE(row);
    EXPECT_FALSE(reconciler.widget_by_id("row-0"));
    const QRect shown(row->mapTo(&host.host(), QPoint(0, 0)), row->size());
    EXPECT_LE(shown.bottom(), 200);
    EXPECT_GE(shown.top(), 0);
    EXPECT_LT(reconciler.stats().created - reconciler.stats().destroyed, 60u);
}

} // namespace
} // namespace tarvex_toolkit::lists
