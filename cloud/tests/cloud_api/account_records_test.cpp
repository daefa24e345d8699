/*
 * Checks that the account records are read from JSON answers with the right values and, for
 * malformed answers, with the exact error text. The first test is a table over many record types;
 * the next two look inside the records that were read, at ids, times and list order. The last one
 * leaves JSON aside and turns a profile into account info. Small helpers splice one shared id and
 * time into the texts, so a test needs no server and leaves nothing behind for the next.
 */
#include "cloud_api/account_records.hpp"

#include "map/reading.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_cloud::cloud_api {
namespace {

namespace json = tarvex_platform::json;
using map::testing::value_outcome;

// This id goes into the JSON texts and is also the value expected back from them. Being constexpr,
// it and the time are ready before kProfile and kTransferHead, which are built from them at
// start-up.
constexpr std::string_view kRecordId = "67e55044-10b1-426f-9247-bb680e5fe0c8";
constexpr std::string_view kRecordTime = "2026-01-02T03:04:05Z";

// Unwraps the parse result at once, so it is meant for ids known to be well formed; a failure
// cannot reach the caller as an error.
Uuid record_uuid(std::string_view text) { return tarvex_platform::uuid::parse_uuid(text).value(); }

std::string utc_text(UtcTime time) { return tarvex_platform::date_time::format_rfc3339(time); }

// Adds the quotes and escapes nothing, so the text must hold no quote, backslash or control
// character.
std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// `{"<key>":"<id>", ...}` with the given members after it.
std::string object_with_id(std::string_view key, std::string_view rest) {
    // The members in rest come without braces or a leading comma. The comma is added here only
    // when there are some, because a trailing one would not be valid JSON.
    return "{" + in_quotes(key) + ":" + in_quotes(kRecordId) + (rest.empty() ? "" : ",") +
           std::string(rest) + "}";
}

// Nickname and email_verified_at are left out on purpose: the "profile" case expects a profile
// without them to read. The auth cases embed this same object as their user.
const std::string kProfile =
    object_with_id("id", R"("email":"a@b.c","created_at":"2026-01-02T03:04:05Z")");

// The eight required-or-leading members of a transfer in array form.
const std::string kTransferHead = "[" + in_quotes(kRecordId) + R"(,"area",null,null,)" +
                                  in_quotes(kRecordId) + "," + in_quotes(kRecordId) +
                                  R"(,"open",)" + in_quotes(kRecordTime);

// Leaving a member out and giving it as null are separate cases. needs_nickname may be absent but
// not null, while a null nickname reads. The same key_suffix of null reads in ApiKeyInfo and is
// refused in CreatedApiKey, so the rule belongs to the record and not to the member's name.
TEST(AccountRecords, EachRecordsFormsAndFailures) {
    struct Case {
        const char* name;
        // Held as a string because value_outcome produces it at run time; the expected text is a
        // literal, so a view of it is enough.
        std::string outcome;
        std::string_view expected;
    };
    // In array form a length error gives the index of the first required place left unfilled. A
    // friend of one element therefore reports 2: place 1, the nickname, may be absent, but place
    // 2, the time, may not. kTransferHead has no closing bracket, so rows can cut or extend it.
    // Cutting at its last comma drops the time and leaves 7 elements; adding five nulls and a 1
    // gives 8 + 6 = 14, one more than the 13 allowed.
    const Case cases[] = {
        {"profile", value_outcome<UserProfile>(kProfile), "read"},
        {"profile nickname null",
         value_outcome<UserProfile>(object_with_id(
             "id", R"("email":"e","nickname":null,"created_at":"2026-01-02T03:04:05Z")")),
         "read"},
        {"profile nickname a number",
         value_outcome<UserProfile>(object_with_id(
             "id", R"("email":"e","nickname":5,"created_at":"2026-01-02T03:04:05Z")")),
         "invalid type: integer `5`, expected a string"},
        {"profile without email",
         value_outcome<UserProfile>(object_with_id("id", R"("created_at":"2026-01-02T03:04:05Z")")),
         "missing field `email`"},
        {"profile an unknown member",
         value_outcome<UserProfile>(object_with_id(
             "id", R"("email":"e","x":{"y":[]},"created_at":"2026-01-02T03:04:05Z")")),
         "read"},
        {"auth without needs_nickname",
         value_outcome<AuthSession>(R"({"session_token":"t","user":)" + kProfile + "}"), "read"},
        {"auth needs_nickname null",
         value_outcome<AuthSession>(R"({"session_token":"t","needs_nickname":null,"user":)" +
                                    kProfile + "}"),
         "invalid type: null, expected a boolean"},
        {"session without last use",
         value_outcome<SessionInfo>(object_with_id(
             "id", R"("created_at":"2026-01-02T03:04:05Z","expires_at":"2026-02-02T03:04:05Z")")),
         "read"},
        {"session without expiry",
         value_outcome<SessionInfo>(object_with_id("id", R"("created_at":"2026-01-02T03:04:05Z")")),
         "missing field `expires_at`"},
        {"key suffix null",
         value_outcome<ApiKeyInfo>(
             object_with_id("id", R"("key_suffix":null,"created_at":"2026-01-02T03:04:05Z")")),
         "read"},
        {"created key suffix null",
         value_outcome<CreatedApiKey>(object_with_id(
             "id", R"("api_key":"k","key_suffix":null,"created_at":"2026-01-02T03:04:05Z")")),
         "invalid type: null, expected a string"},
        {"area pref",
         value_outcome<AreaPref>(
             object_with_id("area_id", R"("disabled":true,"updated_at":"2026-01-02T03:04:05Z")")),
         "read"},
        {"area pref without disabled",
         value_outcome<AreaPref>(
             object_with_id("area_id", R"("updated_at":"2026-01-02T03:04:05Z")")),
         "missing field `disabled`"},
        {"friend from its id alone", value_outcome<FriendView>("[" + in_quotes(kRecordId) + "]"),
         "invalid length 2, expected struct FriendView with 3 elements"},
        {"friend a bad time",
         value_outcome<FriendView>(object_with_id("user_id", R"("since":"yesterday")")),
         "invalid RFC 3339 date-time: expected a four-digit year at position 1"},
        {"friend list an object", value_outcome<std::vector<FriendView>>("{}"),
         "invalid type: map, expected a sequence"},
        {"friend list null", value_outcome<std::vector<FriendView>>("null"),
         "invalid type: null, expected a sequence"},
        {"friend list with a bad element",
         value_outcome<std::vector<FriendView>>(
             "[" + object_with_id("user_id", R"("since":"2026-01-02T03:04:05Z")") + ",{}]"),
         "missing field `user_id`"},
        {"block",
         value_outcome<BlockView>("[" + in_quotes(kRecordId) + ",null," + in_quotes(kRecordTime) +
                                  "]"),
         "read"},
        {"user ref from its id alone", value_outcome<UserRef>("[" + in_quotes(kRecordId) + "]"),
         "read"},
        {"user ref null", value_outcome<UserRef>("null"),
         "invalid type: null, expected struct UserRef"},
        {"transfer of eight", value_outcome<TransferView>(kTransferHead + "]"), "read"},
        {"transfer of seven",
         value_outcome<TransferView>(kTransferHead.substr(0, kTransferHead.rfind(',')) + "]"),
         "invalid length 7, expected struct TransferView with 13 elements"},
        {"transfer of fourteen",
         value_outcome<TransferView>(kTransferHead + ",null,null,null,null,null,1]"),
         "invalid length 14, expected fewer elements in array"},
        {"requests both empty", value_outcome<FriendRequests>(R"({"incoming":[],"outgoing":[]})"),
         "read"},
        {"requests without outgoing", value_outcome<FriendRequests>(R"({"incoming":[]})"),
         "missing field `outgoing`"},
        {"copy report",
         value_outcome<AtlasCopyReport>(object_with_id(
             "atlas_id", R"("name":"n","copied":[)" + in_quotes(kRecordId) + R"(],"skipped":[])")),
         "read"},
        {"copy report with a bad id",
         value_outcome<AtlasCopyReport>(
             object_with_id("atlas_id", R"("name":"n","copied":[5],"skipped":[])")),
         "invalid type: integer `5`, expected a UUID string"},
    };
    // The reading was done while the table was built, so the trace names the row for the
    // comparison alone. EXPECT_EQ lets the later rows run after a mismatch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome, c.expected);
    }
}

// Upper case, no hyphens, braces and the urn prefix are four spellings of kRecordId, and each must
// give the same Uuid.
TEST(AccountRecords, IdsInEveryFormAndTimesToUtc) {
    for (const std::string_view form :
         {"67E55044-10B1-426F-9247-BB680E5FE0C8", "67e5504410b1426f9247bb680e5fe0c8",
          "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
          "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"}) {
        SCOPED_TRACE(form);
        auto value =
            map::parse_answer("[" + in_quotes(form) + R"(,"n","2026-01-02T12:00:00+02:00"])");
        // A failed ASSERT ends the whole test, so the remaining spellings are then not tried;
        // going on would dereference a missing value.
        ASSERT_TRUE(value);
        auto view = map::map_from_value<FriendView>(*value);
        ASSERT_TRUE(view) << view.error().message();
        EXPECT_EQ(view->user_id, record_uuid(kRecordId));
        // The offset is applied and not merely dropped: 12:00 at +02:00 is 10:00 in UTC.
        EXPECT_EQ(utc_text(view->since), "2026-01-02T10:00:00Z");
    }
}

TEST(AccountRecords, FriendRequestListsKeepOrderAndFailWhole) {
    // ASSERT_TRUE cannot be used in a lambda that returns a value, hence EXPECT_TRUE. The text
    // must be valid JSON even where the records in it are bad, since the value is used either way.
    auto read = [](std::string_view text) {
        auto value = map::parse_answer(text);
        EXPECT_TRUE(value);
        return json_value_read_friend_request_views(std::move(*value));
    };
    const std::string other = "0f4a2b3c-0000-4000-8000-00000000abcd";
    // One list mixes both forms: an object first, then an array. The object repeats its nickname,
    // and the later "b" must win over "a". The array gives null in the nickname's place, which
    // must leave it unset.
    auto listed = read("[" +
                       object_with_id("user_id", R"("nickname":"a","nickname":"b","created_at":)" +
                                                     in_quotes("2026-01-02T12:00:00+02:00")) +
                       ",[" + in_quotes(other) + ",null," + in_quotes(kRecordTime) + "]]");
    ASSERT_TRUE(listed) << listed.error().message();
    // Checked before indexing, since the lines below read elements 0 and 1.
    ASSERT_EQ(listed->size(), 2U);
    EXPECT_EQ((*listed)[0].nickname, "b");
    EXPECT_EQ(utc_text((*listed)[0].created_at), "2026-01-02T10:00:00Z");
    EXPECT_EQ((*listed)[1].user_id, record_uuid(other));
    EXPECT_FALSE((*listed)[1].nickname);

    struct Case {
        std::string text;
        std::string_view expected;
    };
    // One bad element fails the whole list, and its message becomes the list's own. In the row
    // with an id and a time, the time is taken as the nickname, so it is place 2 that is missing
    // and the length reported is 2.
    const Case failures[] = {
        {"null", "invalid type: null, expected a sequence"},
        {"[[" + in_quotes(kRecordId) + "," + in_quotes(kRecordTime) + "]]",
         "invalid length 2, expected struct FriendRequestView with 3 elements"},
        {"[[" + in_quotes(kRecordId) + ",null," + in_quotes(kRecordTime) + ",1]]",
         "invalid length 4, expected fewer elements in array"},
        {"[" + object_with_id("user_id", R"("created_at":5)") + "]",
         "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
        {R"([{"created_at":"2026-01-02T03:04:05Z"}])", "missing field `user_id`"},
        {"[7]", "invalid type: integer `7`, expected struct FriendRequestView"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.text);
        auto failed = read(c.text);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message(), c.expected);
    }
    // An empty list is a success with no records, unlike null, which is refused above.
    auto empty = read("[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// An account counts as verified when its profile has a verification time. It needs a nickname only
// when it is verified and has none, so the unverified profile, also without a nickname, gives
// false.
TEST(AccountRecords, AProfileBecomesTheStoredAccount) {
    const UserProfile unverified{.id = record_uuid(kRecordId), .email = "a@b.c"};
    UserProfile verified = unverified;
    // Just the presence of a time matters: even a default one makes the profile verified.
    verified.email_verified_at = UtcTime{};
    // Copied from the verified profile, so that neighbouring rows differ in a single member and a
    // failure points to it.
    UserProfile named = verified;
    named.nickname = "nick";
    struct Case {
        const UserProfile* profile;
        bool email_verified;
        bool needs_nickname;
    };
    for (const Case& c : {Case{&unverified, false, false}, Case{&verified, true, true},
                          Case{&named, true, false}}) {
        const auto account = account_info_from_profile(*c.profile);
        EXPECT_EQ(account.user_id, record_uuid(kRecordId));
        EXPECT_EQ(account.email, "a@b.c");
        EXPECT_EQ(account.nickname, c.profile->nickname);
        EXPECT_EQ(account.email_verified, c.email_verified);
        EXPECT_EQ(account.needs_nickname, c.needs_nickname);
    }
}

} // namespace
} // namespace tarvex_cloud::cloud_api
