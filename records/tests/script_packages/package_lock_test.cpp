/*
 * Runs the package lock functions against real files in a server home and checks results, error
 * texts and the bytes left on disk. PackageLockTest supplies the home and the helpers, so a
 * typical test writes or saves a lock, calls a function with the home and server name, then loads
 * the lock again to compare. ReconcileTest builds on it with package folders beside the lock,
 * since reconciling depends on which folders exist. A few tests work on values, JSON readers or a
 * bare folder and need no lock file. Calls inside a test build on the file that earlier calls
 * left, so their order matters.
 */
#include "script_packages/package_lock.hpp"

#include "fixtures/server_home.hpp"
#include "testing/log_transcript.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

constexpr std::string_view kServer = "ice";

using Specifiers = std::vector<std::string>;

// Keeps file order and duplicates, so a comparison with a Specifiers list also checks the position
// and the number of entries.
Specifiers specifiers_of(const SharedPackageLock& lock) {
    Specifiers specifiers;
    for (const LockedPackage& entry : lock.packages)
        specifiers.push_back(entry.specifier);
    return specifiers;
}

// The test framework builds a new fixture object for each test, so no test sees a lock that
// another one wrote.
class PackageLockTest : public ::testing::Test {
protected:
    // Spelled out by hand instead of asking the code under test, so a change of folder or file
    // name there makes these tests fail.
    std::filesystem::path lock_path() const { return home() / kServer / "tarvex.lock.json"; }
    const std::filesystem::path& home() const { return home_.home(); }

    // Bypasses package_lock_save, which lets a test plant text that saving would not produce, such
    // as unknown keys, compact layout or broken JSON.
    void write_lock(std::string_view text) const { fixtures::ServerHome::write(lock_path(), text); }
    std::string lock_text() const { return fixtures::ServerHome::read(lock_path()); }

    // A failed load is recorded as a test failure but does not stop the test: the caller gets an
    // empty lock, and its own comparison then usually fails too. Tests that expect an error call
    // package_lock_load directly instead.
    SharedPackageLock load() const {
        auto lock = package_lock_load(home(), kServer);
        EXPECT_THAT(lock, IsOk());
        return lock.value_or(SharedPackageLock{});
    }

    fixtures::ServerHome home_;
};

// Removing from a lock that does not exist succeeds, unlike the setters, which fail for an entry
// they cannot find. The last check looks for the server folder and not just the file, so neither
// loading nor removing may create the folder as a side effect.
TEST_F(PackageLockTest, AMissingFileIsAnEmptyLockAndNothingIsCreated) {
    EXPECT_EQ(load(), SharedPackageLock{});
    EXPECT_THAT(package_lock_remove(home(), kServer, "tarvex://a/b"), IsOk());
    EXPECT_FALSE(std::filesystem::exists(home() / kServer));
}

TEST_F(PackageLockTest, ReadsEntriesWithTheirDefaults) {
    struct Case {
        std::string_view name;
        std::string_view text;
        SharedPackageLock expected;
    };
    // Fields left out of an expected entry take the defaults of LockedPackage, so each case states
    // just what the text must change. A null counts as an absent field for the optional members,
    // and unknown keys are skipped at the top level, inside an entry and inside the mode object.
    // The key order in the last text differs from the order used when saving, so reading must not
    // depend on it.
    const Case kCases[] = {
        {"empty object", "{}", {}},
        {"other top-level keys", R"({"version": 3, "packages": []})", {}},
        {"specifier alone",
         R"({"packages": [{"specifier": "tarvex://a/b"}]})",
         {{{.specifier = "tarvex://a/b"}}}},
        {"nulls are absent",
         R"({"packages": [{"specifier": "s", "last_resolved_version": null, "integrity": null,
                           "consented_permissions": null}]})",
         {{{.specifier = "s"}}}},
        {"every field and an unknown key",
         R"({"packages": [{"note": [1], "specifier": "s",
              "mode": {"version": "1.2.3", "mode": "pinned", "why": "stable"},
              "last_resolved_version": "1.2.3", "integrity": "sha256-abc", "trusted": true,
              "consented_permissions": {"net": ["h"]}, "enabled": false,
              "installed_as_requirement": true}]})",
         {{{.specifier = "s",
            .mode = PinnedVersion{"1.2.3"},
            .last_resolved_version = "1.2.3",
            .integrity = "sha256-abc",
            .trusted = true,
            .consented_permissions = PackagePermissions{.net = {"h"}},
            .enabled = false,
            .installed_as_requirement = true}}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        write_lock(c.text);
        EXPECT_EQ(load(), c.expected);
    }
}

// Every change has to load the lock first, so text that does not parse must stop all of them
// before they write. Otherwise a change would replace entries the reader could not understand with
// a nearly empty lock.
TEST_F(PackageLockTest, AnUnreadableLockFailsEveryOperationWithoutWriting) {
    struct Case {
        std::string_view name;
        std::string_view text;
        std::string_view message;
    };
    const std::string path = lock_path().string();
    // The last case is an array holding one empty array. The complaint is about the trailing x and
    // not about the array, so a lock may also be given by position, with the packages list as its
    // first element.
    const Case kCases[] = {
        {"mode as a bare string", R"({"packages": [{"specifier": "s", "mode": "auto"}]})",
         "expected internally tagged enum UpdateMode"},
        {"unknown mode tag", R"({"packages": [{"specifier": "s", "mode": {"mode": "latest"}}]})",
         "unknown variant `latest`, expected `auto` or `pinned`"},
        {"mode without tag", R"({"packages": [{"specifier": "s", "mode": {}}]})",
         "missing field `mode`"},
        {"pinned without version",
         R"({"packages": [{"specifier": "s", "mode": {"mode": "pinned"}}]})",
         "missing field `version`"},
        {"missing specifier", R"({"packages": [{"enabled": true}]})", "missing field `specifier`"},
        {"bad consent", R"({"packages": [{"specifier": "s", "consented_permissions": 1}]})",
         "expected struct PackagePermissions"},
        {"text after the object", R"({"packages": []} [])", "trailing characters"},
        {"array at the top", R"([[]] x)", "trailing characters"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        write_lock(c.text);
        // Both parts must hold for the same error: the outer text says which file failed and the
        // inner one says why.
        const auto fails = ::testing::AllOf(HasError("Failed to parse " + path + ": "),
                                            HasError(std::string(c.message)));
        EXPECT_THAT(package_lock_load(home(), kServer), fails);
        EXPECT_THAT(package_lock_set_enabled(home(), kServer, "s", false), fails);
        EXPECT_THAT(package_lock_upsert(home(), kServer, "s", AutoUpdate{}, true), fails);
        EXPECT_THAT(package_lock_remove(home(), kServer, "s"), fails);
        // Compared inside the loop, after all four calls, so a write by any one of them shows up
        // under the name of the case.
        EXPECT_EQ(lock_text(), c.text);
    }

    // Bad UTF-8 is reported as a failure to read, not to parse. The offset counts from zero: the
    // brace, the quoted key of ten characters, the colon, the space and the bracket fill bytes 0
    // to 13, which puts the bad byte at 14. An ordinary literal is used because a raw string would
    // keep the escape as plain characters.
    write_lock("{\"packages\": [\xFF]}");
    EXPECT_THAT(package_lock_load(home(), kServer),
                HasError("Failed to read " + path + ": invalid UTF-8 at byte 14"));
}

// Compares whole files, so indentation, member order and the lack of a final line break are all
// part of the format. Members without a value are left out, while mode, trusted, enabled and
// installed_as_requirement are written even when they hold their defaults.
TEST_F(PackageLockTest, WritesTheFixedPrettyForm) {
    ASSERT_THAT(package_lock_save(home(), kServer, {}), IsOk());
    EXPECT_EQ(lock_text(), "{\n  \"packages\": []\n}");

    ASSERT_THAT(package_lock_save(home(), kServer, {{.specifier = "tarvex://a/b"}}), IsOk());
    EXPECT_EQ(lock_text(), R"({
  "packages": [
    {
      "specifier": "tarvex://a/b",
      "mode": {
        "mode": "auto"
      },
      "trusted": false,
      "enabled": true,
      "installed_as_requirement": false
    }
  ]
})");

    // An empty consent is not the same as no consent: here the optional holds a PackagePermissions
    // without entries, so the file gets an empty object, where the entry saved before has no
    // consented_permissions key at all. Loading the file again must keep that difference.
    const LockedPackage full{.specifier = "s",
                             .mode = PinnedVersion{"2.0.0"},
                             .last_resolved_version = "2.0.0",
                             .integrity = "sha256-x",
                             .trusted = true,
                             .consented_permissions = PackagePermissions{},
                             .enabled = false};
    ASSERT_THAT(package_lock_save(home(), kServer, {full}), IsOk());
    EXPECT_EQ(lock_text(), R"({
  "packages": [
    {
      "specifier": "s",
      "mode": {
        "mode": "pinned",
        "version": "2.0.0"
      },
      "last_resolved_version": "2.0.0",
      "integrity": "sha256-x",
      "trusted": true,
      "consented_permissions": {},
      "enabled": false,
      "installed_as_requirement": false
    }
  ]
})");
    EXPECT_EQ(load(), SharedPackageLock{{full}});
}

// A change loads the lock into its struct and writes the struct back, so keys the struct has no
// member for are lost, both in an entry and at the top level. Changing the entry that is already
// there is enough to trigger the rewrite.
TEST_F(PackageLockTest, UnknownKeysAreGoneAfterTheNextSave) {
    write_lock(R"({"packages": [{"specifier": "s", "colour": "red"}], "extra": 1})");
    ASSERT_THAT(package_lock_set_trusted(home(), kServer, "s", true), IsOk());
    EXPECT_EQ(lock_text().find("colour"), std::string::npos);
    EXPECT_EQ(lock_text().find("extra"), std::string::npos);
}

// The lock holds the same specifier twice, around one that differs only in the case of a letter.
// Setters touch the first exact match and leave the later duplicate with its defaults, but removal
// takes out every match.
TEST_F(PackageLockTest, ChangesFindTheFirstEntryByExactSpecifier) {
    ASSERT_THAT(package_lock_save(home(), kServer,
                                  {{.specifier = "tarvex://a/b"},
                                   {.specifier = "tarvex://A/b"},
                                   {.specifier = "tarvex://a/b"}}),
                IsOk());
    ASSERT_THAT(package_lock_set_enabled(home(), kServer, "tarvex://a/b", false), IsOk());
    ASSERT_THAT(package_lock_set_trusted(home(), kServer, "tarvex://A/b", true), IsOk());
    const PackagePermissions consent{.env = {"HOME"}};
    ASSERT_THAT(package_lock_set_consent(home(), kServer, "tarvex://a/b", consent), IsOk());
    // Consent and the disabled flag both land on the first entry, the trust flag on the one with
    // the capital letter, and the third stays as saved.
    EXPECT_EQ(
        load(),
        (SharedPackageLock{
            {{.specifier = "tarvex://a/b", .consented_permissions = consent, .enabled = false},
             {.specifier = "tarvex://A/b", .trusted = true},
             {.specifier = "tarvex://a/b"}}}));

    // Both duplicates go in one call, so a single entry is left out of three.
    ASSERT_THAT(package_lock_remove(home(), kServer, "tarvex://a/b"), IsOk());
    EXPECT_EQ(specifiers_of(load()), Specifiers{"tarvex://A/b"});
}

// Specifiers are matched as they stand, with no trimming or case folding. An empty one gets no
// error of its own; the message then simply has two spaces in a row between package and is.
TEST_F(PackageLockTest, ChangingAMissingEntryFailsWithoutWriting) {
    ASSERT_THAT(package_lock_save(home(), kServer, {{.specifier = "tarvex://a/b"}}), IsOk());
    const std::string before = lock_text();
    for (std::string_view specifier : {"tarvex://a/B", "tarvex://a/b ", ""}) {
        SCOPED_TRACE(specifier);
        const std::string message = "package " + std::string(specifier) + " is not installed";
        EXPECT_THAT(package_lock_set_enabled(home(), kServer, specifier, true), HasError(message));
        EXPECT_THAT(package_lock_set_trusted(home(), kServer, specifier, true), HasError(message));
        EXPECT_THAT(package_lock_set_consent(home(), kServer, specifier, {}), HasError(message));
    }
    EXPECT_EQ(lock_text(), before);
}

// Upsert acts on two kinds of entry here: one that exists, whose mode and flags it updates, and
// one that does not, which it appends with the given mode and enabled flag.
TEST_F(PackageLockTest, UpsertKeepsTrustResolutionAndConsentOfAnExistingEntry) {
    const LockedPackage required{.specifier = "tarvex://a/b",
                                 .last_resolved_version = "1.0.0",
                                 .integrity = "sha256-i",
                                 .trusted = true,
                                 .consented_permissions = PackagePermissions{.net = {"h"}},
                                 .enabled = false,
                                 .installed_as_requirement = true};
    ASSERT_THAT(package_lock_save(home(), kServer, {{.specifier = "first"}, required}), IsOk());

    ASSERT_THAT(package_lock_upsert(home(), kServer, "tarvex://a/b", PinnedVersion{"1.1.0"}, true),
                IsOk());
    ASSERT_THAT(package_lock_upsert(home(), kServer, "tarvex://c/d", AutoUpdate{}, false), IsOk());

    // Starts from the old entry so that version, integrity, trust and consent must come back
    // unchanged. Besides the mode and the enabled flag, upsert clears installed_as_requirement: a
    // package that came in as a requirement of another counts as installed in its own right
    // afterwards.
    LockedPackage upgraded = required;
    upgraded.mode = PinnedVersion{"1.1.0"};
    upgraded.enabled = true;
    upgraded.installed_as_requirement = false;
    EXPECT_EQ(load(), (SharedPackageLock{{{.specifier = "first"},
                                          upgraded,
                                          {.specifier = "tarvex://c/d", .enabled = false}}}));
}

// Works on a lock in memory, without a file. The new entry replaces the first match as a whole and
// keeps its position, while the later duplicate stays; a specifier with no match goes to the end.
TEST_F(PackageLockTest, PutEntryReplacesTheFirstInPlaceOrAppends) {
    SharedPackageLock lock{{{.specifier = "a"}, {.specifier = "b"}, {.specifier = "a"}}};
    package_lock_put_entry(lock, {.specifier = "a", .trusted = true});
    package_lock_put_entry(lock, {.specifier = "c"});
    EXPECT_EQ(lock, (SharedPackageLock{{{.specifier = "a", .trusted = true},
                                        {.specifier = "b"},
                                        {.specifier = "a"},
                                        {.specifier = "c"}}}));

    // The clone must own its consent: adding to the list in the copy may not show up in the entry
    // it came from.
    const LockedPackage entry{.specifier = "x",
                              .consented_permissions = PackagePermissions{.read = {"r"}}};
    LockedPackage copy = clone_locked_package(entry);
    copy.consented_permissions->read.push_back("more");
    EXPECT_EQ(entry.consented_permissions->read, Specifiers{"r"});
}

// Saving replaces the whole lock and so does not need the old one to load, unlike the changes,
// which refuse to run. The old text is moved to a file of its own, so the entries in it can still
// be recovered by hand.
TEST_F(PackageLockTest, SavingOverALockThatDoesNotLoadKeepsItAside) {
    write_lock("{\"packages\": [{\"specifier\": \"s\", \"mode\": \"auto\"}]}");
    // Log lines and notes go into one transcript in the order they happen, which lets the check
    // below prove that the warning comes before the save returns.
    const auto lines = tarvex_testing::transcript_of([&](tarvex_testing::Transcript& transcript) {
        transcript.note(package_lock_save(home(), kServer, {{.specifier = "t"}}) ? "saved"
                                                                                 : "failed");
    });
    EXPECT_EQ(specifiers_of(load()), Specifiers{"t"});
    const auto names = fixtures::ServerHome::names_in(home() / kServer);
    // Stops the test here if the count is wrong, because names[1] is used below. Exactly two names
    // also means that saving left no temporary file behind.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "tarvex.lock.json");
    // The rest of the name is not fixed, so the test checks the prefix and then uses the name it
    // found, both to read the file and to build the expected warning.
    EXPECT_TRUE(names[1].starts_with("tarvex.lock.json.invalid-")) << names[1];
    EXPECT_EQ(fixtures::ServerHome::read(home() / kServer / names[1]),
              "{\"packages\": [{\"specifier\": \"s\", \"mode\": \"auto\"}]}");
    const std::filesystem::path lock = home() / kServer / "tarvex.lock.json";
    EXPECT_THAT(lines, ::testing::ElementsAre(
                           "WARN tarvex_records::script_packages: " + lock.string() +
                               " did not load; kept it aside as " +
                               (home() / kServer / names[1]).string() + " before saving over it",
                           "saved"));
}

TEST_F(PackageLockTest, FolderAndServerNameFailures) {
    // A plain file already has the name of the server folder, so the folder cannot be created and
    // saving has to report that.
    fixtures::ServerHome::write(home() / "blocked", "a file where the server folder goes");
    EXPECT_THAT(package_lock_save(home(), "blocked", {}),
                HasError("Failed to create server dir " + (home() / "blocked").string()));

    // Joined without a check, these names would leave the home or miss a server folder: the dotted
    // ones climb out, an absolute path replaces the home altogether, and an empty name puts the
    // lock straight into the home. The name cache looks ordinary but is refused as well.
    for (std::string_view server : {"..", "../elsewhere", "a/b", "", "cache", "/tmp"}) {
        SCOPED_TRACE(server);
        EXPECT_THAT(package_lock_load(home(), server), HasError("Invalid server name"));
        EXPECT_THAT(package_lock_save(home(), server, {}), HasError("Invalid server name"));
        EXPECT_THAT(package_lock_upsert(home(), server, "s", AutoUpdate{}, true),
                    HasError("Invalid server name"));
    }
    // The refusal must come before any folder is made, so neither the folder beside the home nor a
    // lock directly inside it may exist.
    EXPECT_FALSE(std::filesystem::exists(home().parent_path() / "elsewhere"));
    EXPECT_FALSE(std::filesystem::exists(home() / "tarvex.lock.json"));
}

// A write that the file system refuses, from a child process whose file size limit is below
// what the lock needs, so the failure is real rather than staged.
TEST_F(PackageLockTest, AFailedWriteNamesTheFile) {
    // In the fast style the child is forked at the statement itself, so it works on the lock saved
    // here and under the same home path. The size limit stays in the child and does not affect
    // later tests.
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_THAT(package_lock_save(home(), kServer, {{.specifier = "s"}}), IsOk());
    const std::string big_specifier(4096, 'x');
    const auto upsert_beyond_size_limit = [&] {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the lock code can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // The specifier alone has 4096 characters, so the new lock cannot fit into 512 bytes,
        // while the lock already on disk is smaller than that.
        limit.rlim_cur = 512;
        limit.rlim_max = RLIM_INFINITY;
        setrlimit(RLIMIT_FSIZE, &limit);
        auto upserted = package_lock_upsert(home(), kServer, big_specifier, AutoUpdate{}, true);
        std::fprintf(stderr, "%s\n", upserted ? "saved" : upserted.error().full_text().c_str());
        // Leaves the child without returning into the test body or destroying the fixture. The
        // exit code is 0 whether or not the upsert worked, so it is the text on stderr that
        // decides the test.
        std::exit(0);
    };
    EXPECT_EXIT(
        upsert_beyond_size_limit(), ::testing::ExitedWithCode(0),
        ::testing::HasSubstr("Failed to write " + lock_path().string() + ": File too large"));
    // Back in the parent, the lock still holds its old entry: a failed write must not cut short or
    // replace the file that was there.
    EXPECT_EQ(specifiers_of(load()), Specifiers{"s"});
}

// Each change is a load, an edit and a save of the whole file. If two of them overlapped, the
// later save would drop what the other had just added, so the functions have to keep changes from
// different threads apart.
TEST_F(PackageLockTest, TwoThreadsChangingOneLockLoseNothing) {
    constexpr int kChangesPerThread = 40;
    // The two owners give the threads separate specifiers, so entries are never shared and any
    // loss comes from overlapping writes. Trust is set in a second call, which fails if the entry
    // has vanished in the meantime.
    const auto install = [&](std::string owner) {
        for (int i = 0; i < kChangesPerThread; ++i) {
            const std::string specifier = package_specifier(owner, "p" + std::to_string(i));
            ASSERT_THAT(package_lock_upsert(home(), kServer, specifier, AutoUpdate{}, true),
                        IsOk());
            ASSERT_THAT(package_lock_set_trusted(home(), kServer, specifier, true), IsOk());
        }
    };
    std::thread runtime(install, "runtime");
    std::thread gui(install, "gui");
    runtime.join();
    gui.join();

    // Loaded after both joins, when no writer is left. Two threads with 40 packages each must give
    // 80 entries, and each one must still carry the trust flag from its second change.
    const SharedPackageLock lock = load();
    ASSERT_EQ(lock.packages.size(), 2u * kChangesPerThread);
    for (const std::string owner : {"runtime", "gui"}) {
        for (int i = 0; i < kChangesPerThread; ++i) {
            const std::string specifier = package_specifier(owner, "p" + std::to_string(i));
            SCOPED_TRACE(specifier);
            const auto entry =
                std::ranges::find(lock.packages, specifier, &LockedPackage::specifier);
            ASSERT_NE(entry, lock.packages.end());
            EXPECT_TRUE(entry->trusted);
        }
    }
}

// Inherits the home and the lock helpers, and adds the packages folder in which a local entry
// needs a folder of its own name.
class ReconcileTest : public PackageLockTest {
protected:
    std::filesystem::path local_packages() const { return home() / kServer / "packages"; }
    void make_local(std::string_view name) const {
        std::filesystem::create_directories(local_packages() / name);
    }
};

TEST_F(ReconcileTest, WithoutAnOwnerDropsOnlyEntriesWhoseFolderIsGone) {
    make_local("kept");
    ASSERT_THAT(package_lock_save(home(), kServer,
                                  {{.specifier = "tarvex://ada/maps"},
                                   {.specifier = "tarvex://local/gone", .trusted = true},
                                   {.specifier = "tarvex://local/kept"},
                                   {.specifier = "tarvex://local/"}}),
                IsOk());
    auto removed = reconcile_local_installs(home(), kServer, std::nullopt);
    ASSERT_THAT(removed, IsOk());
    EXPECT_EQ(*removed, Specifiers{"tarvex://local/gone"});
    EXPECT_EQ(specifiers_of(load()),
              (Specifiers{"tarvex://ada/maps", "tarvex://local/kept", "tarvex://local/"}));
}

// The cases are a local entry to be moved, one whose new name is already in the lock, and one
// whose folder is missing.
TEST_F(ReconcileTest, WithAnOwnerMovesExistingLocalEntriesUnderTheOwner) {
    make_local("maps");
    make_local("ui");
    const LockedPackage maps{.specifier = "tarvex://local/maps",
                             .mode = PinnedVersion{"1.0.0"},
                             .trusted = true,
                             .enabled = false};
    ASSERT_THAT(package_lock_save(home(), kServer,
                                  {maps,
                                   {.specifier = "tarvex://ada/ui"},
                                   {.specifier = "tarvex://local/ui"},
                                   {.specifier = "tarvex://local/gone"}}),
                IsOk());
    auto removed = reconcile_local_installs(home(), kServer, "ada");
    ASSERT_THAT(removed, IsOk());
    // The returned list names every local specifier that left the lock, moved or dropped, in lock
    // order.
    EXPECT_EQ(*removed,
              (Specifiers{"tarvex://local/maps", "tarvex://local/ui", "tarvex://local/gone"}));
    LockedPackage moved = maps;
    moved.specifier = "tarvex://ada/maps";
    EXPECT_EQ(load(), (SharedPackageLock{{{.specifier = "tarvex://ada/ui"}, moved}}));
}

// The text is in compact form, which saving would turn into the indented one. Finding it unchanged
// therefore proves that no save took place, not merely that the entries are equal.
TEST_F(ReconcileTest, WritesNothingWhenNothingChanges) {
    write_lock(R"({"packages": [{"specifier": "tarvex://ada/maps"}]})");
    auto removed = reconcile_local_installs(home(), kServer, "ada");
    ASSERT_THAT(removed, IsOk());
    EXPECT_TRUE(removed->empty());
    EXPECT_EQ(lock_text(), R"({"packages": [{"specifier": "tarvex://ada/maps"}]})");
}

TEST_F(ReconcileTest, KeepsEntriesWhoseFolderCannotBeExaminedOrCouldNotExist) {
    std::filesystem::create_directories(local_packages());
    // A link to itself exists but cannot be examined: that is not a missing folder.
    std::filesystem::create_symlink("looped", local_packages() / "looped");
    std::filesystem::create_directories(home() / "victim");
    // Used as a path, the second name leads from the packages folder to the victim folder made
    // above, and the last one to the server folder. Both exist, so an owner could wrongly move
    // them; a/b does not exist and could wrongly be dropped.
    const Specifiers kept = {"tarvex://local/looped", "tarvex://local/../../victim",
                             "tarvex://local/a/b", "tarvex://local/.."};
    std::vector<LockedPackage> entries;
    for (const std::string& specifier : kept)
        entries.push_back({.specifier = specifier});
    ASSERT_THAT(package_lock_save(home(), kServer, entries), IsOk());

    // Without an owner the danger is dropping an entry, with one it is moving it, so both runs
    // must leave the same list.
    for (const std::optional<std::string>& owner :
         {std::optional<std::string>(), std::optional<std::string>("ada")}) {
        auto removed = reconcile_local_installs(home(), kServer, owner);
        ASSERT_THAT(removed, IsOk());
        EXPECT_TRUE(removed->empty());
        EXPECT_EQ(specifiers_of(load()), kept);
    }
}

// Tests the decision alone, without a lock file; the path passed in is the folder that holds the
// packages. There are three outcomes: keep the entry, drop it, or drop it and put a replacement in
// its place.
TEST(ReconcileLocalInstallEntry, DecidesOneEntry) {
    tarvex_testing::TempDir dir;
    std::filesystem::create_directories(dir.path() / "here");
    const LockedPackage here{.specifier = "tarvex://local/here", .integrity = "sha256-h"};

    EXPECT_TRUE(
        reconcile_local_install_entry({.specifier = "tarvex://x/here"}, dir.path(), "o").keep);
    EXPECT_TRUE(reconcile_local_install_entry(here, dir.path(), std::nullopt).keep);
    const LocalInstallStep gone =
        reconcile_local_install_entry({.specifier = "tarvex://local/gone"}, dir.path(), "o");
    EXPECT_FALSE(gone.keep);
    EXPECT_FALSE(gone.replacement.has_value());

    const LocalInstallStep moved = reconcile_local_install_entry(here, dir.path(), "o");
    EXPECT_FALSE(moved.keep);
    LockedPackage expected = here;
    expected.specifier = "tarvex://o/here";
    // The replacement is optional, so this also fails if none was given. The integrity has to come
    // along with the new specifier.
    EXPECT_EQ(moved.replacement, expected);
}

// Calls the readers directly, apart from any lock file. Null consent gives an empty optional, and
// one bad entry fails the whole list even though the entry before it was good.
TEST(PackageLockJson, ReadersOfTheEntriesAndTheConsent) {
    json::Reader consent_null("null");
    EXPECT_EQ(json_read_option_package_permissions(consent_null).value(), std::nullopt);
    json::Reader consent("{\"import\": \"any\"}");
    EXPECT_EQ(json_read_option_package_permissions(consent).value(),
              PackagePermissions{.import = ImportMode::Any});

    json::Reader entries(R"([{"specifier": "a"}, {"specifier": "b", "enabled": false}])");
    EXPECT_EQ(
        json_read_locked_packages(entries).value(),
        (std::vector<LockedPackage>{{.specifier = "a"}, {.specifier = "b", .enabled = false}}));
    json::Reader bad(R"([{"specifier": "a"}, {"enabled": false}])");
    EXPECT_THAT(json_read_locked_packages(bad), HasError("missing field `specifier`"));

    // The mode is also read from a parsed tree, where the tag picks the variant and a bare string
    // is refused, just as in a lock file.
    auto tree = json::parse(R"({"mode": "pinned", "version": "3.0.0"})");
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(json::from_value<UpdateMode>(*tree).value(), UpdateMode(PinnedVersion{"3.0.0"}));
    auto bare = json::parse(R"("auto")");
    EXPECT_THAT(json::from_value<UpdateMode>(*bare), HasError("expected internally tagged enum"));
}

TEST(HomePathJoin, IsTheServersFolderBelowTheHome) {
    tarvex_testing::TempDir dir;
    EXPECT_EQ(home_path_join(dir.path(), kServer).value(), dir.path() / kServer);
}

} // namespace
} // namespace tarvex_records::script_packages
