#pragma once

#include "model/chunked_vector.hpp"

#include <boost/geometry/algorithms/assign.hpp>
#include <boost/geometry/algorithms/comparable_distance.hpp>
#include <boost/geometry/algorithms/covered_by.hpp>
#include <boost/geometry/algorithms/disjoint.hpp>
#include <boost/geometry/algorithms/envelope.hpp>
#include <boost/geometry/algorithms/equals.hpp>
#include <boost/geometry/algorithms/expand.hpp>
#include <boost/geometry/algorithms/intersects.hpp>
#include <boost/geometry/algorithms/within.hpp>
#include <boost/geometry/index/equal_to.hpp>
#include <boost/geometry/index/indexable.hpp>
#include <boost/geometry/index/predicates.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvex_maps::model {

namespace blocked_rtree_detail {

namespace predicates = boost::geometry::index::detail::predicates;

template <typename P> struct IsNearest : std::false_type {};
template <typename G> struct IsNearest<predicates::nearest<G>> : std::true_type {};

template <typename P> struct Spatial : std::false_type {};
template <typename G, typename Tag, bool kNegated>
struct Spatial<predicates::spatial_predicate<G, Tag, kNegated>> : std::true_type {
    using tag = Tag;
    static constexpr bool negated = kNegated;
};

} // namespace blocked_rtree_detail

/// A spatial index in blocks of about `kBlock` nearby items, each block a flat list that
/// copies of the index share, and the blocks themselves in shared groups of about `kGroup`:
/// copying costs one count per group, and a change copies the one group and the one block it
/// falls in (plain copies) and adds or takes out in place. Queries look through the groups,
/// then the blocks, whose boxes can hold an answer. Answers the R-tree's spatial (intersects,
/// covered_by, within, disjoint) and nearest queries, size, bounds and iteration.
template <typename Value, typename Box, std::size_t kBlock = 512, std::size_t kGroup = 16>
class BlockedRTree {
public:
    using value_type = Value;
    using size_type = std::size_t;

private:
    using Items = std::vector<Value>;
    using Coordinate = typename boost::geometry::coordinate_type<Box>::type;
    // Items in the order of their boxes' left edges; `reach` is at least the widest box, so
    // a box query looks only at items whose left edge lies within reach of its own.
    struct Block {
        Box box;
        std::shared_ptr<Items> items;
        double reach = 0;
    };
    using Blocks = std::vector<Block>;
    // `box` is exactly that of its blocks.
    struct Group {
        Box box;
        std::shared_ptr<Blocks> blocks;
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        using pointer = const Value*;
        using reference = const Value&;

        const_iterator() = default;
        reference operator*() const { return (*(*(*groups_)[group_].blocks)[block_].items)[item_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            ++item_;
            settle();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.group_ == b.group_ && a.block_ == b.block_ && a.item_ == b.item_;
        }

    private:
        friend class BlockedRTree;
        const_iterator(const std::vector<Group>* groups, std::size_t group)
            : groups_(groups), group_(group) {
            settle();
        }
        void settle() {
            while (group_ < groups_->size()) {
                const Blocks& blocks = *(*groups_)[group_].blocks;
                if (block_ == blocks.size()) {
                    ++group_;
                    block_ = 0;
                } else if (item_ == blocks[block_].items->size()) {
                    ++block_;
                    item_ = 0;
                } else {
                    return;
                }
            }
        }

        const std::vector<Group>* groups_ = nullptr;
        std::size_t group_ = 0;
        std::size_t block_ = 0;
        std::size_t item_ = 0;
    };
    using iterator = const_iterator;

    BlockedRTree() = default;

    /// Packs `items` into blocks of nearby items.
    explicit BlockedRTree(std::vector<Value> items) {
        size_ = items.size();
        if (items.empty()) return;
        Blocks blocks;
        if (items.size() <= kBlock) {
            add_block(blocks, 0, items.begin(), items.end());
            add_groups(std::move(blocks));
            return;
        }
        // Sort-tile: slabs along x, blocks along y within each slab.
        const auto block_count = (items.size() + kBlock - 1) / kBlock;
        const auto slabs = static_cast<std::size_t>(std::ceil(std::sqrt(double(block_count))));
        const std::size_t per_slab = slabs * kBlock;
        std::ranges::sort(
            items, [](const Value& a, const Value& b) { return centre<0>(a) < centre<0>(b); });
        for (std::size_t start = 0; start < items.size(); start += per_slab) {
            const auto slab_end = items.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(items.size(), start + per_slab));
            const auto slab_begin = items.begin() + static_cast<std::ptrdiff_t>(start);
            std::sort(slab_begin, slab_end,
                      [](const Value& a, const Value& b) { return centre<1>(a) < centre<1>(b); });
            for (auto first = slab_begin; first != slab_end;) {
                const auto last =
                    first +
                    std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(kBlock), slab_end - first);
                add_block(blocks, blocks.size(), first, last);
                first = last;
            }
        }
        // Blocks follow one another along each slab, so neighbours in the list lie near.
        add_groups(std::move(blocks));
    }

    [[nodiscard]] size_type size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] const_iterator begin() const { return {&groups_, 0}; }
    [[nodiscard]] const_iterator end() const { return {&groups_, groups_.size()}; }

    /// The box of every item; an inverted box (the R-tree's empty box) when there is none.
    [[nodiscard]] Box bounds() const {
        if (groups_.empty()) {
            Box none;
            boost::geometry::assign_inverse(none);
            return none;
        }
        Box all = groups_.front().box;
        for (const Group& group : groups_) {
            boost::geometry::expand(all, group.box);
        }
        return all;
    }

    /// The R-tree's `query`: the items a spatial or a nearest predicate picks, written to
    /// `out`; how many. Nearest items come nearest first.
    template <typename Predicates, typename Out>
    size_type query(const Predicates& predicates, Out out) const {
        using namespace blocked_rtree_detail;
        if constexpr (IsNearest<Predicates>::value) {
            return nearest(predicates.point_or_relation, predicates.count, out);
        } else {
            static_assert(Spatial<Predicates>::value, "a spatial or a nearest predicate");
            size_type found = 0;
            Box wanted;
            boost::geometry::envelope(predicates.geometry, wanted);
            const double left = boost::geometry::get<boost::geometry::min_corner, 0>(wanted);
            const double right = boost::geometry::get<boost::geometry::max_corner, 0>(wanted);
            for (const Group& group : groups_) {
                if (!block_may_hold(predicates, group.box)) continue;
                for (const Block& block : *group.blocks) {
                    if (!block_may_hold(predicates, block.box)) continue;
                    const Items& items = *block.items;
                    auto it = items.begin();
                    auto last = items.end();
                    if constexpr (kPrunes<Predicates>) {
                        // One step lower, so rounding cannot pass over a box that just reaches.
                        const double from = std::nextafter(left - block.reach, -HUGE_VAL);
                        it = std::ranges::lower_bound(items, from, {}, &left_at);
                        last = std::ranges::upper_bound(it, items.end(), right, {}, &left_at);
                    }
                    for (; it != last; ++it) {
                        if (!matches(predicates, indexable(*it))) continue;
                        *out++ = *it;
                        ++found;
                    }
                }
            }
            return found;
        }
    }

    void insert(Value value) {
        const Box box = box_of(value);
        if (groups_.empty()) {
            Blocks first;
            first.push_back({box, std::make_shared<Items>()});
            add_groups(std::move(first));
        }
        const auto [g, b] = block_for(box);
        Blocks& blocks = owned_copy(groups_[g].blocks);
        Block& block = blocks[b];
        Items& items = owned_copy(block.items);
        const Coordinate left = left_of(value);
        items.insert(std::ranges::upper_bound(items, left, {}, &left_of), std::move(value));
        block.reach = std::max(block.reach, width_of(box));
        boost::geometry::expand(block.box, box);
        boost::geometry::expand(groups_[g].box, box);
        ++size_;
        if (items.size() > 2 * kBlock) split(g, b);
    }

    /// Takes out one item equal to `value`; whether there was one.
    bool remove(const Value& value) {
        const std::optional<Place> place = locate(value);
        if (!place) return false;
        const auto [g, b, at] = *place;
        const Box box = box_of(value);
        Blocks& blocks = owned_copy(groups_[g].blocks);
        Items& items = owned_copy(blocks[b].items);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
        --size_;
        if (items.empty()) {
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(b));
        } else if (!boost::geometry::covered_by(box, inner_of(blocks[b].box))) {
            // The item lay on the block's edge: the box may shrink.
            blocks[b].box = box_of_items(items.begin(), items.end());
        } else {
            return true;
        }
        if (blocks.empty()) {
            groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(g));
        } else {
            groups_[g].box = box_of_blocks(blocks);
        }
        return true;
    }

    /// Puts `now` in place of one item equal to `old`; whether there was one (else `now` is
    /// not added). When both have one box the item keeps its block and its order, so no item
    /// moves; otherwise it is a remove and an insert.
    bool replace(const Value& old, Value now) {
        if (!boost::geometry::equals(box_of(old), box_of(now))) {
            if (!remove(old)) return false;
            insert(std::move(now));
            return true;
        }
        const std::optional<Place> place = locate(old);
        if (!place) return false;
        Blocks& blocks = owned_copy(groups_[place->group].blocks);
        owned_copy(blocks[place->block].items)[place->item] = std::move(now);
        return true;
    }

private:
    struct Place {
        std::size_t group;
        std::size_t block;
        std::size_t item;
    };

    // Where one item equal to `value` stands, if any.
    [[nodiscard]] std::optional<Place> locate(const Value& value) const {
        const Box box = box_of(value);
        const boost::geometry::index::equal_to<Value> same;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            if (!boost::geometry::covered_by(box, groups_[g].box)) continue;
            const Blocks& held = *groups_[g].blocks;
            for (std::size_t b = 0; b < held.size(); ++b) {
                if (!boost::geometry::covered_by(box, held[b].box)) continue;
                const Items& items = *held[b].items;
                const auto [first, last] =
                    std::ranges::equal_range(items, left_of(value), {}, &left_of);
                const auto found =
                    std::find_if(first, last, [&](const Value& kept) { return same(kept, value); });
                if (found == last) continue;
                return Place{g, b, static_cast<std::size_t>(found - items.begin())};
            }
        }
        return std::nullopt;
    }

    static decltype(auto) indexable(const Value& value) {
        return boost::geometry::index::indexable<Value>{}(value);
    }

    static Coordinate left_of(const Value& value) {
        return boost::geometry::get<boost::geometry::min_corner, 0>(box_of(value));
    }
    static double left_at(const Value& value) { return left_of(value); }
    static double width_of(const Box& box) {
        return double(boost::geometry::get<boost::geometry::max_corner, 0>(box)) -
               double(boost::geometry::get<boost::geometry::min_corner, 0>(box));
    }

    // Whether a query keeps to the items whose boxes meet its own.
    template <typename Predicates>
    static constexpr bool kPrunes = [] {
        using Traits = blocked_rtree_detail::Spatial<Predicates>;
        namespace p = blocked_rtree_detail::predicates;
        using Tag = typename Traits::tag;
        return !Traits::negated &&
               (std::is_same_v<Tag, p::intersects_tag> || std::is_same_v<Tag, p::covered_by_tag> ||
                std::is_same_v<Tag, p::within_tag>);
    }();

    template <std::size_t kAxis> static double centre(const Value& value) {
        const Box box = box_of(value);
        return (double(boost::geometry::get<boost::geometry::min_corner, kAxis>(box)) +
                double(boost::geometry::get<boost::geometry::max_corner, kAxis>(box))) /
               2;
    }

    static Box box_of(const Value& value) {
        Box box;
        boost::geometry::envelope(indexable(value), box);
        return box;
    }

    template <typename It> static Box box_of_items(It first, It last) {
        Box box = box_of(*first);
        for (; first != last; ++first) {
            boost::geometry::expand(box, box_of(*first));
        }
        return box;
    }

    // The box without its edges (empty along an axis of no width).
    static Box inner_of(const Box& box) {
        namespace bg = boost::geometry;
        Box inner = box;
        const auto nudge = [](Coordinate value, Coordinate toward) {
            return std::nextafter(value, toward);
        };
        bg::set<bg::min_corner, 0>(
            inner, nudge(bg::get<bg::min_corner, 0>(box), bg::get<bg::max_corner, 0>(box)));
        bg::set<bg::min_corner, 1>(
            inner, nudge(bg::get<bg::min_corner, 1>(box), bg::get<bg::max_corner, 1>(box)));
        bg::set<bg::max_corner, 0>(
            inner, nudge(bg::get<bg::max_corner, 0>(box), bg::get<bg::min_corner, 0>(box)));
        bg::set<bg::max_corner, 1>(
            inner, nudge(bg::get<bg::max_corner, 1>(box), bg::get<bg::min_corner, 1>(box)));
        return inner;
    }

    static double area(const Box& box) {
        namespace bg = boost::geometry;
        return (double(bg::get<bg::max_corner, 0>(box)) - double(bg::get<bg::min_corner, 0>(box))) *
               (double(bg::get<bg::max_corner, 1>(box)) - double(bg::get<bg::min_corner, 1>(box)));
    }

    // Whether a block of box `box` can hold an item the predicate picks.
    template <typename Predicates>
    static bool block_may_hold(const Predicates& predicates, const Box& box) {
        if constexpr (kPrunes<Predicates>) {
            return boost::geometry::intersects(box, predicates.geometry);
        } else {
            return true;
        }
    }

    template <typename Predicates, typename Indexable>
    static bool matches(const Predicates& predicates, const Indexable& item) {
        using Traits = blocked_rtree_detail::Spatial<Predicates>;
        namespace p = blocked_rtree_detail::predicates;
        using Tag = typename Traits::tag;
        bool picked = false;
        if constexpr (std::is_same_v<Tag, p::intersects_tag>) {
            picked = boost::geometry::intersects(item, predicates.geometry);
        } else if constexpr (std::is_same_v<Tag, p::covered_by_tag>) {
            picked = boost::geometry::covered_by(item, predicates.geometry);
        } else if constexpr (std::is_same_v<Tag, p::within_tag>) {
            picked = boost::geometry::within(item, predicates.geometry);
        } else if constexpr (std::is_same_v<Tag, p::disjoint_tag>) {
            picked = boost::geometry::disjoint(item, predicates.geometry);
        } else {
            static_assert(std::is_same_v<Tag, p::intersects_tag>,
                          "intersects, covered_by, within or disjoint");
        }
        return picked != Traits::negated;
    }

    // A block of the items, put in `blocks` at `at`.
    template <typename It>
    static void add_block(Blocks& blocks, std::size_t at, It first, It last) {
        auto items =
            std::make_shared<Items>(std::make_move_iterator(first), std::make_move_iterator(last));
        std::ranges::stable_sort(*items, {}, &left_of);
        double reach = 0;
        for (const Value& value : *items) {
            reach = std::max(reach, width_of(box_of(value)));
        }
        blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(at),
                      Block{box_of_items(items->begin(), items->end()), std::move(items), reach});
    }

    static Box box_of_blocks(const Blocks& blocks) {
        Box box = blocks.front().box;
        for (const Block& block : blocks) {
            boost::geometry::expand(box, block.box);
        }
        return box;
    }

    // Appends `blocks` as groups of `kGroup`.
    void add_groups(Blocks blocks) {
        for (std::size_t start = 0; start < blocks.size(); start += kGroup) {
            const auto first = blocks.begin() + static_cast<std::ptrdiff_t>(start);
            const auto last = blocks.begin() +
                              static_cast<std::ptrdiff_t>(std::min(blocks.size(), start + kGroup));
            auto held = std::make_shared<Blocks>(std::make_move_iterator(first),
                                                 std::make_move_iterator(last));
            groups_.push_back({box_of_blocks(*held), std::move(held)});
        }
    }

    // The group and block that hold the box already, else the block it widens least.
    [[nodiscard]] std::pair<std::size_t, std::size_t> block_for(const Box& box) const {
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            if (!boost::geometry::covered_by(box, groups_[g].box)) continue;
            const Blocks& blocks = *groups_[g].blocks;
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                if (boost::geometry::covered_by(box, blocks[b].box)) return {g, b};
            }
        }
        std::pair<std::size_t, std::size_t> best{0, 0};
        double best_growth = -1;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            const Blocks& blocks = *groups_[g].blocks;
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                Box grown = blocks[b].box;
                boost::geometry::expand(grown, box);
                const double growth = area(grown) - area(blocks[b].box);
                if (best_growth < 0 || growth < best_growth) {
                    best = {g, b};
                    best_growth = growth;
                }
            }
        }
        return best;
    }

    // An overfull block becomes two halves along its wider side, and an overfull group two
    // groups of halves. The group is owned already.
    void split(std::size_t group, std::size_t block) {
        Blocks& blocks = *groups_[group].blocks;
        Items items = *blocks[block].items; // copied: another index may share the block
        namespace bg = boost::geometry;
        const Box& box = blocks[block].box;
        const bool along_x = bg::get<bg::max_corner, 0>(box) - bg::get<bg::min_corner, 0>(box) >=
                             bg::get<bg::max_corner, 1>(box) - bg::get<bg::min_corner, 1>(box);
        std::ranges::sort(items, [along_x](const Value& a, const Value& b) {
            return along_x ? centre<0>(a) < centre<0>(b) : centre<1>(a) < centre<1>(b);
        });
        const auto middle = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
        blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(block));
        add_block(blocks, block, middle, items.end());
        add_block(blocks, block, items.begin(), middle);
        if (blocks.size() <= 2 * kGroup) return;
        const auto half = blocks.begin() + static_cast<std::ptrdiff_t>(blocks.size() / 2);
        auto upper = std::make_shared<Blocks>(std::make_move_iterator(half),
                                              std::make_move_iterator(blocks.end()));
        blocks.erase(half, blocks.end());
        groups_[group].box = box_of_blocks(blocks);
        Group next{box_of_blocks(*upper), std::move(upper)};
        groups_.insert(groups_.begin() + static_cast<std::ptrdiff_t>(group) + 1, std::move(next));
    }

    template <typename Point, typename Out>
    size_type nearest(const Point& point, std::size_t count, Out out) const {
        namespace bg = boost::geometry;
        if (count == 0 || groups_.empty()) return 0;
        // Groups, then their blocks, nearest first, taken off a heap only as far as the
        // answer needs: a group is never farther than a block in it.
        struct Near {
            double distance;
            const Group* group;
            const Block* block;
        };
        std::vector<Near> order;
        order.reserve(groups_.size() + kGroup);
        for (const Group& group : groups_) {
            order.push_back({double(bg::comparable_distance(point, group.box)), &group, nullptr});
        }
        const auto farther = [](const Near& a, const Near& b) { return a.distance > b.distance; };
        std::ranges::make_heap(order, farther);
        std::vector<std::pair<double, const Value*>> best;
        best.reserve(count + 1);
        const auto full = [&] { return best.size() == count; };
        const auto consider = [&](const Value& value) {
            const double d = double(bg::comparable_distance(point, indexable(value)));
            if (full() && d >= best.back().first) return;
            const auto at =
                std::ranges::upper_bound(best, d, {}, &std::pair<double, const Value*>::first);
            best.insert(at, {d, &value});
            if (best.size() > count) best.pop_back();
        };
        // Comparable distances are squared: an item `dx` away along x is at least dx² away.
        // A little slack, as the distances are rounded.
        const auto beyond = [&](double dx) {
            return full() && dx > 0 && dx * dx > best.back().first * (1 + 1e-5);
        };
        const double x = bg::get<0>(point);
        while (!order.empty()) {
            std::ranges::pop_heap(order, farther);
            const auto [distance, group, block] = order.back();
            order.pop_back();
            if (full() && distance > best.back().first) break;
            if (group != nullptr) {
                for (const Block& held : *group->blocks) {
                    order.push_back(
                        {double(bg::comparable_distance(point, held.box)), nullptr, &held});
                    std::ranges::push_heap(order, farther);
                }
                continue;
            }
            const Items& items = *block->items;
            const auto middle = std::ranges::lower_bound(items, x, {}, &left_at);
            for (auto it = middle; it != items.end() && !beyond(left_at(*it) - x); ++it) {
                consider(*it);
            }
            for (auto it = middle; it != items.begin();) {
                --it;
                if (beyond(x - left_at(*it) - block->reach)) break;
                consider(*it);
            }
        }
        for (const auto& [distance, value] : best) {
            *out++ = *value;
        }
        return best.size();
    }

    std::vector<Group> groups_;
    size_type size_ = 0;
};

} // namespace tarvex_maps::model
