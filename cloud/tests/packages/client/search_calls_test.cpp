/*
 * Drives packages_search against a scripted HTTP contract: each expect call states the exact
 * request and the reply to give, and the search that follows must produce that request. One client
 * and one credential slot serve the whole test, so the steps depend on their order. The first
 * search goes out without a token, and those after the publish carry it. Mismatches are gathered
 * by the contract and checked at the end.
 */
#include "packages/client/search_calls.hpp"

#include "cloud_api/await_now.hpp"
#include "cloud_api/contract_server.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_cloud::packages::client {
namespace {

using cloud_api::testing::await_now;
using cloud_api::testing::ContractServer;
using cloud_api::testing::envelope;
using records::PackageSearchCategory;
using tarvex_testing::json_reply;

TEST(PackagesSearch, SendsTheCategoryThenWhatIsGivenAndReadsEveryResult) {
    ContractServer contract;
    cloud_api::CredentialSlot slot;
    const PackageApiClient client = package_api_client_new(contract.base_url(), slot);
    contract.expect({"GET", "/packages/search?category=universal", std::nullopt, std::nullopt,
                     json_reply(200, envelope("[]"))});
    auto none = await_now(
        packages_search(client, PackageSearchCategory::Universal, std::nullopt, std::nullopt));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // The client was built before this publish, so the next request proves that it reads the slot
    // at call time.
    slot.publish(cloud_api::CloudCredential{"tok"});
    // Host comes before q, and the text is form-encoded: the space becomes + and the & becomes
    // %26, which keeps it from starting another parameter. The reply mixes an object row with an
    // array row.
    contract.expect(
        {"GET", "/packages/search?category=mud&host=mud.example&q=north+wing%26more", std::nullopt,
         "Bearer tok",
         json_reply(200,
                    envelope(R"([{"package_id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
                             R"("owner_nickname":"ann","name":"maps","avg_rating":4},)"
                             R"(["67e55044-10b1-426f-9247-bb680e5fe0c8","bob","x","d",null]])"))});
    auto found = await_now(
        packages_search(client, PackageSearchCategory::Mud, "mud.example", "north wing&more"));
    ASSERT_TRUE(found) << cloud_api::cloud_error_text(found.error());
    ASSERT_EQ(found->size(), 2U);
    EXPECT_EQ((*found)[0].avg_rating, 4.0);
    // The first row leaves out description and rating_count, so both take their defaults.
    EXPECT_EQ((*found)[0].description, "");
    EXPECT_EQ((*found)[0].rating_count, 0U);
    EXPECT_EQ((*found)[1].owner_nickname, "bob");
    EXPECT_EQ((*found)[1].latest_version, std::nullopt);

    contract.expect({"GET", "/packages/search?category=both", std::nullopt, "Bearer tok",
                     json_reply(200, envelope(R"({"package_id":"x"})"))});
    auto object =
        await_now(packages_search(client, PackageSearchCategory::Both, std::nullopt, std::nullopt));
    ASSERT_FALSE(object);
    EXPECT_EQ(cloud_api::cloud_error_text(object.error()),
              "Serialization error: invalid type: map, expected a sequence");
    // A fractional count in a single row fails the whole search, not just that row.
    contract.expect(
        {"GET", "/packages/search?category=both", std::nullopt, "Bearer tok",
         json_reply(200, envelope(R"([{"package_id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
                                  R"("owner_nickname":"a","name":"n","rating_count":2.5}])"))});
    EXPECT_FALSE(await_now(
        packages_search(client, PackageSearchCategory::Both, std::nullopt, std::nullopt)));
    EXPECT_EQ(contract.faults(), std::vector<std::string>{});
}

} // namespace
} // namespace tarvex_cloud::packages::client
