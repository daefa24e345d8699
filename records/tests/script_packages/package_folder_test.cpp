/*
 * Tests the operations on a package folder as a whole: create from a template, read and write its
 * files, rename and remove. Their results hold either a value or one of several error types, which
 * `folder_failure` picks apart. Rename and remove also reach beyond the folder into the server's
 * package lock, and rename into saved settings and the credential store, so those tests fill these
 * stores first and inspect them afterwards. The home folder is passed as an optional, and having
 * none is reported as an error.
 */
#include "script_packages/package_folder.hpp"

#include "fixtures/secret_test_support.hpp"
#include "fixtures/server_home.hpp"
#include "json/value.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/package_secrets.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace tarvex_records::script_packages {
namespace {

namespace fs = std::filesystem;
using tarvex_testing::FakeCredentialStore;
using tarvex_testing::IsOk;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::string_view kFolderServer = "ice";

class PackageFolderTest : public ::testing::Test {
protected:
    // Wrapped in an optional because the functions under test take it that way; the tests for a
    // missing home pass `std::nullopt` instead.
    std::optional<fs::path> home() const { return home_.home(); }
    fs::path folder(std::string_view name) const {
        return home_.home() / kFolderServer / "packages" / name;
    }
    // Keeps the order of the lock's entries, which the `ElementsAre` checks rely on.
    std::vector<std::string> lock_specifiers() const {
        std::vector<std::string> specifiers;
        const SharedPackageLock lock = package_lock_load(home_.home(), kFolderServer).value();
        for (const auto& entry : lock.packages)
            specifiers.push_back(entry.specifier);
        return specifiers;
    }

    fixtures::ServerHome home_;
};

// Gives null both when the result is a success and when it holds a different error type, so one
// null check covers both. The pointer refers into `result`, which must outlive it.
template <typename E, typename T> const E* folder_failure(const PackageFolderResult<T>& result) {
    return result ? nullptr : std::get_if<E>(&result.error());
}

TEST_F(PackageFolderTest, ANewPackageStartsFromTheTemplateAndItsManifestReadsAndWritesBack) {
    ASSERT_TRUE(create_package_folder(home(), kFolderServer, "maps"));
    EXPECT_THAT(fixtures::ServerHome::names_in(folder("maps")),
                ElementsAre("README.md", "index.ts", "tarvex.package.json", "tsconfig.json"));
    EXPECT_EQ(fixtures::ServerHome::read(folder("maps") / "README.md"),
              "# maps\n\nDescribe your package here.\n");
    const auto loaded = package_folder_load(home(), kFolderServer, "maps");
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ((*loaded)->manifest.version, "0.1.0");
    EXPECT_EQ((*loaded)->manifest.entry, "index.ts");

    // `x-kept` is a member of no known meaning, put there to show that the manifest's text comes
    // back exactly as written and isn't rebuilt from parsed fields.
    const std::string text = R"({"version": "2.0.0", "x-kept": 1})";
    ASSERT_TRUE(
        write_package_folder_file(home(), kFolderServer, "maps", kPackageManifestFile, text));
    EXPECT_EQ(package_manifest_text(home(), kFolderServer, "maps").value(), text);
    // The template has no `src` folder, so this write has to create it.
    ASSERT_TRUE(write_package_folder_file(home(), kFolderServer, "maps", "src/a.ts", "export {};"));
    EXPECT_EQ(read_package_folder_file(home(), kFolderServer, "maps", "src/a.ts").value(),
              "export {};");
    // A package with no manifest yet reads as an empty one, and as no package.
    EXPECT_EQ(package_manifest_text(home(), kFolderServer, "other").value(), "");
    EXPECT_FALSE(package_folder_load(home(), kFolderServer, "other").value());
    EXPECT_EQ(existing_package_folder(home(), kFolderServer, "maps").value(), folder("maps"));

    const auto again = create_package_folder(home(), kFolderServer, "maps");
    // Creating over an existing folder is refused, and the error carries the name so that the
    // caller can report it.
    ASSERT_NE(folder_failure<PackageNameTaken>(again), nullptr);
    EXPECT_EQ(folder_failure<PackageNameTaken>(again)->name, "maps");
}

TEST_F(PackageFolderTest, AFolderThatCannotBeMadeCarriesItsPathAndTheSystemsReason) {
    // A file where the packages folder should be.
    fixtures::ServerHome::write(home_.home() / kFolderServer / "packages", "not a folder");
    const auto made = create_package_folder(home(), kFolderServer, "maps");
    const auto* failed = folder_failure<FolderChangeFailed>(made);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->change, FolderChange::Create);
    // The error names the folder that was asked for, not the file that stands in its way one level
    // up.
    EXPECT_EQ(failed->folder, folder("maps"));
    EXPECT_EQ(failed->os, std::errc::not_a_directory) << failed->os.message();
}

TEST_F(PackageFolderTest, FileFailuresSayWhichStepAndKeepTheCause) {
    ASSERT_TRUE(create_package_folder(home(), kFolderServer, "maps"));
    struct Case {
        const char* name;
        std::function<PackageFolderResult<std::string>()> run;
        FileStep step;
        std::string_view cause;
    };
    // A path that would leave its folder fails at `Locate`, before any reading, whether the
    // package name or the file path is to blame. `Read` is reached once the location is accepted,
    // and its cause mentions the file.
    const Case cases[] = {
        {"no home", [] { return package_manifest_text(std::nullopt, kFolderServer, "maps"); },
         FileStep::Locate, "no home folder"},
        {"outside the packages folder",
         [&] { return read_package_folder_file(home(), kFolderServer, "../maps", "README.md"); },
         FileStep::Locate, ".."},
        {"outside the package",
         [&] { return read_package_folder_file(home(), kFolderServer, "maps", "../../lock"); },
         FileStep::Locate, ".."},
        {"missing file",
         [&] { return read_package_folder_file(home(), kFolderServer, "maps", "gone.ts"); },
         FileStep::Read, "gone.ts"},
    };
    for (const Case& c : cases) {
        const auto result = c.run();
        const auto* failed = folder_failure<FileFailed>(result);
        ASSERT_NE(failed, nullptr) << c.name;
        EXPECT_EQ(failed->step, c.step) << c.name;
        EXPECT_THAT(failed->cause.full_text(), HasSubstr(std::string(c.cause))) << c.name;
    }
    // Loading has a step of its own: a missing home, which `package_manifest_text` reports as
    // `Locate`, comes back as `Load` here, just like the malformed manifest below.
    const auto load = package_folder_load(std::nullopt, kFolderServer, "maps");
    ASSERT_NE(folder_failure<FileFailed>(load), nullptr);
    EXPECT_EQ(folder_failure<FileFailed>(load)->step, FileStep::Load);
    fixtures::ServerHome::write(folder("maps") / kPackageManifestFile, "{");
    const auto broken = package_folder_load(home(), kFolderServer, "maps");
    ASSERT_NE(folder_failure<FileFailed>(broken), nullptr);
    EXPECT_EQ(folder_failure<FileFailed>(broken)->step, FileStep::Load);
    // The result is a temporary, but it lives until the end of the statement, so the pointer into
    // it is still valid for the comparison.
    EXPECT_NE(folder_failure<FolderMissing>(existing_package_folder(home(), kFolderServer, "gone")),
              nullptr);
}

TEST_F(PackageFolderTest, ARenameMovesTheFolderItsInstallEntriesSettingsAndSecrets) {
    ASSERT_TRUE(create_package_folder(home(), kFolderServer, "maps"));
    const fs::path held = home_.home();
    ASSERT_THAT(package_lock_upsert(held, kFolderServer, "tarvex://local/maps", AutoUpdate{}, true),
                IsOk());
    // Trust is set on the old entry so that the test can see whether it travels with the rename.
    ASSERT_THAT(package_lock_set_trusted(held, kFolderServer, "tarvex://local/maps", true), IsOk());
    // A stale entry under the new name would shadow the moved one.
    ASSERT_THAT(
        package_lock_upsert(held, kFolderServer, "tarvex://local/atlas", AutoUpdate{}, false),
        IsOk());
    // The same package is also installed under the owner `ada`, so the rename has two lock entries
    // to carry over, one local and one under the owner.
    ASSERT_THAT(package_lock_upsert(held, kFolderServer, "tarvex://ada/maps", AutoUpdate{}, true),
                IsOk());
    const fs::path server = held / kFolderServer;
    ASSERT_THAT(package_params_save(server, {{"tarvex://local/maps",
                                              {{"colour", tarvex_platform::json::Value("red")}}}}),
                IsOk());
    // The same store backs the secret context used for checking and the rename itself, so a secret
    // moved by the rename is visible through `secrets`.
    auto store = std::make_shared<FakeCredentialStore>();
    const auto secrets = fixtures::secret_context(*store, held);
    ASSERT_THAT(package_secret_store(secrets, kFolderServer, "tarvex://ada/maps", "token", "s3"),
                IsOk());

    const auto renamed = rename_package_folder(home(), kFolderServer, "maps", "atlas", "ada",
                                               {.credentials = store, .secret_keys = {"token"}});
    ASSERT_TRUE(renamed);
    // The value says whether install entries were moved; success alone tells only that the folder
    // was renamed.
    EXPECT_TRUE(*renamed);
    EXPECT_FALSE(fs::exists(folder("maps")));
    EXPECT_TRUE(fs::exists(folder("atlas") / kPackageManifestFile));
    EXPECT_THAT(lock_specifiers(), ElementsAre("tarvex://local/atlas", "tarvex://ada/atlas"));
    // This test marked trust on `maps` alone, so finding it on the first entry shows that the
    // moved entry won over the stale one.
    EXPECT_TRUE(package_lock_load(held, kFolderServer).value().packages.front().trusted);
    const auto values = package_params_load(server).value();
    // Settings are moved, not copied: the old specifier has no values left and the new one holds
    // `red`.
    EXPECT_EQ(values.count("tarvex://local/maps"), 0U);
    ASSERT_EQ(values.count("tarvex://local/atlas"), 1U);
    ASSERT_NE(values.at("tarvex://local/atlas").at("colour").as_string(), nullptr);
    EXPECT_EQ(*values.at("tarvex://local/atlas").at("colour").as_string(), "red");
    EXPECT_EQ(package_secret_get(secrets, kFolderServer, "tarvex://ada/atlas", "token"), "s3");
    // The secret must also be gone under the old name, or a later package called `maps` would find
    // it there.
    EXPECT_FALSE(package_secret_get(secrets, kFolderServer, "tarvex://ada/maps", "token"));

    // Nothing installed under the name: the folder moves and no entry does.
    ASSERT_TRUE(create_package_folder(home(), kFolderServer, "plain"));
    EXPECT_EQ(rename_package_folder(home(), kFolderServer, "plain", "chart", std::nullopt, {}),
              false);
    EXPECT_TRUE(fs::is_directory(folder("chart")));
}

TEST_F(PackageFolderTest, ARenameRefusesAMissingFolderAndATakenName) {
    ASSERT_TRUE(create_package_folder(home(), kFolderServer, "maps"));
    ASSERT_TRUE(create_package_folder(home(), kFolderServer, "atlas"));
    // The two refusals have different types: `NoLocalPackage` carries the old name, which wasn't
    // found, and `PackageNameTaken` the new one, which is in use.
    const auto missing =
        rename_package_folder(home(), kFolderServer, "gone", "new", std::nullopt, {});
    ASSERT_NE(folder_failure<NoLocalPackage>(missing), nullptr);
    EXPECT_EQ(folder_failure<NoLocalPackage>(missing)->name, "gone");
    const auto taken =
        rename_package_folder(home(), kFolderServer, "maps", "atlas", std::nullopt, {});
    ASSERT_NE(folder_failure<PackageNameTaken>(taken), nullptr);
    EXPECT_EQ(folder_failure<PackageNameTaken>(taken)->name, "atlas");
    // A refused rename leaves the source folder with its manifest where it was.
    EXPECT_TRUE(fs::exists(folder("maps") / kPackageManifestFile));
}

TEST_F(PackageFolderTest, RemovingTakesTheFolderAndItsLocalEntryAndMissingOnesAreFine) {
    ASSERT_TRUE(create_package_folder(home(), kFolderServer, "maps"));
    ASSERT_THAT(
        package_lock_upsert(home_.home(), kFolderServer, "tarvex://local/maps", AutoUpdate{}, true),
        IsOk());
    // An unrelated entry, there to show that removal takes out just the entry belonging to the
    // removed package.
    ASSERT_THAT(
        package_lock_upsert(home_.home(), kFolderServer, "tarvex://ada/ice", AutoUpdate{}, true),
        IsOk());
    ASSERT_TRUE(remove_package_folder(home(), kFolderServer, "maps"));
    EXPECT_FALSE(fs::exists(folder("maps")));
    EXPECT_THAT(lock_specifiers(), ElementsAre("tarvex://ada/ice"));
    // Removing again succeeds although the folder and its entry are gone, so a caller may repeat
    // the call without checking first.
    EXPECT_TRUE(remove_package_folder(home(), kFolderServer, "maps"));
    EXPECT_THAT(fixtures::ServerHome::names_in(home_.home() / kFolderServer / "packages"),
                IsEmpty());
}

} // namespace
} // namespace tarvex_records::script_packages
