/*
 * Parses small source maps and checks where generated positions lead, and which malformed maps are
 * refused with which message. Mapping fields are deltas in Base64 VLQ counted from 0, while
 * lookups take and return positions counted from 1.
 */
#include "event_loop/source_map.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_jsrt::event_loop {
namespace {

using tarvex_testing::HasError;

TEST(SourceMap, LeadsGeneratedPositionsToTheNearestEarlierMapping) {
    // Line 1: column 0 -> a.ts 1:0 and column 6 -> a.ts 1:10. Line 2: column 2 -> b.ts 4:4.
    // Line 3 has no mapping.
    auto map = SourceMap::parse(R"({"version": 3, "sourceRoot": "file:///src/",
        "sources": ["a.ts", "b.ts"], "names": [], "mappings": "AAAA,MAAU;ECGN;"})");
    ASSERT_TRUE(map) << map.error().full_text();
    struct Case {
        int line;
        int column;
        std::string expected;
    };
    const Case kCases[] = {
        {1, 1, "file:///src/a.ts:1:1"},
        {1, 6, "file:///src/a.ts:1:1"},
        {1, 7, "file:///src/a.ts:1:11"},
        {1, 90, "file:///src/a.ts:1:11"},
        {2, 1, "none"},
        {2, 3, "file:///src/b.ts:4:5"},
        {3, 1, "none"},
        {9, 1, "none"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
        auto original = map->original(c.line, c.column);
        EXPECT_EQ(original ? original->source + ":" + std::to_string(original->line) + ":" +
                                 std::to_string(original->column)
                           : "none",
                  c.expected);
    }
}

TEST(SourceMap, RefusesMalformedMaps) {
    EXPECT_THAT(SourceMap::parse("[]"), HasError("malformed source map: not an object"));
    EXPECT_THAT(SourceMap::parse(R"({"sources": []})"), HasError("no mappings"));
    EXPECT_THAT(SourceMap::parse(R"({"mappings": "A!AA"})"), HasError("bad segment"));
    // A segment has 1, 4 or 5 fields, so two are refused.
    EXPECT_THAT(SourceMap::parse(R"({"mappings": "AA"})"), HasError("bad segment"));
    // D decodes to -1, which would put the original column below 0.
    EXPECT_THAT(SourceMap::parse(R"({"mappings": "AAAD"})"), HasError("negative position"));
    EXPECT_THAT(SourceMap::parse("{"), HasError("malformed source map"));
}

} // namespace
} // namespace tarvex_jsrt::event_loop
