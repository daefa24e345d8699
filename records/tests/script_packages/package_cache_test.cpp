/*
 * Covers the on-disk package cache, which holds file contents under `blobs`, addressed by hash,
 * and one JSON record per resolved version under `meta`. Paths are built by functions that return
 * an error for unfit names, and the readers turn that error, a missing file or damaged content
 * into a plain miss. A record's `content_hash` values are the link from `meta` to `blobs`. The
 * remaining tests drive the JSON writers and list readers directly, without files.
 */
#include "script_packages/package_cache.hpp"

#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvex_records::script_packages {
namespace {

namespace fs = std::filesystem;
namespace json = tarvex_platform::json;
using fixtures::ServerHome;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

constexpr std::string_view kHash =
    "3f2a9c0d4b5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f8";

class PackageCacheTest : public ::testing::Test {
protected:
    ServerHome home_;
    fs::path cache_ = home_.home() / "cache" / "packages";

    // Writes to a path spelled out by hand, while `read_meta` lets the code under test work it
    // out, so the two meet only if the layout is right.
    void write_meta(std::string_view text) const {
        fixtures::ServerHome::write(cache_ / "meta/ada/hp-bar/1.2.0.json", text);
    }
    std::optional<CachedResolution> read_meta() const {
        return read_cached_resolution(cache_, "ada", "hp-bar", "1.2.0");
    }
};

TEST_F(PackageCacheTest, BlobsLieInFoldersNamedByTheHashsLeadingDigits) {
    auto path = package_blob_cache_path(cache_, kHash);
    ASSERT_THAT(path, IsOk());
    // The first two pairs of digits, `3f` and `2a`, name the folders, and the file name repeats
    // the whole hash including those four digits.
    EXPECT_EQ(*path, cache_ / "blobs" / "3f" / "2a" / kHash);
}

TEST_F(PackageCacheTest, HashesThatAreNotSha256HexAreRefusedAsPaths) {
    // Still 64 characters and still hex, so it can be refused for nothing but its upper-case `F`.
    const std::string upper = [] {
        std::string text(kHash);
        text[0] = 'F';
        return text;
    }();
    // The last three hashes are 64 characters long, which shows that a length check isn't enough:
    // 62 digits plus `/.`, and a 12-character `../../../../` plus the remaining 52 digits.
    for (const std::string& hash :
         {std::string("abcdef"), std::string("abc"), std::string(""), std::string(kHash) + "0",
          upper, std::string(kHash.substr(0, 62)) + "/.",
          "../../../../" + std::string(kHash.substr(12))}) {
        SCOPED_TRACE(hash);
        EXPECT_THAT(package_blob_cache_path(cache_, hash),
                    HasError("expected 64 lower-case hex digits"));
        // The reader reports no error for a malformed hash; to its caller it looks like a blob
        // that isn't cached.
        EXPECT_FALSE(package_blob_read(cache_, hash).has_value());
    }
}

TEST_F(PackageCacheTest, MetaFilesLieUnderOwnerNameAndVersion) {
    auto path = package_meta_cache_path(cache_, "ada", "hp-bar", "1.2.0-rc.1+build.5");
    ASSERT_THAT(path, IsOk());
    // Pre-release and build parts stay in the file name as given, so versions that differ only in
    // their build part get separate records.
    EXPECT_EQ(*path, cache_ / "meta" / "ada" / "hp-bar" / "1.2.0-rc.1+build.5.json");
}

TEST_F(PackageCacheTest, MetaPathsRefuseNamesThatWouldLeaveTheCache) {
    struct Case {
        std::string_view owner;
        std::string_view name;
        std::string_view version;
    };
    // Owner and name must each be one path segment, and the version must be a full one: `1.0`,
    // `v1.0.0` and an empty text are refused along with `../1`.
    constexpr Case kCases[] = {
        {"..", "hp-bar", "1.0.0"},   {"ada", "../../x", "1.0.0"}, {"ada", "a/b", "1.0.0"},
        {"", "hp-bar", "1.0.0"},     {"ada", "hp-bar", "../1"},   {"ada", "hp-bar", "1.0"},
        {"ada", "hp-bar", "v1.0.0"}, {"ada", "hp-bar", ""},       {"/etc", "hp-bar", "1.0.0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.owner) + " " + std::string(c.name) + " " +
                     std::string(c.version));
        EXPECT_FALSE(package_meta_cache_path(cache_, c.owner, c.name, c.version).has_value());
        EXPECT_FALSE(read_cached_resolution(cache_, c.owner, c.name, c.version).has_value());
    }
}

TEST_F(PackageCacheTest, BlobReadGivesTheTextOrNothing) {
    const fs::path path = package_blob_cache_path(cache_, kHash).value();
    EXPECT_FALSE(package_blob_read(cache_, kHash).has_value());

    fixtures::ServerHome::write(path, "export const hp = 1;\n");
    EXPECT_EQ(package_blob_read(cache_, kHash), "export const hp = 1;\n");

    // A lone 0xe9 at the end is Latin-1, not UTF-8. Blobs are read as text, so this file counts as
    // a miss although it exists.
    fixtures::ServerHome::write(path, "caf\xe9");
    EXPECT_FALSE(package_blob_read(cache_, kHash).has_value());
}

TEST_F(PackageCacheTest, MetaRecordsReadWithDefaultsAndExtraMembers) {
    write_meta(R"({"version": "1.2.0", "integrity": "sha256-abc", "extra": {"x": 1},
        "manifest": {"version": "1.2.0", "entry": "index.ts"},
        "modules": [{"subpath": "index.ts", "content_hash": "h1", "size": 4}]})");
    auto record = read_meta();
    ASSERT_TRUE(record.has_value());
    // The unknown members `extra` and `size` are skipped, and `dependencies`, absent from the
    // text, reads as an empty list.
    EXPECT_EQ(*record, (CachedResolution{.version = "1.2.0",
                                         .integrity = "sha256-abc",
                                         .manifest = {.version = "1.2.0", .entry = "index.ts"},
                                         .modules = {{"index.ts", "h1"}}}));

    write_meta(R"({"version": "1.2.0", "integrity": "i", "manifest": {"version": "1.2.0"},
        "modules": [], "dependencies": [{"owner_nickname": "o", "name": "n",
        "resolved_version": "2.0.0"}]})");
    record = read_meta();
    ASSERT_TRUE(record.has_value());
    // The third field is the range; left out of the JSON, it reads as an empty text and doesn't
    // spoil the record.
    EXPECT_EQ(record->dependencies, (std::vector<ResolvedDependency>{{"o", "n", "", "2.0.0"}}));
}

TEST_F(PackageCacheTest, DamagedMetaRecordsAreMisses) {
    struct Case {
        std::string_view name;
        std::string_view text;
    };
    // A record is taken whole or not at all. Lists that are present but faulty inside fail it too,
    // as do a repeated member, where no value is preferred, and stray text after the closing
    // brace.
    constexpr Case kCases[] = {
        {"no modules", R"({"version": "1", "integrity": "i", "manifest": {"version": "1"}})"},
        {"no manifest", R"({"version": "1", "integrity": "i", "modules": []})"},
        {"manifest without version",
         R"({"version": "1", "integrity": "i", "manifest": {}, "modules": []})"},
        {"module without hash",
         R"({"version": "1", "integrity": "i", "manifest": {"version": "1"},
             "modules": [{"subpath": "a"}]})"},
        {"dependency without name",
         R"({"version": "1", "integrity": "i", "manifest": {"version": "1"}, "modules": [],
             "dependencies": [{"owner_nickname": "o", "resolved_version": "1.0.0"}]})"},
        {"repeated member",
         R"({"version": "1", "version": "2", "integrity": "i", "manifest": {"version": "1"},
             "modules": []})"},
        {"text after the record",
         R"({"version": "1", "integrity": "i", "manifest": {"version": "1"}, "modules": []} x)"},
        {"not JSON", "version=1"},
        {"not UTF-8", "{\"version\": \"\xff\"}"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        write_meta(c.text);
        EXPECT_FALSE(read_meta().has_value());
    }
    // With the file gone the answer is the same as for a damaged one, so callers can handle both
    // by resolving again.
    fs::remove(cache_ / "meta/ada/hp-bar/1.2.0.json");
    EXPECT_FALSE(read_meta().has_value());
}

TEST_F(PackageCacheTest, MetaRecordsAreWrittenCompactlyInFieldOrderAndReadBack) {
    const CachedResolution record{
        .version = "1.2.0",
        .integrity = "sha256-abc",
        .manifest = {.version = "1.2.0", .description = "HP \"bar\""},
        .modules = {{"index.ts", "h1"}, {"lib/a.ts", "h2"}},
        .dependencies = {{"o", "n", "^2", "2.1.0"}, {"p", "q", "", "0.1.0"}}};
    auto text = cached_resolution_to_json(record);
    ASSERT_THAT(text, IsOk());
    // The unset `entry` of the manifest is left out, but an empty `range` is written as `""`.
    // Quotes inside the description come out escaped.
    EXPECT_EQ(*text, R"({"version":"1.2.0","integrity":"sha256-abc",)"
                     R"("manifest":{"version":"1.2.0","description":"HP \"bar\""},)"
                     R"("modules":[{"subpath":"index.ts","content_hash":"h1"},)"
                     R"({"subpath":"lib/a.ts","content_hash":"h2"}],)"
                     R"("dependencies":[{"owner_nickname":"o","name":"n","range":"^2",)"
                     R"("resolved_version":"2.1.0"},{"owner_nickname":"p","name":"q","range":"",)"
                     R"("resolved_version":"0.1.0"}]})");
    write_meta(*text);
    // Every field has to survive the trip through the file, as the whole records are compared.
    EXPECT_EQ(read_meta(), record);
}

TEST(PackageCacheWriters, WriteTheirPiecesCompactly) {
    json::Writer writer({.layout = json::Layout::Compact});
    writer.begin_object();
    // `cached_module_to_json` writes a bare object, so the caller must write the key first.
    // `resolved_dependencies_to_json` writes its own `dependencies` key and must be called where a
    // key may stand; an empty list still gives `[]`.
    writer.write_key("module");
    cached_module_to_json(writer, {"a.ts", "h"});
    resolved_dependencies_to_json(writer, {});
    writer.end_object();
    EXPECT_EQ(std::move(writer).finish().value(),
              R"({"module":{"subpath":"a.ts","content_hash":"h"},"dependencies":[]})");
}

TEST(PackageCacheListReaders, ReadModulesAndDependencies) {
    // Members may come in any order and unknown ones such as `x` are skipped, but a repeated known
    // member fails the read with its name in the error.
    json::Reader modules_reader(R"([{"content_hash": "h", "subpath": "a", "x": 1}])");
    auto modules = json_read_cached_modules(modules_reader);
    ASSERT_THAT(modules, IsOk());
    EXPECT_EQ(*modules, (std::vector<CachedModule>{{"a", "h"}}));
    json::Reader bad_modules(R"([{"subpath": "a", "subpath": "b", "content_hash": "h"}])");
    EXPECT_THAT(json_read_cached_modules(bad_modules), HasError("duplicate field `subpath`"));

    json::Reader dependencies_reader(
        R"([{"owner_nickname": "o", "name": "n", "resolved_version": "1.0.0"}])");
    auto dependencies = json_read_resolved_dependencies(dependencies_reader);
    ASSERT_THAT(dependencies, IsOk());
    EXPECT_EQ(*dependencies, (std::vector<ResolvedDependency>{{"o", "n", "", "1.0.0"}}));
}

TEST(PackageCacheDir, IsCacheAndPackagesInTheHomeFolderAndCreatesNothing) {
    tarvex_testing::TempDir dir;
    EXPECT_EQ(package_cache_dir(dir.path() / "home"), dir.path() / "home" / "cache" / "packages");
    // The path is worked out without touching the disk, so asking for it works even when the home
    // folder doesn't exist.
    EXPECT_FALSE(fs::exists(dir.path() / "home"));
}

} // namespace
} // namespace tarvex_records::script_packages
