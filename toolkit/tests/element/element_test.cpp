/*
 * Checks element trees as plain data, with no widgets involved. Builders such as column and button
 * produce nodes, and the search helpers find a node and call its handlers to get the message it
 * would send. Mapping a child's tree into a parent's message type has to keep those handlers
 * working, with the lifting functions applied on the way out. The rest covers the limits put on
 * lengths and colours, and how a layout's size follows its children.
 */
#include "element/element.hpp"

#include "element/inspect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

namespace tarvex_toolkit::element {
namespace {

struct Typed {
    std::string text;
};
struct Pressed {};
using ChildMessage = std::variant<Typed, Pressed>;

struct FromChild {
    int pane;
    ChildMessage inner;
};
using ParentMessage = std::variant<FromChild>;

// A small view with a message type of its own, for mapping into a parent. When can_press is false
// the button gets no message at all, which is how it is disabled.
Element<ChildMessage> child_view(bool can_press) {
    return column<ChildMessage>({
        text("Name"),
        text_input<ChildMessage>("name", "ann")
            .id("name-input")
            .on_input([](std::string value) { return Typed{std::move(value)}; })
            .into(),
        button<ChildMessage>(text("Save"))
            .id("save")
            .on_press_maybe(can_press ? std::optional<ChildMessage>(Pressed{}) : std::nullopt)
            .into(),
    });
}

TEST(Length, ValuesFromOutsideNeverReachQtOutOfRange) {
    struct Case {
        double pixels;
        Length expected;
    };
    // Negative sizes become 0 and huge ones stop at 1 << 24, or 16777216. NaN and infinity have no
    // usable size, so they become shrink instead of a fixed length.
    const Case cases[] = {
        {24, Length::fixed(24)},
        {-3, Length::fixed(0)},
        {std::nan(""), Length::shrink()},
        {std::numeric_limits<double>::infinity(), Length::shrink()},
        {1e300, Length::fixed(1 << 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        EXPECT_EQ(Length::fixed(c.pixels), c.expected);
    }
    EXPECT_TRUE(Length::fixed(-1).is_zero());
    // A portion of 0 is raised to 1.
    EXPECT_EQ(Length::fill_portion(0).portion(), 1);
}

TEST(Element, ShrinkingLayoutsBecomeFluidWhereAChildFills) {
    using M = Pressed;
    // The spacer fills horizontally, so the row's width turns from shrink to fill while its height
    // stays as it was.
    const Element<M> filling_row = row<M>({text("a"), horizontal_space()});
    EXPECT_EQ(filling_row.node().width, fill);
    EXPECT_EQ(filling_row.node().height, shrink);

    const Element<M> fixed_child = column<M>({space(Length::fixed(10), Length::fixed(40))});
    EXPECT_EQ(fixed_child.node().width, shrink);
    EXPECT_EQ(fixed_child.node().height, shrink);

    // The parent learns that a child fills, but not its share: a portion of 3 inside still gives a
    // plain fill outside.
    const Element<M> portion = container<M>(space(fill_portion(3), shrink));
    EXPECT_EQ(portion.node().width, fill);

    // An explicit size set after the children wins over the hint.
    const Element<M> capped = row<M>({horizontal_space()}).width(Length::fixed(120));
    EXPECT_EQ(capped.node().width, Length::fixed(120));

    // A scrollable follows a filling child only on the axis it does not scroll.
    const Element<M> scroll = scrollable<M>(column<M>({horizontal_space(), vertical_space()}));
    EXPECT_EQ(scroll.node().width, fill);
    EXPECT_EQ(scroll.node().height, shrink);

    // A stack takes its size from its first layer only.
    const Element<M> layers = stack<M>({text("base"), space(fill, fill)});
    EXPECT_EQ(layers.node().width, shrink);
}

TEST(Element, SettingAPropertyAfterConversionLeavesTheElementUnchanged) {
    Text label = text("before");
    // The conversion leaves built with a state of its own, so the later size reaches label and not
    // the element already made.
    const Element<Pressed> built = label;
    label.size(30);
    EXPECT_FALSE(props_of<TextProps>(built.node()).size.has_value());
    EXPECT_EQ(props_of<TextProps>(label.node()).size, 30.0f);
}

TEST(Element, ControlsWithoutAHandlerSendNothing) {
    const Element<ChildMessage> enabled = child_view(true);
    const Element<ChildMessage> disabled = child_view(false);
    EXPECT_TRUE(std::holds_alternative<Pressed>(*find_by_id(enabled, "save").message()));
    EXPECT_FALSE(find_by_id(disabled, "save").message());
    EXPECT_FALSE(find_by_id(disabled, "missing"));
    // A search that finds nothing returns an empty result that can still be asked for a message
    // and answers with none, so calls can be chained without a check.
    EXPECT_FALSE(find_by_id(disabled, "missing").message());

    // This input has a value but no on_input handler, so simulated typing yields no message.
    const Element<ChildMessage> read_only =
        text_input<ChildMessage>("key", "secret").id("key").selectable();
    EXPECT_FALSE(find_by_id(read_only, "key").input("x"));
}

TEST(Element, MapLiftsEveryMessageOfTheSubtree) {
    const Element<ParentMessage> parent = column<ParentMessage>({
        child_view(true).map([](ChildMessage m) {
            return FromChild{1, std::move(m)};
        }),
        child_view(true)
            .map([](ChildMessage m) {
                return FromChild{2, std::move(m)};
            })
            .map([](ParentMessage m) { return m; }),
    });

    // Both panes hold the same id; matches come in tree order, so inputs[1] belongs to pane 2.
    const auto inputs = find_all(parent, [](const Node& node) { return node.id == "name-input"; });
    ASSERT_EQ(inputs.size(), 2u);
    const auto second = std::get<FromChild>(*inputs[1].input("bob"));
    EXPECT_EQ(second.pane, 2);
    EXPECT_EQ(std::get<Typed>(second.inner).text, "bob");

    // Of the two Save buttons the first in the tree is returned, hence pane 1.
    const auto press = std::get<FromChild>(*find_by_text(parent, "Save").message());
    EXPECT_EQ(press.pane, 1);
    EXPECT_TRUE(std::holds_alternative<Pressed>(press.inner));
    // The button's label counts as text, while the input's value "ann" does not.
    EXPECT_EQ(texts(parent), (std::vector<std::string>{"Name", "Save", "Name", "Save"}));
}

TEST(Element, FoundChildrenSkipMapsAndKeepTheirFunctions) {
    const Element<ParentMessage> parent = row<ParentMessage>({
        text("title"),
        child_view(true).map([](ChildMessage m) {
            return FromChild{7, std::move(m)};
        }),
    });
    // A predicate that accepts everything stops at the first node visited, the root row.
    const Found<ParentMessage> root = find_first(parent, [](const Node&) { return true; });
    const auto children = root.children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].text(), "title");
    // The map around the second child does not show up as a node of its own, but its function
    // still applies: the message found below it arrives with pane 7.
    EXPECT_EQ(children[1].kind(), Kind::Column);
    const auto nested = children[1].find_by_id("save").message();
    ASSERT_TRUE(nested);
    EXPECT_EQ(std::get<FromChild>(*nested).pane, 7);
}

TEST(Element, KeyedColumnKeepsOneKeyPerChild) {
    // Keys sit in a list beside the children, so both must grow together with each push.
    const Element<Pressed> list = keyed_column<Pressed>().push("a", text("A")).push("b", text("B"));
    EXPECT_EQ(props_of<ColumnProps>(list.node()).keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list.node().children.size(), 2u);
}

TEST(Color, ChannelsAreClampedAndNanIsZero) {
    EXPECT_EQ(Color::rgba(2, -1, std::nan(""), 0.5), (Color{1, 0, 0, 0.5}));
    // The middle byte 0x80 is 128, so green becomes 128 / 255, about 0.502.
    EXPECT_EQ(Color::from_hex(0xff8000), Color::rgba(1, 128 / 255.0, 0, 1));
    EXPECT_EQ(Color::black().lighten(0.5), Color::rgba(0.5, 0.5, 0.5, 1));
    // White's alpha of 1 is scaled to 0.4, and the second stop's offset of 2 is clamped to 1, the
    // end of the gradient.
    const Background faded =
        scale_alpha(LinearGradient{}.add_stop(0, Color::white()).add_stop(2, Color::black()), 0.4);
    const auto& stops = std::get<LinearGradient>(faded).stops;
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_FLOAT_EQ(stops[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(stops[1].offset, 1.0f);
}

} // namespace
} // namespace tarvex_toolkit::element
