/*
 * Runs the composite backend over a real cloud client that talks to a scripted loopback server,
 * with an in-memory session tier and an on-disk local tier beside it. The credential slot decides
 * the mode: while nothing has been published the cloud tier reports itself unavailable and work
 * lands locally, and after a publish the same composite reaches the server. The signed-in test
 * walks a table in which a row scripts one request and its reply, makes one backend call and then
 * asks the server for mismatches. The rows share one composite, so their order matters: the first
 * creates the area the others address and the last deletes it.
 */
#include "storage/cloud_tier.hpp"

#include "cloud_api/await_now.hpp"
#include "map/client/cloud_contract.hpp"
#include "storage/composite_backend.hpp"
#include "storage/ephemeral_backend.hpp"
#include "storage/local_backend.hpp"
#include "testing/temp_dir.hpp"
#include "uuid/uuid.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarvex_maps::storage {

namespace cloud_api = tarvex_cloud::cloud_api;
namespace map = tarvex_cloud::map;
namespace {

using tarvex_cloud::cloud_api::testing::await_now;
using tarvex_cloud::map::client::testing::CloudContract;
using tarvex_testing::HttpReply;
using tarvex_testing::json_reply;

using tarvex_cloud::cloud_api::testing::outcome;

const map::AreaId kCloudArea =
    tarvex_platform::uuid::parse_uuid("67e55044-10b1-426f-9247-bb680e5fe0c8").value();
// The table spells this same id out again as text to build the exit, label and shape paths, so the
// two must stay equal.
const tarvex_platform::uuid::Uuid kItem =
    tarvex_platform::uuid::parse_uuid("0f4a2b3c-0000-4000-8000-00000000abcd").value();
constexpr std::string_view kTierAreaPath = "/areas/67e55044-10b1-426f-9247-bb680e5fe0c8";
// The two closing braces end the access object and then the area itself. The text must start with
// its opening brace, because the "get" row inserts the detail arrays at index 1, directly behind
// it.
constexpr std::string_view kCloudAreaJson =
    R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","user_id":null,"atlas_id":null,)"
    R"("name":"Cloud","created_at":"2026-01-02T03:04:05Z","rev":3,"access":{"is_owner":true,)"
    R"("can_edit":true,"can_reshare":true,"can_copy":true,"can_admin":true,)"
    R"("include_secrets":true}})";

using tarvex_cloud::map::client::testing::envelope;

class CompositeOverLoopbackTest : public ::testing::Test {
protected:
    // The server member must already exist here, since the client takes its base URL. Members are
    // built in declaration order and destroyed in reverse, so the backends go away before the
    // server, the slot and the temporary directory they were built on.
    CompositeOverLoopbackTest() {
        auto client = map::client::CloudBackend::create(
            {.api_base_url = contract_.base_url(), .credential = slot_});
        // The tier is kept in its own member as well as inside the composite, so a test can ask it
        // about availability without going through the routing.
        cloud_ = std::make_shared<CloudTier>(client);
        composite_ = std::make_shared<CompositeBackend>(
            std::make_shared<EphemeralBackend>(),
            std::make_shared<LocalBackend>(home_.path() / "Ice" / "local"), cloud_);
    }

    tarvex_testing::TempDir home_;
    // The client is built from this slot while it is still empty. A later publish is nevertheless
    // seen by the composite, which the signed-in test relies on.
    cloud_api::CredentialSlot slot_;
    CloudContract contract_;
    std::shared_ptr<CloudTier> cloud_;
    std::shared_ptr<CompositeBackend> composite_;
};

// No credential is published, so each call has to be answered by the session or local tier. The
// request count at the end proves that none fell through to the server, even as an attempt that
// failed.
TEST_F(CompositeOverLoopbackTest, SignedOutEverythingStaysLocalAndNothingIsSent) {
    EXPECT_FALSE(cloud_->is_available());
    EXPECT_TRUE(cloud_->is_remote());
    auto local = await_now(composite_->create_area({.name = "Here"}));
    ASSERT_TRUE(local.has_value()) << outcome(local);
    ASSERT_TRUE(await_now(composite_->upsert_room({local->id, 1}, {.title = "Hall"})));
    // Room 2 is never made in this test; an exit may name a room number that has no room yet.
    auto exit = await_now(composite_->create_exit({local->id, 1}, {.to_room_number = 2}));
    ASSERT_TRUE(exit.has_value());
    ASSERT_TRUE(await_now(composite_->update_exit(local->id, exit->id, {.clear_to = true})));
    auto atlas = await_now(composite_->create_atlas("Folder"));
    ASSERT_TRUE(atlas.has_value());
    ASSERT_TRUE(await_now(composite_->move_area_to_atlas(local->id, atlas->id)));
    auto rows = await_now(composite_->sync_rows());
    // Two layers are checked: the call succeeded, and it carried a list rather than an empty
    // optional.
    ASSERT_TRUE(rows && *rows);
    ASSERT_EQ((*rows)->size(), 1U);
    // A new area starts at revision 1, and the room, the exit, the exit update and the move into
    // the atlas add one each: 1 + 4 = 5. Making the atlas does not touch the area.
    EXPECT_EQ((*rows)->front().rev, 5);
    auto me = await_now(composite_->me());
    ASSERT_TRUE(me.has_value());
    // Signed out is a successful answer without a user, not an error.
    EXPECT_FALSE(me->has_value());
    EXPECT_EQ(contract_.requests(), 0U);
}

TEST_F(CompositeOverLoopbackTest, SignedInEveryCloudOperationIsOneRequest) {
    // Read before the publish, because the check is on the step of exactly one and not on an
    // absolute number.
    const std::uint64_t before = composite_->credential_generation();
    slot_.publish(cloud_api::CloudCredential{"secret-token"});
    EXPECT_EQ(composite_->credential_generation(), before + 1);
    EXPECT_TRUE(cloud_->is_available());

    const std::string area(kTierAreaPath);
    const std::string item = "0f4a2b3c-0000-4000-8000-00000000abcd";
    const HttpReply done{.status = 204};
    const std::string room =
        R"({"area_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","room_number":1,"title":"Hall",)"
        R"("description":"","level":0,"x":0.0,"y":0.0,"color":"","created_at":)"
        R"("2026-01-02T03:04:05Z"})";
    // One scripted exchange: the request the server should see, the reply it gives, and the call
    // that should cause it. The call returns text so that results of different types fit one
    // column.
    struct Row {
        const char* name;
        std::string method;
        std::string path;
        std::optional<std::string> body;
        HttpReply reply;
        std::function<std::string(MapBackend&)> call;
    };
    // Unset fields differ by operation: create sends a null atlas_id and the room update sends
    // null for what was not given, while a rename with an empty atlas change leaves atlas_id out
    // of the body.
    const Row rows[] = {
        {"create", "POST", "/areas", R"({"name":"Cloud","atlas_id":null})",
         json_reply(201, envelope(kCloudAreaJson)),
         [](MapBackend& m) { return outcome(await_now(m.create_area({.name = "Cloud"}))); }},
        {"get", "GET", area, std::nullopt,
         json_reply(
             200,
             envelope(std::string(kCloudAreaJson)
                          .insert(1, R"("properties":[],"rooms":[],"labels":[],"shapes":[],)"))),
         [](MapBackend& m) { return outcome(await_now(m.get_area(kCloudArea))); }},
        {"rename", "PUT", area, R"({"name":"Sky"})", done,
         [](MapBackend& m) { return outcome(await_now(m.update_area(kCloudArea, "Sky", {}))); }},
        {"room", "PUT", area + "/1",
         R"({"title":"Hall","description":null,"level":null,"x":null,"y":null,"color":null})",
         json_reply(200, envelope(room)),
         [](MapBackend& m) {
             // The update addresses the room as area/1, without the "rooms" segment that its tags,
             // properties and deletion use.
             return outcome(await_now(m.upsert_room({kCloudArea, 1}, {.title = "Hall"})));
         }},
        {"tag", "PUT", area + "/rooms/1/tags/INN", "{}", done,
         [](MapBackend& m) {
             return outcome(await_now(m.add_room_tag({kCloudArea, 1}, "INN")));
         }},
        {"untag", "DELETE", area + "/rooms/1/tags/INN", std::nullopt, done,
         [](MapBackend& m) {
             return outcome(await_now(m.remove_room_tag({kCloudArea, 1}, "INN")));
         }},
        {"room property", "PUT", area + "/rooms/1/properties/k", R"({"value":"v"})", done,
         [](MapBackend& m) {
             return outcome(await_now(m.set_room_property({kCloudArea, 1}, "k", "v")));
         }},
        {"room property delete", "DELETE", area + "/rooms/1/properties/k", std::nullopt, done,
         [](MapBackend& m) {
             return outcome(await_now(m.delete_room_property({kCloudArea, 1}, "k")));
         }},
        {"area property", "PUT", area + "/properties/k", R"({"value":"v"})", done,
         [](MapBackend& m) {
             return outcome(await_now(m.set_area_property(kCloudArea, "k", "v")));
         }},
        {"area property delete", "DELETE", area + "/properties/k", std::nullopt, done,
         [](MapBackend& m) { return outcome(await_now(m.delete_area_property(kCloudArea, "k"))); }},
        {"exit", "DELETE", area + "/exits/" + item, std::nullopt, done,
         [](MapBackend& m) { return outcome(await_now(m.delete_exit(kCloudArea, kItem))); }},
        {"label", "DELETE", area + "/labels/" + item, std::nullopt, done,
         [](MapBackend& m) { return outcome(await_now(m.delete_label(kCloudArea, kItem))); }},
        {"shape", "DELETE", area + "/shapes/" + item, std::nullopt, done,
         [](MapBackend& m) { return outcome(await_now(m.delete_shape(kCloudArea, kItem))); }},
        {"room delete", "DELETE", area + "/rooms/1", std::nullopt, done,
         [](MapBackend& m) {
             return outcome(await_now(m.delete_room({kCloudArea, 1})));
         }},
        {"sync", "GET", "/sync", std::nullopt,
         json_reply(200, envelope(R"([["67e55044-10b1-426f-9247-bb680e5fe0c8",4,"f"]])")),
         [](MapBackend& m) {
             // The composite's answer also covers the other tiers, so the count is "1" only
             // because no session or local area exists in this test.
             auto listed = await_now(m.sync_rows());
             return listed ? std::to_string((*listed)->size()) : outcome(listed);
         }},
        {"me", "GET", "/me", std::nullopt,
         json_reply(200, envelope(R"({"id":"0f4a2b3c-0000-4000-8000-00000000abcd"})")),
         [](MapBackend& m) {
             auto me = await_now(m.me());
             return me && *me ? "user" : outcome(me);
         }},
        {"atlases", "GET", "/atlases", std::nullopt, json_reply(200, envelope("[]")),
         [](MapBackend& m) { return outcome(await_now(m.list_atlases())); }},
        {"delete", "DELETE", area, std::nullopt, done,
         [](MapBackend& m) { return outcome(await_now(m.delete_area(kCloudArea))); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The exchange must be scripted before the call, which runs to its end inside row.call.
        contract_.expect(row.method, row.path, row.body, row.reply);
        const std::string got = row.call(*composite_);
        // These are the three success texts: "ok" from outcome, "1" from the sync row and "user"
        // from the me row. Anything else is printed as the failure.
        EXPECT_TRUE(got == "ok" || got == "1" || got == "user") << got;
        EXPECT_EQ(contract_.faults(), std::vector<std::string>());
        // The name is a C string, so it is wrapped to compare characters and not pointers.
        // Creating the area is what enters its id in the cloud set.
        if (std::string_view(row.name) == "create") {
            EXPECT_TRUE(composite_->cloud_area_ids().contains(kCloudArea));
        }
    }
    EXPECT_FALSE(composite_->cloud_area_ids().contains(kCloudArea)) << "gone with its delete";
}

} // namespace
} // namespace tarvex_maps::storage
