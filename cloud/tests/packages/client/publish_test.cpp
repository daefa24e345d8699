#include "account_service/account_service.hpp"
#include "cloud_api/account_client.hpp"
#include "cloud_api/await_now.hpp"
#include "crypto/sha256.hpp"
#include "json/writer.hpp"
#include "package_registry/package_registry.hpp"
#include "packages/client/publish_pipeline.hpp"
#include "packages/client/publish_upload.hpp"
#include "packages/client/registry_calls.hpp"
#include "settings/account.hpp"
#include "testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace tarvex_cloud::packages::client {
namespace {

namespace fs = std::filesystem;
using cloud_api::testing::await_now;
using tarvex_testing::services::RegistryVersion;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

// Plays the typings generator: lib/util.ts yields lib/util.d.ts, and sources with another ending
// yield nothing. The declarations have identical text, so in the registry they share one body,
// which the body counts below depend on.
boost::asio::awaitable<tarvex_platform::Result<GeneratedTypings>>
declarations_of(std::map<std::string, std::string> sources) {
    GeneratedTypings typings;
    for (const auto& [subpath, text] : sources) {
        // A name that already ends in .d.ts passes this check too and would come out as .d.d.ts.
        if (!subpath.ends_with(".ts")) continue;
        typings.files[subpath.substr(0, subpath.size() - 3) + ".d.ts"] = "// generated\n";
    }
    // Added even when no source matched, so a test can tell from the notes whether the generator
    // ran.
    typings.diagnostics.push_back("main.ts(1,1): a note");
    co_return typings;
}

// Each line "state N", "event N" or "procedure N" declares a handle; "dup N" a duplicate.
boost::asio::awaitable<std::optional<InteropScanResult>> scan_lines(std::string /*address*/,
                                                                    std::string text) {
    InteropScanResult scan;
    std::istringstream lines(text);
    std::string word;
    std::string name;
    // Reads word pairs split by any whitespace, so line breaks carry no meaning. Pairs with an
    // unknown first word are skipped, and a lone last word ends the loop.
    while (lines >> word >> name) {
        // A "dup" pair reports the name only as a duplicate; it adds no handle of that name.
        if (word == "dup") scan.duplicates.push_back(name);
        if (word == "state") scan.handles.push_back({name, InteropHandleKind::State});
        if (word == "event") scan.handles.push_back({name, InteropHandleKind::Event});
        if (word == "procedure") scan.handles.push_back({name, InteropHandleKind::Procedure});
    }
    co_return scan;
}

// A package folder under a home, published to the registry stand-in beside the account
// stand-in, signed in as "ann".
class PublishTest : public ::testing::Test {
protected:
    // Runs after all members are built. The credential has to be in the slot before the nickname
    // is saved, because that call goes out through client(), which takes its sign-in from the
    // slot.
    PublishTest() {
        const std::string token = accounts_.sign_in_elsewhere("ann@example.org");
        slot_.publish(cloud_api::CloudCredential{token});
        auto named = await_now(cloud_api::me_save_nickname(client(), "ann"));
        EXPECT_TRUE(named) << cloud_api::cloud_error_text(named.error());
    }

    // Built anew for each use, so a test that changes slot_ first gets a client made from the
    // changed slot.
    PackageApiClient client() const { return package_api_client_new(server_.url(""), slot_); }

    // The "ice" segment must match the server name that publish() hands to the pipeline, or the
    // package is not found.
    fs::path folder(std::string_view package = "hp") const {
        return home_.path() / "ice" / "packages" / package;
    }
    // Creates missing parent folders and replaces an existing file, which is how tests move a
    // manifest to its next version. The stream is a temporary, so the bytes are flushed and the
    // file closed before the method returns.
    void write(std::string_view relative, std::string_view bytes,
               std::string_view package = "hp") const {
        const fs::path file = folder(package) / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Writes the nickname to this machine's account file, apart from the one the constructor saves
    // with the account service. Only the interop comparison with the previous version needs it
    // here.
    void set_nickname_in_account_file() const {
        // A failed ASSERT_TRUE leaves this helper only; the calling test goes on.
        ASSERT_TRUE(tarvex_records::settings::account_info_save(
            home_.path(), {.email = "ann@example.org", .nickname = "ann"}));
    }

    // Runs the pipeline to its end before returning, so files, requests and registry state can be
    // checked straight after. A test can swap in its own typings generator, while the interop scan
    // is fixed to scan_lines.
    tarvex_platform::Result<PublishOutcome> publish(std::string package = "hp",
                                                    TypingsGenerator generate = declarations_of) {
        PublishSetup setup{.client = client(),
                           .home = home_.path(),
                           .generate_typings = std::move(generate),
                           .scan_interop = scan_lines};
        return await_now(package_publish_task(std::move(setup), "ice", std::move(package)));
    }
    // Gives the error's short text, or "published" and the version on success. An unexpected
    // success thus shows up as a readable mismatch, and the same helper can also assert a success.
    std::string failure(std::string package = "hp") {
        auto published = publish(std::move(package));
        return published ? "published " + published->version : published.error().short_text();
    }

    // "METHOD path" of every registry request since `from`, uploads as "PUT upload".
    std::vector<std::string> routes(std::size_t from = 0) const {
        std::vector<std::string> seen;
        // Taken once, so the loop bound and the elements come from the same list.
        const auto requests = server_.requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            const auto& request = requests[i];
            // The constructor's nickname request is in the log as well. Skipping this path lets a
            // test that expects no registry traffic read from index 0 and find nothing.
            if (request.path == "/me") continue;
            std::string path = request.path;
            // Folds upload paths into one word, so expectations depend on how many uploads were
            // sent and not on their URLs.
            if (path.starts_with("/uploads/")) path = "upload";
            const std::string id = registry_.id_of("ann", "hp");
            // The id is empty until ann/hp exists. Searching for an empty string succeeds at
            // position 0, so without the first check "/packages" would turn into "ID/packages".
            if (!id.empty() && path.find(id) != std::string::npos)
                path.replace(path.find(id), id.size(), "ID");
            seen.push_back(request.method + " " + path);
        }
        return seen;
    }
    // Reads the versions through the client, in the order the registry lists them. A failed
    // request gives an empty list, which then fails the caller's comparison.
    std::vector<std::string> listed_versions(std::string package = "hp") const {
        std::vector<std::string> versions;
        auto listed =
            await_now(packages_list_versions_request(client(), registry_.id_of("ann", package)));
        for (const auto& item :
             listed.value_or(std::vector<tarvex_records::script_packages::VersionListItem>{}))
            versions.push_back(item.version);
        return versions;
    }

    // Declaration order matters: accounts_ and registry_ are constructed with server_, so it must
    // come before them. Destruction runs the other way round, so both are gone before the server
    // is.
    tarvex_testing::TempDir home_;
    tarvex_testing::HttpServer server_;
    tarvex_testing::services::AccountService accounts_{server_};
    tarvex_testing::services::PackageRegistry registry_{server_};
    // Starts signed out; the constructor body puts the token in.
    cloud_api::CredentialSlot slot_{std::nullopt};
};

// Three publishes of one package with unchanged sources. They show which requests depend on the
// state of the registry: uploads on the bodies it already holds, the PATCH on whether the
// description differs.
TEST_F(PublishTest, FirstAndLaterPublishesSendTheirRequestsInOrderAndSyncOnlyAChangedDescription) {
    write("tarvex.package.json", R"({"version":"1.0.0","description":"Bars"})");
    write("index.ts", "export const hp = 1;\n");
    write("README.md", "# HP\n");
    // Taken after the constructor has run, so the fixture's own request stays out of the list.
    const std::size_t start = server_.requests().size();
    auto first = publish();
    ASSERT_TRUE(first) << first.error().full_text();
    EXPECT_EQ(first->version, "1.0.0");
    EXPECT_EQ(first->typings_count, 1U);
    EXPECT_THAT(first->typings_notes, ElementsAre("main.ts(1,1): a note"));
    // The two uploads are index.ts and its generated index.d.ts. The readme takes no upload of its
    // own; it is part of the version body.
    EXPECT_THAT(routes(start),
                ElementsAre("POST /packages", "POST /packages/ID/versions/begin", "PUT upload",
                            "PUT upload", "POST /packages/ID/versions/finalize"));

    // The same description again sends no PATCH; a body the registry holds is not asked for.
    write("tarvex.package.json", R"({"version":"1.1.0","description":"Bars"})");
    // Only the version number changed. Both bodies are already stored, so finalize follows begin
    // directly, while POST /packages is sent again although the package exists.
    std::size_t next = server_.requests().size();
    ASSERT_TRUE(publish());
    EXPECT_THAT(routes(next), ElementsAre("POST /packages", "POST /packages/ID/versions/begin",
                                          "POST /packages/ID/versions/finalize"));

    write("tarvex.package.json", R"({"version":"1.2.0","description":"Bars and more"})");
    next = server_.requests().size();
    ASSERT_TRUE(publish());
    // The changed description is patched before the version begins.
    EXPECT_THAT(routes(next), ElementsAre("POST /packages", "PATCH /packages/ID",
                                          "POST /packages/ID/versions/begin",
                                          "POST /packages/ID/versions/finalize"));
    // The list is newest first.
    EXPECT_THAT(listed_versions(), ElementsAre("1.2.0", "1.1.0", "1.0.0"));
    auto resolved = await_now(packages_resolve(client(), "ann", "hp", std::nullopt));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->version, "1.2.0");
    EXPECT_EQ(resolved->readme, "# HP\n");
    // Three versions still share the two bodies uploaded for the first one.
    EXPECT_EQ(registry_.uploaded_bodies().size(), 2U);
}

// Fills a package with files to keep, files to leave out, links and a pipe. It then checks both
// sides: no request body holds a marker text, and the resolved version lists exactly the kept
// modules.
TEST_F(PublishTest, OnlyWhatTheWalkKeepsReachesTheRegistry) {
    const fs::path server_folder = home_.path() / "ice";
    fs::create_directories(server_folder);
    // Parameter values and secrets lie in the server folder, two levels above the package. They
    // could get into the upload only through the links made further down.
    std::ofstream(server_folder / "tarvex.params.json") << R"({"hp":{"colour":"PARAM-VALUE"}})";
    std::ofstream(server_folder / ".package-secrets.json") << R"({"hp":{"token":"SECRET-VALUE"}})";
    const fs::path outside = home_.path() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "elsewhere.ts") << "OUTSIDE-FILE";

    write("tarvex.package.json", R"({"version":"1.0.0"})");
    write("index.ts", "export {};\n");
    write("lib/util.ts", "export const u = 1;\n");
    // The length is given because the bytes contain a NUL: built from the literal alone, the
    // string would end after eight of the ten bytes.
    write("img/icon.png", std::string("\x89PNG\r\n\x1a\n\0\x01", 10));
    // Same bytes under a second name, to show that modules are listed by path while bodies are
    // stored by content.
    write("copy/icon.png", std::string("\x89PNG\r\n\x1a\n\0\x01", 10));
    write("empty.txt", "");
    // These paths get one common marker text, so a single search of the sent bodies finds a leak
    // from any of them. Some lie in subfolders, which shows that the exclusion is not limited to
    // the package root.
    for (const char* hidden : {".env", "dist/out.js", "node_modules/x/index.js", "tsconfig.json",
                               "sub/README.md", "sub/deep/.git/config", "sub/build/b.js"}) {
        write(hidden, "HIDDEN-FILE");
    }
    // A pipe with a source file's ending, so the name alone would not rule it out. Opening a pipe
    // to read normally blocks until a writer appears, so a walk that tried to read it would hang
    // the test.
    ASSERT_EQ(mkfifo((folder() / "pipe.ts").c_str(), 0600), 0);
    // The links have ordinary names inside the package and targets outside it. Following one would
    // bring in a marker text.
    fs::create_symlink(server_folder / "tarvex.params.json", folder() / "params.json");
    fs::create_symlink(server_folder / ".package-secrets.json", folder() / "secrets.json");
    fs::create_directory_symlink(outside, folder() / "linked");
    // A linked README.md must give no readme at all, which the check on resolved->readme confirms.
    fs::create_symlink(outside / "elsewhere.ts", folder() / "README.md");

    auto published = publish();
    ASSERT_TRUE(published) << published.error().full_text();
    std::string sent;
    // Joins the bodies of all requests so far, so the search covers the manifest and module list
    // as well as the uploads.
    for (const auto& request : server_.requests())
        sent += request.body;
    // The first four are file contents. The last two are names, which would appear in the module
    // list if the pipe or the linked folder had been taken.
    for (const char* never :
         {"PARAM-VALUE", "SECRET-VALUE", "OUTSIDE-FILE", "HIDDEN-FILE", "pipe.ts", "linked"}) {
        EXPECT_THAT(sent, ::testing::Not(HasSubstr(never))) << never;
    }
    auto resolved = await_now(packages_resolve(client(), "ann", "hp", std::nullopt));
    ASSERT_TRUE(resolved);
    std::vector<std::string> subpaths;
    for (const auto& module : resolved->modules)
        subpaths.push_back(module.subpath);
    // The package's own files come first, sorted by subpath, and the generated declarations
    // follow. The manifest is not among the modules.
    EXPECT_THAT(subpaths, ElementsAre("copy/icon.png", "empty.txt", "img/icon.png", "index.ts",
                                      "lib/util.ts", "index.d.ts", "lib/util.d.ts"));
    EXPECT_FALSE(resolved->readme.has_value());
    // The two pictures share one body, the empty file has the empty input's hash.
    EXPECT_TRUE(registry_.uploaded_bodies().contains(tarvex_platform::crypto::sha256_hex("")));
    // Seven modules, five bodies: the picture, the empty text, index.ts, lib/util.ts and the text
    // both declarations share.
    EXPECT_EQ(registry_.uploaded_bodies().size(), 5U);
}

// A link in place of the package folder or of its manifest is answered exactly like a folder that
// does not exist, and before any registry request.
TEST_F(PublishTest, ALinkedPackageFolderOrManifestIsNoPackage) {
    write("tarvex.package.json", R"({"version":"1.0.0"})", "real");
    // The target is a complete package, so the link is the only reason for the refusal.
    fs::create_directory_symlink(folder("real"), folder("hp"));
    EXPECT_EQ(failure("hp"), "no local package named hp");
    write("tarvex.package.json", R"({"version":"1.0.0"})", "other");
    // Here the folder is real and only the manifest is a link.
    fs::create_directories(folder("linked-manifest"));
    fs::create_symlink(folder("other") / "tarvex.package.json",
                       folder("linked-manifest") / "tarvex.package.json");
    EXPECT_EQ(failure("linked-manifest"), "no local package named linked-manifest");
    EXPECT_EQ(failure("missing"), "no local package named missing");
    EXPECT_THAT(routes(), IsEmpty());
}

// The manifests fail on local checks alone. The package has no source files, so the expected stop
// must come from the manifest itself.
TEST_F(PublishTest, ManifestsThatCannotBePublishedStopBeforeAnyRequest) {
    struct Case {
        const char* manifest;
        const char* stop;
    };
    // "1.2" lacks its patch number, and build metadata as in 1.0.0+b is refused with the same
    // message. The secret "pw" sits inside a table parameter, so the check has to descend into its
    // fields.
    const Case cases[] = {
        {R"({"version":"1.2"})", "publish version \u201c1.2\u201d: not a valid semver version"},
        {R"({"version":"1.0.0+b"})",
         "publish version \u201c1.0.0+b\u201d: not a valid semver version"},
        {R"({"version":"1.0.0","params":[{"key":"token","secret":true,"default":"abc"}]})",
         "secret parameter \u201ctoken\u201d has a default; secrets are never published"},
        {R"({"version":"1.0.0","params":[{"key":"t","type":"table","fields":[)"
         R"({"key":"pw","secret":true,"default":"x"}]}]})",
         "secret parameter \u201cpw\u201d has a default; secrets are never published"},
        {R"({"version":"1.0.0","dependencies":["tarvex://local/util@^1"]})",
         "lock dependency local/util: a local package can't be published as a dependency"},
    };
    for (const Case& c : cases) {
        write("tarvex.package.json", c.manifest);
        EXPECT_EQ(failure(), c.stop) << c.manifest;
    }
    // Checked once after the loop, which covers all cases because the log is never reset.
    EXPECT_THAT(routes(), IsEmpty());
}

// Lets version 1.1.0 fail twice during upload, by size and by server error, then publishes it
// under the same number. A failed attempt must neither list the version nor use its number up.
TEST_F(PublishTest, RefusedVersionsLeaveNoVersionAndTheSameVersionPublishesLater) {
    write("tarvex.package.json", R"({"version":"1.0.0"})");
    write("index.ts", "export const a = 1;\n");
    write("data.json", "{}");
    ASSERT_TRUE(publish());

    // Taken: a published version, yanked or not.
    EXPECT_EQ(failure(), "publish version 1.0.0: Version 1.0.0 is already taken; choose a new one");

    write("tarvex.package.json", R"({"version":"1.1.0"})");
    write("big.bin", std::string(4096, 'x'));
    // The 4096 bytes of big.bin exceed this limit, so its upload is answered with 413.
    registry_.set_size_limit(1024);
    EXPECT_THAT(failure(), HasSubstr("publish version 1.1.0: Network error: HTTP 413"));
    // Raised to 1,048,576 bytes, so that size no longer stops the next attempts.
    registry_.set_size_limit(1ULL << 20U);

    // The other bodies were stored with 1.0.0. This file makes two new ones due, big.bin and
    // more.txt, when the upload failure is set up.
    write("more.txt", "more");
    registry_.fail_upload(2);
    EXPECT_THAT(failure(), HasSubstr("publish version 1.1.0: Network error: HTTP 503"));
    // Neither failed attempt became a version.
    EXPECT_THAT(listed_versions(), ElementsAre("1.0.0"));

    const std::size_t start = server_.requests().size();
    // The same folder and version now go through with nothing changed on disk.
    EXPECT_EQ(failure(), "published 1.1.0");
    EXPECT_THAT(listed_versions(), ElementsAre("1.1.0", "1.0.0"));
    for (const auto& request : server_.requests()) {
        if (request.path.starts_with("/uploads/")) {
            // Upload requests must go out without the account's credential. The loop reads the
            // whole log, so the failed attempts are covered too.
            EXPECT_FALSE(request.header("authorization").has_value());
        }
    }
    EXPECT_GT(server_.requests().size(), start);
}

// The manifest passes the local checks, so the missing credential shows at the first step that
// needs the registry, creating the package.
TEST_F(PublishTest, SignedOutStopsAtTheNamespace) {
    write("tarvex.package.json", R"({"version":"1.0.0"})");
    slot_.publish(std::nullopt);
    EXPECT_EQ(failure(), "create package namespace: Not signed in: no credential configured");
}

// Each case publishes ann/hp with other dependencies and compares the locked versions, the advice
// and the recorded ranges, or the text that stopped it. Advice is due when a newer version that is
// not yanked lies outside the range.
TEST_F(PublishTest, DependenciesLockToTheHighestVersionTheirRangeAdmitsWithAdvice) {
    // Put straight into the registry under another owner, so these versions do not pass through
    // the pipeline.
    registry_.publish("bo", "zero", {.version = "0.0.3"});
    registry_.publish("bo", "zero", {.version = "0.0.4"});
    registry_.publish("bo", "lib", {.version = "1.4.0"});
    registry_.publish("bo", "lib", {.version = "2.0.0"});
    registry_.publish("bo", "lib", {.version = "2.1.0", .yanked = true});
    registry_.publish("bo", "any", {.version = "3.0.0"});
    write("index.ts", "export {};\n");
    // The ending for 0.0.x locks: ^0.0.3 admits 0.0.3 but not 0.0.4, so the range can never move
    // on.
    const std::string caret =
        " \u2014 a caret/bare requirement on a 0.0.x version pins to that exact patch and never "
        "advances; widen it (e.g. \"*\" or \">=0.0.x\")";
    // The ending for other ranges that leave a newer version out.
    const std::string widen = " \u2014 widen the range or re-publish to pick it up";
    using Locked = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        std::vector<std::string> dependencies;
        /// The reference and version of each dependency locked, in manifest order.
        Locked locked;
        std::vector<std::string> advice;
        /// The range each locked dependency is recorded with.
        std::vector<std::string> ranges;
        /// What ends the publish instead, before any upload begins.
        std::string stop = {};
    };
    // ^1.2 means at least 1.2.0 and below 2.0.0, so it locks 1.4.0 and the advice names 2.0.0. A
    // bare 0.0.3 acts like ^0.0.3 but is recorded as written, and a reference without a range is
    // recorded as "*".
    const Case cases[] = {
        {{"tarvex://bo/zero@^0.0.3"},
         {{"tarvex://bo/zero", "0.0.3"}},
         {"dependency bo/zero: locked v0.0.3, but v0.0.4 is published and your range "
          "\"^0.0.3\" excludes it" +
          caret},
         {"^0.0.3"}},
        {{"tarvex://bo/zero@0.0.3"},
         {{"tarvex://bo/zero", "0.0.3"}},
         {"dependency bo/zero: locked v0.0.3, but v0.0.4 is published and your range \"0.0.3\" "
          "excludes it" +
          caret},
         {"0.0.3"}},
        {{"tarvex://bo/lib@^1.2"},
         {{"tarvex://bo/lib", "1.4.0"}},
         {"dependency bo/lib: locked v1.4.0, but v2.0.0 is published and your range \"^1.2\" "
          "excludes it" +
          widen},
         {"^1.2"}},
        // The yanked 2.1.0 counts neither for the lock nor for the advice.
        {{"tarvex://bo/lib@>=2"}, {{"tarvex://bo/lib", "2.0.0"}}, {}, {">=2"}},
        {{"tarvex://bo/any"}, {{"tarvex://bo/any", "3.0.0"}}, {}, {"*"}},
        // Locked in manifest order; what is no registry reference is left out.
        {{"tarvex://bo/any", "npm:left-pad", "tarvex://bo/lib@>=2"},
         {{"tarvex://bo/any", "3.0.0"}, {"tarvex://bo/lib", "2.0.0"}},
         {},
         {"*", ">=2"}},
        {{"tarvex://bo/lib@^5"}, {}, {}, {}, "no published version of bo/lib satisfies ^5"},
        {{"tarvex://bo/nothing"}, {}, {}, {}, "lock dependency bo/nothing: Not found or no access"},
        {{"tarvex://bo/lib@>>1"}, {}, {}, {}, "dependency bo/lib has an invalid range >>1: "},
    };
    // Counts successes only and supplies the patch number, so each successful case publishes a
    // fresh version: 1.0.0, then 1.0.1. A stopped case leaves its number free for the next one.
    int published = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dependencies.front());
        std::string listed;
        // Builds the inside of a JSON array: the first entry gets an opening quote, later ones a
        // comma before it.
        for (const std::string& dependency : c.dependencies)
            listed += (listed.empty() ? "\"" : ",\"") + dependency + "\"";
        const std::string version = fmt::format("1.0.{}", published);
        write("tarvex.package.json",
              fmt::format(R"({{"version":"{}","dependencies":[{}]}})", version, listed));
        const std::size_t start = server_.requests().size();
        auto outcome = publish();
        if (!c.stop.empty()) {
            ASSERT_FALSE(outcome);
            // The range parser's own text follows an invalid range's stop.
            if (c.stop.ends_with(": ")) {
                EXPECT_THAT(outcome.error().short_text(), ::testing::StartsWith(c.stop));
            } else {
                EXPECT_EQ(outcome.error().short_text(), c.stop);
            }
            // Creating the package may already have been requested by then; what must not appear
            // is the start of a version.
            for (const std::string& route : routes(start))
                EXPECT_THAT(route, ::testing::Not(HasSubstr("begin")));
            continue;
        }
        ASSERT_TRUE(outcome) << outcome.error().full_text();
        ++published;
        EXPECT_EQ(outcome->dependency_refs, c.locked);
        EXPECT_EQ(outcome->range_advice, c.advice);
        // Resolved by exact version, so the ranges read back belong to this case.
        auto resolved = await_now(packages_resolve(client(), "ann", "hp", version));
        ASSERT_TRUE(resolved);
        std::vector<std::string> ranges;
        for (const auto& dependency : resolved->dependencies)
            ranges.push_back(dependency.range);
        EXPECT_EQ(ranges, c.ranges);
    }
}

// Typings are an extra: a hand-written declaration wins over a generated one, and a generator that
// fails leaves a note while the publish still succeeds.
TEST_F(PublishTest, TypingsKeepOwnDeclarationsAndAFailureIsANote) {
    write("tarvex.package.json", R"({"version":"1.0.0"})");
    write("index.ts", "export {};\n");
    write("index.d.ts", "// hand-written\n");
    // These two bytes are not valid UTF-8. The file is still published as a module, but no
    // bad.d.ts comes of it.
    write("bad.ts", std::string("\xff\xfe", 2));
    auto published = publish();
    ASSERT_TRUE(published) << published.error().full_text();
    // The generator's index.d.ts gives way to the hand-written one, so no generated file is
    // counted.
    EXPECT_EQ(published->typings_count, 0U);
    auto resolved = await_now(packages_resolve(client(), "ann", "hp", std::nullopt));
    ASSERT_TRUE(resolved);
    // index.ts, index.d.ts and bad.ts, with nothing added.
    EXPECT_EQ(resolved->modules.size(), 3U);
    const auto& own =
        *std::ranges::find(resolved->modules, "index.d.ts",
                           &tarvex_records::script_packages::ResolvedModuleWire::subpath);
    // The registry's hash is "sha256-" plus the hex digest. Matching it against the hand-written
    // text proves which of the two declarations was published.
    EXPECT_EQ(own.content_hash,
              "sha256-" + tarvex_platform::crypto::sha256_hex("// hand-written\n"));

    write("tarvex.package.json", R"({"version":"1.1.0"})");
    // Captures nothing, so the coroutine does not depend on how long the lambda object lives.
    auto failing = [](std::map<std::string, std::string>)
        -> boost::asio::awaitable<tarvex_platform::Result<GeneratedTypings>> {
        co_return std::unexpected(
            tarvex_platform::Error("run dts driver", tarvex_platform::Error("boom")));
    };
    // The note joins the outer error and its cause, giving "run dts driver: boom".
    auto noted = publish("hp", failing);
    ASSERT_TRUE(noted) << noted.error().full_text();
    EXPECT_THAT(noted->typings_notes,
                ElementsAre("declaration generation failed \u2014 publishing without typings: run "
                            "dts driver: boom"));

    // JSON alone generates nothing, and the generator is not asked.
    write("tarvex.package.json", R"({"version":"1.0.0"})", "data");
    write("values.json", "{}", "data");
    // Passes the failing generator again: had it been called, its failure would appear among the
    // notes.
    auto json_only = publish("data", failing);
    ASSERT_TRUE(json_only);
    EXPECT_THAT(json_only->typings_notes, IsEmpty());
}

// Three versions of one entry file. The second is compared with the handles of the first, the
// third has no account file and so no comparison.
TEST_F(PublishTest, InteropWarnsOfDuplicatesAndOfHandlesTheLastVersionOfferedAndThisOneDrops) {
    write("tarvex.package.json", R"({"version":"1.0.0","entry":"main.ts"})");
    // The text is in the form scan_lines reads. The last name contains a quote, to test how names
    // are escaped in the warnings.
    write("main.ts", "state Vitals\nevent Tick\nprocedure Heal\nprocedure Q\"t\n");
    set_nickname_in_account_file();
    // No earlier version exists, so there is nothing that could have been dropped.
    auto first = publish();
    ASSERT_TRUE(first) << first.error().full_text();
    EXPECT_THAT(first->interop_warnings, IsEmpty());

    // "vitals" still matches "Vitals", since case does not count. "Tick" is now a state and no
    // longer an event, so the event counts as dropped, as do the two procedures that are gone.
    write("main.ts", "state vitals\nstate Tick\ndup x\n");
    write("tarvex.package.json", R"({"version":"1.1.0","entry":"main.ts"})");
    auto second = publish();
    ASSERT_TRUE(second) << second.error().full_text();
    const std::string rename =
        ", which this version drops \u2014 consumers importing it will break. If this is a "
        "rename, keep the identity by passing the old name explicitly (e.g. create\u2026(";
    // The duplicate comes first, then the dropped handles in the order the first version declared
    // them. The quote in the last name appears as \" in both places.
    EXPECT_THAT(
        second->interop_warnings,
        ElementsAre(
            "duplicate interop handle name(s): x (first declaration wins)",
            "v1.0.0 published the event handle \"Tick\"" + rename + "\"Tick\", \u2026))",
            "v1.0.0 published the procedure handle \"Heal\"" + rename + "\"Heal\", \u2026))",
            "v1.0.0 published the procedure handle \"Q\\\"t\"" + rename + "\"Q\\\"t\", \u2026))"));

    // Without a nickname on this machine only the entry's own warnings are given.
    fs::remove(home_.path() / "account.json");
    // This version also drops "vitals" and "Tick", yet no warning about them is expected.
    write("main.ts", "dup y\n");
    write("tarvex.package.json", R"({"version":"1.2.0","entry":"main.ts"})");
    auto third = publish();
    ASSERT_TRUE(third);
    EXPECT_THAT(third->interop_warnings,
                ElementsAre("duplicate interop handle name(s): y (first declaration wins)"));
}

// Follows one grant from refusal to withdrawal, with bo's own client showing at each stage whether
// the package can be resolved.
TEST_F(PublishTest, GrantsReachFriendsOnlyAndAnswerWithTheNewList) {
    write("tarvex.package.json", R"({"version":"1.0.0"})");
    write("index.js", "export default 1;\n");
    ASSERT_TRUE(publish());
    const std::string id = registry_.id_of("ann", "hp");
    const std::string bo_token = accounts_.sign_in_elsewhere("bo@example.org");
    accounts_.set_nickname("bo@example.org", "bo");
    // Has a slot of its own with bo's token, so its requests do not use ann's sign-in.
    const PackageApiClient bo = package_api_client_new(
        server_.url(""), cloud_api::CredentialSlot{cloud_api::CloudCredential{bo_token}});
    // New packages are private until made public.
    EXPECT_FALSE(await_now(packages_resolve(bo, "ann", "hp", std::nullopt)));
    const auto bo_id = accounts_.user_id("bo@example.org");
    // The two are not yet friends, so the registry refuses the grant.
    EXPECT_THAT(cloud_api::testing::outcome(await_now(packages_share_with(client(), id, bo_id))),
                HasSubstr("not a friend"));

    accounts_.add_friend("ann@example.org", {.user_id = bo_id, .nickname = "bo"});
    auto granted = await_now(packages_share_with(client(), id, bo_id));
    ASSERT_TRUE(granted) << cloud_api::testing::outcome(granted);
    ASSERT_EQ(granted->size(), 1U);
    EXPECT_EQ((*granted)[0].grantee_nickname, "bo");
    // Granting the same friend again leaves one entry in the list, not two.
    EXPECT_EQ(await_now(packages_share_with(client(), id, bo_id))->size(), 1U);
    EXPECT_TRUE(await_now(packages_resolve(bo, "ann", "hp", std::nullopt)));

    // Revoking takes the id of the grant, not the user id that sharing takes.
    auto revoked = await_now(
        packages_revoke_grant(client(), id, tarvex_platform::uuid::format_uuid((*granted)[0].id)));
    ASSERT_TRUE(revoked);
    EXPECT_THAT(*revoked, IsEmpty());
    EXPECT_FALSE(await_now(packages_resolve(bo, "ann", "hp", std::nullopt)));
    // To someone who is not the owner, the grant list is reported as not found.
    EXPECT_THAT(cloud_api::testing::outcome(await_now(packages_list_grants_request(bo, id))),
                HasSubstr("Not found"));
}

// The begin answer names where each body goes. Each case returns a list that has to be refused,
// and the request count shows that no body left for any address, not even for a valid entry in the
// same list.
TEST(PublishUploadTest, SlotsTheModulesDoNotHoldOrThatLeaveThisMachineOverHttpSendNothing) {
    tarvex_testing::HttpServer server;
    const std::string id = "67e55044-10b1-426f-9247-bb680e5fe0c8";
    const std::string hash = tarvex_platform::crypto::sha256_hex("body");
    // As long as a real SHA-256 in hex, so it fails for matching no module and not for its form.
    const std::string unknown(64, 'a');
    struct Case {
        std::string uploads;
        const char* error;
    };
    // The first list pairs an unknown hash with a usable slot, which must not be served either.
    // The second uses plain http to another host; the local server's own http addresses are
    // accepted. In the third, the JSON escape becomes a line break, which an HTTP header value
    // cannot hold.
    const Case cases[] = {
        {R"([{"content_hash":")" + unknown + R"(","url":")" + server.url("/u/1") + R"("},)" +
             R"({"content_hash":")" + hash + R"(","url":")" + server.url("/u/2") + R"("}])",
         "Serialization error: server requested upload of an unknown blob aaaa"},
        {R"([{"content_hash":")" + hash + R"(","url":"http://example.org/u/3"}])",
         "Network error: unusable upload URL"},
        {R"([{"content_hash":")" + hash + R"(","url":")" + server.url("/u/4") +
             R"(","headers":{"x-bad":"a\nb"}}])",
         "Network error: "},
    };
    for (const Case& c : cases) {
        // Set again for each case, so the same begin path gives a different answer each time.
        server.route("POST", "/packages/" + id + "/versions/begin",
                     tarvex_testing::json_reply(200, R"({"data":{"uploads":)" + c.uploads + "}}"));
        const std::size_t before = server.requests().size();
        // The single module's text is "body", whose hash is the one the cases treat as known.
        VersionUpload upload{.package_id = id,
                             .version = "1.0.0",
                             .manifest = tarvex_platform::json::Object{},
                             .modules = {{"a.ts", "body", "application/typescript", true}},
                             .dependencies = {},
                             .readme = std::nullopt};
        auto sent = await_now(publish_version_upload(
            package_api_client_new(server.url(""),
                                   cloud_api::CredentialSlot{cloud_api::CloudCredential{"tok"}}),
            std::move(upload)));
        ASSERT_FALSE(sent);
        EXPECT_THAT(cloud_api::cloud_error_text(sent.error()), ::testing::StartsWith(c.error));
        EXPECT_EQ(server.requests().size(), before + 1) << "only the begin went out";
    }
}

// Compares the request body as exact text, which fixes the member order as well as the values.
TEST(PublishUploadTest, VersionBodyCarriesEveryModuleAndANullReadme) {
    const VersionUpload upload{
        .package_id = "p",
        .version = "1.0.0",
        .manifest = tarvex_platform::json::Object{},
        .modules = {{"a.txt", "", "text/plain", false}, {"b.txt", "", "text/plain", true}},
        .dependencies = {{"bo", "lib", "*", "1.4.0"}},
        .readme = std::nullopt};
    // Compact layout keeps whitespace out of the text, so it can be compared with the literal
    // below.
    tarvex_platform::json::Writer writer({.layout = tarvex_platform::json::Layout::Compact});
    tarvex_platform::json::write_value(writer, version_body(upload));
    const std::string empty = tarvex_platform::crypto::sha256_hex("");
    // A missing readme is written as null and not left out.
    EXPECT_EQ(
        std::move(writer).finish().value(),
        R"({"version":"1.0.0","manifest":{},"modules":[{"subpath":"a.txt","content_hash":")" +
            empty +
            R"(","byte_size":0,"media_type":"text/plain","is_entry":false},{"subpath":"b.txt",)"
            R"("content_hash":")" +
            empty +
            R"(","byte_size":0,"media_type":"text/plain","is_entry":true}],"dependencies":)"
            R"([{"owner_nickname":"bo","name":"lib","range":"*","resolved_version":"1.4.0"}],)"
            R"("readme":null})");
}

} // namespace
} // namespace tarvex_cloud::packages::client
