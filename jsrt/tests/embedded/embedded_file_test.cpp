/*
 * Looks up embedded files by name and compares them with the originals under TARVEX_SOURCE_ROOT,
 * read from disk when the test runs, so node_modules must be present there. Names close to real
 * ones must find nothing. The last test walks the whole list and looks each entry up again, which
 * ties list and lookup together.
 */
#include "embedded/embedded_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvex_jsrt::embedded {
namespace {

std::string read_source_file(const char* relative) {
    // A path join, not string sums: g++ 12 at -O2 misreads those as out of bounds for some
    // lengths of the checkout's path.
    std::ifstream in(std::filesystem::path(TARVEX_SOURCE_ROOT) / relative, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an error, so the caller checks for
    // that before comparing.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EmbeddedFile, HoldsTheBytesOfEachListedFile) {
    struct Case {
        const char* name;
        const char* source;
    };
    constexpr Case kCases[] = {
        {"typescript/typescript.js", "node_modules/typescript/lib/typescript.js"},
        {"typescript/lib/lib.es5.d.ts", "node_modules/typescript/lib/lib.es5.d.ts"},
        {"polyfill/core-js.js", "node_modules/core-js-bundle/minified.js"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto contents = embedded_file(c.name);
        ASSERT_TRUE(contents.has_value());
        const std::string expected = read_source_file(c.source);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(contents->size(), expected.size());
        EXPECT_TRUE(*contents == expected);
        // Reads one past the reported size: a zero byte must follow the contents there without
        // being counted in them.
        EXPECT_EQ(contents->data()[contents->size()], '\0');
    }
}

TEST(EmbeddedFile, UnknownNamesAreAbsent) {
    // A prefix or a name one letter short must not match.
    for (const char* name : {"", "typescript", "typescript/typescript.j", "typescript/lib/"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(embedded_file(name).has_value());
    }
}

TEST(EmbeddedFile, ListsAllTypescriptLibFiles) {
    int libs = 0;
    for (const EmbeddedFile& file : embedded_files()) {
        if (file.name.starts_with("typescript/lib/lib.") && file.name.ends_with(".d.ts")) ++libs;
        EXPECT_EQ(embedded_file(file.name), file.contents);
    }
    // TypeScript 5.6.3 ships 91 standard lib files.
    EXPECT_EQ(libs, 91);
}

} // namespace
} // namespace tarvex_jsrt::embedded
