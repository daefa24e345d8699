#pragma once

#include "mapper/chunked_vector.hpp"

#include <boost/geometry/algorithms/comparable_distance.hpp>
#include <boost/geometry/algorithms/covered_by.hpp>
#include <boost/geometry/algorithms/envelope.hpp>
#include <boost/geometry/algorithms/equals.hpp>
#include <boost/geometry/algorithms/expand.hpp>
#include <boost/geometry/algorithms/intersects.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvex_cloud::mapper {

namespace blocked_rtree_detail {

namespace predicates = boost::geometry::index::detail::predicates;

template <typename P> struct IsNearest : std::false_type {};
template <typename G> struct IsNearest<predicates::nearest<G>> : std::true_type {};

template <typename P> struct IsIntersects : std::false_type {};
template <typename G>
struct IsIntersects<predicates::spatial_predicate<G, predicates::intersects_tag, false>>
    : std::true_type {};

} // namespace blocked_rtree_detail

/// A spatial index in blocks of about `kBlock` items, each block an R-tree that copies of the
/// index share: copying costs one count per block, and a change copies the one block it falls
/// in. Queries ask the blocks whose boxes can hold an answer. Answers the R-tree's box and
/// nearest queries, size, bounds and iteration; the blocks are bulk-loaded.
template <typename Value, typename Box, std::size_t kBlock = 1024> class BlockedRTree {
public:
    using Tree = boost::geometry::index::rtree<Value, boost::geometry::index::rstar<16>>;
    using value_type = Value;
    using size_type = std::size_t;

private:
    struct Block {
        Box box;
        std::shared_ptr<Tree> tree;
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
        reference operator*() const { return *item_; }
        pointer operator->() const { return &*item_; }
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
            if (a.block_ != b.block_) return false;
            return a.block_ == a.blocks_->size() || a.item_ == b.item_;
        }

    private:
        friend class BlockedRTree;
        const_iterator(const std::vector<Block>* blocks, std::size_t block)
            : blocks_(blocks), block_(block) {
            if (block_ < blocks_->size()) item_ = (*blocks_)[block_].tree->begin();
            settle();
        }
        void settle() {
            while (block_ < blocks_->size() && item_ == (*blocks_)[block_].tree->end()) {
                if (++block_ < blocks_->size()) item_ = (*blocks_)[block_].tree->begin();
            }
        }

        const std::vector<Block>* blocks_ = nullptr;
        std::size_t block_ = 0;
        typename Tree::const_iterator item_;
    };
    using iterator = const_iterator;

    BlockedRTree() = default;

    /// Packs `items` into blocks of nearby items, each bulk-loaded.
    explicit BlockedRTree(std::vector<Value> items) {
        size_ = items.size();
        if (items.empty()) return;
        if (items.size() <= kBlock) {
            add_block(items.begin(), items.end());
            return;
        }
        // Sort-tile: slabs along x, blocks along y within each slab.
        const auto blocks = (items.size() + kBlock - 1) / kBlock;
        const auto slabs = static_cast<std::size_t>(std::ceil(std::sqrt(double(blocks))));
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
                add_block(first, last);
                first = last;
            }
        }
    }

    [[nodiscard]] size_type size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] const_iterator begin() const { return {&blocks_, 0}; }
    [[nodiscard]] const_iterator end() const { return {&blocks_, blocks_.size()}; }

    /// The box of every item; the R-tree's empty box when there is none.
    [[nodiscard]] Box bounds() const {
        if (blocks_.empty()) {
            static const Tree kEmpty;
            return kEmpty.bounds();
        }
        Box all = blocks_.front().box;
        for (const Block& block : blocks_) {
            boost::geometry::expand(all, block.box);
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
            size_type found = 0;
            for (const Block& block : blocks_) {
                if constexpr (IsIntersects<Predicates>::value) {
                    if (!boost::geometry::intersects(block.box, predicates.geometry)) continue;
                }
                found += block.tree->query(predicates, out);
            }
            return found;
        }
    }

    void insert(Value value) {
        const Box box = box_of(value);
        if (blocks_.empty()) {
            blocks_.push_back({box, std::make_shared<Tree>()});
        }
        // The block that holds the box already, else the one it widens least.
        std::size_t best = 0;
        double best_growth = -1;
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            if (boost::geometry::covered_by(box, blocks_[b].box)) {
                best = b;
                best_growth = 0;
                break;
            }
            Box grown = blocks_[b].box;
            boost::geometry::expand(grown, box);
            const double growth = area(grown) - area(blocks_[b].box);
            if (best_growth < 0 || growth < best_growth) {
                best = b;
                best_growth = growth;
            }
        }
        Tree& tree = owned(best);
        tree.insert(std::move(value));
        boost::geometry::expand(blocks_[best].box, box);
        ++size_;
        if (tree.size() > 2 * kBlock) split(best);
    }

    /// Takes out one item equal to `value`; whether there was one.
    bool remove(const Value& value) {
        const Box box = box_of(value);
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            if (!boost::geometry::covered_by(box, blocks_[b].box)) continue;
            if (blocks_[b].tree->count(value) == 0) continue;
            Tree& tree = owned(b);
            tree.remove(value);
            --size_;
            if (tree.empty()) {
                blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
            } else {
                blocks_[b].box = tree.bounds();
            }
            return true;
        }
        return false;
    }

private:
    template <std::size_t kAxis> static double centre(const Value& value) {
        const Box box = box_of(value);
        return (double(boost::geometry::get<boost::geometry::min_corner, kAxis>(box)) +
                double(boost::geometry::get<boost::geometry::max_corner, kAxis>(box))) /
               2;
    }

    static Box box_of(const Value& value) {
        Box box;
        boost::geometry::envelope(boost::geometry::index::indexable<Value>{}(value), box);
        return box;
    }

    static double area(const Box& box) {
        namespace bg = boost::geometry;
        return (double(bg::get<bg::max_corner, 0>(box)) - double(bg::get<bg::min_corner, 0>(box))) *
               (double(bg::get<bg::max_corner, 1>(box)) - double(bg::get<bg::min_corner, 1>(box)));
    }

    template <typename It> void add_block(It first, It last) {
        auto tree = std::make_shared<Tree>(first, last); // packed in one pass
        blocks_.push_back({tree->bounds(), std::move(tree)});
    }

    // The block's tree, copied first when another index shares it.
    Tree& owned(std::size_t block) { return owned_copy(blocks_[block].tree); }

    // An overfull block becomes two halves along its wider side.
    void split(std::size_t block) {
        std::vector<Value> items(blocks_[block].tree->begin(), blocks_[block].tree->end());
        namespace bg = boost::geometry;
        const Box& box = blocks_[block].box;
        const bool along_x = bg::get<bg::max_corner, 0>(box) - bg::get<bg::min_corner, 0>(box) >=
                             bg::get<bg::max_corner, 1>(box) - bg::get<bg::min_corner, 1>(box);
        std::ranges::sort(items, [along_x](const Value& a, const Value& b) {
            return along_x ? centre<0>(a) < centre<0>(b) : centre<1>(a) < centre<1>(b);
        });
        const auto middle = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
        add_block(items.begin(), middle);
        add_block(middle, items.end());
    }

    template <typename Point, typename Out>
    size_type nearest(const Point& point, std::size_t count, Out out) const {
        namespace bg = boost::geometry;
        if (count == 0 || blocks_.empty()) return 0;
        std::vector<std::pair<double, const Block*>> order;
        order.reserve(blocks_.size());
        for (const Block& block : blocks_) {
            order.emplace_back(double(bg::comparable_distance(point, block.box)), &block);
        }
        std::ranges::sort(order, {}, &std::pair<double, const Block*>::first);
        std::vector<std::pair<double, Value>> best;
        std::vector<Value> found;
        for (const auto& [distance, block] : order) {
            if (best.size() == count && distance > best.back().first) break;
            found.clear();
            block->tree->query(boost::geometry::index::nearest(point, static_cast<unsigned>(count)),
                               std::back_inserter(found));
            for (Value& value : found) {
                const double d = double(bg::comparable_distance(
                    point, boost::geometry::index::indexable<Value>{}(value)));
                if (best.size() == count && d >= best.back().first) continue;
                const auto at =
                    std::ranges::upper_bound(best, d, {}, &std::pair<double, Value>::first);
                best.insert(at, {d, std::move(value)});
                if (best.size() > count) best.pop_back();
            }
        }
        for (auto& [distance, value] : best) {
            *out++ = std::move(value);
        }
        return best.size();
    }

    std::vector<Block> blocks_;
    size_type size_ = 0;
};

} // namespace tarvex_cloud::mapper
