#include "model/blocked_rtree.hpp"

#include "model/area_index.hpp"
#include "model/chunked_vector.hpp"
#include "model/placed_sequence.hpp"
#include "model/room_list.hpp"

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/strategies/cartesian.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace tarvex_maps::model {
namespace {

namespace bg = boost::geometry;
using Point = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Item = std::pair<Point, std::uint32_t>;
// Small blocks, so a few hundred items span many blocks and splits happen.
using Tree = BlockedRTree<Item, Box, 8>;

std::vector<std::uint32_t> ids_of(std::vector<Item> items) {
    std::vector<std::uint32_t> ids;
    for (const Item& item : items) {
        ids.push_back(item.second);
    }
    std::ranges::sort(ids);
    return ids;
}

std::vector<std::uint32_t> in_box(const std::vector<Item>& items, const Box& box) {
    std::vector<Item> hits;
    std::ranges::copy_if(items, std::back_inserter(hits),
                         [&box](const Item& item) { return bg::intersects(item.first, box); });
    return ids_of(hits);
}

float squared(const Item& item, const Point& at) {
    const float dx = item.first.get<0>() - at.get<0>();
    const float dy = item.first.get<1>() - at.get<1>();
    return dx * dx + dy * dy;
}

// Box and nearest queries, size and bounds against a plain list of the same items.
template <typename AnyTree>
void expect_same(const AnyTree& tree, const std::vector<Item>& items, std::mt19937& random) {
    ASSERT_EQ(tree.size(), items.size());
    EXPECT_EQ(ids_of(std::vector<Item>(tree.begin(), tree.end())), ids_of(items));
    for (int q = 0; q < 6; ++q) {
        const auto x = static_cast<float>(random() % 100);
        const auto y = static_cast<float>(random() % 100);
        const Box box(Point(x, y), Point(x + static_cast<float>(random() % 30),
                                         y + static_cast<float>(random() % 30)));
        std::vector<Item> hits;
        tree.query(bg::index::intersects(box), std::back_inserter(hits));
        EXPECT_EQ(ids_of(hits), in_box(items, box));

        const Point at(x, y);
        std::vector<Item> near;
        tree.query(bg::index::nearest(at, 5), std::back_inserter(near));
        std::vector<float> expected;
        for (const Item& item : items) {
            expected.push_back(squared(item, at));
        }
        std::ranges::sort(expected);
        expected.resize(std::min<std::size_t>(5, expected.size()));
        std::vector<float> got;
        for (const Item& item : near) {
            got.push_back(squared(item, at));
        }
        // Nearest first; of items at one distance any may come.
        EXPECT_EQ(got, expected);
    }
    if (!items.empty()) {
        Box all(items.front().first, items.front().first);
        for (const Item& item : items) {
            bg::expand(all, item.first);
        }
        EXPECT_TRUE(bg::equals(tree.bounds(), all));
    }
}

TEST(BlockedRTree, AnswersAsAPlainListThroughInsertsRemovesAndCopies) {
    std::mt19937 random(20261219);
    const auto item = [&random](std::uint32_t id) {
        return Item{Point(static_cast<float>(random() % 100), static_cast<float>(random() % 100)),
                    id};
    };
    std::vector<Item> items;
    for (std::uint32_t id = 0; id < 300; ++id) {
        items.push_back(item(id));
    }
    Tree tree(items);
    expect_same(tree, items, random);
    std::uint32_t next = 300;
    std::vector<std::pair<Tree, std::vector<Item>>> older;
    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE(step);
        const auto write = random() % 3;
        if (!items.empty() && write == 0) {
            const std::size_t at = random() % items.size();
            ASSERT_TRUE(tree.remove(items[at]));
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (!items.empty() && write == 1) {
            // Another item in the same place, or one somewhere else.
            const std::size_t at = random() % items.size();
            const Item now = random() % 2 == 0 ? Item{items[at].first, next++} : item(next++);
            ASSERT_TRUE(tree.replace(items[at], now));
            items[at] = now;
        } else {
            items.push_back(item(next++));
            tree.insert(items.back());
        }
        if (step % 150 == 0) {
            expect_same(tree, items, random);
            older.emplace_back(tree, items);
        }
    }
    EXPECT_FALSE(tree.remove(Item{Point(-1, -1), 0}));
    EXPECT_FALSE(tree.replace(Item{Point(-1, -1), 0}, Item{Point(-1, -1), 1}));
    EXPECT_FALSE(tree.replace(Item{Point(-1, -1), 0}, Item{Point(5, 5), 1}));
    expect_same(tree, items, random);
    // Copies taken along the way share blocks with the tree and never saw its later changes.
    for (const auto& [copy, held] : older) {
        expect_same(copy, held, random);
    }
    while (!items.empty()) {
        ASSERT_TRUE(tree.remove(items.back()));
        items.pop_back();
    }
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(tree.begin(), tree.end());
}

// Blocks of 4 in groups of 2: taking out each item in the tree's own order writes at the
// first and last block of every group and empties whole groups; piling items into one corner
// splits blocks and then groups. Copies kept before each write never change.
TEST(BlockedRTree, WritesAtTheEdgesOfBlockGroupsLeaveOlderCopiesAsTheyWere) {
    using SmallTree = BlockedRTree<Item, Box, 4, 2>;
    std::mt19937 random(20261221);
    std::vector<Item> items;
    for (std::uint32_t id = 0; id < 120; ++id) {
        items.push_back(Item{
            Point(static_cast<float>(random() % 100), static_cast<float>(random() % 100)), id});
    }
    SmallTree tree(items);
    expect_same(tree, items, random);
    const std::vector<Item> in_order(tree.begin(), tree.end());
    for (std::size_t n = 0; n < in_order.size(); ++n) {
        SCOPED_TRACE(n);
        const SmallTree before = tree;
        const std::vector<Item> held = items;
        ASSERT_TRUE(tree.remove(in_order[n]));
        std::erase_if(items, [&](const Item& item) { return item.second == in_order[n].second; });
        if (n % 7 == 0 || n + 1 == in_order.size()) {
            expect_same(tree, items, random);
            expect_same(before, held, random);
        } else {
            ASSERT_EQ(before.size(), held.size());
            EXPECT_EQ(ids_of(std::vector<Item>(before.begin(), before.end())), ids_of(held));
        }
    }
    EXPECT_TRUE(tree.empty());
    std::vector<std::pair<SmallTree, std::vector<Item>>> older;
    for (std::uint32_t id = 0; id < 200; ++id) {
        items.push_back(
            Item{Point(static_cast<float>(random() % 10), static_cast<float>(random() % 10)), id});
        tree.insert(items.back());
        if (id % 25 == 0) older.emplace_back(tree, items);
    }
    expect_same(tree, items, random);
    for (const auto& [copy, held] : older) {
        expect_same(copy, held, random);
    }
}

// Lines as boxes, as the exit tree holds them: a box query meets every box it touches.
TEST(BlockedRTree, FindsBoxItemsTheQueryTouchesThroughRemovesAtTheBlockEdges) {
    using BoxItem = std::pair<Box, std::uint32_t>;
    using BoxTree = BlockedRTree<BoxItem, Box, 8>;
    std::mt19937 random(20261220);
    std::vector<BoxItem> items;
    for (std::uint32_t id = 0; id < 200; ++id) {
        const auto x = static_cast<float>(random() % 100);
        const auto y = static_cast<float>(random() % 100);
        // Some lines of no width or height, and a few the same as another.
        const Box box(Point(x, y), Point(x + static_cast<float>(random() % 3),
                                         y + static_cast<float>(random() % 3)));
        items.emplace_back(box, id % 190);
    }
    BoxTree tree(items);
    const auto expect_same = [&](const BoxTree& held, const std::vector<BoxItem>& expected) {
        ASSERT_EQ(held.size(), expected.size());
        for (int q = 0; q < 8; ++q) {
            const auto x = static_cast<float>(random() % 100);
            const auto y = static_cast<float>(random() % 100);
            const Box query(Point(x, y), Point(x + static_cast<float>(random() % 20), y));
            std::vector<BoxItem> hits;
            held.query(bg::index::intersects(query), std::back_inserter(hits));
            std::vector<std::uint32_t> got;
            for (const BoxItem& hit : hits) {
                got.push_back(hit.second);
            }
            std::vector<std::uint32_t> want;
            for (const BoxItem& item : expected) {
                if (bg::intersects(item.first, query)) want.push_back(item.second);
            }
            std::ranges::sort(got);
            std::ranges::sort(want);
            EXPECT_EQ(got, want);
        }
        Box all = expected.front().first;
        for (const BoxItem& item : expected) {
            bg::expand(all, item.first);
        }
        EXPECT_TRUE(bg::equals(held.bounds(), all));
    };
    const BoxTree before = tree;
    const std::vector<BoxItem> held = items;
    // The outermost items first, so the blocks' boxes have to shrink.
    std::ranges::sort(items, [](const BoxItem& a, const BoxItem& b) {
        return a.first.min_corner().get<0>() < b.first.min_corner().get<0>();
    });
    for (int n = 0; n < 60; ++n) {
        ASSERT_TRUE(tree.remove(items.front()));
        items.erase(items.begin());
        ASSERT_TRUE(tree.remove(items.back()));
        items.pop_back();
        if (n % 10 == 0) expect_same(tree, items);
    }
    expect_same(tree, items);
    expect_same(before, held);
}

TEST(RoomList, CopiesShareTheirRoomsAndAChangeNeverShowsInAnother) {
    const std::vector<IndexedRoom> held_rooms(40);
    std::vector<const IndexedRoom*> rooms;
    for (const IndexedRoom& room : held_rooms) {
        rooms.push_back(&room);
    }
    const auto entries = [](const RoomList& list) {
        std::vector<const IndexedRoom*> seen;
        for (const AreaRoom& entry : list) {
            seen.push_back(entry.room);
        }
        return seen;
    };
    std::mt19937 random(7);
    RoomList list;
    std::vector<const IndexedRoom*> expected;
    std::vector<std::pair<RoomList, std::vector<const IndexedRoom*>>> older;
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        if (!expected.empty() && random() % 5 < 2) {
            const std::size_t at = random() % expected.size();
            list.erase(list.begin() + at);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            const std::size_t at = expected.empty() ? 0 : random() % (expected.size() + 1);
            const IndexedRoom* room = rooms[random() % rooms.size()];
            list.insert(list.begin() + at, AreaRoom{{}, room});
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), room);
        }
        ASSERT_EQ(entries(list), expected);
        if (step % 7 == 0) older.emplace_back(list, expected);
        // A list copied from a copy, changed and dropped, leaves both as they were.
        if (step % 13 == 0 && !older.empty()) {
            RoomList copy = older.back().first;
            copy.push_back(AreaRoom{{}, rooms.front()});
            if (copy.size() > 1) copy.erase(copy.begin());
        }
    }
    for (const auto& [copy, held] : older) {
        EXPECT_EQ(entries(copy), held);
    }
}

TEST(PlacedSequence, KeepsAddingOrderPastHolesAndSharesWithCopies) {
    using Sequence = PlacedSequence<std::shared_ptr<int>, 4>;
    Sequence sequence;
    std::vector<Sequence::Place> places;
    for (int n = 0; n < 10; ++n) {
        places.push_back(sequence.push_back(std::make_shared<int>(n)));
    }
    const Sequence before = sequence;
    // A whole chunk emptied, and holes at both ends.
    for (const Sequence::Place place :
         {places[4], places[5], places[6], places[7], places[0], places[9]}) {
        sequence.erase(place);
    }
    sequence.push_back(std::make_shared<int>(10));
    const auto values = [](const Sequence& held) {
        std::vector<int> seen;
        for (const auto& value : held) {
            seen.push_back(*value);
        }
        return seen;
    };
    EXPECT_EQ(values(sequence), (std::vector<int>{1, 2, 3, 8, 10}));
    EXPECT_EQ(sequence.size(), 5U);
    EXPECT_EQ(*sequence.front(), 1);
    EXPECT_EQ(*sequence.back(), 10);
    EXPECT_EQ(*sequence[3], 8);
    std::vector<int> backwards;
    for (auto it = sequence.rbegin(); it != sequence.rend(); ++it) {
        backwards.push_back(**it);
    }
    EXPECT_EQ(backwards, (std::vector<int>{10, 8, 3, 2, 1}));
    EXPECT_EQ(values(before), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(Sequence().begin() == Sequence().end());
}

// Past 64 chunks the chunk pointers sit in shared groups: copies taken while the sequences
// grow, shrink and change across group edges keep what they held.
TEST(ChunkedSequences, CopiesOfSequencesOfManyChunksKeepTheirItems) {
    using Sequence = PlacedSequence<std::shared_ptr<int>, 4>;
    const auto values = [](const Sequence& held) {
        std::vector<int> seen;
        for (const auto& value : held) {
            seen.push_back(*value);
        }
        return seen;
    };
    Sequence sequence;
    std::vector<Sequence::Place> places;
    std::vector<int> expected;
    for (int n = 0; n < 600; ++n) {
        places.push_back(sequence.push_back(std::make_shared<int>(n)));
        expected.push_back(n);
    }
    std::vector<std::pair<Sequence, std::vector<int>>> older{{sequence, expected}};
    for (std::size_t at = 1; at < places.size(); at += 3) {
        sequence.erase(places[at]);
        std::erase(expected, static_cast<int>(at));
        if (at % 90 == 1) older.emplace_back(sequence, expected);
    }
    for (int n = 600; n < 700; ++n) {
        sequence.push_back(std::make_shared<int>(n));
        expected.push_back(n);
    }
    EXPECT_EQ(values(sequence), expected);
    EXPECT_EQ(sequence.size(), expected.size());
    for (const auto& [copy, held] : older) {
        EXPECT_EQ(values(copy), held);
    }

    using Vector = ChunkedVector<int, 4>;
    const auto items = [](const Vector& held) {
        return std::vector<int>(held.begin(), held.end());
    };
    Vector vector;
    std::vector<int> plain;
    for (int n = 0; n < 600; ++n) {
        vector.push_back(n);
        plain.push_back(n);
    }
    std::vector<std::pair<Vector, std::vector<int>>> kept{{vector, plain}};
    for (std::size_t at = 0; at < plain.size(); at += 37) {
        vector.set(at, -static_cast<int>(at));
        plain[at] = -static_cast<int>(at);
    }
    kept.emplace_back(vector, plain);
    // Down past several group edges, then up again.
    for (int n = 0; n < 450; ++n) {
        vector.pop_back();
        plain.pop_back();
        if (n % 100 == 0) kept.emplace_back(vector, plain);
    }
    for (int n = 0; n < 300; ++n) {
        vector.push_back(1000 + n);
        plain.push_back(1000 + n);
    }
    EXPECT_EQ(items(vector), plain);
    EXPECT_EQ(vector.back(), plain.back());
    for (const auto& [copy, held] : kept) {
        EXPECT_EQ(items(copy), held);
    }
}

} // namespace
} // namespace tarvex_maps::model
