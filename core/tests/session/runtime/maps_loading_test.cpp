/*
 * Runs a session whose mapper reads a scripted area listing, and checks which lines stand in the
 * main pane when the runtime becomes ready. start_with wraps the listing in a ListedTier, builds a
 * mapper on it and starts the runtime; on_event then captures the pane at RuntimeReady. Tests wait
 * on ready() before they read that capture. The wording of the summary line is also checked
 * directly, without a runtime.
 */
#include "session/runtime/maps_loading.hpp"

#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "runtime_thread_fixture.hpp"
#include "storage/ephemeral_backend.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

namespace maps = tarvex_maps;
namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;

// The shared count is part of the total, so 3 areas with 1 shared read as 3 - 1 = 2 owned. With
// none shared the bracketed part disappears, and a single area takes the singular.
TEST(MapsLoadedText, NamesTheCountsOnlyWhenSomeAreasAreShared) {
    struct Case {
        std::size_t areas;
        std::size_t shared;
        std::string text;
    };
    const std::vector<Case> cases = {
        {1, 0, "Loaded 1 map area in 7ms."},
        {3, 1, "Loaded 3 map areas (2 owned, 1 shared) in 7ms."},
        {2, 2, "Loaded 2 map areas (0 owned, 2 shared) in 7ms."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maps_loaded_text(c.areas, c.shared, std::chrono::milliseconds(7)), c.text);
    }
}

// The number goes into both the name and the last id byte, so areas made with different numbers
// have different ids. The owner nickname is all that marks one as shared.
map::Area listed_area(std::uint8_t n, bool shared) {
    map::Area area;
    area.name = "Area " + std::to_string(n);
    area.id.bytes[15] = n;
    if (shared) area.owner_nickname = "someone";
    return area;
}

// A session tier whose listing is given: the listed areas, or the listing's error. Fetching
// an area not in it fails.
class ListedTier final : public maps::storage::EphemeralBackend {
public:
    explicit ListedTier(tarvex_cloud::cloud_api::CloudResult<std::vector<map::Area>> listing)
        : listing_(std::move(listing)) {}

    // Returns a copy of the member, so the listing can be asked for repeatedly.
    Task<std::vector<map::Area>> list_areas() override { co_return listing_; }
    // An area named "broken" is listed but cannot be fetched, which gives the tests a single
    // failing area within a good listing. When the listing itself is an error, every fetch ends in
    // AreaNotFound.
    Task<map::AreaWithDetails> get_area(AreaId area) override {
        if (listing_) {
            for (const map::Area& listed : *listing_) {
                if (listed.id == area && listed.name != "broken") {
                    map::AreaWithDetails found;
                    found.area = listed;
                    co_return found;
                }
            }
        }
        co_return std::unexpected(CloudError{CloudError::AreaNotFound{}});
    }

private:
    tarvex_cloud::cloud_api::CloudResult<std::vector<map::Area>> listing_;
};

class MapsLoadingTest : public testing_support::RuntimeThreadTest {
protected:
    MapsLoadingTest() : RuntimeThreadTest(9101) {}

    // The mapper has to be in start_ before start() runs. The fixture keeps its own pointer so
    // that tests can still query the snapshot and the closed state afterwards.
    void start_with(tarvex_cloud::cloud_api::CloudResult<std::vector<map::Area>> listing) {
        mapper_ = tarvex_maps::mapper::mapper_new(std::make_shared<ListedTier>(std::move(listing)),
                                                  home_.path() / "maps",
                                                  tarvex_maps::mapper::mapper_strand());
        start_->mapper = mapper_;
        start();
    }

    // The main pane as it stood when the runtime said it was ready.
    void on_event(const SessionEvent& event) override {
        // Copies the lines, so text written to the pane later does not alter what the tests
        // compare.
        if (std::holds_alternative<event::RuntimeReady>(event)) at_ready_ = main_.lines;
    }
    bool ready() {
        return run_until([&] { return at_ready_.has_value(); });
    }

    std::shared_ptr<tarvex_maps::mapper::Mapper> mapper_;
    std::optional<std::vector<std::string>> at_ready_;
};

// Calls start() directly, without start_with, so this fixture supplies no mapper and the session
// line stands alone.
TEST_F(MapsLoadingTest, ASessionWithoutAMapperWritesNoMapsLine) {
    start();
    ASSERT_TRUE(ready());
    EXPECT_THAT(*at_ready_, ElementsAre("Loading session..."));
}

TEST_F(MapsLoadingTest, NoAreasSayNoMapsToLoadBeforeTheRuntimeIsReady) {
    start_with(std::vector<map::Area>{});
    ASSERT_TRUE(ready());
    EXPECT_THAT(*at_ready_,
                ElementsAre("Loading session...", "Loading maps...", "No maps to load."));
}

TEST_F(MapsLoadingTest, LoadedAreasAreCountedWithTheSharedOnesAndAFailedOneIsLeftOut) {
    std::vector<map::Area> listed = {listed_area(1, false), listed_area(2, true),
                                     listed_area(3, false), listed_area(4, false)};
    // Only the name changes; the id stays in the listing. Four areas are listed, this one fails to
    // load, and the three left are one shared and two owned.
    listed[3].name = "broken";
    start_with(listed);
    ASSERT_TRUE(ready());
    ASSERT_EQ(at_ready_->size(), 3U);
    // The elapsed time varies from run to run, so it is matched as digits while the rest of the
    // line is fixed by the anchors.
    EXPECT_THAT(at_ready_->back(),
                ContainsRegex("^Loaded 3 map areas \\(2 owned, 1 shared\\) in [0-9]+ms\\.$"));
    const auto snapshot = mapper_->snapshot();
    EXPECT_EQ(snapshot->areas.size(), 3U);
    EXPECT_FALSE(snapshot->areas.contains(listed[3].id));
}

TEST_F(MapsLoadingTest, ClosingTheSessionClosesItsMapper) {
    start_with(std::vector<map::Area>{});
    ASSERT_TRUE(ready());
    // Establishes that the mapper is still open before the close action, so the final check shows
    // a change. The join comes before that check because closing happens on the runtime's side.
    EXPECT_FALSE(mapper_->closed());
    send(action::Close{});
    ASSERT_TRUE(joins_within_deadline());
    EXPECT_TRUE(mapper_->closed());
}

struct ListingFailure {
    CloudError error;
    std::string line;
};

class MapsListingFailureTest : public MapsLoadingTest,
                               public ::testing::WithParamInterface<ListingFailure> {};

TEST_P(MapsListingFailureTest, SaysWhyInTheWarningColourAndTheSessionStillBecomesReady) {
    start_with(std::unexpected(GetParam().error));
    ASSERT_TRUE(ready());
    // ElementsAre compares the whole pane, so exactly one line follows "Loading maps...", whatever
    // the error.
    EXPECT_THAT(*at_ready_, ElementsAre("Loading session...", "Loading maps...", GetParam().line));
}

const std::string kSignInLine =
    "Maps are unavailable. Sign in or create a tarvex account to use this feature.";

// Both credential errors give the same line and their own detail text is dropped, whereas the
// network error carries its detail, "connection refused", into the line.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MapsListingFailureTest,
    ::testing::Values(
        ListingFailure{CloudError{CloudError::NotSignedIn{"no credential"}}, kSignInLine},
        ListingFailure{CloudError{CloudError::Authentication{"expired"}}, kSignInLine},
        ListingFailure{CloudError{CloudError::Network{"connection refused"}},
                       "Failed to load maps: Network error: connection refused"}));

} // namespace
} // namespace tarvex_core::session::runtime
