#include "model/persistent_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tarvex_maps::model {
namespace {

// Keeps only a few bits, so many keys share a slot on every level and whole hashes collide.
struct FewBitsHash {
    std::size_t operator()(std::uint32_t key) const { return (key * 0x9e3779b97f4a7c15ULL) >> 58; }
};

struct FullHash {
    std::size_t operator()(std::uint32_t key) const { return key * 0x9e3779b97f4a7c15ULL; }
};

// Only the top four bits, which the last level of either width takes: every path runs to the
// bottom through lone children, and keys 16 apart collide whole.
struct TopBitsHash {
    std::size_t operator()(std::uint32_t key) const { return std::size_t{key} << 60; }
};

template <typename Hash, unsigned Bits = 5>
using Map = PersistentMap<std::uint32_t, std::string, Hash, std::equal_to<>, Bits>;

template <typename Hash, unsigned Bits>
void expect_same(const Map<Hash, Bits>& map, const std::map<std::uint32_t, std::string>& oracle) {
    ASSERT_EQ(map.size(), oracle.size());
    std::map<std::uint32_t, std::string> walked;
    for (const auto& [key, value] : map) {
        EXPECT_TRUE(walked.emplace(key, value).second) << "key " << key << " walked twice";
    }
    EXPECT_EQ(walked, oracle);
    for (const auto& [key, value] : oracle) {
        const auto found = map.find(key);
        ASSERT_NE(found, map.end()) << key;
        EXPECT_EQ(found->second, value);
    }
}

// Random inserts, assignments, erases and in-place edits against an ordered map; a copy taken
// now and then must keep what it held whatever the original goes through afterwards.
template <typename Hash, unsigned Bits = 5>
void run_against_oracle(std::uint32_t seed, std::uint32_t key_range) {
    std::mt19937 random(seed);
    Map<Hash, Bits> map;
    std::map<std::uint32_t, std::string> oracle;
    std::vector<std::pair<Map<Hash, Bits>, std::map<std::uint32_t, std::string>>> copies;
    for (int step = 0; step < 6000; ++step) {
        const std::uint32_t key = random() % key_range;
        switch (random() % 5) {
        case 0:
        case 1:
            map.insert_or_assign(key, std::to_string(step));
            oracle[key] = std::to_string(step);
            break;
        case 2:
            EXPECT_EQ(map.erase(key), oracle.erase(key) == 1);
            break;
        case 3: {
            // An edit that appends, or takes the entry out when its text grew long.
            const bool had = oracle.contains(key);
            const bool changed = map.modify(key, [](auto& entry, bool added) {
                EXPECT_FALSE(added);
                entry.second += "+";
                return entry.second.size() < 8;
            });
            EXPECT_EQ(changed, had);
            if (had && (oracle[key] += "+").size() >= 8) oracle.erase(key);
            break;
        }
        default:
            EXPECT_EQ(map.try_insert(key, "new"), !oracle.contains(key));
            oracle.try_emplace(key, "new");
            break;
        }
        if (step % 500 == 0) copies.emplace_back(map, oracle);
    }
    expect_same(map, oracle);
    for (const auto& [copy, held] : copies) {
        expect_same(copy, held);
    }
    // Emptied entry by entry, the map is empty again and its copies still whole.
    for (const auto& [key, value] : oracle) {
        EXPECT_TRUE(map.erase(key));
    }
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.begin(), map.end());
    expect_same(copies.back().first, copies.back().second);
}

TEST(PersistentMap, AgreesWithAnOrderedMapAndCopiesKeepTheirEntries) {
    run_against_oracle<FullHash>(7, 3000);
    run_against_oracle<FullHash>(8, 60);
    // Six hash bits: deep paths and full collisions at the bottom.
    run_against_oracle<FewBitsHash>(9, 400);
}

TEST(PersistentMap, SixBitLevelsAgreeWithAnOrderedMap) {
    run_against_oracle<FullHash, 6>(7, 3000);
    run_against_oracle<FullHash, 6>(8, 60);
    // Six hash bits fill the first level: below it every slot is the first, down to the
    // collisions.
    run_against_oracle<FewBitsHash, 6>(9, 400);
    // The last level, narrower than the others at either width.
    run_against_oracle<TopBitsHash, 5>(10, 40);
    run_against_oracle<TopBitsHash, 6>(10, 40);
}

// Enough keys that the first two levels are full nodes, which lookups pass without their
// bitmaps.
template <unsigned Bits> void run_find_walks_on(std::uint32_t keys) {
    Map<FullHash, Bits> map;
    for (std::uint32_t key = 0; key < keys; ++key) {
        map.insert_or_assign(key, std::to_string(key));
    }
    std::size_t walked = 0;
    for (auto it = map.begin(); it != map.end(); ++it) {
        ++walked;
    }
    EXPECT_EQ(walked, keys);
    // From any entry found, the walk goes on over exactly the entries after it.
    std::size_t position = 0;
    for (auto it = map.begin(); it != map.end(); ++it, ++position) {
        ASSERT_NE(map.get(it->first), nullptr);
        EXPECT_EQ(*map.get(it->first), std::to_string(it->first));
        if (position % 97 != 0) continue;
        std::size_t rest = 0;
        for (auto from = map.find(it->first); from != map.end(); ++from) {
            ++rest;
        }
        EXPECT_EQ(rest, keys - position);
    }
    for (std::uint32_t absent = keys; absent < keys + 500; ++absent) {
        EXPECT_EQ(map.find(absent), map.end());
        EXPECT_EQ(map.get(absent), nullptr);
    }
    EXPECT_THROW((void)map.at(keys), std::out_of_range);
}

TEST(PersistentMap, AnIteratorFromFindWalksOnToTheEnd) {
    run_find_walks_on<5>(2000);
    run_find_walks_on<5>(12000);
    run_find_walks_on<6>(40000);
}

template <typename Hash, unsigned Bits>
std::vector<std::pair<std::uint32_t, std::string>> walk_of(const Map<Hash, Bits>& map) {
    return {map.begin(), map.end()};
}

// Keys of places in order, some repeated and some left out, built at once and by inserts in
// the order of each key's first place: the same entries in the same walk order, also after
// the same writes on both.
template <typename Hash, unsigned Bits = 5>
void run_bulk_against_inserts(std::uint32_t seed, std::uint32_t places) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> key_at(places);
    for (std::uint32_t& key : key_at)
        key = random() % (places / 2 + 1);
    const auto same = [&](std::uint32_t a, std::uint32_t b) { return key_at[a] == key_at[b]; };
    const auto value_of = [&](std::span<const std::uint32_t> of) {
        std::string value;
        for (const std::uint32_t place : of)
            value += std::to_string(place) + ",";
        return value;
    };
    const auto make = [&](std::span<const std::uint32_t> of) {
        std::optional<std::pair<std::uint32_t, std::string>> entry;
        EXPECT_TRUE(std::ranges::is_sorted(of));
        if (key_at[of.front()] % 7 != 3) entry.emplace(key_at[of.front()], value_of(of));
        return entry;
    };
    std::vector<std::vector<PersistentMapBulkItem>> chunks(1);
    for (std::uint32_t place = 0; place < places; ++place) {
        if (random() % 50 == 0) chunks.emplace_back();
        chunks.back().push_back({Hash{}(key_at[place]), place});
    }
    // Backwards, so nothing hangs on the order the work is done in.
    const auto spread = [](std::size_t count, const std::function<void(std::size_t)>& work) {
        for (std::size_t i = count; i > 0; --i)
            work(i - 1);
    };
    Map<Hash, Bits> bulk = Map<Hash, Bits>::bulk_build(std::move(chunks), same, make, spread);

    std::vector<std::uint32_t> first_seen;
    std::map<std::uint32_t, std::vector<std::uint32_t>> places_of;
    for (std::uint32_t place = 0; place < places; ++place) {
        auto& of = places_of[key_at[place]];
        if (of.empty()) first_seen.push_back(key_at[place]);
        of.push_back(place);
    }
    Map<Hash, Bits> inserted;
    for (const std::uint32_t key : first_seen) {
        if (auto entry = make(places_of[key])) inserted.insert_or_assign(key, entry->second);
    }
    ASSERT_EQ(bulk.size(), inserted.size());
    EXPECT_EQ(walk_of(bulk), walk_of(inserted));
    for (const auto& [key, value] : inserted) {
        ASSERT_NE(bulk.get(key), nullptr) << key;
        EXPECT_EQ(*bulk.get(key), value);
    }
    const Map<Hash, Bits> kept = bulk;
    const auto kept_walk = walk_of(kept);
    for (int step = 0; step < 300; ++step) {
        const std::uint32_t key = random() % (places / 2 + 1);
        if (random() % 2 == 0) {
            EXPECT_EQ(bulk.erase(key), inserted.erase(key));
        } else {
            bulk.insert_or_assign(key, "w");
            inserted.insert_or_assign(key, "w");
        }
    }
    EXPECT_EQ(walk_of(bulk), walk_of(inserted));
    EXPECT_EQ(walk_of(kept), kept_walk);
}

TEST(PersistentMap, ABulkBuildIsTheMapOfInsertsInFirstPlaceOrder) {
    run_bulk_against_inserts<FullHash>(11, 20000);
    run_bulk_against_inserts<FullHash>(12, 3);
    // Few keys: some root slots hold one key, others a subtree.
    run_bulk_against_inserts<FullHash>(14, 90);
    // Deep paths and whole hashes shared by several keys.
    run_bulk_against_inserts<FewBitsHash>(13, 3000);
    Map<FullHash> none = Map<FullHash>::bulk_build(
        {}, [](std::uint32_t, std::uint32_t) { return true; },
        [](std::span<const std::uint32_t>) {
            return std::optional<std::pair<std::uint32_t, std::string>>();
        },
        [](std::size_t count, const std::function<void(std::size_t)>& work) {
            for (std::size_t i = 0; i < count; ++i)
                work(i);
        });
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.begin(), none.end());
}

TEST(PersistentMap, ASixBitBulkBuildIsTheMapOfInserts) {
    run_bulk_against_inserts<FullHash, 6>(11, 20000);
    run_bulk_against_inserts<FullHash, 6>(14, 90);
    run_bulk_against_inserts<FewBitsHash, 6>(13, 3000);
    run_bulk_against_inserts<TopBitsHash, 5>(15, 200);
    run_bulk_against_inserts<TopBitsHash, 6>(15, 200);
}

// A copy and the original after random writes to it: `diff` names exactly the keys whose
// entries differ, once each, with both sides' values.
template <typename Hash, unsigned Bits> void run_diff(std::uint32_t seed, std::uint32_t keys) {
    std::mt19937 random(seed);
    Map<Hash, Bits> before;
    std::map<std::uint32_t, std::string> held;
    for (std::uint32_t i = 0; i < keys; ++i) {
        const std::uint32_t key = random() % keys;
        before.insert_or_assign(key, "a" + std::to_string(i));
        held[key] = "a" + std::to_string(i);
    }
    Map<Hash, Bits> after = before;
    std::map<std::uint32_t, std::string> now = held;
    for (int step = 0; step < 60; ++step) {
        const std::uint32_t key = random() % (keys + keys / 8);
        switch (random() % 3) {
        case 0:
            after.erase(key);
            now.erase(key);
            break;
        case 1:
            after.insert_or_assign(key, "b" + std::to_string(step));
            now[key] = "b" + std::to_string(step);
            break;
        default:
            // The value it holds: copies the path but changes nothing.
            if (const auto found = now.find(key); found != now.end()) {
                after.insert_or_assign(key, found->second);
            }
            break;
        }
    }
    using Sides = std::pair<std::optional<std::string>, std::optional<std::string>>;
    const auto side = [](const std::string* value) {
        return value != nullptr ? std::optional<std::string>(*value) : std::nullopt;
    };
    std::map<std::uint32_t, Sides> visited;
    Map<Hash, Bits>::diff(before, after,
                          [&](std::uint32_t key, const std::string* was, const std::string* is) {
                              EXPECT_TRUE(visited.emplace(key, Sides{side(was), side(is)}).second)
                                  << "key " << key << " visited twice";
                          });
    std::map<std::uint32_t, Sides> expected;
    for (std::uint32_t key = 0; key < keys + keys / 8; ++key) {
        const auto was = held.find(key);
        const auto is = now.find(key);
        Sides sides{was != held.end() ? side(&was->second) : std::nullopt,
                    is != now.end() ? side(&is->second) : std::nullopt};
        if (sides.first != sides.second) expected.emplace(key, sides);
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(visited, expected);
}

TEST(PersistentMap, ADiffNamesExactlyTheChangedKeys) {
    run_diff<FullHash, 5>(21, 5000);
    run_diff<FullHash, 6>(21, 5000);
    run_diff<FewBitsHash, 5>(22, 300);
    run_diff<FewBitsHash, 6>(22, 300);
    run_diff<TopBitsHash, 6>(23, 40);
}

} // namespace
} // namespace tarvex_maps::model
