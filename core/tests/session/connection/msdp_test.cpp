/*
 * Feeds hand-built MSDP payloads to the reader and compares what comes out, mostly as JSON text.
 * `cat` joins marker bytes and text into a payload, `msdp_read_variables` turns it into named
 * values, and `msdp_json_text` makes each value easy to compare. The tables of cases cover
 * ordinary and malformed input; the later tests cover the cursor, the nesting limit, repeated
 * names in a large table and random bytes.
 */
#include "session/connection/msdp.hpp"

#include "session/connection/limits.hpp"
#include "terminal_text/utf8_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tarvex_core::session::connection {

using tarvex_platform::text::is_valid_utf8;
namespace {

// Kept as separate pieces because a hex escape takes in every hex digit after it: "\x02" written
// directly before "a" in one literal would be read as the single escape `\x02a`.
constexpr std::string_view kVar = "\x01";
constexpr std::string_view kVal = "\x02";
constexpr std::string_view kTableOpen = "\x03";
constexpr std::string_view kTableClose = "\x04";
constexpr std::string_view kArrayOpen = "\x05";
constexpr std::string_view kArrayClose = "\x06";

// A part given as a plain literal ends at its first NUL, so the case with a NUL in its text passes
// a `std::string_view` with an explicit length of 6.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts)
        out += part;
    return out;
}

// Each top-level variable as "NAME=json".
std::vector<std::string> read(std::string_view payload) {
    std::vector<std::string> out;
    // The result stays a list in reading order, so a variable sent twice shows as two entries
    // instead of one replacing the other.
    for (const MsdpVariable& variable : msdp_read_variables(payload)) {
        out.push_back(variable.name + "=" + msdp_json_text(variable.value));
    }
    return out;
}

TEST(MsdpReadVariables, ReadsTextTablesAndArrays) {
    struct Case {
        std::string name;
        std::string payload;
        std::vector<std::string> variables;
    };
    // Repetition means something different at each level. A second value for one variable makes an
    // array, X=["a","b"]; a second member of the same name in a table replaces the first at its
    // old place, so a=1, b=x, a=2 gives {"a":"2","b":"x"}; a second top-level variable of the same
    // name is reported separately.
    const Case kCases[] = {
        {"nested tables",
         cat({kVar, "ROOM", kVal, kTableOpen, kVar,        "VNUM",     kVal, "14100",
              kVar, "NAME", kVal, "Hall",     kVar,        "EXITS",    kVal, kTableOpen,
              kVar, "n",    kVal, "14101",    kTableClose, kTableClose}),
         {R"(ROOM={"VNUM":"14100","NAME":"Hall","EXITS":{"n":"14101"}})"}},
        {"array",
         cat({kVar, "REPORTABLE_VARIABLES", kVal, kArrayOpen, kVal, "ROOM", kVal, "AREA_NAME",
              kArrayClose}),
         {R"(REPORTABLE_VARIABLES=["ROOM","AREA_NAME"])"}},
        {"several values", cat({kVar, "X", kVal, "a", kVal, "b"}), {R"(X=["a","b"])"}},
        {"no value", cat({kVar, "X"}), {"X=null"}},
        {"value at the end", cat({kVar, "X", kVal}), {R"(X="")"}},
        {"empty first value", cat({kVar, "X", kVal, kVal, "b"}), {R"(X=["","b"])"}},
        {"repeated member replaced in place",
         cat({kVar, "T", kVal, kTableOpen, kVar, "a", kVal, "1", kVar, "b", kVal, "x", kVar, "a",
              kVal, "2", kTableClose}),
         {R"(T={"a":"2","b":"x"})"}},
        {"cut-off table and array keep what was read",
         cat({kVar, "T", kVal, kTableOpen, kVar, "a", kVal, kArrayOpen, kVal, "1"}),
         {R"(T={"a":["1"]})"}},
        {"stray bytes inside are skipped",
         cat({kVar, "T", kVal, kTableOpen, "junk", kVal, kVar, "a", kVal,       "1", kTableClose,
              kVar, "U", kVal, kArrayOpen, "x",    kVar, kVal, "2", kArrayClose}),
         {R"(T={"a":"1"})", R"(U=["2"])"}},
        {"bytes before the first variable are ignored",
         cat({"noise", kVal, kVar, "A", kVal, "x"}),
         {R"(A="x")"}},
        {"reading stops at a stray byte",
         cat({kVar, "A", kVal, "x", kTableClose, kVar, "B", kVal, "y"}),
         {R"(A="x")"}},
        {"same variable twice",
         cat({kVar, "A", kVal, "1", kVar, "A", kVal, "2"}),
         {R"(A="1")", R"(A="2")"}},
        {"dots stay in one name", cat({kVar, "ROOM.NAME", kVal, "x"}), {R"(ROOM.NAME="x")"}},
        {"invalid utf8 replaced",
         cat({kVar, "R\xFF", kVal, "caf\xC3"}),
         {"R\xEF\xBF\xBD=\"caf\xEF\xBF\xBD\""}},
        {"numbers stay text and other bytes belong to text",
         cat({kVar, "N", kVal, std::string_view("1\0\"\\\n\x7F", 6)}),
         {"N=\"1\\u0000\\\"\\\\\\n\x7F\""}},
        {"empty top-level name dropped, empty member name kept",
         cat({kVar, kVal, "x", kVar, "T", kVal, kTableOpen, kVar, kVal, "y", kTableClose}),
         {R"(T={"":"y"})"}},
        {"no variable at all", cat({kVal, "x"}), {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.payload), c.variables);
    }
}

TEST(MsdpReadText, StopsOnTheControlByte) {
    const std::string payload = cat({"ab", kVal, "c"});
    MsdpCursor cursor{payload};
    EXPECT_EQ(msdp_read_text(cursor), "ab");
    EXPECT_EQ(cursor.position, 2u);
    // Reading again while on a control byte gives empty text and does not move, so a caller has to
    // step over that byte itself. Parsing a value from here also gives empty text, the same rule
    // that turns two value markers in a row into an empty first value.
    EXPECT_EQ(msdp_read_text(cursor), "");
    EXPECT_EQ(cursor.position, 2u);
    const MsdpValue value = parse_msdp_value(cursor);
    EXPECT_EQ(value, MsdpValue{std::string()});
}

TEST(MsdpReadVariables, SkipsNestingBeyondTheLimit) {
    std::string payload = cat({kVar, "DEEP", kVal});
    // Each round opens an array and starts a value in it, which puts "bottom" ten levels past the
    // limit. The skipped part must be consumed up to its matching close bytes: a leftover close
    // would be a stray byte, which ends reading, and NEXT would be lost.
    for (std::size_t i = 0; i < kMaxMsdpNestingDepth + 10; ++i)
        payload += cat({kArrayOpen, kVal});
    payload += "bottom";
    for (std::size_t i = 0; i < kMaxMsdpNestingDepth + 10; ++i)
        payload += kArrayClose;
    payload += cat({kVar, "NEXT", kVal, "n"});
    const std::vector<MsdpVariable> variables = msdp_read_variables(payload);
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[1].name, "NEXT");
    const std::string json = msdp_json_text(variables[0].value);
    // The levels within the limit survive, and everything deeper shrinks to one null inside the
    // innermost array.
    EXPECT_EQ(json, std::string(kMaxMsdpNestingDepth, '[') + "null" +
                        std::string(kMaxMsdpNestingDepth, ']'));
}

// A member with two values is an array of them: each table of this chain is two levels.
TEST(MsdpReadVariables, SeveralValuesCountAsAnArrayAgainstTheLimit) {
    constexpr std::size_t kLevels = kMaxMsdpNestingDepth;
    std::string payload = cat({kVar, "DEEP", kVal});
    // Only the tables are opened here; the loop after "bottom" gives each `m` its second value
    // just before closing its table. A table counts once and the array around its two values once
    // more, so this chain asks for twice the allowed depth.
    for (std::size_t i = 0; i < kLevels; ++i)
        payload += cat({kTableOpen, kVar, "m", kVal});
    payload += "bottom";
    for (std::size_t i = 0; i < kLevels; ++i)
        payload += cat({kVal, "second", kTableClose});
    const std::vector<MsdpVariable> variables = msdp_read_variables(payload);
    ASSERT_EQ(variables.size(), 1u);
    const std::string json = msdp_json_text(variables[0].value);
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (const char c : json) {
        // Counting brackets is enough because none of the names or texts in this payload contain
        // one.
        if (c == '{' || c == '[') deepest = std::max(deepest, ++depth);
        if (c == '}' || c == ']') --depth;
    }
    EXPECT_EQ(deepest, kMaxMsdpNestingDepth);
    EXPECT_TRUE(json.starts_with(R"({"m":[{"m":[)")) << json;
}

TEST(MsdpReadVariables, LargeTablesReplaceRepeatedNames) {
    std::string payload = cat({kVar, "T", kVal, kTableOpen});
    // Names 0 to 19 come round twice. The value 20 replaces 0 under "0" and 39 replaces 19 under
    // "19", so the table keeps 20 members in the order they first appeared.
    for (int i = 0; i < 40; ++i)
        payload += cat({kVar, std::to_string(i % 20), kVal, std::to_string(i)});
    payload += kTableClose;
    const std::vector<MsdpVariable> variables = msdp_read_variables(payload);
    ASSERT_EQ(variables.size(), 1u);
    const auto& table = std::get<MsdpTable>(variables[0].value.data);
    ASSERT_EQ(table.size(), 20u);
    EXPECT_EQ(table[0].name, "0");
    EXPECT_EQ(table[0].value, MsdpValue{std::string("20")});
    EXPECT_EQ(table[19].value, MsdpValue{std::string("39")});
}

TEST(MsdpReadVariables, RandomPayloadsNeverFail) {
    // The fixed seed gives the same payloads on every run, so a failure can be repeated.
    std::mt19937 random(3);
    for (int round = 0; round < 2000; ++round) {
        std::string payload;
        const int length = static_cast<int>(random() % 64);
        // Values 0 to 7 cover the six markers plus two bytes that belong to text, so nearly every
        // payload is badly nested or cut off.
        for (int i = 0; i < length; ++i)
            payload += static_cast<char>(random() % 8);
        for (const MsdpVariable& variable : msdp_read_variables(payload)) {
            ASSERT_FALSE(variable.name.empty());
            ASSERT_TRUE(is_valid_utf8(msdp_json_text(variable.value)));
        }
    }
}

} // namespace
} // namespace tarvex_core::session::connection
