#include "cloud_api/answer_reading.hpp"

#include "json/record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_cloud::cloud_api {
namespace {

namespace http = tarvex_platform::http;

http::Response answer(std::uint16_t status, std::string body, std::string content_type = "") {
    http::Response response{.status = status, .body = std::move(body)};
    if (!content_type.empty()) response.headers.push_back({"Content-Type", content_type});
    return response;
}

// `text` in UTF-16 little-endian after its byte-order mark; `text` is ASCII.
std::string utf16le_with_mark(std::string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

struct Named {
    std::string name;
    std::int64_t count = 0;
};
constexpr auto json_fields(tarvex_platform::json::Tag<Named>) {
    namespace json = tarvex_platform::json;
    return json::record("Named", json::field("name", &Named::name),
                        json::field("count", &Named::count).or_default());
}

TEST(CloudReadJson, EachStatusRowGivesItsKindAndText) {
    struct Case {
        std::uint16_t status;
        std::string body;
        std::string content_type;
        std::string_view text;
    };
    const Case cases[] = {
        {401, R"({"error":"token expired"})", "application/json", "Not signed in: token expired"},
        {403, R"({"error":"email_not_verified"})", "", "Verify your email to use cloud features"},
        {403, R"({"error":"not yours"})", "", "Permission denied: not yours"},
        {404, R"({"error":"whatever it says"})", "", "Not found or no access"},
        {409, R"({"error":"version_unavailable"})", "",
         "That version number is already taken; choose a new one"},
        {409, R"({"error":"version_unavailable: 2.0.0 "})", "",
         "Version 2.0.0 is already taken; choose a new one"},
        {409, R"({"error":"version_unavailable:"})", "",
         "That version number is already taken; choose a new one"},
        {409, R"({"error":"cannot delete: version_not_yanked"})", "",
         "Yank this version before deleting it"},
        {409, R"({"error":"taken"})", "", "Name unavailable: taken"},
        {426, "anything", "", "This version of tarvex is out of date; please update"},
        {500, "boom", "text/plain", "Network error: HTTP 500: boom"},
        {500, "", "", "Network error: HTTP 500: "},
        {400, R"({"error":7})", "", R"(Network error: HTTP 400: {"error":7})"},
        {400, "caf\xE9", "text/plain; charset=iso-8859-1", "Network error: HTTP 400: caf\xC3\xA9"},
        // The byte-order mark decides over the header's charset.
        {400, utf16le_with_mark(R"({"error":"wide"})"), "text/plain; charset=iso-8859-1",
         "Network error: HTTP 400: wide"},
        {400, "bad \xFF byte", "", "Network error: HTTP 400: bad \xEF\xBF\xBD byte"},
        {502, "line one\r\nline\ttwo\x7F", "", "Network error: HTTP 502: line onelinetwo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cloud_error_text(cloud_read_json(answer(c.status, c.body, c.content_type))),
                  c.text);
        EXPECT_FALSE(cloud_check_status(answer(c.status, c.body, c.content_type)));
    }
}

TEST(CloudReadJson, ReadsAtMostTheFirst64KiBOfABody) {
    const std::string body(kMaxFailedAnswerBytes + 100, 'x');
    const std::string text = cloud_error_text(cloud_read_json(answer(500, body)));
    EXPECT_EQ(text, "Network error: HTTP 500: " + std::string(kMaxFailedAnswerBytes, 'x'));
}

TEST(CloudCheckStatus, AcceptsExactlyTheSuccessRange) {
    EXPECT_TRUE(cloud_check_status(answer(204, "")));
    EXPECT_TRUE(cloud_check_status(answer(200, "not json at all")));
    EXPECT_TRUE(cloud_check_status(answer(299, "")));
    EXPECT_FALSE(cloud_check_status(answer(199, "")));
    EXPECT_FALSE(cloud_check_status(answer(300, "")));
}

TEST(CloudReadData, ReadsTheEnvelopeOrSaysWhyNot) {
    struct Case {
        std::string body;
        std::string_view outcome;
    };
    const Case cases[] = {
        {R"({"data":{"name":"a","count":2},"meta":1})", "a/2"},
        {R"({"data":["b"]})", "b/0"},
        {R"({"data":{"name":"a","name":"last"}})", "last/0"},
        {"{}", "Serialization error: missing data field in response envelope"},
        {"[]", "Serialization error: missing data field in response envelope"},
        {R"({"data":null})", "Serialization error: invalid type: null, expected struct Named"},
        {R"({"data":{"count":1}})", "Serialization error: missing field `name`"},
        {R"({"data":{"name":"a","count":1.5}})",
         "Serialization error: invalid type: floating point `1.5`, expected i64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const CloudResult<Named> read = cloud_read_data<Named>(answer(200, c.body));
        const std::string seen =
            read ? read->name + "/" + std::to_string(read->count) : cloud_error_text(read.error());
        EXPECT_EQ(seen, c.outcome);
    }
    for (const std::string_view body : {"", "not json", "{\"data\":"}) {
        SCOPED_TRACE(body);
        const auto read = cloud_read_data<Named>(answer(200, std::string(body)));
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().is<CloudError::Network>());
    }
    const auto listed = cloud_read_data<std::vector<Named>>(answer(200, R"({"data":null})"));
    ASSERT_FALSE(listed);
    EXPECT_TRUE(listed.error().is<CloudError::Serialization>());
    const auto failed = cloud_read_data<Named>(answer(404, R"({"data":{"name":"a"}})"));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().is<CloudError::NotFoundOrNoAccess>());
    EXPECT_EQ(cloud_error_text(
                  cloud_read_envelope(answer(200, "{}"), "Missing data field in response").error()),
              "Serialization error: Missing data field in response");
}

TEST(JsonValueMembers, FindDataAndEntryOnlyInObjects) {
    auto parsed = tarvex_platform::json::parse(R"({"data":1,"entry":"main.ts"})");
    ASSERT_TRUE(parsed);
    ASSERT_NE(json_value_get_data(*parsed), nullptr);
    EXPECT_EQ(json_value_get_data(*parsed)->as_u64(), 1U);
    ASSERT_NE(json_value_get_entry(*parsed), nullptr);
    EXPECT_EQ(*json_value_get_entry(*parsed)->as_string(), "main.ts");
    tarvex_platform::json::Value list = tarvex_platform::json::Array{1};
    EXPECT_EQ(json_value_get_data(list), nullptr);
    EXPECT_EQ(json_value_get_entry(tarvex_platform::json::Value("data")), nullptr);
}

} // namespace
} // namespace tarvex_cloud::cloud_api
