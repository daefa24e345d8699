/*
 * Tests where package secrets go when the operating system's credential store works, fails or
 * refuses. A secret is stored in the credential store if possible and otherwise in a scrambled
 * per-server file, and a read asks the store first and the file second. Because of that order, a
 * write to one place has to remove the stale copy in the other. The tests switch operations of a
 * fake store off and on between calls and then inspect the store, the file and the captured log
 * lines. Damaged files, deletion, failing folders and concurrent writers are covered as well.
 */
#include "script_packages/package_secrets.hpp"

#include "files/write_file_atomic.hpp"
#include "fixtures/secret_test_support.hpp"
#include "fixtures/server_home.hpp"
#include "json/codec.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace tarvex_records::script_packages {
namespace {

using fixtures::ServerHome;
using tarvex_testing::FakeCredentialStore;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using tarvex_testing::Transcript;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using Operation = FakeCredentialStore::Operation;

// The fake store's own error text, which has to appear unchanged at the end of the warnings and
// errors built around it.
constexpr std::string_view kUnavailable = "credential store unavailable: broken by the test";
constexpr std::string_view kMaps = "tarvex://ada/maps";
// The prefix of captured warnings, so that log lines can be compared together with their level and
// origin.
const std::string kShared = "WARN tarvex_records::script_packages::shared_packages: ";

// The fake store and the temporary home last for one test. A context is built for each call, so a
// change to the store's state between two calls is seen by the second.
class PackageSecretsTest : public ::testing::Test {
protected:
    std::filesystem::path secrets_file(std::string_view server = "ice") const {
        return home_.home() / server / ".package-secrets.json";
    }
    // Returns the members as they stand in the file, still scrambled. It unwraps the result, so it
    // suits only files expected to be a valid map of strings.
    std::map<std::string, std::string> file_members(std::string_view server = "ice") const {
        return tarvex_platform::json::from_text<std::map<std::string, std::string>>(
                   fixtures::ServerHome::read(secrets_file(server)))
            .value();
    }
    // Tests compare file content with this encoding, which works because the same text and key
    // give the same result each time.
    static std::string scrambled(std::string_view value) {
        return record_files::fallback_text_encode(value, record_files::FallbackKey());
    }
    record_files::SecretContext context() { return fixtures::secret_context(store_, home_.home()); }

    fixtures::ServerHome home_;
    FakeCredentialStore store_;
};

TEST_F(PackageSecretsTest, AWorkingStoreLeavesTheFileAloneAndReadsNeverOpenIt) {
    // The unreadable content acts as a tripwire: any attempt to load the file would add a warning
    // to the transcript below.
    fixtures::ServerHome::write(secrets_file(), "not json");
    ASSERT_EQ(package_secret_store(context(), "ice", kMaps, "token", "v1"), SecretPlace::Keyring);
    EXPECT_EQ(store_.stored(record_files::package_secret_entry("ice", kMaps, "token")), "v1");
    EXPECT_EQ(fixtures::ServerHome::read(secrets_file()), "not json");
    // The transcript collects log lines and notes in one sequence, so a lone "v1" proves both the
    // value and the absence of warnings.
    const auto lines = tarvex_testing::transcript_of([&](Transcript& transcript) {
        transcript.note(package_secret_get(context(), "ice", kMaps, "token").value_or("<none>"));
    });
    EXPECT_THAT(lines, ElementsAre("v1")) << "no malformed-file warning: it was never opened";
}

TEST_F(PackageSecretsTest, AFailingStoreSharesOneOwnerOnlyFilePerServer) {
    // Only setting fails. Reads still reach the store, find no entry there and go on to the file.
    store_.break_operation(Operation::Set);
    ASSERT_EQ(package_secret_store(context(), "ice", kMaps, "token", "v1"),
              SecretPlace::ScrambledFile);
    ASSERT_THAT(package_secret_store(context(), "ice", kMaps, "user", "u1"), IsOk());
    ASSERT_THAT(package_secret_store(context(), "ice", "tarvex://local/mine", "token", "v2"),
                IsOk());
    ASSERT_THAT(package_secret_store(context(), "fire", kMaps, "token", "f1"), IsOk());
    ASSERT_THAT(package_secret_store(context(), "ice", kMaps, "token", "v3"), IsOk());

    // Five writes leave three members for ice and one for fire: "v3" replaced "v1" under the same
    // name. Member names carry the server, the specifier and the key, so the same key "token" in
    // two packages does not collide.
    EXPECT_EQ(file_members("ice"),
              (std::map<std::string, std::string>{
                  {"pkgparam:ice:tarvex://ada/maps:token", scrambled("v3")},
                  {"pkgparam:ice:tarvex://ada/maps:user", scrambled("u1")},
                  {"pkgparam:ice:tarvex://local/mine:token", scrambled("v2")}}));
    EXPECT_EQ(file_members("fire"),
              (std::map<std::string, std::string>{
                  {"pkgparam:fire:tarvex://ada/maps:token", scrambled("f1")}}));
    // Scrambling is not encryption, so the file's permissions have to keep other users out.
    EXPECT_EQ(std::filesystem::status(secrets_file()).permissions(),
              tarvex_platform::files::kOwnerOnlyMode);
    EXPECT_EQ(fixtures::ServerHome::read(secrets_file("fire")).find(' '), std::string::npos)
        << "written compactly";

    EXPECT_EQ(package_secret_get(context(), "ice", kMaps, "token"), "v3");
    EXPECT_EQ(package_secret_get(context(), "fire", kMaps, "token"), "f1");
    // Stored for ice only; a server must not see another server's secret.
    EXPECT_EQ(package_secret_get(context(), "fire", kMaps, "user"), std::nullopt);
}

TEST_F(PackageSecretsTest, TheFallbackDropsTheStoresOldValueAndTheStoreDropsTheFilesCopy) {
    ASSERT_THAT(package_secret_store(context(), "ice", kMaps, "token", "old"), IsOk());
    // From here "old" sits in the store while new values can reach only the file. The fallback has
    // to delete the store's entry as well, or the read below would give "old" in place of "new".
    store_.break_operation(Operation::Set);
    ASSERT_THAT(package_secret_store(context(), "ice", kMaps, "token", "new"), IsOk());
    ASSERT_THAT(package_secret_store(context(), "ice", kMaps, "other", "kept"), IsOk());
    EXPECT_EQ(store_.size(), 0U) << "an older entry would be read before the file";
    EXPECT_EQ(package_secret_get(context(), "ice", kMaps, "token"), "new");

    store_.repair_all();
    // With the store working again, "newer" goes there and the file's copy of the same secret is
    // removed. The unrelated "other" has to stay, since the file is its only place.
    ASSERT_THAT(package_secret_store(context(), "ice", kMaps, "token", "newer"), IsOk());
    EXPECT_EQ(file_members(), (std::map<std::string, std::string>{
                                  {"pkgparam:ice:tarvex://ada/maps:other", scrambled("kept")}}));
}

TEST_F(PackageSecretsTest, UnusableMembersGiveNothingSilently) {
    std::filesystem::create_directories(home_.home() / "ice");
    const std::string name = "pkgparam:ice:tarvex://ada/maps:token";
    const auto lines = tarvex_testing::transcript_of([&](Transcript& transcript) {
        // The store works but holds nothing, so each answer depends on the file. The values are a
        // scrambled text cut short by one character, a single encoded byte, a good text with a
        // leading space, and the good text itself. The last one shows that the member name is
        // right and that the earlier misses are due to the values.
        for (const std::string& value :
             {scrambled("v1").substr(1),
              record_files::hex_encode_lower(std::string(1, 't' ^ '\xff')), " " + scrambled("v1"),
              scrambled("v1")}) {
            fixtures::ServerHome::write(secrets_file(),
                                        record_files::string_map_to_json({{name, value}}));
            transcript.note(
                package_secret_get(context(), "ice", kMaps, "token").value_or("<none>"));
        }
    });
    EXPECT_THAT(lines, ElementsAre("<none>", "<none>", "<none>", "v1"))
        << "member values are used untrimmed";
}

TEST_F(PackageSecretsTest, AStoreReadFailureIsWarnedOncePerProcess) {
    // The first write needs the fallback, and it happens before the transcript starts so that its
    // own warning is not captured.
    store_.break_operation(Operation::Set);
    ASSERT_THAT(package_secret_store(context(), "ice", kMaps, "token", "v1"), IsOk());
    const auto lines = tarvex_testing::transcript_of([&](Transcript& transcript) {
        store_.break_all();
        std::vector<std::thread> threads;
        // Four threads fail to read the store at about the same time, and a fifth read follows
        // after they are joined. A check of the warned-already state that was not atomic could let
        // two threads log, while the expected result is one warning for five reads, each of which
        // falls back to the file.
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back(
                [&] { (void)package_secret_get(context(), "ice", kMaps, "token"); });
        }
        for (std::thread& thread : threads)
            thread.join();
        transcript.note(package_secret_get(context(), "ice", kMaps, "token").value_or("<none>"));
    });
    EXPECT_THAT(lines, ElementsAre(kShared +
                                       "Failed to read a package secret from the OS keyring "
                                       "(further occurrences suppressed); using the "
                                       "obfuscated-file fallback: " +
                                       std::string(kUnavailable),
                                   "v1"));
}

TEST_F(PackageSecretsTest, AMalformedFileIsIgnoredOnReadAndKeptAsideOnWrite) {
    // Valid JSON, but the member is a number where a string is required, so the whole file counts
    // as malformed.
    fixtures::ServerHome::write(secrets_file(), R"({"a": 1})");
    const auto lines = tarvex_testing::transcript_of([&](Transcript& transcript) {
        store_.break_all();
        transcript.note(package_secret_get(context(), "ice", kMaps, "token").value_or("<none>"));
        transcript.note(package_secret_store(context(), "ice", kMaps, "token", "v1") ? "stored"
                                                                                     : "failed");
    });
    ASSERT_EQ(lines.size(), 7U);
    EXPECT_THAT(lines[1], StartsWith(kShared + "Package secrets fallback file is malformed, "
                                               "ignoring it: invalid type: integer `1`"));
    EXPECT_EQ(lines[2], "<none>");
    EXPECT_THAT(lines[3], StartsWith(kShared + "OS keyring unavailable for package secret"));
    EXPECT_THAT(lines[4], StartsWith(kShared + "Package secrets fallback file is malformed"));
    EXPECT_THAT(lines[5], StartsWith(kShared + "kept the malformed " + secrets_file().string() +
                                     " aside as "));
    EXPECT_EQ(lines[6], "stored");

    EXPECT_EQ(file_members(), (std::map<std::string, std::string>{
                                  {"pkgparam:ice:tarvex://ada/maps:token", scrambled("v1")}}));
    const auto names = fixtures::ServerHome::names_in(home_.home() / "ice");
    ASSERT_EQ(names.size(), 2U);
    EXPECT_THAT(names[1], StartsWith(".package-secrets.json.invalid-"));
    // The set-aside copy has to keep the original bytes, because secrets might still be recovered
    // from it by hand.
    EXPECT_EQ(fixtures::ServerHome::read(home_.home() / "ice" / names[1]), R"({"a": 1})");

    // A repeated member does not make the file malformed; the later value is taken, here "2".
    const std::string repeated = R"({"k": "1", "k": "2"})";
    fixtures::ServerHome::write(secrets_file(), repeated);
    EXPECT_EQ(package_secrets_fallback_load(home_.home() / "ice"),
              (std::map<std::string, std::string>{{"k", "2"}}));
}

TEST_F(PackageSecretsTest, DeletingRemovesOnlyItsMemberAndCreatesNothing) {
    // Deleting a secret that was never stored succeeds and must not create the server folder on
    // the way.
    ASSERT_THAT(package_secret_delete(context(), "ice", kMaps, "token"), IsOk());
    EXPECT_FALSE(std::filesystem::exists(home_.home() / "ice"));

    store_.break_operation(Operation::Set);
    ASSERT_THAT(package_secret_store(context(), "ice", kMaps, "token", "v1"), IsOk());
    ASSERT_THAT(package_secret_store(context(), "ice", kMaps, "user", "u1"), IsOk());
    // The secrets are in the file only, so the working store has nothing to delete. That is not an
    // error, and the file's member still has to go.
    store_.repair_all();
    ASSERT_THAT(package_secret_delete(context(), "ice", kMaps, "token"), IsOk());
    EXPECT_EQ(file_members(), (std::map<std::string, std::string>{
                                  {"pkgparam:ice:tarvex://ada/maps:user", scrambled("u1")}}));
}

// A store that cannot delete is reported, the file's member going all the same, unless no store
// answered and the file held the secret: then nothing of it is left to read.
TEST_F(PackageSecretsTest, AStoreThatCannotDeleteIsReportedUnlessTheFileHeldTheSecret) {
    const std::string unreachable =
        "Failed to delete package secret from the OS keyring: " + std::string(kUnavailable);
    store_.break_all();
    ASSERT_THAT(package_secret_store(context(), "ice", kMaps, "token", "v1"), IsOk());
    ASSERT_THAT(package_secret_store(context(), "ice", kMaps, "user", "u1"), IsOk());
    // The store cannot be reached, but the secret was in the file, so removing that member is
    // enough for success.
    EXPECT_THAT(package_secret_delete(context(), "ice", kMaps, "token"), IsOk());
    EXPECT_EQ(file_members(), (std::map<std::string, std::string>{
                                  {"pkgparam:ice:tarvex://ada/maps:user", scrambled("u1")}}));
    // The same call again finds no member, so nothing shows where the secret might be and the
    // store's failure has to be reported.
    EXPECT_THAT(package_secret_delete(context(), "ice", kMaps, "token"), HasError(unreachable))
        << "not in the file: the store, once back, may still hold it";

    // This store can be reached but says no. The error is then returned even though the file held
    // "user", since an answering store may keep a copy that later reads would find first.
    fixtures::RefusingStore refusing;
    const record_files::SecretContext answering = fixtures::secret_context(refusing, home_.home());
    EXPECT_THAT(package_secret_delete(answering, "ice", kMaps, "user"),
                HasError("Failed to delete package secret from the OS keyring: "
                         "credential store failure: no"));
    // Once its last member is gone, the file stays as an empty object and is not deleted.
    EXPECT_EQ(fixtures::ServerHome::read(secrets_file()), "{}")
        << "the file's member goes all the same";
}

TEST_F(PackageSecretsTest, FolderAndWriteFailuresAreErrors) {
    store_.break_all();
    // A regular file under the server's name prevents the folder from being created, so the
    // fallback has nowhere to write.
    fixtures::ServerHome::write(home_.home() / "ice", "a file where the folder should be");
    EXPECT_THAT(package_secret_store(context(), "ice", kMaps, "token", "v1"),
                HasError("Failed to create server dir " + (home_.home() / "ice").string() + ": "));
    // The server name becomes part of a path, so it is refused before any folder is made outside
    // the home.
    EXPECT_THAT(package_secret_store(context(), "../escape", kMaps, "token", "v1"),
                HasError("Invalid server name"));
    EXPECT_FALSE(std::filesystem::exists(home_.home().parent_path() / "escape"));

    // A folder with something in it stands under the secrets file's own name, so the file cannot
    // be written there.
    std::filesystem::create_directories(secrets_file("fire") / "x");
    EXPECT_THAT(package_secret_store(context(), "fire", kMaps, "token", "v1"),
                HasError("Failed to write " + secrets_file("fire").string() + ": "));
    store_.repair_all();
    // Even with a working store, deletion has to go through the file, so a failure there is an
    // error and not a silent success.
    EXPECT_THAT(package_secret_delete(context(), "fire", kMaps, "token"),
                HasError("Failed to write " + secrets_file("fire").string() + ": "));
}

TEST_F(PackageSecretsTest, ConcurrentFallbackWritesLoseNoSecret) {
    store_.break_all();
    constexpr int kPerThread = 25;
    auto write_keys = [&](std::string prefix) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::string key = prefix + std::to_string(i);
            // All writes go to the same server file, each one reading, changing and rewriting it.
            // The keys a0 to a24 and b0 to b24 do not overlap, so 50 members are expected and a
            // smaller number means that one write undid another.
            EXPECT_THAT(package_secret_store(context(), "ice", kMaps, key, key), IsOk());
        }
    };
    std::thread first(write_keys, "a");
    std::thread second(write_keys, "b");
    first.join();
    second.join();
    EXPECT_EQ(file_members().size(), 2U * kPerThread);
    EXPECT_EQ(package_secret_get(context(), "ice", kMaps, "b24"), "b24");
}

} // namespace
} // namespace tarvex_records::script_packages
