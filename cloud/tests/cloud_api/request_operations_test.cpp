#include "cloud_api/request_operations.hpp"

#include "cloud_api/await_now.hpp"
#include "testing/http_server.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tarvex_cloud::cloud_api {
namespace {

using tarvex_testing::HttpReply;
using testing::await_now;
using testing::outcome;
namespace json = tarvex_platform::json;

json::Value object_with(std::string name, json::Value value) {
    json::Object members;
    members.insert_or_assign(std::move(name), std::move(value));
    return members;
}

class RequestOperationsTest : public ::testing::Test {
protected:
    RequestOperationsTest() {
        server_.fallback("/", [](const tarvex_testing::RecordedRequest& request) {
            if (request.path == "/unit") return HttpReply{.status = 204};
            return tarvex_testing::json_reply(200, R"({"data":"done"})");
        });
    }

    CloudApiClient client_ = cloud_api_client_new("", CredentialSlot(CloudCredential{"tok"}));
    tarvex_testing::HttpServer server_;
};

TEST_F(RequestOperationsTest, EachOperationSendsItsMethodBodyAndAuthorisation) {
    client_.base_url = server_.url("");
    struct Case {
        const char* name;
        std::function<std::string()> call;
        std::string request;
        bool authorised;
    };
    const auto data_of = [](const CloudResult<std::string>& result) {
        return result ? *result : cloud_error_text(result.error());
    };
    const Case cases[] = {
        {"get", [&] { return data_of(await_now(cloud_get<std::string>(client_, "/a"))); },
         "GET /a ", true},
        {"get with a query",
         [&] {
             return data_of(
                 await_now(cloud_get_query<std::string>(client_, "/a", {{"direction", "given"}})));
         },
         "GET /a?direction=given ", true},
        {"post",
         [&] {
             return data_of(await_now(cloud_post<std::string>(
                 client_, "/p", object_with("email", "a b"), Authorisation::None)));
         },
         R"(POST /p {"email":"a b"})", false},
        {"post without body",
         [&] {
             return data_of(await_now(
                 cloud_post<std::string>(client_, "/p", std::nullopt, Authorisation::Required)));
         },
         "POST /p ", true},
        {"patch",
         [&] {
             return data_of(
                 await_now(cloud_patch<std::string>(client_, "/q", object_with("n", 1))));
         },
         R"(PATCH /q {"n":1})", true},
        {"put",
         [&] {
             return data_of(
                 await_now(cloud_put<std::string>(client_, "/q", json::Value(json::Object{}))));
         },
         "PUT /q {}", true},
        {"post unit",
         [&] {
             return outcome(await_now(cloud_post_unit(client_, "/unit", json::Value(json::Array{}),
                                                      Authorisation::Required)));
         },
         "POST /unit []", true},
        {"put unit", [&] { return outcome(await_now(cloud_put_unit(client_, "/unit"))); },
         "PUT /unit ", true},
        {"delete", [&] { return outcome(await_now(cloud_delete(client_, "/unit"))); },
         "DELETE /unit ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string result = c.call();
        EXPECT_TRUE(result == "done" || result == "ok") << result;
        const tarvex_testing::RecordedRequest seen = server_.requests().back();
        EXPECT_EQ(seen.method + " " + seen.target + " " + seen.body, c.request);
        EXPECT_EQ(seen.header("authorization").has_value(), c.authorised);
    }
}

TEST_F(RequestOperationsTest, AFailedSendIsReturnedUnreadAndABadBodyIsNotSent) {
    client_.base_url = server_.url("");
    client_.credentials.publish(std::nullopt);
    EXPECT_EQ(outcome(await_now(cloud_delete(client_, "/unit"))),
              "Not signed in: no credential configured");

    const auto infinite = await_now(cloud_post<std::string>(
        client_, "/p", object_with("x", std::numeric_limits<double>::infinity()),
        Authorisation::None));
    ASSERT_FALSE(infinite);
    EXPECT_TRUE(infinite.error().is<CloudError::InvalidInput>());
    const auto not_a_number =
        await_now(cloud_patch<std::string>(client_, "/q", object_with("x", std::nan(""))));
    ASSERT_FALSE(not_a_number);
    EXPECT_TRUE(not_a_number.error().is<CloudError::InvalidInput>());
    EXPECT_TRUE(server_.requests().empty());
}

} // namespace
} // namespace tarvex_cloud::cloud_api
