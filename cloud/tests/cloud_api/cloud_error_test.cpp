#include "cloud_api/cloud_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_cloud::cloud_api {
namespace {

Uuid id_ending(std::uint8_t last) {
    Uuid id;
    id.bytes[0] = 0x67;
    id.bytes[15] = last;
    return id;
}

TEST(CloudError, EachKindHasItsOneLineOfText) {
    using E = CloudError;
    struct Case {
        CloudError error;
        std::string_view text;
    };
    const Case cases[] = {
        {{E::AreaNotFound{id_ending(1)}}, "Area not found: 67000000-0000-0000-0000-000000000001"},
        {{E::RoomNotFound{id_ending(2), -5}},
         "Room -5 not found in area 67000000-0000-0000-0000-000000000002"},
        {{E::ExitNotFound{id_ending(3)}}, "Exit not found: 67000000-0000-0000-0000-000000000003"},
        {{E::LabelNotFound{id_ending(4)}}, "Label not found: 67000000-0000-0000-0000-000000000004"},
        {{E::ShapeNotFound{id_ending(5)}}, "Shape not found: 67000000-0000-0000-0000-000000000005"},
        {{E::PropertyNotFound{"key", "room", "7"}}, "Property 'key' not found on room 7"},
        {{E::InvalidInput{"bad"}}, "Invalid input: bad"},
        {{E::Database{"d"}}, "Database error: d"},
        {{E::Network{"n"}}, "Network error: n"},
        {{E::Serialization{"s"}}, "Serialization error: s"},
        {{E::Authentication{"a"}}, "Authentication error: a"},
        {{E::PermissionDenied{"p"}}, "Permission denied: p"},
        {{E::Internal{"i"}}, "Internal error: i"},
        {{E::PendingOperations{"o"}}, "Pending operations: o"},
        {{E::NotSignedIn{""}}, "Not signed in: "},
        {{E::EmailNotVerified{}}, "Verify your email to use cloud features"},
        {{E::NotFoundOrNoAccess{}}, "Not found or no access"},
        {{E::NameUnavailable{"taken"}}, "Name unavailable: taken"},
        {{E::ClientOutOfDate{}}, "This version of tarvex is out of date; please update"},
        {{E::VersionTaken{"1.2.0"}}, "Version 1.2.0 is already taken; choose a new one"},
        {{E::VersionTaken{""}}, "That version number is already taken; choose a new one"},
        {{E::VersionNotYanked{}}, "Yank this version before deleting it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cloud_error_text(c.error), c.text);
        EXPECT_EQ(fmt::format("{}", c.error), c.text);
    }
}

TEST(CloudError, FailedAnswersBecomeKindsByStatusAndMessage) {
    struct Case {
        std::uint16_t status;
        std::string body;
        std::string_view text;
    };
    const Case cases[] = {
        {401, R"({"error":"session expired"})", "Not signed in: session expired"},
        {401, "", "Not signed in: "},
        {403, R"({"error":"email_not_verified"})", "Verify your email to use cloud features"},
        {403, R"({"error":"denied: email_not_verified!"})",
         "Verify your email to use cloud features"},
        {403, R"({"error":"not yours"})", "Permission denied: not yours"},
        {404, R"({"error":"anything"})", "Not found or no access"},
        {409, R"({"error":"version_unavailable:  1.2.0 "})",
         "Version 1.2.0 is already taken; choose a new one"},
        {409, R"({"error":"version_unavailable"})",
         "That version number is already taken; choose a new one"},
        {409, R"({"error":"version_unavailable:   "})",
         "That version number is already taken; choose a new one"},
        {409, R"({"error":"Version_unavailable: 1.0.0"})",
         "Name unavailable: Version_unavailable: 1.0.0"},
        {409, R"({"error":"Version_unavailable: version_not_yanked"})",
         "Yank this version before deleting it"},
        {409, R"({"error":"please: version_not_yanked"})", "Yank this version before deleting it"},
        {409, R"({"error":"name taken"})", "Name unavailable: name taken"},
        {426, "", "This version of tarvex is out of date; please update"},
        {500, R"({"error":5})", R"(Network error: HTTP 500: {"error":5})"},
        {502, "", "Network error: HTTP 502: "},
        {418, R"(["a"])", R"(Network error: HTTP 418: ["a"])"},
        {400, R"("just text")", R"(Network error: HTTP 400: "just text")"},
        {400, "not json", "Network error: HTTP 400: not json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(
            cloud_error_text(cloud_error_from_failed_answer(c.status, c.body, "application/json")),
            c.text);
    }
    EXPECT_EQ(cloud_error_text(cloud_error_from_failed_answer(
                  400, "{\"error\":\"caf\xe9\"}", "application/json; charset=iso-8859-1")),
              "Network error: HTTP 400: café");
    EXPECT_TRUE(cloud_error_from_code(401, "x").is<CloudError::NotSignedIn>());
    EXPECT_TRUE(cloud_error_from_network("refused").is<CloudError::Network>());
}

TEST(CloudError, DecodingAndFileFailuresCarryTheirText) {
    EXPECT_EQ(cloud_error_text(cloud_error_from_decode(
                  tarvex_platform::Error("missing field `id` at line 1 column 2"))),
              "Serialization error: missing field `id` at line 1 column 2");
    EXPECT_EQ(cloud_error_text(cloud_error_from_internal(tarvex_platform::Error(
                  "write a.json", tarvex_platform::Error("No space left on device")))),
              "Internal error: write a.json: No space left on device");
}

} // namespace
} // namespace tarvex_cloud::cloud_api
