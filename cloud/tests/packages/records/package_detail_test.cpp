/*
 * Feeds JSON text to the package record readers and checks both the values they produce and the
 * messages they refuse with. Package details are built from a shared minimal object to which each
 * case adds members, while the smaller records are read from object and array forms in one table.
 * Together the tests fix which members may be missing, which may be null, how far an array form
 * may be shortened, and how numbers, times and identifiers are converted. The last test covers the
 * parts of a published version that must survive reading unchanged.
 */
#include "packages/records/package_detail.hpp"

#include "map/reading.hpp"
#include "packages/records/comment_view.hpp"
#include "packages/records/package_grant_view.hpp"
#include "packages/records/package_search_result.hpp"
#include "packages/records/publishing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tarvex_cloud::packages::records {
namespace {

namespace json = tarvex_platform::json;
using namespace std::chrono_literals;

constexpr std::string_view kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";
// The same identifier that summary_with writes in capitals without hyphens, so comparing the two
// shows that both spellings read alike.
constexpr std::string_view kOwner = "0f4a2b3c-0000-4000-8000-00000000abcd";

Uuid uuid(std::string_view text) { return tarvex_platform::uuid::parse_uuid(text).value(); }

UtcTime at(std::chrono::sys_seconds seconds) { return UtcTime(seconds); }

// `members` inside an object beside the five members every summary needs.
std::string summary_with(std::string_view members) {
    // The two times differ only in their offset: 03:04:05+02:00 and 01:04:05Z are the same
    // instant. The closing brace is left off so that more members can follow.
    std::string text =
        R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
        R"("owner_id":"0F4A2B3C00004000800000000000ABCD","name":"maps",)"
        R"("created_at":"2026-01-02T03:04:05+02:00","updated_at":"2026-01-02T01:04:05Z")";
    // Extra members go last, so one that repeats a base member, such as "id", comes after the
    // original and can replace it.
    if (!members.empty()) text += "," + std::string(members);
    return text + "}";
}

// The record read from `text`, or the reader's message.
template <typename T, typename Read> std::string read_outcome(std::string_view text, Read read) {
    // KeepLast lets a case override a base member. With {"id":"67e5...","id":"not-a-uuid"} the
    // reader sees only the second value.
    auto value = json::parse(text, {.duplicate_keys = json::DuplicateKeys::KeepLast});
    // The prefix sets a mistake in the test's own JSON apart from a refusal by the reader.
    if (!value) return "not json: " + value.error().full_text();
    auto record = read(*value);
    return record ? "ok" : record.error().message();
}

TEST(PackageDetail, ReadsSummaryAndDetailFromOneObject) {
    // The integer 4 must read as the floating point 4.0, a null readme counts as absent, a
    // negative version_count is accepted because the field is signed, and the unknown member
    // "later" is ignored.
    auto value = json::parse(summary_with(R"("avg_rating":4,"readme":null,"version_count":-1,)"
                                          R"("aligned_hosts":["mud.example"],"later":{"x":1})"));
    ASSERT_TRUE(value);
    auto detail = deserialize_package_detail(*value);
    ASSERT_TRUE(detail) << detail.error().message();
    // The summary members lie in the same flat object as the detail members, yet they are read
    // into the nested package. Both times come out as 01:04:05 UTC.
    EXPECT_EQ(detail->package,
              (PackageView{.id = uuid(kId),
                           .owner_id = uuid(kOwner),
                           .name = "maps",
                           .created_at = at(std::chrono::sys_days{std::chrono::January / 2 / 2026} +
                                            1h + 4min + 5s),
                           .updated_at = at(std::chrono::sys_days{std::chrono::January / 2 / 2026} +
                                            1h + 4min + 5s)}));
    EXPECT_EQ(detail->avg_rating, 4.0);
    EXPECT_EQ(detail->version_count, -1);
    EXPECT_EQ(detail->aligned_hosts, std::vector<std::string>{"mud.example"});
    EXPECT_EQ(detail->readme, std::nullopt);

    auto bare = deserialize_package_detail(json::parse(summary_with("")).value());
    ASSERT_TRUE(bare);
    // Comparing with a detail that has only its package set shows that each member left out of the
    // JSON takes its default value.
    EXPECT_EQ(*bare, (PackageDetail{.package = bare->package}));
    EXPECT_EQ(bare->package.description, "");
    EXPECT_FALSE(bare->package.is_public);
}

TEST(PackageDetail, RefusesWhatDoesNotFit) {
    struct Case {
        std::string text;
        std::string_view message;
    };
    // A member that may be missing still may not be null: without description the text is empty,
    // but with null the record is refused. The large install_count is 2 to the power of 63, one
    // more than an i64 can hold. The last case shows that a detail has no array form, unlike the
    // records in the next test.
    const Case cases[] = {
        {summary_with(R"("description":null)"), "invalid type: null, expected a string"},
        {summary_with(R"("version_count":2.5)"),
         "invalid type: floating point `2.5`, expected i64"},
        {summary_with(R"("install_count":9223372036854775808)"),
         "invalid value: integer `9223372036854775808`, expected i64"},
        {summary_with(R"("rating_count":null)"), "invalid type: null, expected i64"},
        {summary_with(R"("aligned_hosts":null)"), "invalid type: null, expected a sequence"},
        {summary_with(R"("viewer_can_admin":"yes")"), "expected a boolean"},
        {R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","name":"m"})", "missing field `owner_id`"},
        {summary_with(R"("id":"not-a-uuid")"), "UUID parsing failed"},
        {summary_with(R"("created_at":"yesterday")"), ""},
        {R"(["67e55044-10b1-426f-9247-bb680e5fe0c8"])",
         "invalid type: sequence, expected struct PackageDetail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string seen = read_outcome<PackageDetail>(c.text, deserialize_package_detail);
        EXPECT_NE(seen, "ok");
        // The expected text need only occur somewhere in the message. An empty one is found in any
        // string, so that case asks only that reading fails.
        EXPECT_NE(seen.find(c.message), std::string::npos) << seen;
    }
}

TEST(PackageRecords, ObjectAndArrayFormsAsEachRecordAllows) {
    struct Case {
        const char* name;
        // Each reader runs while the table is being built, so the loop below only compares
        // finished strings. "read" stands for success, and anything else is the reader's message.
        std::string outcome;
        std::string_view expected;
    };
    // Left without a closing brace, so each grant case can add its own member and close the
    // object.
    const std::string grant = R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
                              R"("created_at":"2026-01-02T03:04:05Z")";
    // An array form may stop early only where the elements left out have defaults. An upload of
    // two lacks just its headers and is read, while an upload of one also lacks its url and is
    // refused. The message names the full element count, 3, not the smallest accepted one. Surplus
    // elements are refused as well, as with the published version of seven. In "[[]]" the inner
    // array is the empty upload list, so "[5]" fails on the type of that element.
    const Case cases[] = {
        {"grant to all friends",
         map::testing::value_outcome<PackageGrantView>(grant + R"(,"all_friends":true})"), "read"},
        {"grant with null grantee",
         map::testing::value_outcome<PackageGrantView>(grant + R"(,"grantee_id":null})"), "read"},
        {"grant without time",
         map::testing::value_outcome<PackageGrantView>(
             R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8"})"),
         "missing field `created_at`"},
        {"grant array",
         map::testing::value_outcome<PackageGrantView>(
             R"(["67e55044-10b1-426f-9247-bb680e5fe0c8",false,null,null,)"
             R"("2026-01-02T03:04:05Z"])"),
         "read"},
        {"comment with null nickname",
         map::testing::value_outcome<CommentView>(
             R"(["67e55044-10b1-426f-9247-bb680e5fe0c8",)"
             R"("0f4a2b3c-0000-4000-8000-00000000abcd",null,"hi",)"
             R"("2026-01-02T03:04:05Z"])"),
         "read"},
        {"comment array of four",
         map::testing::value_outcome<CommentView>(
             R"(["67e55044-10b1-426f-9247-bb680e5fe0c8",)"
             R"("0f4a2b3c-0000-4000-8000-00000000abcd",null,"hi"])"),
         "invalid length 4, expected struct CommentView with 5 elements"},
        {"upload of two",
         map::testing::value_outcome<PresignedUpload>(R"(["abc","https://up.example/1"])"), "read"},
        {"upload headers null",
         map::testing::value_outcome<PresignedUpload>(
             R"({"content_hash":"a","url":"u","headers":null})"),
         "invalid type: null, expected a map"},
        {"upload header number",
         map::testing::value_outcome<PresignedUpload>(
             R"({"content_hash":"a","url":"u","headers":{"x":1}})"),
         "invalid type: integer `1`, expected a string"},
        {"upload of one", map::testing::value_outcome<PresignedUpload>(R"(["abc"])"),
         "invalid length 1, expected struct PresignedUpload with 3 elements"},
        {"module without is_entry",
         map::testing::value_outcome<ModuleMetaView>(
             R"({"subpath":"a.ts","content_hash":"h","media_type":"t","byte_size":3})"),
         "missing field `is_entry`"},
        {"begin with no key", map::testing::value_outcome<BeginVersionResponse>("{}"), "read"},
        {"begin as empty array", map::testing::value_outcome<BeginVersionResponse>("[]"), "read"},
        {"begin as [[]]", map::testing::value_outcome<BeginVersionResponse>("[[]]"), "read"},
        {"begin as [5]", map::testing::value_outcome<BeginVersionResponse>("[5]"),
         "invalid type: integer `5`, expected a sequence"},
        {"begin with null uploads",
         map::testing::value_outcome<BeginVersionResponse>(R"({"uploads":null})"),
         "invalid type: null, expected a sequence"},
        {"published of five",
         map::testing::value_outcome<PublishedVersionView>(
             R"(["67e55044-10b1-426f-9247-bb680e5fe0c8",)"
             R"("67e55044-10b1-426f-9247-bb680e5fe0c8","1.0.0",null,[]])"),
         "invalid length 5, expected struct PublishedVersionView with 6 elements"},
        {"published of seven",
         map::testing::value_outcome<PublishedVersionView>(
             R"(["67e55044-10b1-426f-9247-bb680e5fe0c8",)"
             R"("67e55044-10b1-426f-9247-bb680e5fe0c8","1.0.0",null,[],)"
             R"("2026-01-02T03:04:05Z",1])"),
         "invalid length 7, expected fewer elements in array"},
        {"search result of three",
         map::testing::value_outcome<PackageSearchResult>(
             R"(["67e55044-10b1-426f-9247-bb680e5fe0c8","ann","maps"])"),
         "read"},
        {"search result negative count",
         map::testing::value_outcome<PackageSearchResult>(
             R"({"package_id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
             R"("owner_nickname":"ann","name":"m","rating_count":-1})"),
         "invalid value: integer `-1`, expected u64"},
        {"search result null description",
         map::testing::value_outcome<PackageSearchResult>(
             R"({"package_id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
             R"("owner_nickname":"ann","name":"m","description":null})"),
         "invalid type: null, expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message must match here, not just a part of it.
        EXPECT_EQ(c.outcome, c.expected);
    }
}

TEST(PackageRecords, PublishedVersionKeepsItsManifestAsParsed) {
    // The manifest has its keys out of alphabetical order and a number written as 2.0, so sorting
    // the keys or rewriting the number would show. The module is given in array form inside an
    // object, which shows that the two forms can be mixed.
    auto value =
        json::parse(R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
                    R"("package_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","version":"1.2.0",)"
                    R"("manifest":{"z":1,"a":2.0},"modules":[["a.ts","h","text/plain",3,true]],)"
                    R"("published_at":"2026-01-02T03:04:05-01:30"})");
    ASSERT_TRUE(value);
    auto view = published_version_view_from_json_value(*value);
    ASSERT_TRUE(view) << view.error().message();
    // Compact layout adds no spaces, so the text can be compared with the input character by
    // character.
    EXPECT_EQ(json::to_text(view->manifest, {.layout = json::Layout::Compact}).value(),
              R"({"z":1,"a":2.0})");
    ASSERT_EQ(view->modules.size(), 1U);
    EXPECT_TRUE(view->modules[0].is_entry);
    // An offset of -01:30 means that UTC is later: 03:04:05 becomes 04:34:05.
    EXPECT_EQ(view->published_at,
              at(std::chrono::sys_days{std::chrono::January / 2 / 2026} + 4h + 34min + 5s));
    auto uploads = begin_version_response_from_json_value(
        json::parse(R"({"uploads":[{"content_hash":"h","url":"u","headers":{"b":"2","a":"1"}}]})")
            .value());
    ASSERT_TRUE(uploads);
    // The headers arrive as b, a but are held in a map ordered by key, so their order in the JSON
    // does not matter.
    EXPECT_EQ(uploads->uploads.at(0).headers,
              (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
}

} // namespace
} // namespace tarvex_cloud::packages::records
