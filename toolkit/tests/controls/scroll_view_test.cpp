#include "controls/scroll_view.hpp"

#include "support/reconciled_host.hpp"

#include <QScrollBar>
#include <gtest/gtest.h>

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

} // namespace
} // namespace tarvex_toolkit::controls
