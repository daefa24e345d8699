/*
 * Checks how a file name or URL decides the media type, and which types go through the compiler.
 */
#include "typescript/media_type.hpp"

#include <gtest/gtest.h>

namespace tarvex_jsrt::typescript {
namespace {

TEST(MediaType, ComesFromTheNamesExtension) {
    struct Case {
        const char* name;
        MediaType expected;
    };
    // A query or fragment is cut from a URL, but '#' in a plain file name is part of the name, as
    // in name#1.ts. Only the last path segment counts, a leading dot starts no extension, and case
    // matters. Whatever is not recognised falls back to JavaScript.
    constexpr Case kCases[] = {
        {"main.ts", MediaType::TypeScript},
        {"file:///home/me/view.tsx", MediaType::Tsx},
        {"lib.mts", MediaType::Mts},
        {"lib.cts", MediaType::Cts},
        {"types.d.ts", MediaType::Dts},
        {"types.d.mts", MediaType::Dts},
        {"widget.jsx", MediaType::Jsx},
        {"data.json", MediaType::Json},
        {"plain.js", MediaType::JavaScript},
        {"https://example.com/mod.ts?v=2#top", MediaType::TypeScript},
        {"https://example.com/mod", MediaType::JavaScript},
        {"/folder.ts/readme", MediaType::JavaScript},
        {"name#1.ts", MediaType::TypeScript},
        {".ts", MediaType::JavaScript},
        {"MAIN.TS", MediaType::JavaScript},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(media_type_from_name(c.name), c.expected);
    }
}

// The two lists must cover every media type between them, so a new type belongs in one of them.
TEST(MediaType, OnlyJavaScriptAndJsonSkipTheCompiler) {
    for (MediaType type : {MediaType::JavaScript, MediaType::Json}) {
        EXPECT_FALSE(needs_transpile(type));
    }
    for (MediaType type : {MediaType::Jsx, MediaType::TypeScript, MediaType::Mts, MediaType::Cts,
                           MediaType::Dts, MediaType::Tsx}) {
        EXPECT_TRUE(needs_transpile(type));
        // The compiler picks the dialect from this name, so it must say the same type.
        EXPECT_EQ(media_type_from_name(compile_name(type)), type);
    }
}

} // namespace
} // namespace tarvex_jsrt::typescript
