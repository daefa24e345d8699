#include "model/node_arena.hpp"

#include "model/persistent_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_maps::model {
namespace {

struct ArenaTestHash {
    std::size_t operator()(std::uint32_t key) const { return key * 0x9e3779b97f4a7c15ULL; }
};

using StringMap = PersistentMap<std::uint32_t, std::string, ArenaTestHash, std::equal_to<>>;

// Long enough to live on the heap, so a map's nodes hold pointers the leak check must follow.
std::string round_value(std::uint32_t key, std::uint32_t round) {
    return "value " + std::to_string(key) + " of round " + std::to_string(round);
}

TEST(NodeArena, BlocksAreAlignedApartAndCountedUntilFreed) {
    const std::uint64_t start = node_arena_use().in_use;
    struct Held {
        std::byte* block;
        std::size_t bytes;
    };
    std::vector<Held> held;
    for (const std::size_t bytes : {1U, 16U, 17U, 24U, 100U, 272U, 1000U, 2047U, 2048U}) {
        for (int i = 0; i < 300; ++i) {
            auto* block = static_cast<std::byte*>(node_block_allocate(bytes));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % kNodeBlockAlign, 0U) << bytes;
            std::memset(block, static_cast<int>(held.size() & 0xff), bytes);
            held.push_back({block, bytes});
        }
    }
    std::uint64_t asked = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        asked += held[i].bytes;
        const auto fill = static_cast<std::byte>(i & 0xff);
        const bool intact = std::all_of(held[i].block, held[i].block + held[i].bytes,
                                        [fill](std::byte b) { return b == fill; });
        ASSERT_TRUE(intact) << "block " << i << " of " << held[i].bytes << " bytes was overwritten";
    }
    // Each block by its class: never less than asked, at most a class step and its links more.
    const std::uint64_t counted = node_arena_use().in_use - start;
    EXPECT_GE(counted, asked);
    EXPECT_LE(counted, asked + held.size() * 2 * kNodeBlockAlign + held.size() * 16);
    for (const Held& block : held) {
        node_block_free(block.block, block.bytes);
    }
    EXPECT_EQ(node_arena_use().in_use, start);
}

// Rounds of writes on a map whose copies are kept a while and dropped, on this thread or
// built on another and dropped here: once the first rounds have carved what the writes need,
// the freed nodes are reused and no more is carved.
TEST(NodeArena, WritesReuseFreedNodesOnEveryThread) {
    const std::uint64_t start = node_arena_use().in_use;
    const auto write_round = [](StringMap& map, std::uint32_t round,
                                std::vector<StringMap>& copies) {
        std::mt19937 random(round);
        for (int step = 0; step < 20000; ++step) {
            const std::uint32_t key = random() % 3000;
            if (random() % 4 == 0) {
                map.erase(key);
            } else {
                map.insert_or_assign(key, round_value(key, round));
            }
            if (step % 500 == 0) copies.push_back(map);
        }
    };
    StringMap map;
    std::uint64_t carved_after_warm_up = 0;
    constexpr std::uint32_t kRounds = 24;
    constexpr std::uint32_t kWarmUp = 8;
    for (std::uint32_t round = 0; round < kRounds; ++round) {
        std::vector<StringMap> copies;
        if (round % 2 == 0) {
            write_round(map, round, copies);
        } else {
            // Made on a thread of its own, which ends before its maps are dropped here.
            std::thread([&] { write_round(map, round, copies); }).join();
        }
        copies.clear();
        if (round + 1 == kWarmUp) carved_after_warm_up = node_arena_use().carved;
    }
    // A few runs more for classes whose mix shifts from round to round; not one per round.
    EXPECT_LE(node_arena_use().carved, carved_after_warm_up + 4 * 256 * 1024);
    std::mt19937 random(kRounds - 1);
    std::size_t erased = 0;
    for (std::uint32_t key = 0; key < 3000; ++key) {
        const std::string* value = map.get(key);
        if (value == nullptr) {
            ++erased;
            continue;
        }
        EXPECT_EQ(value->find("value " + std::to_string(key) + " of round "), 0U);
    }
    EXPECT_LT(erased, 3000U);
    map = StringMap();
    // Every node handed back; ended threads' unused runs are kept for the next, not counted.
    EXPECT_EQ(node_arena_use().in_use, start);
}

// Threads build maps side by side, each dropping the maps the others built.
TEST(NodeArena, MapsBuiltAndDroppedOnDifferentThreadsStayWhole) {
    const std::uint64_t start = node_arena_use().in_use;
    constexpr std::uint32_t kThreads = 6;
    constexpr std::uint32_t kKeys = 4000;
    std::vector<std::promise<StringMap>> made(kThreads);
    std::vector<std::future<StringMap>> ready;
    for (auto& promise : made) {
        ready.push_back(promise.get_future());
    }
    std::vector<std::thread> threads;
    std::vector<int> whole(kThreads, 0);
    for (std::uint32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            StringMap map;
            for (std::uint32_t key = 0; key < kKeys; ++key) {
                map.insert_or_assign(key * kThreads + t, round_value(key, t));
            }
            made[t].set_value(map);
            // The neighbour's map, checked and dropped here while the others still build.
            const std::uint32_t other = (t + 1) % kThreads;
            StringMap theirs = ready[other].get();
            bool all = theirs.size() == kKeys;
            for (std::uint32_t key = 0; all && key < kKeys; ++key) {
                const std::string* value = theirs.get(key * kThreads + other);
                all = value != nullptr && *value == round_value(key, other);
            }
            whole[t] = all ? 1 : 0;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::uint32_t t = 0; t < kThreads; ++t) {
        EXPECT_EQ(whole[t], 1) << "thread " << t;
    }
    EXPECT_EQ(node_arena_use().in_use, start);
}

#if defined(__SANITIZE_ADDRESS__)
// A node freed and then read shows as the heap's would, even with maps of nodes of its size
// made since and still held (without a wait before reuse, one would have taken its block).
TEST(NodeArenaDeathTest, ReadingAFreedNodeShows) {
    auto* map = new StringMap;
    map->insert_or_assign(7, round_value(7, 0));
    const std::string* value = map->get(7);
    delete map;
    std::vector<StringMap> others(50);
    for (std::uint32_t i = 0; i < others.size(); ++i) {
        others[i].insert_or_assign(i, round_value(i, i));
    }
    EXPECT_DEATH({ [[maybe_unused]] volatile std::size_t size = value->size(); },
                 "use-after-poison");
}

TEST(NodeArenaDeathTest, WritingPastABlockShows) {
    auto* block = static_cast<char*>(node_block_allocate(40));
    EXPECT_DEATH({ block[40] = 1; }, "use-after-poison");
    node_block_free(block, 40);
}
#endif

} // namespace
} // namespace tarvex_maps::model
