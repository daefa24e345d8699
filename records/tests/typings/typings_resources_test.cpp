#include "typings/typings_resources.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvex_records::typings {
namespace {

std::string read_source_file(const std::string& relative) {
    // A path join, not string sums: g++ 12 at -O2 misreads those as out of bounds for some
    // lengths of the checkout's path.
    std::ifstream in(std::filesystem::path(TARVEX_SOURCE_ROOT) / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const TypingsFile* find(std::span<const TypingsFile> files, std::string_view path) {
    const auto found = std::ranges::find(files, path, &TypingsFile::path);
    return found == files.end() ? nullptr : &*found;
}

TEST(TypingsResources, EachSetHoldsTheBytesOfItsSourceFiles) {
    struct Case {
        std::span<const TypingsFile> set;
        const char* path;
        const char* source;
    };
    const Case kCases[] = {
        {api_typings(), "tarvex.d.ts", "records/src/typings/api/tarvex.d.ts"},
        {api_typings(), "tarvex-params.d.ts", "records/src/typings/api/tarvex-params.d.ts"},
        {api_typings(), "tarvex-widgets.d.ts", "records/src/typings/api/tarvex-widgets.d.ts"},
        {api_typings(), "tarvex-mapper.d.ts", "records/src/typings/api/tarvex-mapper.d.ts"},
        {runtime_typings(), "console.d.ts", "records/src/typings/runtime/console.d.ts"},
        {node_typings(), "@types/node/index.d.ts", "node_modules/@types/node/index.d.ts"},
        {node_typings(), "@types/node/ts5.6/index.d.ts",
         "node_modules/@types/node/ts5.6/index.d.ts"},
        {node_typings(), "@types/node/package.json", "node_modules/@types/node/package.json"},
        {node_typings(), "@types/node/LICENSE", "node_modules/@types/node/LICENSE"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        const TypingsFile* file = find(c.set, c.path);
        ASSERT_NE(file, nullptr);
        const std::string expected = read_source_file(c.source);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(file->contents == expected);
    }
}

TEST(TypingsResources, ApiFilesEndEveryLineWithCarriageReturnAndLineFeed) {
    for (const TypingsFile& file : api_typings()) {
        SCOPED_TRACE(file.path);
        ASSERT_FALSE(file.contents.empty());
        for (std::size_t at = file.contents.find('\n'); at != std::string_view::npos;
             at = file.contents.find('\n', at + 1)) {
            ASSERT_GT(at, 0u);
            EXPECT_EQ(file.contents[at - 1], '\r');
        }
        EXPECT_TRUE(file.contents.ends_with("\r\n"));
    }
}

TEST(TypingsResources, RuntimeFilesDeclareTheHostGlobals) {
    const TypingsFile* index = find(runtime_typings(), "index.d.ts");
    ASSERT_NE(index, nullptr);
    for (const TypingsFile& file : runtime_typings()) {
        if (file.path == "index.d.ts") continue;
        SCOPED_TRACE(file.path);
        EXPECT_NE(
            index->contents.find("/// <reference path=\"./" + std::string(file.path) + "\" />"),
            std::string_view::npos);
    }
    for (const char* global :
         {"declare var console", "declare function setTimeout", "declare function queueMicrotask",
          "declare function structuredClone", "declare var localStorage"}) {
        SCOPED_TRACE(global);
        EXPECT_TRUE(std::ranges::any_of(runtime_typings(), [&](const TypingsFile& file) {
            return file.contents.find(global) != std::string_view::npos;
        }));
    }
}

TEST(TypingsResources, MarkerIsOneLineNamingTheNodeTypesVersion) {
    const std::string& marker = runtime_types_marker();
    EXPECT_NE(marker.find("tarvex-jsrt"), std::string::npos);
    EXPECT_NE(marker.find("@types/node 26.0.1"), std::string::npos);
    EXPECT_EQ(marker.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(&marker, &runtime_types_marker());
}

TEST(TypingsResources, MapperDeclarationsAreSevenBitAsciiAndSayTheyAreGenerated) {
    const TypingsFile* file = find(api_typings(), "tarvex-mapper.d.ts");
    ASSERT_NE(file, nullptr);
    for (const char byte : file->contents)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
    EXPECT_NE(file->contents.find(
                  "//  tarvex mapper -- TypeScript declarations  (GENERATED -- DO NOT EDIT)\r\n"),
              std::string_view::npos);
    EXPECT_TRUE(file->contents.ends_with("declare const mapper: Mapper;\r\n"));
}

} // namespace
} // namespace tarvex_records::typings
