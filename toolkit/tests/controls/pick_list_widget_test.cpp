#include "controls/pick_list_widget.hpp"

#include "support/reconciled_host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;

struct Chosen {
    std::string option;
};
using PickListMessage = std::variant<Chosen>;

Element<PickListMessage> directions(std::optional<std::string> selected, bool enabled) {
    auto list = pick_list<PickListMessage>({"up", "down", "in"}, std::move(selected))
                    .id("dir")
                    .placeholder("return dir");
    if (enabled) list.on_select([](std::string option) { return Chosen{std::move(option)}; });
    return list;
}

TEST(PickListWidget, PickingSendsTheOptionAndTheModelKeepsTheChoice) {
    testing::ReconciledHost<PickListMessage> host;
    host.show(directions(std::nullopt, true));
    auto* list = static_cast<PickListWidget*>(host.reconciler().widget_by_id("dir"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_GT(list->sizeHint().width(), 0);

    emit list->activated(1);
    const auto sent = host.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<Chosen>(sent[0]).option, "down");
    EXPECT_EQ(list->currentIndex(), -1); // until the model picks it

    host.show(directions(std::string("in"), true));
    EXPECT_EQ(list->currentIndex(), 2);
    host.show(directions(std::string("in"), false));
    EXPECT_FALSE(list->isEnabled());
}

TEST(PickListWidget, ItsSizeFollowsItsOptionsAndTextSize) {
    testing::ReconciledHost<PickListMessage> host;
    const auto listed = [](std::vector<std::string> options, double text_size) {
        return Element<PickListMessage>(pick_list<PickListMessage>(std::move(options), std::nullopt)
                                            .id("dir")
                                            .text_size(text_size));
    };
    host.show(listed({"up", "in"}, 14));
    auto* list = static_cast<PickListWidget*>(host.reconciler().widget_by_id("dir"));
    ASSERT_NE(list, nullptr);
    const QSize narrow = list->sizeHint();
    host.show(listed({"up", "in"}, 14));
    EXPECT_EQ(list->sizeHint(), narrow);
    host.show(listed({"up", "in", "northwest and further up"}, 14));
    const QSize wide = list->sizeHint();
    EXPECT_GT(wide.width(), narrow.width()) << "a longer option widens it";
    host.show(listed({"up", "in", "northwest and further up"}, 28));
    EXPECT_GT(list->sizeHint().width(), wide.width());
    EXPECT_GT(list->sizeHint().height(), wide.height()) << "a larger text grows it";
}

} // namespace
} // namespace tarvex_toolkit::controls
