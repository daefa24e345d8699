#include "controls/rich_text_view.hpp"

#include "support/reconciled_host.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;

struct Opened {
    std::string url;
};
struct Behind {};
using RichTextViewMessage = std::variant<Opened, Behind>;

Span chip(std::string text, std::string link) {
    Span made = span(std::move(text));
    made.link = std::move(link);
    made.underline = true;
    made.highlight = Color::rgb(0, 0, 1);
    made.highlight_border.radius = Radius::all(3);
    made.padding_x = 2;
    return made;
}

Element<RichTextViewMessage> paragraph() {
    return mouse_area<RichTextViewMessage>(
               rich_text<RichTextViewMessage>(
                   {span("see "), chip("the docs", "https://example.org/docs"), span(" for more")})
                   .id("text")
                   .size(14)
                   .on_link([](std::string url) { return Opened{std::move(url)}; })
                   .into())
        .on_press(Behind{});
}

TEST(RichTextView, LinksSendTheirValueAndOtherPressesPassThrough) {
    testing::ReconciledHost<RichTextViewMessage> host;
    host.show(paragraph());
    auto* text = static_cast<RichTextView*>(host.reconciler().widget_by_id("text"));
    ASSERT_NE(text, nullptr);
    const int middle = text->height() / 2;
    int link_x = -1;
    for (int x = 0; x < text->width() && link_x < 0; ++x) {
        if (text->link_at(QPointF(x, middle))) link_x = x;
    }
    ASSERT_GE(link_x, 0);
    EXPECT_EQ(text->link_at(QPointF(link_x + 5, middle)), "https://example.org/docs");
    EXPECT_FALSE(text->link_at(QPointF(1, middle)));

    host.click(text->mapTo(&host.host(), QPoint(link_x + 5, middle)));
    host.click(text->mapTo(&host.host(), QPoint(1, middle)));
    const auto sent = host.take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::get<Opened>(sent[0]).url, "https://example.org/docs");
    EXPECT_TRUE(std::holds_alternative<Behind>(sent[1]));

    // The chip's highlight is painted behind its padded text.
    const QImage drawn = text->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(link_x + 1, middle), QColor(0, 0, 255));
}

TEST(RichTextView, WrapsToItsWidth) {
    RichTextView view;
    RichTextProps props;
    props.spans = {span("several words that will need more than one line when narrow")};
    props.size = 14;
    view.set_props(props);
    const int one_line = view.heightForWidth(2000);
    EXPECT_GT(view.heightForWidth(80), 2 * one_line);
    props.wrapping = Wrapping::None;
    view.set_props(props);
    EXPECT_FALSE(view.hasHeightForWidth());
}

} // namespace
} // namespace tarvex_toolkit::controls
