/*
 * Covers the account details kept in account.json and the cloud session token, which lives in a
 * credential store or, when that fails, in an encoded file in the home folder. A fake store whose
 * operations can be broken one at a time drives the token through storing, reading and deleting.
 * Storing leaves the token in one of the two places and tries to clear the other; reading asks the
 * store before the file. Warnings are collected in transcripts, where each log line comes ahead of
 * the note that reports its call's outcome.
 */
#include "settings/account.hpp"

#include "files/write_file_atomic.hpp"
#include "fixtures/secret_test_support.hpp"
#include "fixtures/server_home.hpp"
#include "settings/keyring_user_override.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::settings {
namespace {

using fixtures::ServerHome;
using tarvex_testing::FakeCredentialStore;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using tarvex_testing::Transcript;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using Operation = FakeCredentialStore::Operation;

// What the fake store's error reads like once an operation is broken; the warnings and errors
// below end in it.
constexpr std::string_view kUnavailable = "credential store unavailable: broken by the test";
// A std::string, unlike the constant above, so that the expected lines can be built with +.
const std::string kAuth = "WARN tarvex_records::settings::auth: ";

class AccountTest : public ::testing::Test {
protected:
    std::filesystem::path account_file() const { return home_.home() / "account.json"; }
    std::filesystem::path token_file() const { return home_.home() / ".cloud-session"; }
    // The context refers to store_ and does not copy it: tests break or repair the store after
    // making a context, and the change takes effect.
    record_files::SecretContext context() { return fixtures::secret_context(store_, home_.home()); }
    // Looks into the store directly, past the fallback file, to tell where a token really went.
    std::optional<std::string> stored_token() const {
        return store_.stored(record_files::cloud_session_entry());
    }

    fixtures::ServerHome home_;
    FakeCredentialStore store_;
};

// An empty object is a valid account with default members, not a missing one. Null counts as
// absent, the unknown "other" is skipped, and the hex digits of user_id may be in either case.
TEST_F(AccountTest, AccountMembersMayBeMissingOrNull) {
    struct Case {
        std::string_view text;
        AccountInfo account;
    };
    const Case cases[] = {
        {"{}", {}},
        {R"({"user_id": null, "nickname": null, "other": [1]})", {}},
        {R"({"user_id": "0123ABCD-4567-89EF-0A1B-C2D3E4F5A6B7", "email": "ada@example.org",
             "nickname": "ada", "email_verified": true, "needs_nickname": true})",
         {.user_id =
              tarvex_platform::uuid::parse_uuid("0123abcd-4567-89ef-0a1b-c2d3e4f5a6b7").value(),
          .email = "ada@example.org",
          .nickname = "ada",
          .email_verified = true,
          .needs_nickname = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fixtures::ServerHome::write(account_file(), c.text);
        EXPECT_EQ(account_info_load(home_.home()), c.account);
    }
}

// One member that cannot be read discards the whole file: the email beside the bad user_id is not
// salvaged.
TEST_F(AccountTest, AnAccountThatCannotBeUsedIsIgnoredWithAWarning) {
    const auto lines = tarvex_testing::transcript_of([&](Transcript& transcript) {
        transcript.note(account_info_load(home_.home()) ? "loaded" : "none");
        fixtures::ServerHome::write(account_file(), R"({"user_id": "ada", "email": "a@b"})");
        transcript.note(account_info_load(home_.home()) ? "loaded" : "none");
        fixtures::ServerHome::write(account_file(), R"({"email": 5})");
        transcript.note(account_info_load(home_.home()) ? "loaded" : "none");
        std::filesystem::remove(account_file());
        // A folder in the file's place makes reading fail, which is reported, whereas a missing
        // file is not.
        std::filesystem::create_directories(account_file());
        transcript.note(account_info_load(home_.home()) ? "loaded" : "none");
    });
    const std::string path = account_file().string();
    // The missing file gives just its note, and the other three loads give a warning and a note
    // each: 1 + 3 * 2 = 7. Warnings are therefore at 1, 3 and 5.
    ASSERT_EQ(lines.size(), 7U);
    EXPECT_EQ(lines[0], "none") << "a missing file is not worth a word";
    EXPECT_THAT(lines[1], StartsWith(kAuth + "Failed to parse " + path +
                                     ", ignoring it: invalid length: expected 32 hex digits"));
    EXPECT_EQ(lines[2], "none");
    EXPECT_THAT(lines[3], StartsWith(kAuth + "Failed to parse " + path +
                                     ", ignoring it: invalid type: integer `5`"));
    EXPECT_THAT(lines[5], StartsWith(kAuth + "Failed to read " + path + ", ignoring it: read "));
    EXPECT_EQ(lines[6], "none");
}

// The number given as email makes the old file unreadable as an account, so saving moves it aside
// before the new one takes its name.
TEST_F(AccountTest, SavesEveryMemberInOrderAndKeepsAnInvalidFileAside) {
    fixtures::ServerHome::write(account_file(), "{\"email\": 5}");
    // needs_nickname is left at its default and still appears in the file as false; absent members
    // are written as null, not dropped.
    const AccountInfo account{.user_id = std::nullopt,
                              .email = "ada@example.org",
                              .nickname = std::nullopt,
                              .email_verified = true};
    ASSERT_THAT(account_info_save(home_.home(), account), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(account_file()), R"({
  "user_id": null,
  "email": "ada@example.org",
  "nickname": null,
  "email_verified": true,
  "needs_nickname": false
})");
    EXPECT_EQ(account_info_load(home_.home()), account);
    const auto names = fixtures::ServerHome::names_in(home_.home());
    ASSERT_EQ(names.size(), 2U);
    // The copy kept aside sorts after "account.json", as its name is that one with more behind it.
    EXPECT_THAT(names[1], StartsWith("account.json.invalid-"));
}

// The leftover file has to go once the store holds the token: reading falls back to it whenever
// the store fails, and would then bring back "old".
TEST_F(AccountTest, AWorkingStoreKeepsTheTokenAndRemovesAStaleFallbackFile) {
    fixtures::ServerHome::write(
        token_file(), record_files::fallback_text_encode("old", record_files::FallbackKey()));
    ASSERT_THAT(cloud_session_token_store(context(), "tok-1"), IsOk());
    EXPECT_EQ(stored_token(), "tok-1");
    EXPECT_FALSE(std::filesystem::exists(token_file()));
    EXPECT_EQ(cloud_session_token_read(context()), "tok-1");
}

TEST_F(AccountTest, AFailingStoreWritesAnOwnerOnlyFallbackFileAndDropsTheOldEntry) {
    ASSERT_THAT(cloud_session_token_store(context(), "old"), IsOk());
    // Setting fails from here on while reading and deleting still work, so the old entry can be
    // removed.
    store_.break_operation(Operation::Set);
    ASSERT_THAT(cloud_session_token_store(context(), "new"), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(token_file()),
              record_files::fallback_text_encode("new", record_files::FallbackKey()));
    // The file must be open to its owner alone, as it holds a token.
    EXPECT_EQ(std::filesystem::status(token_file()).permissions(),
              tarvex_platform::files::kOwnerOnlyMode);
    // The store is asked first when reading, so an "old" entry left in it would hide the new token
    // in the file.
    EXPECT_EQ(stored_token(), std::nullopt);
    EXPECT_EQ(cloud_session_token_read(context()), "new");

    fixtures::ServerHome::write(
        token_file(),
        record_files::fallback_text_encode("new", record_files::FallbackKey()) + "\n");
    EXPECT_EQ(cloud_session_token_read(context()), "new") << "a trailing newline is trimmed";
}

// Each read ends in a note, so a warning can be matched to the read that caused it. The store is
// empty for the first two reads and broken for the last two.
TEST_F(AccountTest, UnusableFallbackFilesAreIgnoredWithTheirOwnWarnings) {
    const auto lines = tarvex_testing::transcript_of([&](Transcript& transcript) {
        auto context = this->context();
        // Three hex digits cannot make whole bytes, so the file already fails as malformed.
        fixtures::ServerHome::write(token_file(), "abc");
        transcript.note(cloud_session_token_read(context).value_or("<none>"));
        // Well-formed hex for a single byte: it passes the check above and fails in the decoding
        // that follows.
        fixtures::ServerHome::write(token_file(),
                                    record_files::hex_encode_lower(std::string(1, 't' ^ '\xff')));
        transcript.note(cloud_session_token_read(context).value_or("<none>"));
        store_.break_all();
        fixtures::ServerHome::write(token_file(),
                                    record_files::fallback_text_encode("tok", context.key));
        transcript.note(cloud_session_token_read(context).value_or("<none>"));
        std::filesystem::remove(token_file());
        std::filesystem::create_directories(token_file());
        transcript.note(cloud_session_token_read(context).value_or("<none>"));
    });
    // Two reads with one warning each give 4 lines, the third adds the store's warning and its
    // token for 2, and the last adds a store warning, a file warning and a note for 3, which makes
    // 9.
    ASSERT_EQ(lines.size(), 9U);
    EXPECT_EQ(lines[0], kAuth + "Session token fallback file is malformed, ignoring it");
    EXPECT_EQ(lines[1], "<none>");
    EXPECT_EQ(lines[2], kAuth + "Session token fallback file did not decode cleanly, ignoring it");
    EXPECT_EQ(lines[3], "<none>");
    EXPECT_EQ(lines[4], kAuth + "Failed to read session token from the OS keyring: " +
                            std::string(kUnavailable));
    EXPECT_EQ(lines[5], "tok");
    // The store's failure is logged again on each read, not just the first time.
    EXPECT_EQ(lines[6], lines[4]);
    EXPECT_THAT(lines[7], StartsWith(kAuth + "Failed to read session token fallback file: read "));
    EXPECT_EQ(lines[8], "<none>");
}

TEST_F(AccountTest, StoringLogsTheFallbackAndAStaleFileThatStays) {
    const auto lines = tarvex_testing::transcript_of([&](Transcript& transcript) {
        auto context = this->context();
        store_.break_operation(Operation::Set);
        transcript.note(cloud_session_token_store(context, "s3cret-token") ? "ok" : "failed");
        store_.repair_all();
        std::filesystem::remove(token_file());
        // An entry inside makes this a folder that is not empty, which a plain remove cannot
        // delete.
        std::filesystem::create_directories(token_file() / "x");
        // The store works again and takes the token, so the call succeeds; the file that cannot be
        // removed costs a warning, not a failure.
        transcript.note(cloud_session_token_store(context, "s3cret-token") ? "ok" : "failed");
    });
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], kAuth +
                            "OS keyring unavailable for session token storage, falling back "
                            "to obfuscated file: " +
                            std::string(kUnavailable));
    EXPECT_EQ(lines[1], "ok");
    EXPECT_THAT(lines[2], StartsWith(kAuth +
                                     "Failed to remove stale session token fallback file: "
                                     "Failed to delete " +
                                     token_file().string() + ": "));
    EXPECT_EQ(lines[3], "ok");
    // The token must not reach the log in either case. Looking for its first part also catches a
    // shortened form.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// Deleting clears both places, and with nothing stored it succeeds without a word. When both fail,
// the store's error is the one returned.
TEST_F(AccountTest, DeletingReportsTheStoreFirstThenTheFile) {
    const auto quiet = tarvex_testing::transcript_of([&](Transcript& transcript) {
        transcript.note(cloud_session_token_delete(context()) ? "ok" : "failed");
    });
    EXPECT_THAT(quiet, ElementsAre("ok")) << "nothing stored anywhere is no failure";

    ASSERT_THAT(cloud_session_token_store(context(), "tok"), IsOk());
    fixtures::ServerHome::write(token_file(), "stale");
    ASSERT_THAT(cloud_session_token_delete(context()), IsOk());
    EXPECT_EQ(store_.size(), 0U);
    EXPECT_FALSE(std::filesystem::exists(token_file()));

    std::filesystem::create_directories(token_file() / "x");
    // The store holds nothing by now and raises no error, so the file's failure comes through.
    EXPECT_THAT(cloud_session_token_delete(context()),
                HasError("Failed to delete " + token_file().string() + ": "));
    // Now both places fail, and the exact text shows that the file's error is not added to the
    // store's.
    store_.break_operation(Operation::Delete);
    auto deleted = cloud_session_token_delete(context());
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().full_text(),
              "Failed to delete session token from the OS keyring: " + std::string(kUnavailable));

    // Deleting from the store is still broken here, so getting the home's error back shows that it
    // ranks above the store's.
    record_files::SecretContext homeless{.store = store_,
                                         .home = std::unexpected(tarvex_platform::Error("no home")),
                                         .key = record_files::FallbackKey()};
    EXPECT_THAT(cloud_session_token_delete(homeless), HasError("no home"))
        << "without a home folder its failure wins";
}

// With no store answering, a token saved to its file alone is gone once the file is; one the
// file did not hold may still be in the store once it is back, and a store that answers and
// refuses is always reported.
TEST_F(AccountTest, DeletingWithNoStoreAnsweringSucceedsOnceTheFileHeldTheToken) {
    // With setting broken as well, the token can have gone nowhere but the file.
    store_.break_all();
    ASSERT_THAT(cloud_session_token_store(context(), "tok"), IsOk());
    ASSERT_TRUE(std::filesystem::exists(token_file()));
    EXPECT_THAT(cloud_session_token_delete(context()), IsOk());
    EXPECT_FALSE(std::filesystem::exists(token_file()));
    // The file is gone now, so nothing shows that the token was deleted; the unanswered store has
    // to be reported.
    EXPECT_THAT(cloud_session_token_delete(context()),
                HasError("Failed to delete session token from the OS keyring: " +
                         std::string(kUnavailable)));

    // This store answers with a failure instead of being unavailable, so removing the file does
    // not turn the outcome into success.
    fixtures::RefusingStore refusing;
    fixtures::ServerHome::write(token_file(), "stale");
    EXPECT_THAT(cloud_session_token_delete(fixtures::secret_context(refusing, home_.home())),
                HasError("Failed to delete session token from the OS keyring: credential store "
                         "failure: no"));
    EXPECT_FALSE(std::filesystem::exists(token_file())) << "the file goes all the same";
}

// The home folder and the keyring user are process-wide settings, so these run in a child.
TEST_F(AccountTest, TheKeyringUserOverrideNamesTheTokensEntryButNotTheFile) {
    const auto lines = tarvex_testing::transcript_of([&](Transcript& transcript) {
        // Set before any token call, so that storing, reading and deleting all use the same entry
        // name.
        set_keyring_user_override("work");
        auto context = this->context();
        (void)cloud_session_token_store(context, "tok");
        // The entry is spelled out with the user "work", which checks the name itself and not
        // merely that storing and looking up agree.
        const tarvex_platform::credentials::EntryName entry{"tarvex", "work", {}};
        transcript.note(store_.stored(entry).value_or("<none>"));
        // Forces the second token into the file, whose path is the same as without an override.
        store_.break_operation(Operation::Set);
        (void)cloud_session_token_store(context, "tok2");
        transcript.note(std::filesystem::exists(token_file()) ? "file" : "no file");
        transcript.note(cloud_session_token_read(context).value_or("<none>"));
        transcript.note(cloud_session_token_delete(context) ? "deleted" : "failed");
    });
    // Four notes and one warning. Reading "tok2" also shows that the "tok" entry was dropped under
    // the overridden user, since the store is asked first.
    EXPECT_THAT(lines, ElementsAre("tok", ::testing::HasSubstr("OS keyring unavailable"), "file",
                                   "tok2", "deleted"));
}

} // namespace
} // namespace tarvex_records::settings
