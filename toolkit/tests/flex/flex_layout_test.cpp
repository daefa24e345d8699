#include "flex/flex_layout.hpp"

#include "support/reconciled_host.hpp"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tarvex_toolkit::flex
