#include "lists/row_list.hpp"

#include "controls/text_view.hpp"
#include "support/reconciled_host.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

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

// A list whose rows carry ids of what they show, as a window's rows do, with headings.
struct Picked {
    std::string name;
};
using PickMessage = std::variant<Scrolled, Picked>;

struct ListLine {
    std::string name;
    bool heading = false;
};

Element<PickMessage> picked_list(const std::vector<ListLine>& lines, ListScroll scroll) {
    const auto layout =
        std::make_shared<const RowLayout>(std::vector<float>(lines.size(), 20.0f), 2);
    return row_list<PickMessage>(
        layout, scroll,
        [&](std::size_t index) -> Element<PickMessage> {
            const ListLine& line = lines[index];
            if (line.heading) return container<PickMessage>(text(line.name).size(12));
            return button<PickMessage>(text(line.name).size(12))
                .id("row-" + line.name)
                .width(Length::fill())
                .on_press(Picked{line.name});
        },
        [](ListEvent event) { return Scrolled{std::move(event)}; });
}

std::vector<ListLine> named(const std::string& prefix, std::size_t count) {
    std::vector<ListLine> lines;
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back({prefix + std::to_string(i)});
    return lines;
}

std::string shown_text(const QWidget& row) {
    const auto* view = row.findChild<const controls::TextView*>();
    return view ? view->props().content : std::string();
}

TEST(RowListWidget, AQueryKeepsTheRowWidgetsInViewAndShowsTheNewRows) {
    testing::ReconciledHost<PickMessage> host({300, 200});
    const ListScroll scroll{.offset = 0, .room = 200};
    host.show(picked_list(named("alpha-", 500), scroll));
    const reconcile::Reconciler& reconciler = host.reconciler();
    std::vector<QWidget*> before;
    for (int i = 0; i < 9; ++i) {
        before.push_back(reconciler.widget_by_id("row-alpha-" + std::to_string(i)));
        ASSERT_TRUE(before.back()) << i;
    }
    const auto created = reconciler.stats().created;
    const auto destroyed = reconciler.stats().destroyed;

    host.show(picked_list(named("beta-", 400), scroll));
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "beta-" + std::to_string(i);
        QWidget* row = reconciler.widget_by_id("row-" + name);
        EXPECT_EQ(row, before[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->objectName().toStdString(), "row-" + name);
        EXPECT_EQ(shown_text(*row), name);
        EXPECT_FALSE(reconciler.widget_by_id("row-alpha-" + std::to_string(i)));
    }
    EXPECT_EQ(reconciler.stats().created, created);
    EXPECT_EQ(reconciler.stats().destroyed, destroyed);
    // A press on a kept row sends the row it shows now.
    host.take();
    host.click(host.centre_of(*before[3]));
    const std::vector<PickMessage> sent = host.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<Picked>(sent[0]).name, "beta-3");

    // Headings that move among the rows keep their widgets too.
    std::vector<ListLine> grouped = named("beta-", 400);
    grouped.insert(grouped.begin() + 4, ListLine{"Triggers", true});
    grouped.insert(grouped.begin(), ListLine{"Aliases", true});
    host.show(picked_list(grouped, scroll));
    std::vector<ListLine> regrouped = named("gamma-", 400);
    regrouped.insert(regrouped.begin() + 2, ListLine{"Triggers", true});
    regrouped.insert(regrouped.begin(), ListLine{"Aliases", true});
    const auto grouped_created = reconciler.stats().created;
    host.show(picked_list(regrouped, scroll));
    EXPECT_EQ(reconciler.stats().created, grouped_created);
    ASSERT_TRUE(reconciler.widget_by_id("row-gamma-1"));
    EXPECT_EQ(shown_text(*reconciler.widget_by_id("row-gamma-1")), "gamma-1");
}

TEST(RowListWidget, AChangedRowCountAddsOrDropsOnlyTheDifference) {
    // A room that holds every row, so no scroll bar comes or goes.
    testing::ReconciledHost<PickMessage> host({300, 400});
    const ListScroll scroll{.offset = 0, .room = 400};
    const reconcile::Reconciler& reconciler = host.reconciler();
    host.show(picked_list(named("a-", 10), scroll));
    QWidget* first = reconciler.widget_by_id("row-a-0");
    ASSERT_TRUE(first);
    constexpr std::size_t kWidgetsPerRow = 3; // its box, the button and the text
    struct Step {
        std::size_t count;
        std::size_t created;
        std::size_t destroyed;
    };
    for (const Step& step : {Step{4, 0, 6 * kWidgetsPerRow}, Step{7, 3 * kWidgetsPerRow, 0},
                             Step{7, 0, 0}, Step{0, 0, 7 * kWidgetsPerRow}}) {
        SCOPED_TRACE(step.count);
        const auto created = reconciler.stats().created;
        const auto destroyed = reconciler.stats().destroyed;
        host.show(picked_list(named("b" + std::to_string(step.count) + "-", step.count), scroll));
        EXPECT_EQ(reconciler.stats().created - created, step.created);
        EXPECT_EQ(reconciler.stats().destroyed - destroyed, step.destroyed);
        if (step.count > 0) {
            EXPECT_EQ(reconciler.widget_by_id("row-b" + std::to_string(step.count) + "-0"), first);
        }
    }
}

} // namespace
} // namespace tarvex_toolkit::lists
