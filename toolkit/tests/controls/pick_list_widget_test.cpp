#include "controls/pick_list_widget.hpp"

#include "support/reconciled_host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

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

} // namespace
} // namespace tarvex_toolkit::controls
