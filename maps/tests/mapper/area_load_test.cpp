/*
 * The tests load areas through a tier whose reads each wait 30 ms, so reads overlap and their
 * number and order can be seen. The tier notes each read as it starts, and the tests compare these
 * notes with the reports and the snapshot that `mapper_load_areas` leaves. Reads may start in
 * another order than the listing, while reports keep the listed order.
 */
#include "cloud_api/await_now.hpp"
#include "mapper/mapper.hpp"
#include "mapper/mapper_harness.hpp"
#include "model/route_cell.hpp"
#include "storage/ephemeral_backend.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvex_maps::mapper::testing {

namespace map = tarvex_cloud::map;
namespace {

// Lists `count` areas and answers each read after a wait, keeping count of the reads under
// way; the area named "broken" fails.
class SlowTier final : public tarvex_maps::storage::EphemeralBackend {
public:
    explicit SlowTier(std::uint8_t count) {
        for (std::uint8_t n = 1; n <= count; ++n) {
            map::Area area;
            area.id = area_id(n);
            // Ids stay in step with `n`, so a test finds the failing area as `area_id(3)`; a tier
            // of 20 yields 19 readable areas.
            area.name = n == 3 ? "broken" : "Area " + std::to_string(n);
            listed_.push_back(area);
        }
    }

    Task<std::vector<map::Area>> list_areas() override { co_return listed_; }
    std::uint64_t area_read_cost(const map::AreaId& area) const override {
        const auto found = costs_.find(area);
        // An area without an entry costs 0, so a test that sets no costs leaves all areas equal.
        return found == costs_.end() ? 0 : found->second;
    }
    Task<map::AreaWithDetails> get_area(map::AreaId area) override {
        started_.push_back(area);
        // Raised before the wait and lowered after it, so the peak counts reads that really
        // overlap.
        most_at_once_ = std::max(most_at_once_, ++under_way_);
        boost::asio::steady_timer wait(co_await boost::asio::this_coro::executor,
                                       std::chrono::milliseconds(30));
        co_await wait.async_wait(boost::asio::use_awaitable);
        --under_way_;
        // Looked up only after the wait, so a failing read takes up its place as long as a good
        // one.
        const auto found = std::ranges::find(listed_, area, &map::Area::id);
        if (found == listed_.end() || found->name == "broken") {
            co_return std::unexpected(tarvex_cloud::cloud_api::CloudError{
                tarvex_cloud::cloud_api::CloudError::AreaNotFound{}});
        }
        // `area_of` names every area "Area", so the listed name is put back for the reports to be
        // told apart.
        map::AreaWithDetails read = area_of(area, {room(1)});
        read.area.name = found->name;
        co_return read;
    }

    int most_at_once_ = 0;
    std::map<map::AreaId, std::uint64_t> costs_;
    std::vector<map::AreaId> started_;

private:
    std::vector<map::Area> listed_;
    int under_way_ = 0;
};

TEST(MapperAreaLoad, ReadsSeveralAreasAtOnceAndReportsThemInListedOrder) {
    tarvex_testing::TempDir dir;
    auto tier = std::make_shared<SlowTier>(20);
    boost::asio::io_context io;
    auto mapper = mapper_new(tier, dir.path() / "cache", io.get_executor());
    auto load = tarvex_cloud::cloud_api::testing::await_now(mapper_load_areas(mapper));

    ASSERT_TRUE(load.has_value());
    // There are more areas than places: 16 reads are waiting before the first one ends, and the
    // last 4 must wait their turn.
    EXPECT_EQ(tier->most_at_once_, 16);
    ASSERT_EQ(load->reports.size(), 19U);
    EXPECT_EQ(load->reports.front().name, "Area 1");
    EXPECT_EQ(load->reports[2].name, "Area 4"); // the broken third is left out
    EXPECT_EQ(load->reports.back().name, "Area 20");
    for (const auto& report : load->reports) {
        EXPECT_GE(report.load_time, std::chrono::milliseconds(30)) << report.name;
    }
    EXPECT_EQ(mapper->snapshot()->areas.size(), 19U);
    EXPECT_FALSE(mapper->snapshot()->areas.contains(area_id(3)));
}

TEST(MapperAreaLoad, StartsWithTheCostliestAreasAndStillReportsInListedOrder) {
    tarvex_testing::TempDir dir;
    auto tier = std::make_shared<SlowTier>(20);
    for (std::uint8_t n = 1; n <= 20; ++n)
        tier->costs_[area_id(n)] = n % 4;
    boost::asio::io_context io;
    auto mapper = mapper_new(tier, dir.path() / "cache", io.get_executor());
    auto load = tarvex_cloud::cloud_api::testing::await_now(mapper_load_areas(mapper));

    ASSERT_TRUE(load.has_value());
    // Costs 3, 2, 1, 0; areas of one cost in their listed order.
    std::vector<map::AreaId> expected;
    // The order begins 3, 7, 11, 15, 19, then 2, 6, and ends with 20, whose cost is 20 % 4 = 0.
    for (int cost = 3; cost >= 0; --cost) {
        for (std::uint8_t n = 1; n <= 20; ++n) {
            if (n % 4 == cost) expected.push_back(area_id(n));
        }
    }
    // The broken area counts here: it costs 3 and starts first, though it gets no report.
    EXPECT_EQ(tier->started_, expected);
    ASSERT_EQ(load->reports.size(), 19U);
    for (std::size_t i = 1; i < load->reports.size(); ++i) {
        // The last byte of an id is `n`, so rising ids mean listed order.
        EXPECT_LT(load->reports[i - 1].id, load->reports[i].id);
    }
}

TEST(MapperAreaLoad, BuildsTheSnapshotOnceAndItsRouteIndexBeforeAnySearch) {
    tarvex_testing::TempDir dir;
    auto tier = std::make_shared<SlowTier>(20);
    boost::asio::io_context io;
    auto mapper = mapper_new(tier, dir.path() / "cache", io.get_executor());
    // Read after the mapper is made, so the difference holds just what the load builds, one
    // snapshot for all areas.
    const std::uint64_t builds = model::snapshot_builds();
    ASSERT_TRUE(tarvex_cloud::cloud_api::testing::await_now(mapper_load_areas(mapper)));
    EXPECT_EQ(model::snapshot_builds(), builds + 1);
    const model::SharedSnapshot loaded = mapper->snapshot();
    // No search is made here, so an index that becomes ready while `io` runs was started by the
    // load.
    EXPECT_TRUE(tarvex_testing::run_until(io, std::chrono::seconds(10),
                                          [&] { return loaded->routes->ready() != nullptr; }));
}

} // namespace
} // namespace tarvex_maps::mapper::testing
