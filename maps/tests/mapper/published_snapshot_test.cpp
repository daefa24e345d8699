/*
 * Checks how the mapper announces each published snapshot to readers. A test takes a receiver from
 * published_changes(), performs writes and polls try_changed(), which hands out the newest
 * announcement once and then nothing until another publish. The serial rises by one per publish,
 * so it shows how many publishes an announcement has folded. A harness put is a publish too, which
 * is why the receivers are taken after the setup they should not report.
 */
#include "mapper/published_snapshot.hpp"

#include "mapper/mapper.hpp"
#include "mapper/mapper_harness.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace tarvex_maps::mapper {
namespace {

using testing::area_of;
using testing::await_now;
using testing::kArea;
using testing::MapperHarness;

// An area the snapshot does not hold counts as zero rooms, so the count can be compared across
// announcements without a check first.
std::size_t rooms_in(const PublishedSnapshot& published) {
    const model::SharedAreaIndex* area = published.snapshot->areas.get(kArea);
    return area == nullptr ? 0 : (*area)->rooms.size();
}

TEST(MapperPublished, EachPublishIsAnnouncedAndPublishesBetweenTwoWaitsFoldIntoTheNewest) {
    MapperHarness harness;
    EXPECT_EQ(harness.mapper().published().serial, 0U);
    EXPECT_EQ(harness.mapper().published().snapshot, harness.snapshot());
    harness.put(area_of(kArea, {}));
    auto changes = harness.mapper().published_changes();
    // A new receiver starts level with the cell: the put above has already raised the serial to 1
    // and is not reported.
    EXPECT_FALSE(changes.try_changed().has_value());

    mapper_upsert_room(harness.mapper(), {kArea, 1}, {.title = "One"});
    auto first = changes.try_changed();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->serial, 2U);
    EXPECT_EQ(first->snapshot, harness.snapshot());
    EXPECT_FALSE(changes.try_changed().has_value());

    mapper_upsert_room(harness.mapper(), {kArea, 2}, {.title = "Two"});
    mapper_upsert_room(harness.mapper(), {kArea, 3}, {.title = "Three"});
    auto folded = changes.try_changed();
    ASSERT_TRUE(folded.has_value());
    // The two upserts publish serials 3 and 4; the receiver skips 3, and loses nothing by it
    // because snapshot 4 holds the room of both.
    EXPECT_EQ(folded->serial, 4U);
    EXPECT_EQ(rooms_in(*folded), 3U);
    EXPECT_EQ(harness.mapper().published().snapshot, harness.snapshot());
}

// Writers race on the cell without a lock: a reader must never see an announcement hold fewer
// writes than one before it, and the last one is what the cell holds.
TEST(MapperPublished, AnnouncementsOfRacingWritersFollowTheCellsOrder) {
    constexpr int kWriters = 4;
    constexpr int kWritesEach = 300;
    MapperHarness harness;
    harness.put(area_of(kArea, {}));
    auto changes = harness.mapper().published_changes();
    std::vector<PublishedSnapshot> seen;
    std::atomic<bool> writing{true};
    std::thread reader([&] {
        while (writing.load()) {
            if (auto change = changes.try_changed()) seen.push_back(std::move(*change));
        }
    });
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([&harness, writer] {
            for (int write = 0; write < kWritesEach; ++write) {
                // Each writer has its own range, writer 0 taking 1 to 300 and writer 3 taking 901
                // to 1200. No room is written twice, so the room count tells how many writes a
                // snapshot holds.
                const std::int32_t number = 1 + writer * kWritesEach + write;
                mapper_upsert_room(harness.mapper(), {kArea, number}, {.title = "Room"});
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // Cleared after the writers have joined. The reader may still stop before it polls the last
    // announcement, so the final state is read from published(), and seen is read only after the
    // join because it has no lock.
    writing = false;
    reader.join();
    for (std::size_t at = 1; at < seen.size(); ++at) {
        ASSERT_LT(seen[at - 1].serial, seen[at].serial);
        ASSERT_LE(rooms_in(seen[at - 1]), rooms_in(seen[at])) << "announcement " << at;
    }
    const PublishedSnapshot last = harness.mapper().published();
    EXPECT_EQ(last.snapshot, harness.snapshot());
    EXPECT_EQ(rooms_in(last), static_cast<std::size_t>(kWriters * kWritesEach));
    // One publish for the put and 4 * 300 for the upserts give 1201.
    EXPECT_EQ(last.serial, 1U + kWriters * kWritesEach);
}

// The session tier notes each map it makes: a publish carries the stores as they are then, and
// a change of stores alone is announced once, on the snapshot the readers have already.
TEST(MapperPublished, AnnouncementsCarryTheStoresAndAStoreChangeAloneIsAnnouncedOnce) {
    MapperHarness harness;
    EXPECT_TRUE(stores_of(harness.mapper().published()).session_areas.empty());
    auto changes = harness.mapper().published_changes();
    harness.mapper().announce_store_changes();
    EXPECT_FALSE(changes.try_changed().has_value()) << "nothing moved: no announcement";

    const auto scratch = await_now(harness.backend().create_area({.name = "Scratch"}));
    ASSERT_TRUE(scratch.has_value());
    harness.put(area_of(scratch->id, {}));
    auto published = changes.try_changed();
    ASSERT_TRUE(published.has_value());
    EXPECT_TRUE(stores_of(*published).session_areas.contains(scratch->id));
    mapper_upsert_room(harness.mapper(), {scratch->id, 1}, {.title = "One"});
    auto written = changes.try_changed();
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->stores, published->stores) << "unchanged stores are not copied again";

    const auto other = await_now(harness.backend().create_area({.name = "Other"}));
    ASSERT_TRUE(other.has_value());
    harness.mapper().announce_store_changes();
    auto moved = changes.try_changed();
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->serial, written->serial + 1);
    // The serial moves while the snapshot stays the same, so a new serial alone does not mean that
    // the map changed.
    EXPECT_EQ(moved->snapshot, written->snapshot);
    EXPECT_TRUE(stores_of(*moved).session_areas.contains(other->id));
    harness.mapper().announce_store_changes();
    EXPECT_FALSE(changes.try_changed().has_value()) << "announced once";
}

} // namespace
} // namespace tarvex_maps::mapper
