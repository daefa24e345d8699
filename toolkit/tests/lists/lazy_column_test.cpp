/*
 * Checks a column that creates widgets just for the rows near the viewport and still has the
 * height of its whole list. TextRows supplies the rows together with a deliberately rough height
 * guess, and the Markdown test supplies parsed blocks instead. The scrolling tests show a view
 * through the host, let settle_measuring replace guesses with measured heights, and then read
 * geometry and widget counters. Reading before settling would compare against guesses. Expected
 * heights come from live widgets or from measured_height, so the checks do not depend on one font.
 */
#include "lists/lazy_column.hpp"

#include "controls/measure.hpp"
#include "element/inspect.hpp"
#include "lists/lazy_column_widget.hpp"
#include "markdown/document.hpp"
#include "markdown/view.hpp"
#include "support/reconciled_host.hpp"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_toolkit::lists {
namespace {

using namespace element;
using Host = testing::ReconciledHost<int>;

// Runs the event loop long enough for a lazy column to measure all its rows, a slice a turn.
void settle_measuring() {
    // The count is fixed and nothing here checks that measuring has finished, so a test with many
    // more rows than 5,000 may need more rounds.
    for (int round = 0; round < 100; ++round) {
        Host::settle();
    }
}

// Numbered rows of text, some long enough to wrap, each with an id.
class TextRows final : public LazyRows {
public:
    explicit TextRows(std::size_t count) : count_(count) {}
    std::size_t size() const override { return count_; }
    NodePtr row(std::size_t index) const override {
        // Numbers of four digits, so that rows alike wrap alike.
        std::string number = std::to_string(index);
        // Index 7 has one digit, so three zeros go in front and give 0007. The min keeps the
        // unsigned subtraction from wrapping round when a number has more than four digits.
        number.insert(0, 4 - std::min<std::size_t>(4, number.size()), '0');
        std::string text = "row " + number;
        // Rows 0, 3, 6 and so on are the long ones. The height sums in the first test count on
        // this pattern.
        if (index % 3 == 0) {
            text += " with more words than a narrow column holds on one line of its own";
        }
        return Element<int>(rich_text<int>({span(text)}).width(fill).id(id_of(index)))
            .shared_node();
    }
    // The same guess serves long and short rows at any width, so it cannot be right for both once
    // the long ones wrap.
    float estimate(std::size_t, float) const override { return guess_; }
    static std::string id_of(std::size_t index) { return "row-" + std::to_string(index); }

    // Changes the rows in place, so call it before they are shared as const.
    TextRows& guessed_at(float guess) {
        guess_ = guess;
        return *this;
    }

private:
    std::size_t count_;
    float guess_ = 40;
};

// Searches all descendants and gives null when there is no scroll area, which is why callers
// assert on the result.
QScrollArea* scroll_area_of(QWidget& host) { return host.findChild<QScrollArea*>(); }

TEST(LazyColumn, MakesOnlyTheRowsAScrollableShowsAndMeasuresTheRest) {
    Host host(QSize(400, 300));
    const auto rows = std::make_shared<const TextRows>(5000);
    const Element<int> view =
        scrollable<int>(lazy_column<int>(rows, 4)).width(fill).height(fill);
    // Without a display the element holds a first screenful, where a view's tests look.
    EXPECT_TRUE(find_by_id(view, TextRows::id_of(0)));
    EXPECT_FALSE(find_by_id(view, TextRows::id_of(4999)));

    host.show(view);
    settle_measuring();
    auto& reconciler = host.reconciler();
    EXPECT_LT(reconciler.stats().created, 120U) << "a screenful and its margins, not 5,000 rows";
    ASSERT_NE(reconciler.widget_by_id(TextRows::id_of(0)), nullptr);
    EXPECT_EQ(reconciler.widget_by_id(TextRows::id_of(4999)), nullptr);

    // As tall as all its rows laid out, each measured without its widget.
    QWidget* first = reconciler.widget_by_id(TextRows::id_of(0));
    QWidget* plain = reconciler.widget_by_id(TextRows::id_of(1));
    ASSERT_NE(plain, nullptr);
    // These sizes are copied while row 0 still has a widget. Scrolling away further down drops
    // that widget, so first must not be used after that.
    const int width = first->width();
    const int wrapped = first->height();
    const int single = plain->height();
    EXPECT_GT(wrapped, single) << "the long rows wrap at 400 pixels";
    QScrollArea* area = scroll_area_of(host.host());
    ASSERT_NE(area, nullptr);
    // Rounds up because row 0 is long: 5002 / 3 gives 1667 long rows, the last being row 4998, and
    // leaves 3333 short ones.
    const int long_rows = (5000 + 2) / 3;
    // 5,000 rows have 4,999 gaps of 4 pixels, 19,996 in all, since no gap follows the last row.
    const int expected = long_rows * wrapped + (5000 - long_rows) * single + 4999 * 4;
    EXPECT_EQ(area->widget()->height(), expected);
    // Row 3 is long like row 0, so at the same width and font it must measure the same from its
    // element alone. An empty result would compare unequal and fail too.
    EXPECT_EQ(controls::measured_height(*rows->row(3), static_cast<float>(width),
                                        first->font()),
              static_cast<float>(wrapped));

    // Scrolled to the middle, the rows there are made where they belong and the top's are gone.
    const std::size_t middle = 2400;
    // Of the 2,400 rows above, 2402 / 3 = 800 are long and 1,600 short. Each of them has a gap
    // below it, so here the 4 is added per row.
    const int long_above = (middle + 2) / 3;
    const int top_of_middle =
        long_above * (wrapped + 4) + (static_cast<int>(middle) - long_above) * (single + 4);
    area->verticalScrollBar()->setValue(top_of_middle);
    settle_measuring();
    QWidget* shown = reconciler.widget_by_id(TextRows::id_of(middle));
    ASSERT_NE(shown, nullptr);
    // The row's top left corner in viewport coordinates: 0 means the row starts exactly at the
    // viewport's top edge, so the heights summed above it are right to the pixel.
    EXPECT_EQ(shown->mapTo(area->viewport(), QPoint()).y(), 0);
    EXPECT_EQ(reconciler.widget_by_id(TextRows::id_of(0)), nullptr);
    // The created counter keeps the rows made before scrolling, so the number of live widgets is
    // the difference.
    EXPECT_LT(reconciler.stats().created - reconciler.stats().destroyed, 120U);
}

TEST(LazyColumn, KeepsTheRowsItMadeWhenTheViewIsBuiltAgain) {
    Host host(QSize(400, 300));
    const auto rows = std::make_shared<const TextRows>(300);
    // Each call builds a new element tree over the same rows object, as a view does when it is
    // built again.
    const auto view = [&] {
        return Element<int>(scrollable<int>(lazy_column<int>(rows, 0)).width(fill).height(fill));
    };
    host.show(view());
    settle_measuring();
    QWidget* kept = host.reconciler().widget_by_id(TextRows::id_of(2));
    ASSERT_NE(kept, nullptr);
    // Taken after settling, so that widgets made during the first measuring are not charged to the
    // second build.
    const std::size_t made = host.reconciler().stats().created;
    host.show(view());
    settle_measuring();
    EXPECT_EQ(host.reconciler().widget_by_id(TextRows::id_of(2)), kept);
    // The pointer vouches for row 2; the unchanged counter shows that no other widget was made
    // either.
    EXPECT_EQ(host.reconciler().stats().created, made);
}

// A page as the package page nests it: a padded column in a scrollable, text above and below
// the lazy column. Measuring moves the total off the guesses; the page follows it to its end.
TEST(LazyColumn, AScrolledPageEndsWhereItsMeasuredRowsEnd) {
    struct Case {
        const char* what;
        float guess;
    };
    // One guess makes the total shrink while measuring, the other makes it grow: 600 rows come to
    // 36,000 pixels at 60 each but to 3,600 at 6, before spacing.
    for (const Case& each : {Case{"guesses too tall", 60}, Case{"guesses too short", 6}}) {
        SCOPED_TRACE(each.what);
        Host host(QSize(400, 300));
        auto made = std::make_shared<TextRows>(600);
        made->guessed_at(each.guess);
        const std::shared_ptr<const TextRows> rows = made;
        constexpr float kSpacing = 4;
        const Element<int> page =
            container<int>(column<int>({Element<int>(text("above").id("above")),
                                        container<int>(lazy_column<int>(rows, kSpacing))
                                            .id("lazy")
                                            .width(fill),
                                        Element<int>(text("below").id("below"))})
                               .spacing(16))
                .width(fill)
                .padding(Padding::sides(26, 30, 32, 30));
        host.show(Element<int>(scrollable<int>(page).width(fill).height(fill)));
        settle_measuring();

        auto& reconciler = host.reconciler();
        LazyColumnWidget* lazy = nullptr;
        // The id belongs to the container around the lazy column, so the column's own widget is
        // looked up among its descendants by type, keeping the first match.
        for (QWidget* widget : reconciler.widget_by_id("lazy")->findChildren<QWidget*>()) {
            if (!lazy) lazy = dynamic_cast<LazyColumnWidget*>(widget);
        }
        ASSERT_NE(lazy, nullptr);
        // Starts with the 599 gaps, 2,396 pixels, then adds each row measured at the width and
        // font the column really has.
        float total = kSpacing * static_cast<float>(rows->size() - 1);
        for (std::size_t index = 0; index < rows->size(); ++index) {
            total += *controls::measured_height(*rows->row(index),
                                                static_cast<float>(lazy->width()), lazy->font());
        }
        // Widget heights are whole pixels while the total is a float, hence the tolerance.
        EXPECT_NEAR(lazy->height(), total, 1.0);

        QScrollArea* area = scroll_area_of(host.host());
        ASSERT_NE(area, nullptr);
        QScrollBar* bar = area->verticalScrollBar();
        // Rows reached by a jump may still change the page's height, so the maximum is read anew
        // each turn and not kept from before.
        for (int turn = 0; turn < 3; ++turn) {
            bar->setValue(bar->maximum());
            settle_measuring();
        }
        const QRect viewport = area->viewport()->rect();
        for (const std::string& id : {TextRows::id_of(rows->size() - 1), std::string("below")}) {
            QWidget* widget = reconciler.widget_by_id(id);
            ASSERT_NE(widget, nullptr) << id;
            // The whole rectangle has to lie inside the viewport; a last line cut off at the
            // bottom edge fails.
            const QRect shown(widget->mapTo(area->viewport(), QPoint()), widget->size());
            EXPECT_TRUE(viewport.contains(shown)) << id << " is at " << shown.y();
        }
        QWidget* below = reconciler.widget_by_id("below");
        // Page height less the top and height of the last text leaves the space under it. A page
        // 1,000 tall with that text at 950 and 18 tall leaves 32, the bottom padding. Leftover
        // guessed height would show up here as more.
        EXPECT_EQ(area->widget()->height() - below->mapTo(area->widget(), QPoint()).y() -
                      below->height(),
                  32)
            << "nothing but the padding under the page's last line";
    }
}

// Every kind of block a README holds, measured as its widgets lay it out.
TEST(LazyColumn, MeasuresEachMarkdownBlockAsItsWidgetsLayItOut) {
    const std::string text = "# A heading long enough to wrap in a narrow column of text\n\n"
                             "A paragraph with **bold**, *italic*, `inline code` and "
                             "[a link](https://example.org) that runs over several lines "
                             "when the column is narrow enough to make it wrap.\n\n"
                             "- one item\n- another item that is rather longer than the first "
                             "one and wraps\n  - a nested item\n\n"
                             "1. first\n2. second\n\n- [x] done\n- [ ] open\n\n"
                             "> A quote that also goes on for a while, so it wraps too.\n\n"
                             "---\n\n| name | what it does |\n|:-----|-------------:|\n"
                             "| look | shows the room you are in, with its exits |\n\n"
                             "```js\nsend(\"look\"); // a line of code wider than the column "
                             "is, so it scrolls\nsecond();\n```\n";
    const auto document = markdown::parse(text);
    const auto view = markdown::lazy_view<int>(
        document, markdown::Settings::with_text_size(13), markdown::Style{},
        [](std::string) { return 0; });
    // A reference into the view's node, so view has to outlive it. The get throws if the view's
    // root is not a lazy column.
    const auto& props = std::get<LazyColumnProps>(view.node().props);
    // One row for each top-level block: the nested list item and the table's lines add none.
    ASSERT_EQ(props.rows->size(), document->blocks.size());
    for (const int width : {260, 640}) {
        for (std::size_t index = 0; index < props.rows->size(); ++index) {
            SCOPED_TRACE("width " + std::to_string(width) + ", block " + std::to_string(index));
            Host host(QSize(width, 600));
            const NodePtr row = props.rows->row(index);
            // The column shrinks in height so that the row's height comes from its content and not
            // from the host's 600 pixels.
            host.show(Element<int>(column<int>({Element<int>(row)}).width(fill).height(shrink)));
            QWidget* made = host.reconciler().root_widget()->layout()->itemAt(0)->widget();
            ASSERT_NE(made, nullptr);
            // Uses the made widget's own font, so a difference can only come from the layout.
            const std::optional<float> measured =
                controls::measured_height(*row, static_cast<float>(width), made->font());
            ASSERT_TRUE(measured);
            // Exact on purpose: an error of one pixel per row would move the end of a 600-row list
            // by 600 pixels.
            EXPECT_EQ(*measured, static_cast<float>(made->height()));
        }
    }
}

} // namespace
} // namespace tarvex_toolkit::lists
