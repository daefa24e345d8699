/*
 * Checks how script props become lengths, numbers, colours, alignments and keywords, either as
 * plain values or as bindings to a store cell. The describe overloads flatten a result into short
 * text, so that a table row can pair a script object with one expected string. The fixture's read
 * evaluates the object, builds a PropReader over it with a lookup into a small map of cells, and
 * dispatches on a kind name. Later tests change a cell under a bound prop and call the store-node
 * converters directly.
 */
#include "extension/prop_reader.hpp"

#include "harness.hpp"

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tarvex_widgets::extension {
namespace {

std::string describe(const Length& length) {
    switch (length.kind()) {
    case Length::Kind::Fill:
        return "fill";
    case Length::Kind::Shrink:
        return "shrink";
    case Length::Kind::FillPortion:
        return fmt::format("portion {}", length.portion());
    case Length::Kind::Fixed:
        return fmt::format("px {}", length.value());
    }
    return "?";
}
std::string describe(float number) { return fmt::format("{}", number); }
std::string describe(const Color& color) {
    // Channels are floats from 0 to 1, scaled and rounded here so that 1 prints as 255; alpha is
    // printed unscaled.
    return fmt::format("rgba({},{},{},{})", std::lround(color.r * 255), std::lround(color.g * 255),
                       std::lround(color.b * 255), color.a);
}
std::string describe(Alignment alignment) {
    switch (alignment) {
    case Alignment::Start:
        return "start";
    case Alignment::Center:
        return "center";
    case Alignment::End:
        return "end";
    }
    return "?";
}

// Three outcomes must stay apart: 'absent' means the prop was not accepted, 'bound none' that a
// binding was accepted but has no usable value now, and the rest that there is a value. The float
// overload has to stand above this template, because argument-dependent lookup finds no functions
// for a built-in type.
template <typename T> std::string describe(const std::optional<Bindable<T>>& prop) {
    if (!prop) return "absent";
    const bool bound = std::holds_alternative<BoundProp<T>>(*prop);
    const std::optional<T> value = current_value(*prop);
    return fmt::format("{} {}", bound ? "bound" : "static", value ? describe(*value) : "none");
}
std::string describe(const std::optional<Alignment>& alignment) {
    return alignment ? describe(*alignment) : "absent";
}

std::shared_ptr<BindingCell> cell_holding(StoreNode node) {
    return std::make_shared<BindingCell>(std::make_shared<const StoreNode>(std::move(node)));
}

class PropReaderTest : public ::testing::Test {
protected:
    // Reads the prop `v` of the object `props` (script text) the way `kind` says.
    std::string read(std::string_view kind, std::string_view props) {
        tarvex_jsrt::testing::Entered entered(*runtime_);
        // The parentheses make script such as {v: 1} parse as an object expression, not as a
        // block.
        const auto object = tarvex_jsrt::testing::evaluate(entered, "(" + std::string(props) + ")");
        // The cast below converts nothing, so the kind has to be checked first.
        if (!object->IsObject()) return "not an object";
        const PropReader reader(entered.context, object.As<v8::Object>(), lookup_);
        if (kind == "length") return describe(reader.length("v"));
        if (kind == "plain length") return describe(reader.length("v", Binding::Refused));
        if (kind == "size") return describe(reader.number("v", NumberKind::Size));
        if (kind == "number") return describe(reader.number("v", NumberKind::Any));
        if (kind == "color") return describe(reader.color("v"));
        if (kind == "align_x") return describe(reader.horizontal_alignment("v"));
        if (kind == "align_y") return describe(reader.vertical_alignment("v"));
        if (kind == "keyword") return reader.keyword("v").value_or("absent");
        return "unknown kind";
    }

    // Cells 1 and 2 differ by a leading space, 3 and 4 by holding the number 8 or the text '8',
    // and 6 starts as null. Id 7 has no entry, so the lookup returns null for it and the prop
    // reads as absent.
    std::map<BindingId, std::shared_ptr<BindingCell>> cells_{
        {1, cell_holding(StoreNode("120"))},
        {2, cell_holding(StoreNode(" 120"))},
        {3, cell_holding(StoreNode(std::uint64_t{8}))},
        {4, cell_holding(StoreNode("8"))},
        {5, cell_holding(StoreNode("#ff0000"))},
        {6, cell_holding(StoreNode())},
    };
    BindingLookup lookup_ = [this](BindingId id) -> std::shared_ptr<const BindingCell> {
        auto found = cells_.find(id);
        return found == cells_.end() ? nullptr : found->second;
    };
    boost::asio::io_context io_;
    std::unique_ptr<tarvex_jsrt::runtime::Runtime> runtime_ =
        tarvex_jsrt::testing::make_runtime(io_);
};

// A fallback is JSON text: '30' is a number, a colour name needs inner quotes, and '{oops' does
// not parse, which leaves the binding without a value. It steps in when the cell's value is of the
// wrong kind as well as when it is null. Getters and conversions that throw read as absent.
TEST_F(PropReaderTest, ReadsPlainAndBoundValuesOfEachKind) {
    struct Case {
        std::string_view kind;
        std::string_view props;
        std::string_view expected;
    };
    // Plain text follows JavaScript's number rules: ' 12 ' is 12, '' is 0 and '0x10' is 16. Bound
    // text is stricter, so cell 2's ' 120' gives no length. Lengths and sizes are held between 0
    // and 100000, hence -5 becomes 0 and 1e9 becomes 100000, while NaN and infinities are refused,
    // not clamped. NumberKind::Any keeps -3 but drops 1e39, which does not fit a float. A size
    // takes null as 0 and true as 1; a length refuses both.
    constexpr Case kCases[] = {
        {"length", "{v: 'fill'}", "static fill"},
        {"length", "{v: 'shrink'}", "static shrink"},
        {"length", "{v: 120.5}", "static px 120.5"},
        {"length", "{v: '120'}", "static px 120"},
        {"length", "{v: ' 12 '}", "static px 12"},
        {"length", "{v: ''}", "static px 0"},
        {"length", "{v: '0x10'}", "static px 16"},
        {"length", "{v: 'Fill'}", "absent"},
        {"length", "{v: '12px'}", "absent"},
        {"length", "{v: NaN}", "absent"},
        {"length", "{v: -Infinity}", "absent"},
        {"length", "{v: -5}", "static px 0"},
        {"length", "{v: 1e9}", "static px 100000"},
        {"length", "{v: null}", "absent"},
        {"length", "{v: true}", "absent"},
        {"length", "{}", "absent"},
        {"length", "{v: {toString() { return '5'; }}}", "absent"},
        {"length", "{get v() { throw new Error('getter'); }}", "absent"},
        {"length", "{v: {__tarvexStoreBinding: 1}}", "bound px 120"},
        {"length", "{v: {__tarvexStoreBinding: 2}}", "bound none"},
        {"length", "{v: {__tarvexStoreBinding: 2, fallback: '30'}}", "bound px 30"},
        {"length", "{v: {__tarvexStoreBinding: 2, fallback: '{oops'}}", "bound none"},
        {"length", "{v: {__tarvexStoreBinding: 7}}", "absent"},
        {"length", "{v: {__tarvexStoreBinding: '1'}}", "absent"},
        {"plain length", "{v: {__tarvexStoreBinding: 1}}", "absent"},
        {"plain length", "{v: 40}", "static px 40"},
        {"size", "{v: null}", "static 0"},
        {"size", "{v: '8'}", "static 8"},
        {"size", "{v: true}", "static 1"},
        {"size", "{v: -3}", "static 0"},
        {"size", "{v: 5e5}", "static 100000"},
        {"size", "{v: Infinity}", "absent"},
        {"size", "{v: '8px'}", "absent"},
        {"size", "{}", "absent"},
        {"size", "{v: {valueOf() { throw new Error('no'); }}}", "absent"},
        {"size", "{v: {__tarvexStoreBinding: 3}}", "bound 8"},
        {"size", "{v: {__tarvexStoreBinding: 4}}", "bound none"},
        {"size", "{v: {__tarvexStoreBinding: 4, fallback: '2'}}", "bound 2"},
        {"size", "{v: {__tarvexStoreBinding: 6, fallback: '-4'}}", "bound 0"},
        {"number", "{v: -3}", "static -3"},
        {"number", "{v: 1e39}", "absent"},
        {"color", "{v: '#ff0000'}", "static rgba(255,0,0,1)"},
        {"color", "{v: 'rgba(0, 0, 255, 0.5)'}", "static rgba(0,0,255,0.5)"},
        {"color", "{v: 'nope'}", "absent"},
        {"color", "{v: 123}", "absent"},
        {"color", "{}", "absent"},
        {"color", "{v: {__tarvexStoreBinding: 5}}", "bound rgba(255,0,0,1)"},
        {"color", "{v: {__tarvexStoreBinding: 3, fallback: '\"white\"'}}",
         "bound rgba(255,255,255,1)"},
        {"color", "{v: {__tarvexStoreBinding: 7}}", "absent"},
        {"align_x", "{v: 'right'}", "end"},
        {"align_x", "{v: 'end'}", "end"},
        {"align_x", "{v: 'left'}", "start"},
        {"align_x", "{v: 'top'}", "absent"},
        {"align_x", "{v: 'Left'}", "absent"},
        {"align_y", "{v: 'middle'}", "absent"},
        {"align_y", "{v: 'bottom'}", "end"},
        {"align_y", "{v: 'center'}", "center"},
        {"align_y", "{}", "absent"},
        {"keyword", "{v: 'vertical'}", "vertical"},
        {"keyword", "{v: 5}", "5"},
        {"keyword", "{}", "absent"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(fmt::format("{} {}", c.kind, c.props));
        EXPECT_EQ(read(c.kind, c.props), c.expected);
    }
}

TEST_F(PropReaderTest, BoundPropFollowsItsCellAtEveryRead) {
    std::optional<Bindable<float>> spacing;
    {
        // This scope ends before the checks below, which read the prop after the script context
        // has been left and the reader is gone.
        tarvex_jsrt::testing::Entered entered(*runtime_);
        const auto props = tarvex_jsrt::testing::evaluate(
            entered, "({spacing: Object.freeze({__tarvexStoreBinding: 6, fallback: '4'})})");
        spacing = PropReader(entered.context, props.As<v8::Object>(), lookup_)
                      .number("spacing", NumberKind::Size);
    }
    // An absent prop must stop the test here, as the lines below dereference it.
    ASSERT_TRUE(spacing.has_value());
    EXPECT_EQ(current_value(*spacing), 4.0F) << "nothing published yet: the fallback";
    // The node is swapped inside the existing cell, so the prop gives 12 without being read from
    // script again.
    cells_[6]->store(std::make_shared<const StoreNode>(std::int64_t{12}));
    EXPECT_EQ(current_value(*spacing), 12.0F);
    // Text is not a number for a bound prop, so the fallback of 4 applies again, not the previous
    // 12.
    cells_[6]->store(std::make_shared<const StoreNode>("wide"));
    EXPECT_EQ(current_value(*spacing), 4.0F);
    cells_[6]->store(std::make_shared<const StoreNode>(2.5));
    EXPECT_EQ(current_value(*spacing), 2.5F);
}

TEST(StoreNodeConverters, ReadOnlyTheNodeKindsTheyTake) {
    struct Case {
        StoreNode node;
        std::string length;
        std::string number;
    };
    // Length text must be a whole decimal number with at most one sign and no surrounding space:
    // '+12' is 12, but '+-1' and '0x10' are refused. '-1.5e1' parses as -15 and is then raised to
    // 0. The number converter gives nothing for text, even '120', and does not clamp: -4 stays -4,
    // and 1e12 passes where the length stops at 100000.
    const Case cases[] = {
        {StoreNode(std::uint64_t{120}), "px 120", "120"},
        {StoreNode(std::int64_t{-4}), "px 0", "-4"},
        {StoreNode(1e12), "px 100000", "1000000000000"},
        {StoreNode("fill"), "fill", "none"},
        {StoreNode("shrink"), "shrink", "none"},
        {StoreNode("120"), "px 120", "none"},
        {StoreNode("+12"), "px 12", "none"},
        {StoreNode("-1.5e1"), "px 0", "none"},
        {StoreNode(" 120"), "none", "none"},
        {StoreNode("120 "), "none", "none"},
        {StoreNode("0x10"), "none", "none"},
        {StoreNode("+-1"), "none", "none"},
        {StoreNode("++1"), "none", "none"},
        {StoreNode("INF"), "none", "none"},
        {StoreNode("nan"), "none", "none"},
        {StoreNode(""), "none", "none"},
        {StoreNode(true), "none", "none"},
        {StoreNode(), "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const auto length = length_from_store_node(c.node);
        EXPECT_EQ(length ? describe(*length) : "none", c.length);
        const auto number = number_from_store_node(c.node);
        EXPECT_EQ(number ? describe(*number) : "none", c.number);
    }
    // A colour is read from text, so the number node gives none.
    EXPECT_FALSE(color_from_store_node(StoreNode(std::uint64_t{123})).has_value());
    EXPECT_EQ(color_from_store_node(StoreNode("red")), (Color{1, 0, 0, 1}));
}

} // namespace
} // namespace tarvex_widgets::extension
