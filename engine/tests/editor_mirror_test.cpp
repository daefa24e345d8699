/*
 * Tests how a package's entry module is chosen and how declaration files are named, then how
 * cached packages are mirrored into a folder for the editor. The fixture builds a temporary home
 * with a package cache, and the test adds a lock file and a leftover mirror folder. Collecting
 * then returns the typings records and brings the mirror into line with the lock, and both results
 * are checked.
 */
#include "editor_mirror.hpp"

#include "crypto/sha256.hpp"
#include "engine_harness.hpp"
#include "module_index.hpp"
#include "script_packages/package_cache.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_engine {
namespace {

using testing_support::write_file;

TEST(ModuleIndex, PicksTheEntryAndNamesDeclarationFiles) {
    // The requested module wins if it is listed, unless it is a declaration file. Otherwise an
    // index file at the top level is used, with index.ts ahead of index.js whatever the list
    // order. A nested src/index.ts or a capitalised Index.ts does not count, and an empty list
    // gives no entry.
    const std::vector<std::string> main_and_index{"main.ts", "index.ts"};
    const std::vector<std::string> types_and_js{"types.d.ts", "index.js"};
    const std::vector<std::string> js_and_ts{"index.js", "index.ts"};
    const std::vector<std::string> nested{"src/index.ts", "Index.ts"};
    EXPECT_EQ(resolve_module_index("main.ts", main_and_index), "main.ts");
    EXPECT_EQ(resolve_module_index("types.d.ts", types_and_js), "index.js");
    EXPECT_EQ(resolve_module_index("app.ts", js_and_ts), "index.ts");
    EXPECT_EQ(resolve_module_index("app.ts", nested), std::nullopt);
    EXPECT_EQ(resolve_module_index("main.ts", {}), std::nullopt);

    struct Case {
        std::string_view module;
        std::string_view dts;
    };
    // Only the last extension is replaced, so types.d.ts becomes types.d.d.ts; a name without one
    // gets the suffix appended. Backslashes become forward slashes.
    constexpr Case kNames[] = {{"index.ts", "index.d.ts"},
                               {"src/main.tsx", "src/main.d.ts"},
                               {"src\\lib\\util.js", "src/lib/util.d.ts"},
                               {"types.d.ts", "types.d.d.ts"},
                               {"README", "README.d.ts"}};
    for (const Case& c : kNames)
        EXPECT_EQ(module_dts_file_name(c.module), c.dts) << c.module;
    // The suffix is matched without regard to case, but a name must stand before it, so ".d.ts"
    // alone is refused below.
    for (const std::string_view yes : {"a.d.ts", "A.D.TS", "x.y.d.ts"})
        EXPECT_TRUE(is_dts_file(yes)) << yes;
    for (const std::string_view no : {"a.ts", "a.d.mts", "d.ts", ".d.ts"})
        EXPECT_FALSE(is_dts_file(no)) << no;
}

class EditorMirrorTest : public testing_support::ToolingSuite {
protected:
    std::filesystem::path mirror() const { return home_.path() / "ice" / ".tarvex" / "packages"; }

    // Stores each module's text under its hash and then writes the metadata that lists those
    // hashes. Names and subpaths go into the JSON unescaped, so they must not contain quotes or
    // backslashes; module texts may, as they go only into the blobs.
    void cache(std::string_view owner, std::string_view name, std::string_view version,
               std::vector<std::pair<std::string, std::string>> modules) {
        const auto cache_dir = tarvex_records::script_packages::package_cache_dir(home_.path());
        std::string listed;
        for (const auto& [subpath, text] : modules) {
            // The hash must be that of the actual text, because it is both the blob's file name
            // and the link from the metadata to it.
            const std::string hash = tarvex_platform::crypto::sha256_hex(text);
            write_file(*tarvex_records::script_packages::package_blob_cache_path(cache_dir, hash),
                       text);
            if (!listed.empty()) listed += ",";
            listed += R"({"subpath": ")" + subpath + R"(", "content_hash": ")" + hash + "\"}";
        }
        write_file(*tarvex_records::script_packages::package_meta_cache_path(cache_dir, owner, name,
                                                                             version),
                   R"({"version": ")" + std::string(version) +
                       R"(", "integrity": "x", "manifest": {"name": ")" + std::string(name) +
                       R"(", "version": ")" + std::string(version) + R"("}, "modules": [)" +
                       listed + "]}");
    }

    std::vector<tarvex_records::typings::TypingsPackage> collect() {
        return collect_typings_packages(home_.path(), "ice", io_, tooling_);
    }

    boost::asio::io_context io_;
    tarvex_testing::TempDir home_;
};

TEST_F(EditorMirrorTest, MirrorsEntriesAndDeclarationsAndDropsWhatIsGone) {
    // This package has a source entry, so only index.ts is expected in the mirror, not its
    // declaration file or lib.ts.
    cache("alice", "kit", "1.0.0",
          {{"index.ts", "import { createState } from \"tarvex:core\";\n"
                        "export const hp = createState<number>();\n"},
           {"index.d.ts", "export {};"},
           {"lib.ts", "export const x = 1;"}});
    // With nothing but declaration files, index.d.ts becomes the entry and lib.d.ts is mirrored as
    // well.
    cache("bob", "types", "2.0.0", {{"index.d.ts", "export {};"}, {"lib.d.ts", "export {};"}});
    // Stands for a package that was mirrored earlier and is no longer in the lock.
    write_file(mirror() / "carol" / "gone" / "index.ts", "old");
    // The disabled third package has no cache entry and must yield no record.
    write_file(home_.path() / "ice" / "tarvex.lock.json",
               R"({"packages": [
                 {"specifier": "tarvex://alice/kit", "mode": {"mode": "auto"},
                  "last_resolved_version": "1.0.0"},
                 {"specifier": "tarvex://bob/types", "mode": {"mode": "auto"},
                  "last_resolved_version": "2.0.0"},
                 {"specifier": "tarvex://dave/off", "mode": {"mode": "auto"}, "enabled": false}
               ]})");

    const std::vector<tarvex_records::typings::TypingsPackage> records = collect();
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].entry, "index.ts");
    ASSERT_EQ(records[0].handles.size(), 1u);
    EXPECT_EQ(records[0].handles[0].name, "hp");
    EXPECT_EQ(records[1].entry, "index.d.ts");
    EXPECT_TRUE(records[1].handles.empty());
    EXPECT_TRUE(std::filesystem::exists(mirror() / "alice" / "kit" / "index.ts"));
    EXPECT_FALSE(std::filesystem::exists(mirror() / "alice" / "kit" / "index.d.ts"));
    EXPECT_FALSE(std::filesystem::exists(mirror() / "alice" / "kit" / "lib.ts"));
    EXPECT_TRUE(std::filesystem::exists(mirror() / "bob" / "types" / "lib.d.ts"));
    // The stale package folder is removed, but its owner's folder stays.
    EXPECT_FALSE(std::filesystem::exists(mirror() / "carol" / "gone"));
    EXPECT_TRUE(std::filesystem::exists(mirror() / "carol"));

    // An unreadable lock leaves the mirror alone.
    write_file(home_.path() / "ice" / "tarvex.lock.json", "{not json");
    // An empty result here must not be taken as "no packages", or the cleanup would delete the
    // files mirrored above.
    EXPECT_TRUE(collect().empty());
    EXPECT_TRUE(std::filesystem::exists(mirror() / "alice" / "kit" / "index.ts"));
}

} // namespace
} // namespace tarvex_engine
