/*
 * Tests a server's profiles: reading and listing their configs, keeping their passwords, and
 * building the text sent on connecting. Passwords go to a credential store first and to a
 * .password file in the profile's folder when the store fails, so many tests break and repair a
 * fake store between calls and then look at both places. Logged warnings are compared as whole
 * transcripts, which also shows that the password does not get into them.
 */
#include "server_config/profile.hpp"

#include "files/write_file_atomic.hpp"
#include "fixtures/secret_test_support.hpp"
#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::server_config {
namespace {

using fixtures::ServerHome;
using tarvex_testing::FakeCredentialStore;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Operation = FakeCredentialStore::Operation;

// The text a broken FakeCredentialStore reports. It ends the expected errors and warnings, so it
// has to match the fake's wording.
constexpr std::string_view kUnavailable = "credential store unavailable: broken by the test";

// Each context() call builds a new context over the same store_ and home, so what one call stores
// is there for the next, and breaking store_ also affects contexts made earlier.
class ProfileTest : public ::testing::Test {
protected:
    std::filesystem::path profile_dir(std::string_view name) const {
        return home_.home() / "ice" / "profiles" / name;
    }
    std::filesystem::path make_profile(std::string_view name, std::string_view config) const {
        const std::filesystem::path folder = profile_dir(name);
        fixtures::ServerHome::write(folder / "profile.json", config);
        return folder;
    }
    std::filesystem::path password_file() const { return profile_dir("main") / ".password"; }
    record_files::SecretContext context() { return fixtures::secret_context(store_, home_.home()); }

    fixtures::ServerHome home_;
    FakeCredentialStore store_;
};

TEST_F(ProfileTest, ConfigReadsTwoStringsIgnoringOtherMembers) {
    // In the raw string, \n is a JSON escape; the parsed value holds a real line break, as the
    // ordinary literal in the comparison does.
    const auto folder =
        make_profile("main", R"({"caption": "Main", "send_on_connect": "ada\n$PASSWORD", "x": 1})");
    auto config = profile_config_read(folder / "profile.json");
    ASSERT_THAT(config, IsOk());
    EXPECT_EQ(*config, (ProfileConfig{.caption = "Main", .send_on_connect = "ada\n$PASSWORD"}));

    auto profile = profile_load(home_.home(), "ice", "main");
    ASSERT_THAT(profile, IsOk());
    EXPECT_EQ(*profile, (Profile{.name = "main", .path = folder, .config = *config}));
}

TEST_F(ProfileTest, ConfigFailuresNameTheFileAndTheFault) {
    const std::filesystem::path file = profile_dir("main") / "profile.json";
    struct Case {
        std::string_view text;
        std::string_view cause;
    };
    // Both strings must be present and be strings, though they may be empty. The last case has a
    // complete config and fails only because of what follows it.
    const Case cases[] = {
        {R"({"caption": "Main"})", "missing field `send_on_connect`"},
        {R"({"caption": "Main", "send_on_connect": 7})", "invalid type: integer `7`"},
        {R"({"caption": "", "send_on_connect": ""} [])", "trailing characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fixtures::ServerHome::write(file, c.text);
        auto config = profile_config_read(file);
        EXPECT_THAT(config, HasError("Failed to parse profile config file: " + file.string() +
                                     ": " + std::string(c.cause)));
    }
    // With the file gone the message says "read" instead of "parse", which tells a missing file
    // from a malformed one.
    std::filesystem::remove(file);
    EXPECT_THAT(profile_config_read(file),
                HasError("Failed to read profile config file: " + file.string() + ": read "));
}

TEST_F(ProfileTest, LoadingTellsMissingFromNotAFolderFromABadConfig) {
    const std::filesystem::path missing = profile_dir("gone");
    auto loaded = profile_load(home_.home(), "ice", "gone");
    ASSERT_FALSE(loaded);
    // The full text runs from the outermost context to the cause, so the directory comes before
    // the statement that the profile was not found.
    EXPECT_EQ(loaded.error().full_text(), "Looked in directory: " + missing.string() +
                                              ": Profile 'gone' not found in server 'ice'");

    // A plain file where the profile's folder should be gets an error of its own instead of being
    // reported as missing.
    fixtures::ServerHome::write(profile_dir("file"), "");
    EXPECT_THAT(profile_load(home_.home(), "ice", "file"),
                HasError("Path for profile 'file' in server 'ice' exists but is not a directory: " +
                         profile_dir("file").string()));

    make_profile("bad", "{}");
    EXPECT_THAT(profile_load(home_.home(), "ice", "bad"),
                HasError("Failed to load config for profile 'bad' in server 'ice': Failed to parse "
                         "profile config file: "));
}

TEST_F(ProfileTest, NamesThatWouldLeaveTheHomeAreRefused) {
    // From ice/profiles, "../../secret" leads to this folder, and its config is valid. The load
    // would therefore succeed if the name were not checked before the path is used.
    fixtures::ServerHome::write(home_.home() / "secret" / "profile.json",
                                R"({"caption": "", "send_on_connect": ""})");
    EXPECT_THAT(profile_load(home_.home(), "ice", "../../secret"),
                HasError("Invalid profile name '../../secret'"));
    EXPECT_THAT(profile_load(home_.home(), "..", "secret"), HasError("Invalid server name"));
    // "cache" is refused as a server name although it holds no slash or dots, so the check covers
    // more than path syntax.
    EXPECT_THAT(list_server_profiles(home_.home(), "cache"), HasError("Invalid server name"));
    store_.break_all(); // only the fallback file needs the names as folders
    auto context = this->context();
    EXPECT_THAT(profile_password_store(context, "ice", "a/b", "pw"),
                HasError("Invalid profile name 'a/b'"));
}

TEST_F(ProfileTest, ListingSkipsWhatDoesNotLoadWithAWarningForBadProfilesOnly) {
    auto listed = list_server_profiles(home_.home(), "ice");
    ASSERT_THAT(listed, IsOk());
    EXPECT_TRUE(listed->empty()) << "a server without a profiles folder has no profiles";

    make_profile("main", R"({"caption": "Main", "send_on_connect": ""})");
    // A config may also be an array giving caption and send_on_connect in that order, so "alt" has
    // to appear in the list.
    make_profile("alt", R"(["Alt", "go"])");
    fixtures::ServerHome::write(profile_dir("notes.txt"), "not a profile");
    std::filesystem::create_directories(profile_dir("empty"));
    // The byte 0xff cannot occur in UTF-8, so this name cannot become a profile name. Creating it
    // takes a file system that accepts arbitrary bytes, as is usual on Linux.
    std::filesystem::create_directories(profile_dir("bad\xff"));

    ::testing::internal::CaptureStderr();
    listed = list_server_profiles(home_.home(), "ice");
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    ASSERT_THAT(listed, IsOk());
    std::vector<std::string> names;
    for (const Profile& profile : *listed)
        names.push_back(profile.name);
    // Directory entries come in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alt", "main"}));
    EXPECT_THAT(warnings, HasSubstr("Warning: Skipping profile 'empty' in server 'ice'. Failed to "
                                    "load config: Failed to read profile config file: " +
                                    (profile_dir("empty") / "profile.json").string() + "\n"));
    EXPECT_THAT(warnings, Not(HasSubstr("(os error")))
        << "the config failure is shown without its cause";
    EXPECT_THAT(warnings, HasSubstr("Warning: Skipping profile directory with non-UTF8 name in "
                                    "server 'ice': "));
    EXPECT_THAT(warnings, Not(HasSubstr("notes.txt")));
    // One line for "empty" and one for the name that is not UTF-8. A warning about the plain file,
    // or one broken over two lines, would change the count.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 2);
}

TEST_F(ProfileTest, AProfilesFolderThatCannotBeListedFailsTheList) {
    // A plain file named "profiles" makes the whole listing fail, while a missing folder gives an
    // empty list and a bad profile costs just itself.
    fixtures::ServerHome::write(home_.home() / "ice" / "profiles", "");
    EXPECT_THAT(list_server_profiles(home_.home(), "ice"),
                HasError("Failed to read profiles directory for server 'ice' at " +
                         (home_.home() / "ice" / "profiles").string()));
}

TEST(ProfileConfigText, IsFourLinesWithoutATrailingLineBreak) {
    EXPECT_EQ(profile_config_to_json({}),
              "{\n  \"caption\": \"\",\n  \"send_on_connect\": \"\"\n}");
    const ProfileConfig config{.caption = "Q\"uote", .send_on_connect = "ada\n$PASSWORD"};
    // The quote and the line break inside the values are escaped, so the text keeps its four lines
    // whatever the strings hold.
    EXPECT_EQ(profile_config_to_json(config),
              "{\n  \"caption\": \"Q\\\"uote\",\n  \"send_on_connect\": \"ada\\n$PASSWORD\"\n}");
    EXPECT_EQ(
        tarvex_platform::json::from_text<ProfileConfig>(profile_config_to_json(config)).value(),
        config);
}

TEST_F(ProfileTest, AWorkingStoreKeepsThePasswordAndRemovesAStaleFallbackFile) {
    // The config "{}" would not load as a profile, but the password functions do not need it; the
    // call is here to create the folder that holds .password.
    make_profile("main", "{}");
    fixtures::ServerHome::write(
        password_file(), record_files::fallback_text_encode("old", record_files::FallbackKey()));
    ASSERT_THAT(profile_password_store(context(), "ice", "main", "s3cret"), IsOk());
    EXPECT_EQ(store_.stored(record_files::profile_password_entry("ice", "main")), "s3cret");
    // A file left behind would bring back the old password as soon as the store could not be read,
    // because loading then falls back to the file.
    EXPECT_FALSE(std::filesystem::exists(password_file()));
    EXPECT_EQ(profile_password_load(context(), "ice", "main"), "s3cret");
    EXPECT_TRUE(profile_password_exists(context(), "ice", "main"));
    EXPECT_FALSE(profile_password_exists(context(), "ice", "other"));
}

TEST_F(ProfileTest, AFailingStoreWritesAnOwnerOnlyFallbackFileAndDropsTheOldEntry) {
    make_profile("main", "{}");
    ASSERT_THAT(profile_password_store(context(), "ice", "main", "old"), IsOk());
    // Only setting is broken. Deleting still works, which is what lets the call remove the entry
    // holding "old".
    store_.break_operation(Operation::Set);

    ASSERT_THAT(profile_password_store(context(), "ice", "main", "new"), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(password_file()),
              record_files::fallback_text_encode("new", record_files::FallbackKey()));
    // The file holds a password, so nobody but its owner may have access to it.
    EXPECT_EQ(std::filesystem::status(password_file()).permissions(),
              tarvex_platform::files::kOwnerOnlyMode);
    EXPECT_EQ(store_.stored(record_files::profile_password_entry("ice", "main")), std::nullopt)
        << "an older entry would be read before the file";
    EXPECT_EQ(profile_password_load(context(), "ice", "main"), "new");

    store_.repair_all();
    // Once the store works again, the next save moves the password back there and removes the
    // file.
    ASSERT_THAT(profile_password_store(context(), "ice", "main", "newer"), IsOk());
    EXPECT_FALSE(std::filesystem::exists(password_file()));
}

TEST_F(ProfileTest, FallbackFilesAreTrimmedAndUndecodableOnesGiveNoPassword) {
    make_profile("main", "{}");
    const std::string scrambled =
        record_files::fallback_text_encode("pässword", record_files::FallbackKey());
    struct Case {
        std::string text;
        std::optional<std::string> password;
    };
    // Spaces around the text are ignored, including the Unicode ones U+00A0 and U+2003. An empty
    // file means an empty password, which differs from having none. Damaged text gives no password
    // at all instead of part of one.
    const Case cases[] = {
        {scrambled, "pässword"},
        {" \t" + scrambled + "\r\n", "pässword"},
        {"\u00a0" + scrambled + "\u2003", "pässword"},
        {"", ""},
        {scrambled.substr(1), std::nullopt},
        {"zz", std::nullopt},
        {record_files::fallback_text_encode("x", record_files::FallbackKey()) + "fe", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Nothing is put into the store in this test, so each load finds no entry there and goes
        // on to the file.
        fixtures::ServerHome::write(password_file(), c.text);
        EXPECT_EQ(profile_password_load(context(), "ice", "main"), c.password);
    }
}

TEST_F(ProfileTest, DeletingRemovesEntryAndFileAndReportsOnlyTheStore) {
    make_profile("main", "{}");
    // Deleting is fine to repeat: with neither an entry nor a file there is nothing to report.
    ASSERT_THAT(profile_password_delete(context(), "ice", "main"), IsOk()) << "nothing stored";

    ASSERT_THAT(profile_password_store(context(), "ice", "main", "pw"), IsOk());
    fixtures::ServerHome::write(password_file(), "stale");
    ASSERT_THAT(profile_password_delete(context(), "ice", "main"), IsOk());
    EXPECT_EQ(store_.size(), 0U);
    EXPECT_FALSE(std::filesystem::exists(password_file()));

    // This store answers and refuses, unlike one that is unavailable. Its error is reported even
    // though the file was there and has been removed.
    fixtures::RefusingStore refusing;
    fixtures::ServerHome::write(password_file(), "stale");
    EXPECT_THAT(
        profile_password_delete(fixtures::secret_context(refusing, home_.home()), "ice", "main"),
        HasError("Failed to delete profile password from the OS keyring: credential "
                 "store failure: no"));
    EXPECT_FALSE(std::filesystem::exists(password_file()))
        << "the file goes whatever the store says";
}

// With no store answering, a password saved to its file alone is gone once the file is; one
// the file did not hold may still be in the store once it is back.
TEST_F(ProfileTest, DeletingWithNoStoreAnsweringSucceedsOnceTheFileHeldThePassword) {
    make_profile("main", "{}");
    store_.break_all();
    ASSERT_THAT(profile_password_store(context(), "ice", "main", "pw"), IsOk());
    ASSERT_TRUE(std::filesystem::exists(password_file()));
    EXPECT_THAT(profile_password_delete(context(), "ice", "main"), IsOk());
    EXPECT_FALSE(std::filesystem::exists(password_file()));
    // The same call now fails, because no file is left to show where the password was kept, and an
    // entry may still exist in the store that does not answer.
    EXPECT_THAT(profile_password_delete(context(), "ice", "main"),
                HasError("Failed to delete profile password from the OS keyring: " +
                         std::string(kUnavailable)));
}

TEST_F(ProfileTest, AFallbackFileThatCannotBeWrittenIsAnError) {
    // The profile's folder was never made, and the fallback does not create it, so neither place
    // can take the password and the save must report that.
    store_.break_all();
    EXPECT_THAT(profile_password_store(context(), "ice", "main", "pw"),
                HasError("Failed to write password fallback file " + password_file().string()));
    // A context can exist without a home folder. Saving passes that error on, while loading, which
    // returns just an optional, gives no password.
    record_files::SecretContext homeless{.store = store_,
                                         .home = std::unexpected(tarvex_platform::Error("no home")),
                                         .key = record_files::FallbackKey()};
    EXPECT_THAT(profile_password_store(homeless, "ice", "main", "pw"), HasError("no home"));
    EXPECT_EQ(profile_password_load(homeless, "ice", "main"), std::nullopt);
}

TEST_F(ProfileTest, StoreFailuresAreWarnedEveryTimeWithoutTheSecret) {
    make_profile("main", "{}");
    // The transcript collects logged lines and notes in the order they happen, so the list below
    // fixes both the wording and the place of each warning.
    const auto lines = tarvex_testing::transcript_of([&](tarvex_testing::Transcript& transcript) {
        auto context = this->context();
        store_.break_all();
        (void)profile_password_store(context, "ice", "main", "hunter2");
        // Loading twice shows that the warning is repeated and not limited to the first failure;
        // the password still comes from the file both times.
        for (int i = 0; i < 2; ++i)
            transcript.note(profile_password_load(context, "ice", "main").value_or("<none>"));
        (void)profile_password_delete(context, "ice", "main");
        store_.repair_all();
        transcript.note(profile_password_load(context, "ice", "main").value_or("<none>"));
        (void)profile_password_delete(context, "ice", "main");
    });
    const std::string read_warning = "WARN tarvex_records::server_config::profile: Failed to read "
                                     "profile password from the OS keyring: " +
                                     std::string(kUnavailable);
    EXPECT_THAT(
        lines,
        ElementsAre("WARN tarvex_records::server_config::profile: OS keyring unavailable for "
                    "profile password, falling back to obfuscated file: " +
                        std::string(kUnavailable),
                    read_warning, "hunter2", read_warning, "hunter2", "<none>"));
}

TEST_F(ProfileTest, AutoLoginReplacesEachPlaceholderOnce) {
    make_profile("main", "{}");
    // The password contains the placeholder itself, which would show up a replacement that scans
    // its own output again.
    ASSERT_THAT(profile_password_store(context(), "ice", "main", "p$PASSWORD"), IsOk());
    struct Case {
        std::string_view send_on_connect;
        std::optional<AutoLogin> login;
    };
    // "ada\n$PASSWORD" becomes "ada\np$PASSWORD", and the inserted placeholder stays as it is. Two
    // placeholders are both filled but list the secret once. The match is case-sensitive, and an
    // empty text means no login at all.
    const Case cases[] = {
        {"", std::nullopt},
        {"ada\nhello", AutoLogin{"ada\nhello", {}}},
        {"ada\n$PASSWORD", AutoLogin{"ada\np$PASSWORD", {"p$PASSWORD"}}},
        {"$PASSWORD;$PASSWORD", AutoLogin{"p$PASSWORD;p$PASSWORD", {"p$PASSWORD"}}},
        {"$password", AutoLogin{"$password", {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.send_on_connect);
        EXPECT_EQ(auto_login_text(context(), "ice", "main", c.send_on_connect), c.login);
    }
}

TEST_F(ProfileTest, AutoLoginWithoutAStoredPasswordSendsItEmptyAndWarns) {
    const auto lines = tarvex_testing::transcript_of([&](tarvex_testing::Transcript& transcript) {
        const auto login = auto_login_text(context(), "ice", "main", "ada\n$PASSWORD");
        // The login is still made, with nothing in place of the password and no secret listed.
        // Noting the outcome as a line lets one comparison cover both the result and the warning
        // before it.
        transcript.note(login && login->text == "ada\n" && login->secrets.empty() ? "empty"
                                                                                  : "wrong");
    });
    EXPECT_THAT(
        lines, ElementsAre("WARN tarvex_records::server_config::profile: Auto-login for 'ice/main' "
                           "uses $PASSWORD but no password is stored; sending an empty "
                           "value",
                           "empty"));
}

} // namespace
} // namespace tarvex_records::server_config
