#include "components/session_input/completion.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace tarvex_ui::components::session_input {
namespace {

TEST(Completion, CandidatesOfOneLine) {
    struct Case {
        const char* prefix;
        const char* line;
        std::unordered_set<std::string> offered;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        // The possessive goes, the line's case stays.
        {"mer", "Merchant's stall opens.", {}, "Merchant"},
        {"mer", "Merchant\u2019S stall", {}, "Merchant"},
        // A prefix with an apostrophe keeps it.
        {"hunter'", "the hunter's bow", {}, "hunter's"},
        // No separator in the prefix: the word is cut at the full stop.
        {"ga", "go north.gate now", {}, "gate"},
        // A separator in the prefix: brackets trimmed, the word tested whole.
        {"north.g", "(north.gate)", {}, "north.gate"},
        {"sil", "Silver and Silk", {"Silver"}, "Silk"},
        {"-", "-- -- --", {}, std::nullopt},
        {"sword", "a Sword", {}, "Sword"},
        // Dashes and the right single quote belong to words; no-break spaces split them.
        {"nor", "go north-east\u00a0now", {}, "north-east"},
        // Full lower-casing: a capital sigma at a word's end becomes the final sigma.
        {"ὀδυσσεύς", "ὈΔΥΣΣΕΎΣ sails", {}, "ὈΔΥΣΣΕΎΣ"},
        {"zzz", "nothing here", {}, std::nullopt},
        // Where the bytes stop being ASCII the full rules decide.
        {"caf", "a Caf\u00e9 here", {}, "Caf\u00e9"},
        {"caf\u00e9", "CAF\u00c9 open", {}, "CAF\u00c9"},
        {"k", "the \u212aelvin scale", {}, "\u212aelvin"},
        {"swordsman", "a Sword", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix + std::string(" in ") + c.line);
        EXPECT_EQ(completion_candidate_in_line(c.line, completion_query(c.prefix), c.offered),
                  c.found);
    }
}

TEST(Completion, SearchesTheNewestThousandRowsOnly) {
    const auto buffer_with_candidate_at = [](std::size_t rows_newer) {
        terminal_buffer::TerminalBuffer buffer = terminal_buffer::terminal_buffer_new(5000);
        const auto push = [&](std::string text) {
            terminal_buffer::terminal_buffer_push(
                buffer, std::make_shared<const tarvex_core::session::StyledLine>(
                            tarvex_core::session::StyledLine{.text = std::move(text)}));
            terminal_buffer::end_line(buffer);
        };
        push("an old dragon");
        for (std::size_t i = 0; i < rows_newer; ++i) {
            push("the wind blows");
        }
        return buffer;
    };
    const CompletionQuery query = completion_query("dra");
    EXPECT_EQ(find_completion(buffer_with_candidate_at(kCompletionRowLimit - 1), query, {}),
              "dragon");
    EXPECT_EQ(find_completion(buffer_with_candidate_at(kCompletionRowLimit), query, {}),
              std::nullopt);
}

} // namespace
} // namespace tarvex_ui::components::session_input
