/*
 * Checks how a package provider turns specifiers into loaded packages, using a fake HTTP registry
 * and a temporary home directory. A typical test publishes versions, may write a lock file, makes
 * a provider and runs its coroutines to the end, then looks at the result, the registry's request
 * counts and what is left on disk. Providers made within one test share the lock file and the blob
 * cache under that home, which is how a later one sees what an earlier one did. Where versions are
 * unified, the package set is resolved first and later single resolves follow the table it left.
 * The closing tests call the version rules directly, with neither registry nor provider.
 */
#include "build/build_info.hpp"
#include "fake_registry.hpp"
#include "run_task.hpp"
#include "script_packages/package_cache.hpp"
#include "script_packages/package_lock.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace tarvex_engine::package_state {
namespace {

using namespace ::testing;
using namespace package_state::testing;
using tarvex_records::script_packages::AutoUpdate;
using tarvex_records::script_packages::PinnedVersion;
using tarvex_script::testing::run_task;
using ::testing::ElementsAre;
using ::testing::Eq;
using namespace std::chrono_literals;

// Flattens two layers of outcome: run_task gives nothing when the coroutine did not end, and the
// inner result holds the package or its error. An unfinished run is recorded as a test failure and
// returned as a default PackageError, so callers can test the result without asking first whether
// there is one.
PackageResult resolve(PackageProviderState& provider, PackageRef package,
                      std::optional<PackageReferrer> requester = std::nullopt) {
    auto result = run_task(provider.resolve_package(std::move(package), std::move(requester)));
    EXPECT_TRUE(result.has_value()) << "resolve did not end";
    return result ? std::move(*result) : PackageResult(std::unexpected(PackageError{}));
}

// The inner coroutine yields true so that an ended run can be told from one that did not end. A
// lambda coroutine reads its captures through the closure object, so `task` has to stay alive
// until run_task returns.
void resolve_set(PackageProviderState& provider, std::vector<std::string> specifiers) {
    struct Done {};
    auto task = [&]() -> boost::asio::awaitable<bool> {
        co_await provider.resolve_package_set(std::move(specifiers));
        co_return true;
    };
    ASSERT_TRUE(run_task(task()).has_value());
}

// A failed ASSERT returns from this helper alone; the test that called it goes on. The same holds
// for resolve_set.
void save_lock(const std::filesystem::path& home, std::vector<LockedPackage> entries) {
    ASSERT_TRUE(tarvex_records::script_packages::package_lock_save(home, kServer, entries));
}

// Reads the lock back from disk instead of asking a provider, so a test sees what was really
// written. An unreadable file fails the test and gives an empty list, so callers that index into
// the result assert its size first.
std::vector<LockedPackage> file_lock(const std::filesystem::path& home) {
    auto loaded = tarvex_records::script_packages::package_lock_load(home, kServer);
    EXPECT_TRUE(loaded);
    return loaded ? loaded->packages : std::vector<LockedPackage>{};
}

// Builds the prefixed form that lock entries and mismatch errors use. Blob cache keys are the bare
// hex digest, so the cache checks call sha256_hex themselves.
std::string hash_of(std::string_view body) {
    return "sha256-" + tarvex_platform::crypto::sha256_hex(body);
}

// googletest builds a new fixture for every test, so each one starts with its own registry and its
// own home.
class PackageProviderTest : public ::testing::Test {
protected:
    FakeRegistry registry;
    tarvex_testing::TempDir home;
    // Gives a new provider at each call. What one provider object holds is not handed to the next;
    // the registry address and the home directory are what they share.
    std::shared_ptr<PackageProviderState> provider() {
        return make_provider(registry.base_url(), home.path());
    }
};

// A root B resolved at 1.5.0 lifts A's dependency on B ^1.0 (resolved 1.4.0) to 1.5.0; a root
// pinned at 1.1.0 keeps B at two versions, which the session is told about.
TEST_F(PackageProviderTest, PackageSetUnifiesCompatibleVersionsAndReportsCoexistingOnes) {
    // The dependency reads owner, name, requirement, resolved version: A 1.0.0 arrives with B
    // already resolved to 1.4.0.
    registry.publish("ann", "a",
                     {.version = "1.0.0",
                      .dependencies = {{"bo", "b", "^1.0", "1.4.0"}},
                      .manifest_extra = R"(,"permissions":{"net":["a.example"]})"});
    for (const char* version : {"1.1.0", "1.4.0", "1.5.0"}) {
        registry.publish(
            "bo", "b",
            {.version = version,
             .modules = {{"index.js", std::string("export const v = '") + version + "';"}},
             .manifest_extra = R"(,"permissions":{"net":["b.example"]})"});
    }

    auto unified = provider();
    // Root B has no pin and gets the latest, 1.5.0. A's 1.4.0 lies in the same 1.x range and is
    // raised to it, so one version of B remains and nothing coexists.
    resolve_set(*unified, {"tarvex://ann/a", "tarvex://bo/b"});
    EXPECT_THAT(unified->requested_versions(), (ElementsAre(Pair(PackageRef{"ann", "a"}, "1.0.0"),
                                                            Pair(PackageRef{"bo", "b"}, "1.5.0"))));
    EXPECT_THAT(unified->take_coexisting_versions(), IsEmpty());
    // The set's permissions are the union over its packages: a.example comes from A, b.example
    // from B.
    EXPECT_THAT(unified->package_set_permissions().net,
                UnorderedElementsAre("a.example", "b.example"));
    // A's import of B loads the unified version, which the registry is asked for exactly.
    ASSERT_TRUE(resolve(*unified, {"ann", "a"}));
    // The referrer makes this a lookup on A's behalf, so the version comes from A's dependency,
    // 1.4.0 raised to 1.5.0.
    auto b_for_a = resolve(*unified, {"bo", "b"}, PackageReferrer{"ann", "a", "1.0.0"});
    ASSERT_TRUE(b_for_a);
    EXPECT_EQ((*b_for_a)->version, "1.5.0");

    // The pin reaches the second provider through the lock file, so it has to be on disk before
    // that provider resolves anything.
    save_lock(home.path(), {{.specifier = "tarvex://bo/b", .mode = PinnedVersion{"1.1.0"}}});
    auto pinned = provider();
    resolve_set(*pinned, {"tarvex://ann/a", "tarvex://bo/b"});
    EXPECT_EQ(pinned->requested_versions().at({"bo", "b"}), "1.1.0");
    // The pin at 1.1.0 does not pull A's dependency down, so 1.4.0 stays beside it. 1.5.0 is
    // missing from the list because neither a root nor a dependency asks for it now.
    EXPECT_THAT(pinned->take_coexisting_versions(),
                ElementsAre(CoexistingPackage{"bo", "b", {"1.1.0", "1.4.0"}}));
    ASSERT_TRUE(resolve(*pinned, {"ann", "a"}));
    auto b_pinned_for_a = resolve(*pinned, {"bo", "b"}, PackageReferrer{"ann", "a", "1.0.0"});
    ASSERT_TRUE(b_pinned_for_a);
    EXPECT_EQ((*b_pinned_for_a)->version, "1.4.0");
    // Without a referrer the root's pin applies. One provider now holds B at 1.4.0 for A and at
    // 1.1.0 for direct use.
    auto b_direct = resolve(*pinned, {"bo", "b"});
    ASSERT_TRUE(b_direct);
    EXPECT_EQ((*b_direct)->version, "1.1.0");
    // B was loaded in two versions but is listed once, because a ref carries owner and name
    // without a version.
    EXPECT_THAT(pinned->provided_package_refs(),
                ElementsAre(PackageRef{"ann", "a"}, PackageRef{"bo", "b"}));
}

// Two roots on one shared dependency, and a cycle back to a root: every (package, version)
// is asked for once in a run, and the walk ends.
TEST_F(PackageProviderTest, PackageSetAsksForEachPackageVersionOnce) {
    registry.publish("ann", "x",
                     {.version = "1.0.0", .dependencies = {{"ann", "z", "=1.0.0", "1.0.0"}}});
    registry.publish("ann", "y",
                     {.version = "1.0.0", .dependencies = {{"ann", "z", "=1.0.0", "1.0.0"}}});
    // z points back at x 1.0.0, while the root x was asked for as latest. Those are two different
    // keys, which is why x counts twice below.
    registry.publish("ann", "z",
                     {.version = "1.0.0",
                      .dependencies = {{"ann", "x", "=1.0.0", "1.0.0"}},
                      .manifest_extra = R"(,"params":[{"key":"k","type":"string"}])"});
    auto state = provider();
    resolve_set(*state, {"tarvex://ann/x", "tarvex://ann/y"});
    EXPECT_EQ(registry.resolves(), 4); // x, y latest; z and x at 1.0.0
    // The roots x and y are the two entries; z came in as a dependency and is left out.
    EXPECT_THAT(state->requested_versions(), SizeIs(2));
    EXPECT_THAT(state->take_coexisting_versions(), IsEmpty());
}

TEST_F(PackageProviderTest, PackageSetWithFailingRegistryEmptiesEveryResult) {
    auto state = make_provider("http://127.0.0.1:1", home.path());
    resolve_set(*state, {"tarvex://ann/a", "not a specifier"});
    EXPECT_THAT(state->requested_versions(), IsEmpty());
    // Optional demands a value that is present: a failed run still leaves a table, an empty one,
    // and not nullopt.
    EXPECT_THAT(state->compatible_versions(), Optional(IsEmpty()));
    EXPECT_EQ(state->package_set_permissions(),
              tarvex_records::script_packages::PackagePermissions{});
}

TEST_F(PackageProviderTest, DirectResolveRecordsTheLockAndNotesAnAutomaticUpdate) {
    registry.publish("ann", "a", {.version = "1.3.0"});
    // Three kinds of entry: one in the default automatic mode that will move from 1.2.0 to 1.3.0,
    // one pinned at a version other than its last resolved one, and one that is not resolved here
    // and must survive the rewrite.
    save_lock(home.path(), {{.specifier = "tarvex://ann/a", .last_resolved_version = "1.2.0"},
                            {.specifier = "tarvex://ann/pinned",
                             .mode = PinnedVersion{"2.0.0"},
                             .last_resolved_version = "1.0.0"},
                            {.specifier = "tarvex://other/kept", .trusted = true}});
    registry.publish("ann", "pinned", {.version = "2.0.0"});
    auto state = provider();

    auto a = resolve(*state, {"ann", "a"});
    ASSERT_TRUE(a) << a.error().display_text();
    auto pinned = resolve(*state, {"ann", "pinned"});
    ASSERT_TRUE(pinned) << pinned.error().display_text();
    // The pinned package also changed, from 1.0.0 to 2.0.0, but that followed the user's pin, so
    // it gives no notice.
    EXPECT_THAT(state->update_notices(),
                ElementsAre(UpdateNotice{"tarvex://ann/a", "1.2.0", "1.3.0"}));

    const auto entries = file_lock(home.path());
    // The checks below go by index, so they also require that updating an entry keeps its place in
    // the list.
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].last_resolved_version, "1.3.0");
    EXPECT_EQ(entries[0].integrity, "index.js=" + hash_of("export default 1;\n"));
    EXPECT_EQ(entries[1].mode, tarvex_records::script_packages::UpdateMode{PinnedVersion{"2.0.0"}});
    EXPECT_EQ(entries[1].last_resolved_version, "2.0.0");
    EXPECT_TRUE(entries[2].trusted);

    // A package never installed gets a new auto entry; a resolve on behalf of another package
    // writes nothing.
    registry.publish("ann", "fresh", {.version = "0.1.0"});
    registry.publish("ann", "dep", {.version = "0.2.0"});
    ASSERT_TRUE(resolve(*state, {"ann", "fresh"}));
    ASSERT_TRUE(resolve(*state, {"ann", "dep"}, PackageReferrer{"ann", "fresh", "0.1.0"}));
    const auto after = file_lock(home.path());
    ASSERT_EQ(after.size(), 4U);
    // Comparing the whole entry also proves that the fields not named here, such as mode and
    // trusted, keep their defaults. The new entry goes to the end, and "dep" is absent.
    EXPECT_EQ(after[3], (LockedPackage{.specifier = "tarvex://ann/fresh",
                                       .last_resolved_version = "0.1.0",
                                       .integrity = "index.js=" + hash_of("export default 1;\n")}));
    // Still the one notice for ann/a: "fresh" had no earlier version to be updated from.
    EXPECT_THAT(state->update_notices(), SizeIs(1));
}

TEST_F(PackageProviderTest, UnreadableLockFileIsLeftAloneAndMemoryKeepsTheVersion) {
    registry.publish("ann", "a", {.version = "1.0.0"});
    const auto lock_path = home.path() / kServer / "tarvex.lock.json";
    std::filesystem::create_directories(lock_path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // provider looks for it.
    std::ofstream(lock_path) << "{ not json";
    // Holding the lock cell here lets the test read the provider's in-memory entries after the
    // resolve, which the file cannot show in this case.
    auto lock = std::make_shared<BorrowCell<std::vector<LockedPackage>>>();
    auto state = make_provider(registry.base_url(), home.path(), lock);
    ASSERT_TRUE(resolve(*state, {"ann", "a"}));
    std::ifstream in(lock_path);
    // A byte-for-byte comparison: writing a fresh lock over the broken file would lose whatever
    // the user had in it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{ not json");
    EXPECT_THAT(*lock->read(), ElementsAre(Field(&LockedPackage::last_resolved_version,
                                                 Optional(std::string("1.0.0")))));
}

TEST_F(PackageProviderTest, OfflineStartLoadsTheLastResolvedVersionFromTheCache) {
    registry.publish(
        "ann", "a",
        {.version = "1.2.3",
         .modules = {{"index.js", "import './lib/x.js';"}, {"lib/x.js", "export {};"}}});
    // The online resolve fills the blob cache and records 1.2.3 in the lock. The offline provider
    // needs both: the lock to know which version, the cache to load it.
    auto online = provider();
    auto first = resolve(*online, {"ann", "a"});
    ASSERT_TRUE(first) << first.error().display_text();

    // The registry is gone: nothing listens at this address.
    auto offline = make_provider("http://127.0.0.1:1", home.path());
    // Taken before the offline resolve, so the later comparison shows that falling back to the
    // cache leaves the lock entries as they were.
    const auto lock_before = file_lock(home.path());
    auto cached = resolve(*offline, {"ann", "a"});
    ASSERT_TRUE(cached) << cached.error().display_text();
    EXPECT_EQ((*cached)->version, "1.2.3");
    EXPECT_EQ((*cached)->modules, (*first)->modules);
    EXPECT_EQ((*cached)->integrity, (*first)->integrity);
    EXPECT_EQ(file_lock(home.path()), lock_before);
    // Compares pointers, so the provider must hand out the very package it returned from the
    // resolve.
    EXPECT_EQ(offline->provided_package({"ann", "a"}), *cached);

    // Without a cache record at that version the failure names the registry.
    auto unknown = resolve(*offline, {"ann", "never"});
    ASSERT_FALSE(unknown);
    EXPECT_THAT(unknown.error().display_text(), HasSubstr("resolving tarvex://ann/never"));
}

// Each isolate of each session load has a provider of its own: a registry that hangs must cost
// one wait, not one a provider, with the packages down throughout; a package with no version
// to fall back on still asks.
TEST_F(PackageProviderTest, ARegistryThatHangsIsWaitedForOnceAndLaterLoadsTakeTheCache) {
    registry.publish("ann", "a", {.version = "1.2.3"});
    registry.publish("ann", "b", {.version = "2.0.0"});
    // Puts both packages into the lock and the cache while the registry still answers; without
    // this the later loads would have nothing to fall back on.
    for (const char* name : {"a", "b"}) {
        auto first = resolve(*provider(), {"ann", name});
        ASSERT_TRUE(first) << first.error().display_text();
    }
    registry.stop_answering();
    // A one-second stall timeout keeps the test short yet long enough to measure. Each call makes
    // a new provider, as separate loads do.
    const auto impatient = [&] {
        return make_provider(registry.base_url(), home.path(), nullptr, {.stall_timeout = 1s});
    };
    // Returns the time for one load with its own provider. The load must succeed, so a quick
    // failure cannot pass for a quick fallback.
    const auto timed = [&](std::string name) {
        const auto start = std::chrono::steady_clock::now();
        auto cached = resolve(*impatient(), {"ann", name});
        EXPECT_TRUE(cached) << name << ": " << cached.error().display_text();
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_GE(timed("a"), 1s) << "the first load did not ask the registry";
    const int asked = registry.resolves();
    // The limit is half the stall timeout, so a second wait of 1 s cannot slip through. As the
    // provider is new, the knowledge that the registry is silent has to outlive a single provider.
    EXPECT_LT(timed("b"), 500ms) << "a later load waited for the silent registry again";
    EXPECT_LT(timed("a"), 500ms);
    EXPECT_EQ(registry.resolves(), asked) << "the silent registry was asked again";
    // One never resolved has nothing to fall back on: the registry is its only chance.
    EXPECT_FALSE(resolve(*impatient(), {"ann", "never"}));
    EXPECT_EQ(registry.resolves(), asked + 1);
}

TEST_F(PackageProviderTest, TamperedBodyIsAnIntegrityMismatchAndNothingIsRecorded) {
    registry.publish(
        "ann", "a",
        {.version = "1.0.0", .modules = {{"a.js", "one"}, {"b.js", "two"}, {"c.js", "three"}}});
    // The registry goes on announcing the hash of "three" but serves another body, so the mismatch
    // shows up only once c.js has been downloaded.
    registry.tamper("ann", "a", "1.0.0", "c.js", "three, changed");
    auto state = provider();
    auto result = resolve(*state, {"ann", "a"});
    ASSERT_FALSE(result);
    // get_if gives null for any other kind of error, so the pointer is asserted before its fields
    // are read.
    const auto* mismatch = std::get_if<PackageError::IntegrityMismatch>(&result.error().kind);
    ASSERT_NE(mismatch, nullptr) << result.error().display_text();
    EXPECT_EQ(mismatch->specifier, "tarvex://ann/a/c.js");
    EXPECT_EQ(mismatch->expected, hash_of("three"));
    EXPECT_THAT(mismatch->got, HasSubstr(tarvex_platform::crypto::sha256_hex("three, changed")));
    EXPECT_EQ(state->provided_package({"ann", "a"}), nullptr);
    // No lock was saved in this test, so an empty list means the failed resolve added no entry.
    EXPECT_THAT(file_lock(home.path()), IsEmpty());
    // The checked bodies before it stay cached; the bad one was never stored.
    const auto cache = home.path() / "cache" / "packages";
    EXPECT_TRUE(tarvex_records::script_packages::package_blob_read(
        cache, tarvex_platform::crypto::sha256_hex("one")));
    // The key is the announced hash of c.js. A changed body stored under it would be found by a
    // later load looking for "three".
    EXPECT_FALSE(tarvex_records::script_packages::package_blob_read(
        cache, tarvex_platform::crypto::sha256_hex("three")));
}

TEST_F(PackageProviderTest, CorruptedCachedBlobIsDeletedAndDownloadedAgain) {
    registry.publish("ann", "a", {.version = "1.0.0", .modules = {{"index.js", "good"}}});
    ASSERT_TRUE(resolve(*provider(), {"ann", "a"}));
    ASSERT_EQ(registry.downloads(), 1);
    const auto cache = home.path() / "cache" / "packages";
    const std::string key = tarvex_platform::crypto::sha256_hex("good");
    const auto blob = *tarvex_records::script_packages::package_blob_cache_path(cache, key);
    // "evil" is as long as "good", so comparing sizes would not notice the change; the contents
    // have to be hashed.
    std::ofstream(blob, std::ios::trunc) << "evil";

    // Offline, the corrupted blob is not served.
    EXPECT_FALSE(resolve(*make_provider("http://127.0.0.1:1", home.path()), {"ann", "a"}));
    // The offline resolve removed the blob even though it could not replace it.
    EXPECT_FALSE(std::filesystem::exists(blob));

    // Corrupted a second time because the offline attempt deleted the file. Otherwise the online
    // resolve would meet a missing blob and not a bad one.
    std::ofstream(blob, std::ios::trunc) << "evil";
    auto again = resolve(*provider(), {"ann", "a"});
    ASSERT_TRUE(again) << again.error().display_text();
    EXPECT_EQ((*again)->modules.front().second, "good");
    // One download from the first resolve and one to replace the corrupted blob.
    EXPECT_EQ(registry.downloads(), 2);
    EXPECT_EQ(tarvex_records::script_packages::package_blob_read(cache, key), "good");
}

TEST_F(PackageProviderTest, ChangedContentsForTheLockedVersionAreRefused) {
    registry.publish("ann", "a", {.version = "1.0.0", .modules = {{"index.js", "now"}}});
    const std::string before = "index.js=" + hash_of("before");
    // The locked version equals the published one, 1.0.0, but its recorded hash does not. A
    // version's contents are expected to stay fixed, so this is refused and not taken as an
    // update.
    save_lock(
        home.path(),
        {{.specifier = "tarvex://ann/a", .last_resolved_version = "1.0.0", .integrity = before}});
    auto result = resolve(*provider(), {"ann", "a"});
    ASSERT_FALSE(result);
    const auto* mismatch = std::get_if<PackageError::IntegrityMismatch>(&result.error().kind);
    ASSERT_NE(mismatch, nullptr) << result.error().display_text();
    EXPECT_EQ(mismatch->specifier, "tarvex://ann/a");
    EXPECT_EQ(mismatch->expected, before);
    EXPECT_EQ(mismatch->got, "index.js=" + hash_of("now"));
    // The registry's answer already carries the module hashes, so the difference is found before a
    // body is fetched.
    EXPECT_EQ(registry.downloads(), 0);

    // The same hashes written in upper case and without the prefix are the same contents.
    std::string upper = tarvex_platform::crypto::sha256_hex("now");
    // The lambda takes unsigned char because std::toupper is undefined for negative values. Digits
    // stay as they are; only a to f change.
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
    save_lock(home.path(), {{.specifier = "tarvex://ann/a",
                             .last_resolved_version = "1.0.0",
                             .integrity = "index.js=" + upper}});
    EXPECT_TRUE(resolve(*provider(), {"ann", "a"}));
}

TEST_F(PackageProviderTest, OverlappingResolvesShareOneRequest) {
    registry.publish("ann", "a", {.version = "1.0.0"});
    auto state = provider();
    boost::asio::io_context io;
    std::vector<PackageResult> results;
    // The three coroutines are queued before the io_context runs, so they overlap on one thread
    // and the later ones find the first request still under way.
    for (int i = 0; i < 3; ++i) {
        boost::asio::co_spawn(io, state->resolve_package({"ann", "a"}, std::nullopt),
                              [&](std::exception_ptr, PackageResult r) { results.push_back(r); });
    }
    tarvex_testing::run_until(io, std::chrono::seconds(30), [&] { return results.size() == 3; });
    ASSERT_EQ(results.size(), 3U);
    ASSERT_TRUE(results[0]);
    // Pointer equality: the waiting callers receive the same package object, not copies loaded
    // separately.
    EXPECT_EQ(*results[1], *results[0]);
    EXPECT_EQ(*results[2], *results[0]);
    EXPECT_EQ(registry.resolves(), 1);
    EXPECT_EQ(registry.downloads(), 1);
}

// Answers that could reach outside the cache or the package, or name versions and hashes the
// provider cannot trust, are unreadable: the call fails as when the registry is unreachable.
TEST_F(PackageProviderTest, UnusableRegistryAnswersAreRefused) {
    struct Case {
        std::string name;
        FakeVersion version;
    };
    // The first three have module paths that are refused: a climb out of the package, a backslash
    // and an empty segment. The third module field in "short-hash" replaces the computed hash with
    // one of three digits, and "v1.0" is not a semver version.
    const std::vector<Case> cases = {
        {"climbing", {.version = "1.0.0", .modules = {{"../escape.js", "x"}}}},
        {"backslash", {.version = "1.0.0", .modules = {{"lib\\x.js", "x"}}}},
        {"empty-segment", {.version = "1.0.0", .modules = {{"lib//x.js", "x"}}}},
        {"short-hash", {.version = "1.0.0", .modules = {{"x.js", "x", "sha256-abc"}}}},
        {"loose-version", {.version = "v1.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry.publish("bad", c.name, c.version);
        auto result = resolve(*provider(), {"bad", c.name});
        ASSERT_FALSE(result);
        EXPECT_THAT(result.error().display_text(), HasSubstr("resolving tarvex://bad/" + c.name));
    }
    // The answers were turned down while being read, before a module body was asked for.
    EXPECT_EQ(registry.downloads(), 0);
}

TEST_F(PackageProviderTest, ResolveRequestEncodesTheVersionAndCarriesTheClientVersion) {
    registry.publish("ann", "a", {.version = "1.2.0"});
    // The odd pin, with a caret and a trailing space, is there to exercise the encoding of the
    // query.
    save_lock(home.path(), {{.specifier = "tarvex://ann/a", .mode = PinnedVersion{"^1.2 "}}});
    ASSERT_FALSE(resolve(*provider(), {"ann", "latest-one"}));
    ASSERT_TRUE(resolve(*provider(), {"ann", "a"}));
    const auto requests = registry.requests();
    // One request for the unpublished package, then the resolve of "a" and the download of its
    // module.
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_THAT(requests[0].target, HasSubstr("version=latest"));
    // Form encoding: the caret becomes %5E and the trailing space becomes a plus sign.
    EXPECT_THAT(requests[1].target, HasSubstr("version=%5E1.2+"));
    EXPECT_EQ(requests[1].header("x-tarvex-client-version"), tarvex_records::build::version());
    EXPECT_EQ(requests[1].header("authorization"), std::nullopt);
}

// Exact means a single "=" comparison with major, minor and patch all given. A bare 1.2.3 does not
// count, nor does "=1.2" or a list with a second condition.
TEST(VersionRules, ExactRequirementsAndBuckets) {
    for (const auto& [text, exact] :
         std::vector<std::pair<std::string, bool>>{{"=1.2.3", true},
                                                   {"=1.2.3-beta.1", true},
                                                   {"1.2.3", false},
                                                   {"^1.2.3", false},
                                                   {"=1.2", false},
                                                   {"=1.2.3, <2", false},
                                                   {"nonsense", false}}) {
        EXPECT_EQ(version_req_is_exact(text), exact) << text;
    }
    // The range is the major version, but 0.x versions split by minor and 0.0.x by patch. Higher
    // and lower versions come in both orders, so the table must compare and not keep the last one.
    const std::vector<ResolvedEntry> entries = {{"o", "p", "0.3.1"},       {"o", "p", "0.4.0"},
                                                {"o", "p", "0.0.1"},       {"o", "p", "0.0.2"},
                                                {"o", "p", "1.2.0"},       {"o", "p", "1.9.5"},
                                                {"o", "p", "2.0.0"},       {"o", "p", "2.0.0-rc.1"},
                                                {"o", "p", "3.9.0", true}, {"o", "p", "3.1.0"}};
    const auto table = highest_compatible_versions(entries);
    const PackageRef p{"o", "p"};
    // 3.9.0 has its fourth field set and does not enter the table, so looking it up gives 3.1.0,
    // the highest of the 3.x entries that do. "^1" is not a version and comes back unchanged.
    for (const auto& [given, loaded] :
         std::vector<std::pair<std::string, std::string>>{{"0.3.1", "0.3.1"},
                                                          {"0.4.0", "0.4.0"},
                                                          {"0.0.1", "0.0.1"},
                                                          {"0.0.2", "0.0.2"},
                                                          {"1.2.0", "1.9.5"},
                                                          {"2.0.0-rc.1", "2.0.0"},
                                                          {"3.9.0", "3.1.0"},
                                                          {"^1", "^1"}}) {
        EXPECT_EQ(dependency_version_text(table, p, given, false), loaded) << given;
    }
    // With the exact flag set the table is passed over, so 1.2.0 is not raised to 1.9.5.
    EXPECT_EQ(dependency_version_text(table, p, "1.2.0", true), "1.2.0");
}

TEST(VersionRules, WalkListsVersionsInByteOrderAndSortsBySpecifier) {
    // The owners "a" and "a-b" are chosen for the sort: in full specifiers "-" comes before "/",
    // so a-b/y precedes a/x, although "a" alone sorts before "a-b".
    const std::vector<ResolvedEntry> roots = {{"a", "x", "1.0.0"}, {"a-b", "y", "1.0.0"}};
    const std::vector<DependencyEdge> edges = {{"a", "x", "1.0.0", "a", "x", "1.10.0", true},
                                               {"a", "x", "1.0.0", "a", "x", "1.9.0", true},
                                               {"a-b", "y", "1.0.0", "a-b", "y", "2.0.0", true},
                                               {"a", "x", "1.9.0", "a", "x", "1.0.0", true}};
    // Versions compare as text, so 1.10.0 comes before 1.9.0. The last edge leads back to the root
    // version, and the walk must still end.
    EXPECT_THAT(walk_package_dependencies({}, roots, edges),
                ElementsAre(CoexistingPackage{"a-b", "y", {"1.0.0", "2.0.0"}},
                            CoexistingPackage{"a", "x", {"1.0.0", "1.10.0", "1.9.0"}}));
}

} // namespace
} // namespace tarvex_engine::package_state
