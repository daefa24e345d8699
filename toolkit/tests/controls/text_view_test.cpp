#include "controls/text_view.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex_toolkit::controls {
namespace {

element::TextProps text_of(std::string content, float size) {
    element::TextProps props;
    props.content = std::move(content);
    props.size = size;
    return props;
}

TEST(TextView, NaturalSizeFollowsContentLinesAndLineHeight) {
    TextView view;
    view.set_props(text_of("abc", 20));
    const QSize short_text = view.sizeHint();
    EXPECT_GT(short_text.width(), 0);
    EXPECT_EQ(short_text.height(), 26); // 1.3 × 20

    view.set_props(text_of("abcabcabc", 20));
    EXPECT_GT(view.sizeHint().width(), 2 * short_text.width());

    auto two_lines = text_of("first\nsecond", 20);
    two_lines.line_height = element::LineHeight::absolute(30);
    view.set_props(two_lines);
    EXPECT_EQ(view.sizeHint().height(), 60);
}

TEST(TextView, WrapsLongWordsInsideThemWhenNarrow) {
    TextView view;
    view.set_props(text_of("averyveryverylongwordwithoutanybreak", 16));
    const int one_line = view.heightForWidth(4000);
    EXPECT_GE(view.heightForWidth(40), 3 * one_line);
    auto unwrapped = text_of("averyveryverylongwordwithoutanybreak", 16);
    unwrapped.wrapping = element::Wrapping::None;
    view.set_props(unwrapped);
    EXPECT_FALSE(view.hasHeightForWidth());
}

} // namespace
} // namespace tarvex_toolkit::controls
