/*
 * Checks how the registry client asks for a package version and how it downloads and verifies a
 * module body. The resolve test scripts each expected request and its reply on a contract server
 * before making the call, which pins the exact query text. The module tests route a body on a
 * plain HTTP server and compare the result with its SHA-256 digest, a length limit and the
 * response status.
 */
#include "packages/client/package_api_client.hpp"

#include "cloud_api/await_now.hpp"
#include "cloud_api/contract_server.hpp"
#include "crypto/sha256.hpp"
#include "testing/http_server.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_cloud::packages::client {
namespace {

using cloud_api::testing::await_now;
using cloud_api::testing::ContractServer;
using cloud_api::testing::envelope;
using cloud_api::testing::outcome;
using tarvex_testing::HttpReply;
using tarvex_testing::json_reply;

// Has no surrounding braces, so a test can append more fields before closing the object.
constexpr std::string_view kRequired =
    R"("package_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","owner_nickname":"ann",)"
    R"("name":"maps","version":"1.2.0")";

TEST(PackagesResolve, AsksForTheVersionOrLatestAndReadsEitherForm) {
    ContractServer contract;
    const PackageApiClient client =
        package_api_client_new(contract.base_url(), cloud_api::CredentialSlot());
    // Asking with nullopt sends version=latest. The reply omits the manifest, visibility, readme
    // and dependencies, and the checks below show they read as null, false, absent and empty.
    contract.expect(
        {"GET", "/packages/resolve?owner=ann&name=maps&version=latest", std::nullopt, std::nullopt,
         json_reply(200, envelope("{" + std::string(kRequired) + R"(,"modules":[]})"))});
    auto latest = await_now(packages_resolve(client, "ann", "maps", std::nullopt));
    ASSERT_TRUE(latest) << cloud_api::cloud_error_text(latest.error());
    EXPECT_TRUE(latest->manifest.is_null());
    EXPECT_FALSE(latest->is_public || latest->readme || !latest->dependencies.empty());

    // In the query "^" becomes %5E, "|" becomes %7C and a space becomes "+". The reply is the
    // array form, where position alone decides which field a value fills.
    contract.expect(
        {"GET", "/packages/resolve?owner=ann&name=maps&version=%5E1.2+%7C%7C+2", std::nullopt,
         std::nullopt,
         json_reply(200, envelope(R"(["67e55044-10b1-426f-9247-bb680e5fe0c8","ann","maps",)"
                                  R"("1.2.0",null,false,[],null,[]])"))});
    EXPECT_EQ(outcome(await_now(packages_resolve(client, "ann", "maps", "^1.2 || 2"))), "ok");

    // This array has eight elements and is refused, while the nine above were accepted although
    // the message speaks of ten. The last element may therefore be left out, but not the last two.
    contract.expect({"GET", "/packages/resolve?owner=ann&name=maps&version=", std::nullopt,
                     std::nullopt,
                     json_reply(200, envelope(R"(["67e55044-10b1-426f-9247-bb680e5fe0c8","ann",)"
                                              R"("maps","1.2.0",null,false,[],null])"))});
    EXPECT_EQ(outcome(await_now(packages_resolve(client, "ann", "maps", ""))),
              "Serialization error: invalid length 8, expected struct ResolvedPackageWire with 10 "
              "elements");
    EXPECT_EQ(contract.faults(), std::vector<std::string>{});
}

class ModuleFetchTest : public ::testing::Test {
protected:
    // Routes /m anew on each call, so the latest body and status replace the earlier ones. The
    // "body " prefix keeps a download apart from an error text. A byte_size of 0 sets no length
    // limit.
    std::string fetch(std::string body, std::string integrity, std::uint64_t byte_size = 0,
                      std::uint16_t status = 200) {
        server_.route("GET", "/m", HttpReply{.status = status, .body = std::move(body)});
        auto fetched = await_now(
            packages_fetch_module(client_, server_.url("/m"), std::move(integrity), byte_size));
        return fetched ? "body " + *fetched : cloud_api::cloud_error_text(fetched.error());
    }

    // Order matters here: client_ is initialised from both server_ and slot_, so it must come
    // last.
    tarvex_testing::HttpServer server_;
    // A credential is present on purpose; without one, the check that no authorization header is
    // sent would prove nothing.
    cloud_api::CredentialSlot slot_{cloud_api::CloudCredential{"never-sent"}};
    PackageApiClient client_ = package_api_client_new(server_.url(""), slot_);
};

TEST_F(ModuleFetchTest, ChecksTheDigestInEachIntegrityForm) {
    const std::string body = "export const x = 1;\n";
    const std::string digest = tarvex_platform::crypto::sha256_hex(body);
    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string integrity;
        bool accepted;
    };
    // The "sha256-" prefix may be absent or repeated and the hex digits may be in either case. A
    // digest one digit short fails, and so does one not written in hex.
    const Case cases[] = {
        {"sha256-" + digest, true},
        {digest, true},
        {"sha256-" + upper, true},
        {"sha256-sha256-" + digest, true},
        {"sha256-" + digest.substr(0, 63), false},
        {"sha256-kV7TtLq1J8yHbKqbTQn4YbGz2WJd0zR1m9c3rZtY5xU=", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.integrity);
        const std::string seen = fetch(body, c.integrity);
        if (c.accepted) {
            EXPECT_EQ(seen, "body " + body);
        } else {
            // The message repeats the expected value just as it was passed in, but gives the
            // computed digest in lower-case hex.
            EXPECT_EQ(seen, "Serialization error: package module integrity mismatch: expected " +
                                c.integrity + ", got " + digest);
        }
    }
    const std::string empty_digest = tarvex_platform::crypto::sha256_hex("");
    EXPECT_EQ(fetch("", "sha256-" + empty_digest), "body ");
    // Nothing of the client's sign-in goes to a module's address.
    for (const auto& request : server_.requests())
        EXPECT_FALSE(request.header("authorization"));
}

TEST_F(ModuleFetchTest, FailedStatusesLongBodiesAndForeignPlainHttpFail) {
    const std::string body(100, 'x');
    const std::string digest = tarvex_platform::crypto::sha256_hex(body);
    // The digest matches in this call and the next, so it is the status alone that fails them. 404
    // has its own error, while 500 is reported with its number.
    EXPECT_EQ(fetch(body, digest, 0, 404), "Not found or no access");
    EXPECT_EQ(fetch(body, digest, 0, 500),
              "Network error: HTTP 500: failed to fetch package module body");
    // The limit is inclusive: 100 bytes pass a limit of 100. With 99 the call fails on length,
    // although the digest is right.
    EXPECT_EQ(fetch(body, digest, 100), "body " + body);
    EXPECT_EQ(fetch(body, digest, 99),
              "Serialization error: package module integrity mismatch: expected " + digest +
                  ", got a body longer than 99 bytes");
    const std::size_t asked = server_.requests().size();
    // A plain http address on another host gives a Network error, and the test server sees no
    // further request.
    auto foreign = await_now(
        packages_fetch_module(client_, "http://modules.example/m", "sha256-" + digest, 0));
    ASSERT_FALSE(foreign);
    EXPECT_TRUE(foreign.error().is<cloud_api::CloudError::Network>());
    EXPECT_EQ(server_.requests().size(), asked);

    // /m still serves the 100-byte body routed by the last fetch. "x" is not its digest, so the
    // error is flagged as a mismatch.
    auto text = await_now(packages_fetch_module_text(client_, server_.url("/m"), "x", 0));
    ASSERT_FALSE(text);
    EXPECT_TRUE(text.error().integrity_mismatch);
    // The byte 0xFF is not valid UTF-8. Its digest matches, so the text call fails for its
    // encoding and the mismatch flag stays false.
    server_.route("GET", "/bad", HttpReply{.status = 200, .body = "\xFF"});
    auto binary = await_now(packages_fetch_module_text(
        client_, server_.url("/bad"), tarvex_platform::crypto::sha256_hex("\xFF"), 0));
    ASSERT_FALSE(binary);
    EXPECT_FALSE(binary.error().integrity_mismatch);
    // The byte-level call accepts the same body, so the encoding rule belongs to the text call
    // alone.
    EXPECT_EQ(await_now(packages_fetch_module(client_, server_.url("/bad"),
                                              tarvex_platform::crypto::sha256_hex("\xFF"), 1)),
              std::string("\xFF"));
}

} // namespace
} // namespace tarvex_cloud::packages::client
