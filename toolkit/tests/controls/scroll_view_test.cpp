#include "controls/scroll_view.hpp"

#include "support/reconciled_host.hpp"

#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;
using ScrollViewMessage = std::variant<std::monostate>;

Element<ScrollViewMessage> log_lines(int count) {
    auto lines = column<ScrollViewMessage>();
    for (int i = 0; i < count; ++i) {
        lines.push(text("line " + std::to_string(i)));
    }
    return scrollable<ScrollViewMessage>(lines.into())
        .id("log")
        .anchor_end()
        .height(Length::fixed(120));
}

TEST(ScrollView, AnchoredAtTheEndFollowsGrowthUntilTheUserScrollsAway) {
    testing::ReconciledHost<ScrollViewMessage> host;
    host.show(log_lines(50));
    auto* view = static_cast<ScrollView*>(host.reconciler().widget_by_id("log"));
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    host.show(log_lines(80));
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(10);
    host.show(log_lines(120));
    EXPECT_EQ(bar->value(), 10);
}

// The paging keys' moves, asked of the area by id as a window's key binding does: a page is
// the viewport's height, and no move passes either end.
TEST(ScrollView, ScrollsByAViewportAndToEitherEndWhenAsked) {
    testing::ReconciledHost<ScrollViewMessage> host;
    auto lines = column<ScrollViewMessage>({text("title").id("title")});
    for (int i = 0; i < 200; ++i) {
        lines.push(text("line " + std::to_string(i)));
    }
    host.show(scrollable<ScrollViewMessage>(lines.into()).id("page").height(Length::fixed(120)));
    auto* view = static_cast<ScrollView*>(host.reconciler().widget_by_id("page"));
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    const int page = view->viewport()->height();
    ASSERT_EQ(page, 120);
    const int end = bar->maximum();
    ASSERT_GT(end, 4 * page);
    struct Case {
        const char* name;
        int from;
        ScrollStep step;
        int to;
    };
    const Case cases[] = {
        {"a page down", 10, ScrollStep::PageDown, 10 + page},
        {"a page up", 10 + page, ScrollStep::PageUp, 10},
        {"a page up near the top", 10, ScrollStep::PageUp, 0},
        {"a page down near the end", end - 10, ScrollStep::PageDown, end},
        {"to the end", 10, ScrollStep::ToEnd, end},
        {"to the start", end - 10, ScrollStep::ToStart, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setValue(c.from);
        ASSERT_TRUE(host.reconciler().scroll("page", c.step));
        EXPECT_EQ(bar->value(), c.to);
    }
    EXPECT_FALSE(host.reconciler().scroll("title", ScrollStep::PageDown))
        << "only a scrollable area scrolls";
    EXPECT_FALSE(host.reconciler().scroll("nothing", ScrollStep::PageDown));
}

// Rows measured after a guess grow the content under a view sent to the end: it stays at the
// end, until it is moved away.
TEST(ScrollView, AViewSentToTheEndFollowsGrowthUntilMovedAway) {
    const auto lines = [](int count) {
        auto lines = column<ScrollViewMessage>();
        for (int i = 0; i < count; ++i) {
            lines.push(text("line " + std::to_string(i)));
        }
        return scrollable<ScrollViewMessage>(lines.into()).id("page").height(Length::fixed(120));
    };
    testing::ReconciledHost<ScrollViewMessage> host;
    host.show(lines(50));
    auto* view = static_cast<ScrollView*>(host.reconciler().widget_by_id("page"));
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_TRUE(host.reconciler().scroll("page", ScrollStep::ToEnd));
    const int first_end = bar->value();

    host.show(lines(80));
    ASSERT_GT(bar->maximum(), first_end);
    EXPECT_EQ(bar->value(), bar->maximum());

    ASSERT_TRUE(host.reconciler().scroll("page", ScrollStep::PageUp));
    const int moved_away = bar->value();
    host.show(lines(120));
    EXPECT_EQ(bar->value(), moved_away);
}

// A page beside a short sidebar: the sidebar's height must not become the page's, whichever
// way the page's area asks for its height.
TEST(ScrollView, APageBesideAShortColumnTakesTheRowsHeightAndScrollsItsRest) {
    for (const Length page_height : {Length::shrink(), Length::fill()}) {
        SCOPED_TRACE(page_height.is_fill() ? "filling" : "shrinking");
        testing::ReconciledHost<ScrollViewMessage> host(QSize(1024, 768));
        auto sidebar = column<ScrollViewMessage>();
        for (int i = 0; i < 5; ++i) {
            sidebar.push(text("section " + std::to_string(i)));
        }
        auto page = column<ScrollViewMessage>();
        for (int i = 0; i < 200; ++i) {
            page.push(text("row " + std::to_string(i)));
        }
        host.show(
            row<ScrollViewMessage>(
                {container<ScrollViewMessage>(sidebar.into()).width(Length::fixed(140)).padding(12),
                 container<ScrollViewMessage>(scrollable<ScrollViewMessage>(page.into())
                                                  .id("page")
                                                  .width(Length::fill())
                                                  .height(page_height))
                     .padding(16)
                     .width(Length::fill())
                     .height(page_height)})
                .width(Length::fill())
                .height(Length::fill()));
        auto* view = static_cast<ScrollView*>(host.reconciler().widget_by_id("page"));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->height(), 768 - 32);
        EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    }
}

// A list under a height cap, as a picker's friends arrive in place of its loading line: the
// area grows with its new content up to the cap instead of scrolling it by a pixel or two, and
// scrolls only what passes the cap.
TEST(ScrollView, ACappedAreaGrowsToContentThatChangesWithinUpToItsCap) {
    constexpr int kCap = 140;
    const auto picker = [](Element<ScrollViewMessage> list) {
        return column<ScrollViewMessage>(
                   {text("Recipients"),
                    container<ScrollViewMessage>(
                        scrollable<ScrollViewMessage>(std::move(list)).id("list"))
                        .max_height(kCap),
                    text("below")})
            .width(Length::fill());
    };
    const auto friends = [](int count) {
        auto list = column<ScrollViewMessage>(
                        {checkbox<ScrollViewMessage>("Ranger", true).text_size(13).box_size(14)})
                        .spacing(2);
        for (int i = 1; i < count; ++i) {
            list.push(text("friend " + std::to_string(i)).size(13));
        }
        return list;
    };
    for (const int count : {2, 20}) {
        SCOPED_TRACE(count);
        testing::ReconciledHost<ScrollViewMessage> host;
        host.show(picker(column<ScrollViewMessage>({text("Loading\u2026").size(12)})));
        host.show(picker(friends(count)));
        auto* view = static_cast<ScrollView*>(host.reconciler().widget_by_id("list"));
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->widget(), nullptr);
        const int natural = view->widget()->heightForWidth(view->viewport()->width());
        EXPECT_EQ(view->height(), std::min(natural, kCap));
        EXPECT_EQ(view->verticalScrollBar()->maximum() > 0, natural > kCap);
    }
}

// A bar takes the area's look by the time it shows, also one that shows only once the content
// grows; one that never shows is left as it is.
TEST(ScrollView, StylesEachBarThatShowsAndLeavesTheOthers) {
    const auto lines = [](int count) {
        ScrollableStyle look;
        look.idle.scroller = Color::rgba(0.2, 0.4, 0.6, 1);
        auto lines = column<ScrollViewMessage>();
        for (int i = 0; i < count; ++i) {
            lines.push(text("line " + std::to_string(i)));
        }
        return scrollable<ScrollViewMessage>(lines.into())
            .id("log")
            .style(look)
            .vertical_scrollbar({.width = 7, .scroller_width = 5})
            .height(Length::fixed(120));
    };
    testing::ReconciledHost<ScrollViewMessage> host;
    host.show(lines(2));
    auto* view = static_cast<ScrollView*>(host.reconciler().widget_by_id("log"));
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->width(), 7) << "sized while hidden, as the viewport depends on it";
    EXPECT_TRUE(bar->styleSheet().isEmpty());
    EXPECT_TRUE(view->horizontalScrollBar()->styleSheet().isEmpty());

    host.show(lines(60));
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("rgba(51,102,153,1)")))
        << bar->styleSheet().toStdString();
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("margin: 1px")))
        << "the scroller narrower than the rail";
}

} // namespace
} // namespace tarvex_toolkit::controls
