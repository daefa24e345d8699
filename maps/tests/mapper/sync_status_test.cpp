/*
 * Checks how a failed or changed sync state reaches the status record that a mapper hands out. The
 * first test drives one failure of each listed error kind through a fresh mapper, then compares
 * the published state, the message and the number of new log lines. The second follows a single
 * mapper through several publications and checks that records already loaded stay as they were.
 * Both read the status back through the mapper, so they see what its readers see.
 */
#include "mapper/sync_status.hpp"

#include "mapper/mapper_harness.hpp"
#include "testing/captured_log.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_maps::mapper {
namespace {

using tarvex_cloud::cloud_api::CloudError;
using tarvex_testing::CapturedLog;

TEST(SyncStatusTest, EachErrorKindPublishesItsStateAndFullTextAndOnlyUnexpectedKindsAreLogged) {
    struct Case {
        CloudError error;
        SyncState state;
        bool logged;
    };
    // The four kinds without a state of their own publish Idle, so the message and the log line
    // are what tells of the failure.
    const Case cases[] = {
        {{CloudError::Network{"n-refused"}}, SyncState::NetworkError, false},
        {{CloudError::Authentication{"a-expired"}}, SyncState::SignedOut, false},
        {{CloudError::NotSignedIn{"s-none"}}, SyncState::SignedOut, false},
        {{CloudError::ClientOutOfDate{}}, SyncState::ClientOutOfDate, false},
        {{CloudError::PermissionDenied{"p-refused"}}, SyncState::Idle, true},
        {{CloudError::EmailNotVerified{}}, SyncState::Idle, true},
        {{CloudError::NotFoundOrNoAccess{}}, SyncState::Idle, true},
        {{CloudError::PropertyNotFound{"x-name", "room", "1"}}, SyncState::Idle, true},
    };
    for (const Case& c : cases) {
        const std::string text = tarvex_cloud::cloud_api::cloud_error_text(c.error);
        SCOPED_TRACE(text);
        testing::MapperHarness harness;
        // The captured log is one shared instance and may already hold this text, so the count is
        // compared with what stood there before. One earlier line and one new one give 2 - 1 = 1.
        const std::size_t before = CapturedLog::instance().lines_with(text).size();
        sync_status_publish_failure(harness.mapper(), c.error);
        const SharedSyncStatus status = harness.mapper().sync_status();
        EXPECT_EQ(status->state, c.state);
        EXPECT_EQ(status->message, text) << "the text alone, no prefix";
        EXPECT_EQ(status->last_success, std::nullopt);
        const auto lines = CapturedLog::instance().lines_with(text);
        EXPECT_EQ(lines.size() - before, c.logged ? 1U : 0U);
        if (c.logged) {
            EXPECT_EQ(lines.back(), "tarvex_maps::sync::sync_engine: Sync tick failed: " + text);
        }
    }
}

TEST(SyncStatusTest, APublicationKeepsTheLastSuccessAndReplacesTheRecordWhole) {
    testing::MapperHarness harness;
    Mapper& mapper = harness.mapper();
    EXPECT_EQ(*mapper.sync_status(), SyncStatus{.state = SyncState::LocalOnly});
    const auto succeeded = std::chrono::steady_clock::now();
    mapper.publish_sync_status(std::make_shared<const SyncStatus>(
        SyncStatus{.state = SyncState::Idle, .last_success = succeeded}));
    const SharedSyncStatus held = mapper.sync_status();
    sync_status_publish_failure(mapper, CloudError{CloudError::Network{"down"}});
    EXPECT_EQ(*mapper.sync_status(), (SyncStatus{.state = SyncState::NetworkError,
                                                 .message = "Network error: down",
                                                 .last_success = succeeded}));
    EXPECT_EQ(*held, (SyncStatus{.state = SyncState::Idle, .last_success = succeeded}))
        << "a loaded record never changes";
    // The caller passes the message but not the time of the last success, which has to be carried
    // over from the record before.
    sync_status_publish(mapper, SyncState::Syncing, mapper.sync_status()->message);
    EXPECT_EQ(*mapper.sync_status(), (SyncStatus{.state = SyncState::Syncing,
                                                 .message = "Network error: down",
                                                 .last_success = succeeded}));
}

} // namespace
} // namespace tarvex_maps::mapper
