/*
 * Checks how command text is cut into pieces: first at line feeds, then at a separator within each
 * line. Empty pieces are kept, so the number of pieces is one more than the number of cuts.
 * Carriage returns, quotes, brackets and spaces get no special treatment.
 */
#include "session/runtime/automation/command_pieces.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime::automation {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(CollectCommandPieces, CutsAtLineFeedsThenAtTheSeparator) {
    struct Case {
        std::string_view text;
        std::string_view separator;
        Pieces pieces;
    };
    const Case kCases[] = {
        {"look", ";", {"look"}},
        {"", ";", {""}},
        {"n;e;;s", ";", {"n", "e", "", "s"}},
        {";n;", ";", {"", "n", ""}},
        {"n\ne", ";", {"n", "e"}},
        {"n\n", ";", {"n", ""}},
        {"\n\n", ";", {"", "", ""}},
        // The separator is sought within each line only.
        {"a;\n;b", ";", {"a", "", "", "b"}},
        {"a\r\nb\r\n", ";", {"a\r", "b\r", ""}},
        // Leftmost, non-overlapping: the piece after ";;;" starts with the third ";".
        {"a;;;b", ";;", {"a", ";b"}},
        {"say \"x;y\";(a;b)", ";", {"say \"x", "y\"", "(a", "b)"}},
        {"  n ; e  ", ";", {"  n ", " e  "}},
        {"kill orc&&loot", "&&", {"kill orc", "loot"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(collect_command_pieces(c.text, c.separator), c.pieces);
    }
}

TEST(SplitInputCommands, EmptySeparatorCutsAtLineFeedsOnly) {
    // With no separator the semicolons stay in the text, and the line feed makes the one cut; the
    // same text with ";" gives four pieces, the last one empty.
    EXPECT_EQ(split_input_commands("n;e\ns;", ""), (Pieces{"n;e", "s;"}));
    EXPECT_EQ(split_input_commands("n;e\ns;", ";"), (Pieces{"n", "e", "s", ""}));
    EXPECT_EQ(split_input_commands("", ""), (Pieces{""}));
}

TEST(CollectCommandPieces, PiecesPointIntoTheText) {
    const std::string_view text = "ab;cd";
    const Pieces pieces = collect_command_pieces(text, ";");
    ASSERT_EQ(pieces.size(), 2u);
    // The second piece starts after "ab;", at offset 3 of the same buffer: pieces are views, so
    // the text must outlive them.
    EXPECT_EQ(pieces[1].data(), text.data() + 3);
}

} // namespace
} // namespace tarvex_core::session::runtime::automation
