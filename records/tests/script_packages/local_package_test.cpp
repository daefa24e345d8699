/*
 * Exercises packages kept as folders under a server's `packages` folder: listing them, loading one
 * with its manifest, readme and source files, and writing single files into one. Each test gets
 * its own home folder, builds a tree on disk and then calls the functions with home, server and
 * package name. An absent package is a successful empty result, while refused names, unreadable
 * files and bad manifests are errors. The last tests cover pure functions that classify a file by
 * its name alone.
 */
#include "script_packages/local_package.hpp"

#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex_records::script_packages {
namespace {

namespace fs = std::filesystem;
using fixtures::ServerHome;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using ::testing::StartsWith;

constexpr std::string_view kManifest = R"({"version": "1.0.0", "entry": "src/main.ts"})";

class LocalPackageTest : public ::testing::Test {
protected:
    ServerHome home_;
    // Built from `home_`, so it must stay declared after it: members are initialised in order of
    // declaration.
    fs::path packages_ = home_.home() / "ice" / "packages";

    void write(std::string_view relative, std::string_view text) const {
        fixtures::ServerHome::write(packages_ / relative, text);
    }
    std::vector<std::string> paths_of(const LocalPackage& package) const {
        std::vector<std::string> paths;
        for (const PackageFile& file : package.files)
            paths.push_back(file.path);
        return paths;
    }
};

TEST_F(LocalPackageTest, PackagesFolderIsBelowTheServerFolder) {
    EXPECT_EQ(packages_dir(home_.home(), "ice").value(), packages_);
    // The server name has to be one plain path segment. An absolute name such as `/etc` matters
    // because joining it to a path with `/` would replace the home folder altogether.
    for (const std::string_view server : {"", "..", "a/b", "/etc"}) {
        SCOPED_TRACE(server);
        EXPECT_FALSE(packages_dir(home_.home(), server).has_value());
    }
}

TEST_F(LocalPackageTest, ListsFoldersWithAManifestFileSortedByteWise) {
    write("alpha/tarvex.package.json", kManifest);
    write("Beta/tarvex.package.json", kManifest);
    write("no-manifest/index.ts", "");
    // A folder bearing the manifest's name doesn't make its parent a package; the manifest has to
    // be a file.
    fs::create_directories(packages_ / "manifest-is-folder" / "tarvex.package.json");
    write("loose.txt", "");
    // The byte 0xff can't occur in UTF-8, so this folder name can't be given as text and is left
    // out, although its manifest is good.
    write("bad\xff/tarvex.package.json", kManifest);
    // Listing doesn't parse manifests, so a package with a broken one still shows up; the fault
    // appears when it is loaded.
    write("broken/tarvex.package.json", "not json");
    // A linked folder is not listed, even though its target is a package.
    fs::create_directory_symlink(packages_ / "alpha", packages_ / "linked");

    auto names = list_local_packages(home_.home(), "ice");
    ASSERT_THAT(names, IsOk());
    // Byte order puts upper case first: `B` is 0x42 and `a` is 0x61.
    EXPECT_EQ(*names, (std::vector<std::string>{"Beta", "alpha", "broken"}));
}

TEST_F(LocalPackageTest, AServerWithoutPackagesFolderHasNone) {
    auto names = list_local_packages(home_.home(), "ice");
    ASSERT_THAT(names, IsOk());
    EXPECT_TRUE(names->empty());
    // Not having the package is an ok result holding an empty optional, which callers must tell
    // apart from an error.
    auto package = local_package_load(home_.home(), "ice", "hp-bar");
    ASSERT_THAT(package, IsOk());
    EXPECT_FALSE(package->has_value());
    // Neither listing nor loading may create the folder as a side effect.
    EXPECT_FALSE(fs::exists(packages_));
}

// Just a missing folder counts as no packages. Something else in its place is an error that names
// the path.
TEST_F(LocalPackageTest, ListingAPackagesFileInsteadOfFolderFails) {
    fixtures::ServerHome::write(packages_, "not a folder");
    EXPECT_THAT(list_local_packages(home_.home(), "ice"), HasError("read " + packages_.string()));
}

TEST_F(LocalPackageTest, LoadsManifestReadmeAndSourcesLeavingTheRestOut) {
    write("hp/tarvex.package.json", kManifest);
    write("hp/README.md", "# HP bar\n");
    write("hp/tsconfig.json", "{}");
    write("hp/src/main.ts", "export {};\n");
    write("hp/src/util/x.ts", "export const x = 1;\n");
    // The names left out at the top of the package are left out deeper down too: this readme, the
    // manifest, the tsconfig and even a plain file called `dist` don't reach the file list.
    write("hp/src/README.md", "inner readme");
    write("hp/src/tarvex.package.json", "{}");
    write("hp/src/dist", "a file called dist");
    write("hp/src/tsconfig.json", "{}");
    write("hp/node_modules/a.js", "");
    write("hp/.git/HEAD", "ref: main");
    write("hp/.vscode/settings.json", "{}");
    write("hp/.env", "SECRET=1");
    for (const char* folder : {"build", "coverage", "dist", "out", "target"})
        write(std::string("hp/") + folder + "/out.js", "");
    // Links and pipes aren't regular files and are passed over. Opening the pipe to read would
    // block, since nothing writes to it, so a loader that tried would hang this test.
    fs::create_symlink(packages_ / "hp/src/main.ts", packages_ / "hp/src/link.ts");
    ::mkfifo((packages_ / "hp/src/pipe.ts").c_str(), 0600);

    auto package = local_package_load(home_.home(), "ice", "hp");
    ASSERT_THAT(package, IsOk());
    ASSERT_TRUE(package->has_value());
    const LocalPackage& loaded = **package;
    EXPECT_EQ(loaded.name, "hp");
    EXPECT_EQ(loaded.manifest, (PackageManifest{.version = "1.0.0", .entry = "src/main.ts"}));
    // The readme at the top goes into its own field and isn't repeated in `files`; the same holds
    // for the manifest.
    EXPECT_EQ(loaded.readme, "# HP bar\n");
    EXPECT_EQ(loaded.files, (std::vector<PackageFile>{{"src/main.ts", "export {};\n"},
                                                      {"src/util/x.ts", "export const x = 1;\n"}}));
}

TEST_F(LocalPackageTest, FilesAreOrderedByPathBytesAndKeptAsBytes) {
    write("p/tarvex.package.json", kManifest);
    write("p/b.ts", "");
    write("p/a/b.ts", "");
    write("p/a.ts", "");
    write("p/B.ts", "");
    write("p/\xc3\xa9.ts", "");
    // The length is given because the text starts with a zero byte; without it the view would be
    // empty.
    write("p/x\xff.bin", std::string_view("\x00\xff\r\n", 4));

    auto package = local_package_load(home_.home(), "ice", "p");
    ASSERT_THAT(package, IsOk());
    ASSERT_TRUE(package->has_value());
    // Whole paths are compared byte by byte, not folder by folder: `a.ts` comes before `a/b.ts`
    // because `.` is 0x2e and `/` is 0x2f. The invalid byte in `x\xff.bin` turns into U+FFFD, the
    // bytes ef bf bd, and `é` sorts last because it starts with 0xc3.
    EXPECT_EQ(paths_of(**package), (std::vector<std::string>{"B.ts", "a.ts", "a/b.ts", "b.ts",
                                                             "x\xef\xbf\xbd.bin", "\xc3\xa9.ts"}));
    // Index 4 is `x\xef\xbf\xbd.bin`. Its path was repaired to valid text, but its content keeps
    // the zero byte, 0xff and the CR LF pair unchanged.
    EXPECT_EQ((*package)->files[4].content, std::string("\x00\xff\r\n", 4));
    EXPECT_FALSE((*package)->readme.has_value());
}

TEST_F(LocalPackageTest, LoadFailuresNameTheManifest) {
    const fs::path manifest = packages_ / "p" / "tarvex.package.json";
    struct Case {
        std::string_view name;
        std::string_view text;
        std::string message;
        bool has_cause;
    };
    // Parse errors carry their position in the message and have no cause. Column 2 is the `v`
    // after the brace; column 17 is the closing brace, where the missing field becomes certain.
    // Bytes that aren't UTF-8 count as a read failure instead, with the detail in the cause.
    const Case kCases[] = {
        {"not JSON", "{version",
         "invalid " + manifest.string() + ": key must be a string at line 1 column 2", false},
        {"no version", R"({"entry": "a.ts"})",
         "invalid " + manifest.string() + ": missing field `version` at line 1 column 17", false},
        {"not UTF-8", "{\"version\": \"\xff\"}", "read " + manifest.string(), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fixtures::ServerHome::write(manifest, c.text);
        auto package = local_package_load(home_.home(), "ice", "p");
        ASSERT_FALSE(package.has_value());
        EXPECT_EQ(package.error().short_text(), c.message);
        EXPECT_EQ(package.error().cause() != nullptr, c.has_cause);
    }
}

TEST_F(LocalPackageTest, AnUnreadableFileFailsTheWholeLoad) {
    // Root ignores permission bits, so the read would succeed and the expected error would not
    // come.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    write("p/tarvex.package.json", kManifest);
    write("p/secret.ts", "x");
    fs::permissions(packages_ / "p/secret.ts", fs::perms::none);
    // One unreadable source file gives an error naming that file, not a package with the file
    // silently missing.
    EXPECT_THAT(local_package_load(home_.home(), "ice", "p"),
                HasError("read " + (packages_ / "p/secret.ts").string()));
}

TEST_F(LocalPackageTest, NamesThatWouldLeaveTheHomeAreRefused) {
    // From `ice/packages`, the name `../..` leads back to the home folder. With a manifest placed
    // there, a load that followed the name would succeed, so the failure below shows that the name
    // itself is refused.
    fixtures::ServerHome::write(home_.home() / "tarvex.package.json", kManifest);
    for (const std::string_view package : {"..", "../..", "a/b", ""}) {
        SCOPED_TRACE(package);
        EXPECT_FALSE(local_package_load(home_.home(), "ice", package).has_value());
    }
    EXPECT_FALSE(list_local_packages(home_.home(), "..").has_value());
}

TEST_F(LocalPackageTest, WritingAFileCreatesItsFolders) {
    ASSERT_THAT(write_local_package_file(home_.home(), "ice", "hp", "lib/new/file.ts", "x\n"),
                IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(packages_ / "hp/lib/new/file.ts"), "x\n");
    // The second write replaces the content; with appending, the read below would give `x\ny`.
    ASSERT_THAT(write_local_package_file(home_.home(), "ice", "hp", "lib/new/file.ts", "y"),
                IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(packages_ / "hp/lib/new/file.ts"), "y");
}

TEST_F(LocalPackageTest, WritingOutsideThePackageIsRefused) {
    struct Case {
        std::string_view package;
        std::string_view path;
    };
    // `a/../../x.ts` starts inside the package but ends one level above it. `a/` names no file,
    // and the backslash form is refused even though POSIX doesn't treat a backslash as a
    // separator.
    constexpr Case kCases[] = {
        {"hp", "../other/x.ts"},
        {"hp", "a/../../x.ts"},
        {"hp", "/tmp/x.ts"},
        {"hp", ""},
        {"hp", "a/"},
        {"..", "x.ts"},
        {"hp", "a\\..\\..\\x.ts"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.package) + " " + std::string(c.path));
        EXPECT_FALSE(
            write_local_package_file(home_.home(), "ice", c.package, c.path, "x").has_value());
    }
    // The home folder is still empty, so the checks come before any folder is created. A refusal
    // after that step would leave `ice/packages/hp` behind.
    EXPECT_EQ(fixtures::ServerHome::names_in(home_.home()), (std::vector<std::string>{}));
}

TEST_F(LocalPackageTest, WriteFailuresNameTheFolderOrFile) {
    write("hp/lib", "a file where a folder should be");
    fs::create_directories(packages_ / "hp/taken.ts");
    struct Case {
        std::string_view path;
        std::string message;
    };
    // The message tells the two steps apart: making the parent folder fails on `lib`, which is a
    // file, while opening the target fails on `taken.ts`, which is a folder.
    const Case kCases[] = {
        {"lib/x.ts", "create " + (packages_ / "hp/lib").string()},
        {"taken.ts", "write " + (packages_ / "hp/taken.ts").string()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        auto written = write_local_package_file(home_.home(), "ice", "hp", c.path, "x");
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().short_text(), c.message);
        EXPECT_NE(written.error().cause(), nullptr);
    }
}

TEST_F(LocalPackageTest, PlainWritersWriteTheirText) {
    const fs::path stub = packages_ / "hp/tsconfig.json";
    fs::create_directories(stub.parent_path());
    ASSERT_THAT(write_package_tsconfig_stub(stub), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(stub), "{ \"extends\": \"../../tsconfig.json\" }\n");
    // 36 characters and the newline. From `packages/hp`, the path `../../tsconfig.json` leads to
    // the server folder's own config.
    EXPECT_EQ(fixtures::ServerHome::read(stub).size(), 37u);

    ASSERT_THAT(fs_write_path_string(packages_ / "hp/notes.md", "é"), IsOk());
    EXPECT_EQ(fixtures::ServerHome::read(packages_ / "hp/notes.md"), "é");
    // Unlike `write_local_package_file`, this writer doesn't create the missing parent folder and
    // fails instead.
    EXPECT_THAT(fs_write_path_string(packages_ / "missing/notes.md", "x"),
                HasError("write " + (packages_ / "missing/notes.md").string()));
}

TEST(PackageFileNames, DeclarationFilesAreTsMtsOrCtsWithADStem) {
    struct Case {
        const char* path;
        bool declaration;
    };
    // Letter case is ignored, as `A.D.MTS` shows. Something must stand before `.d`, so `.d.ts`
    // fails, and in `d.ts` the `d` is the stem itself rather than a marker after it.
    constexpr Case kCases[] = {
        {"types.d.ts", true}, {"A.D.MTS", true},  {"x.d.cts", true}, {"src/lib/a.d.ts", true},
        {"index.ts", false},  {"a.d.tsx", false}, {".d.ts", false},  {"d.ts", false},
        {"a.d.", false},      {"a.ts", false},    {"a..ts", false},  {"a.d.js", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_ts_declaration_file(c.path), c.declaration);
    }
}

TEST(PackageFileNames, MediaTypesFollowTheExtension) {
    struct Case {
        const char* path;
        std::string_view media_type;
    };
    // The extension is matched without regard to case and taken from the last path segment, so the
    // dot in `dir.d/file` doesn't count. A leading dot, an empty extension, an unknown one or one
    // with invalid bytes falls back to `application/octet-stream`, and so does `.cts`, unlike
    // `.mts`.
    constexpr Case kCases[] = {
        {"index.TS", "application/typescript"},
        {"a.mts", "application/typescript"},
        {"types.cts", "application/octet-stream"},
        {"a.cjs", "application/javascript"},
        {"notes.md", "text/plain"},
        {"shader.FRAG", "text/plain"},
        {"data.json", "application/json"},
        {"m.wasm", "application/wasm"},
        {"page.htm", "text/html"},
        {"icon.svg", "image/svg+xml"},
        {"photo.JPEG", "image/jpeg"},
        {"sound.mp3", "audio/mpeg"},
        {"dir.d/file", "application/octet-stream"},
        {".gitignore", "application/octet-stream"},
        {"Makefile", "application/octet-stream"},
        {"name.", "application/octet-stream"},
        {"x.t\xffs", "application/octet-stream"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(package_file_mime_type(c.path), c.media_type);
    }
}

} // namespace
} // namespace tarvex_records::script_packages
