#pragma once

#include "element/element.hpp"
#include "lists/row_list.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace tarvex_toolkit::lists {

/// Rows `[first, last)` of `rows` as the keyed column a lazy column holds: a row that stays in
/// view across a scroll keeps its widgets, whatever else comes and goes.
[[nodiscard]] element::NodePtr lazy_rows_node(const element::LazyRows& rows, float spacing,
                                              std::size_t first, std::size_t last);

/// How many rows, from the first, the guesses say fill `room` at `width`.
[[nodiscard]] std::size_t rows_filling(const element::LazyRows& rows, float spacing, float width,
                                       float room);

/// The width a lazy column guesses for before it was laid out (a view inspected without a
/// display, the first frame).
inline constexpr float kUnsizedWidth = 800;

namespace detail {
/// Rows built by a function, each once, on the GUI thread.
class BuiltRows final : public element::LazyRows {
public:
    BuiltRows(std::size_t count, std::function<element::NodePtr(std::size_t)> build, float guess)
        : build_(std::move(build)), guess_(guess), built_(count) {}
    std::size_t size() const override { return built_.size(); }
    element::NodePtr row(std::size_t index) const override {
        if (!built_[index]) built_[index] = build_(index);
        return built_[index];
    }
    float estimate(std::size_t, float) const override { return guess_; }

private:
    std::function<element::NodePtr(std::size_t)> build_;
    float guess_;
    mutable std::vector<element::NodePtr> built_;
};
} // namespace detail

/// `count` rows, row `index` being `row(index)`, guessed `guess` pixels tall before measured.
/// `row` is called as the rows come into view, after the view returned: it owns what it reads.
template <typename M, typename Row>
requires std::invocable<const Row&, std::size_t>
std::shared_ptr<const element::LazyRows> rows_of(std::size_t count, Row row, float guess) {
    return std::make_shared<const detail::BuiltRows>(
        count,
        [row = std::move(row)](std::size_t index) {
            return element::Element<M>(row(index)).shared_node();
        },
        guess);
}

/// A column of many rows that makes only those an enclosing scrollable shows, as `row_list`
/// does for a list with a scroll bar of its own: the rows in view and half a view either side
/// are built and made, the others are measured from their elements (`controls::measured_height`)
/// and stand as room, so a column of ten thousand rows costs what a screenful does. It fills
/// the width it is given and is as tall as all its rows. The element holds the rows of a first
/// screenful, where a view's tests find them; the widget builds those in view again as its
/// place in the scrollable moves. Keep `rows` across views (one object for the same rows) and
/// the widget keeps what it measured.
template <typename M>
element::Element<M> lazy_column(std::shared_ptr<const element::LazyRows> rows, float spacing) {
    const std::size_t last = rows_filling(*rows, spacing, kUnsizedWidth, kUnsizedRoom);
    auto node = std::make_shared<element::Node>();
    node->width = element::fill;
    node->children.push_back(lazy_rows_node(*rows, spacing, 0, last));
    node->props = element::LazyColumnProps{
        .rows = std::move(rows), .spacing = spacing, .first = 0, .last = last};
    return element::Element<M>(std::move(node));
}

} // namespace tarvex_toolkit::lists
