/*
 * Checks the key and the on-disk store of a transpile cache. The key test derives strings from a
 * request, a media type and a version text and compares them. The fixture tests store a module
 * under such a key in a temporary directory and load it back; one rewrites the entry's file
 * between the two calls, so it depends on the cache's directory layout as well as its interface.
 */
#include "typescript/transpile_cache.hpp"

#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace tarvex_jsrt::typescript {
namespace {

using tarvex_testing::IsOk;

// Leaves the request's media type unset; the tests hand the media type to transpile_cache_key as
// its own argument.
TranspileRequest request(std::string file_name, std::string source, SourceMapMode maps) {
    return {.file_name = std::move(file_name),
            .source = std::move(source),
            .media_type = std::nullopt,
            .source_maps = maps};
}

TranspiledModule module(std::string code, std::string map) {
    TranspiledModule made;
    made.code = std::move(code);
    made.source_map = std::move(map);
    return made;
}

TEST(TranspileCacheKey, ChangesWithEveryInput) {
    const TranspileRequest base = request("a.ts", "let a = 1;", SourceMapMode::Separate);
    const std::string key = transpile_cache_key(base, MediaType::TypeScript, "typescript 5.6.3");
    EXPECT_EQ(key, transpile_cache_key(base, MediaType::TypeScript, "typescript 5.6.3"));
    // Each entry differs from the base in one input: file name, source, map mode, media type, then
    // version. A key that dropped one of them would equal the base key and fail below.
    const std::string others[] = {
        transpile_cache_key(request("b.ts", "let a = 1;", SourceMapMode::Separate),
                            MediaType::TypeScript, "typescript 5.6.3"),
        transpile_cache_key(request("a.ts", "let a = 2;", SourceMapMode::Separate),
                            MediaType::TypeScript, "typescript 5.6.3"),
        transpile_cache_key(request("a.ts", "let a = 1;", SourceMapMode::Inline),
                            MediaType::TypeScript, "typescript 5.6.3"),
        transpile_cache_key(base, MediaType::Tsx, "typescript 5.6.3"),
        transpile_cache_key(base, MediaType::TypeScript, "typescript 5.7.0"),
    };
    for (const std::string& other : others)
        EXPECT_NE(key, other);
}

class TranspileCacheTest : public ::testing::Test {
protected:
    // Mirrors the cache's layout: a key starting "3f" lives at 3f/<whole key> under the home
    // directory. If the layout changes, this must follow, or the damage test reads an empty string
    // and its edits index out of bounds.
    std::filesystem::path entry_file(const std::string& key) const {
        return home_.path() / key.substr(0, 2) / key;
    }

    // Declared before cache_, since members initialise in declaration order and cache_ takes its
    // path; the cache is also destroyed before the directory.
    tarvex_testing::TempDir home_;
    TranspileCache cache_{home_.path()};
    const std::string key_ = transpile_cache_key(request("a.ts", "x", SourceMapMode::Separate),
                                                 MediaType::TypeScript, "test");
};

TEST_F(TranspileCacheTest, StoredModulesComeBackMarkedAsCached) {
    EXPECT_FALSE(cache_.load(key_).has_value());
    ASSERT_THAT(cache_.store(key_, module("export const x = 1;\n", R"({"version":3})")), IsOk());
    const auto loaded = cache_.load(key_);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->code, "export const x = 1;\n");
    EXPECT_EQ(loaded->source_map, R"({"version":3})");
    EXPECT_TRUE(loaded->from_cache);
    // An empty map and empty code are values too.
    ASSERT_THAT(cache_.store(key_, module("", "")), IsOk());
    // Still a hit after the second store under the same key, so an empty result is told apart from
    // a miss.
    ASSERT_TRUE(cache_.load(key_).has_value());
    EXPECT_EQ(cache_.load(key_)->code, "");
}

TEST_F(TranspileCacheTest, DamagedEntriesAreMissesAndAreReplacedByTheNextStore) {
    struct Case {
        const char* label;
        std::function<void(std::string&)> damage;
    };
    const Case kCases[] = {
        {"truncated", [](std::string& file) { file.pop_back(); }},
        {"flipped code byte", [](std::string& file) { file[file.size() - 20] ^= 0x01; }},
        {"extended", [](std::string& file) { file += "tail"; }},
        {"other format", [](std::string& file) { file[0] = 'X'; }},
        {"empty", [](std::string& file) { file.clear(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ASSERT_THAT(cache_.store(key_, module("export const answer = 42;\n", "{}")), IsOk());
        std::string file;
        {
            // The inner scope closes the reader before the same file is rewritten.
            std::ifstream in(entry_file(key_), std::ios::binary);
            file.assign(std::istreambuf_iterator<char>(in), {});
        }
        c.damage(file);
        // The temporary stream flushes and closes at the end of this statement, so load sees the
        // finished file; trunc drops old bytes when the damaged text is shorter.
        std::ofstream(entry_file(key_), std::ios::binary | std::ios::trunc) << file;
        EXPECT_FALSE(cache_.load(key_).has_value());
        // Storing over the damaged file must replace it; a store that skipped existing entries
        // would leave the next load a miss.
        ASSERT_THAT(cache_.store(key_, module("export const answer = 42;\n", "{}")), IsOk());
        EXPECT_TRUE(cache_.load(key_).has_value());
    }
}

TEST_F(TranspileCacheTest, KeysThatAreNotHashesNeverReachTheFileSystem) {
    for (const char* key : {"", "../../etc/passwd", "ab", "AB12"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(cache_.load(key).has_value());
        EXPECT_FALSE(cache_.store(key, module("x", "")).has_value());
    }
    // Even a leftover prefix directory such as "ab" would fail this.
    EXPECT_TRUE(std::filesystem::is_empty(home_.path()));
}

} // namespace
} // namespace tarvex_jsrt::typescript
