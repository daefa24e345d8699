/*
 * Runs an alias or trigger page's patterns against a sample line and checks the verdict, its
 * detail and the status of each row. All of these are results stored in page.checks by
 * refresh_checks, which has to be called again after a pattern, a row or the sample changes. The
 * verdict judges the page as a whole, while the row statuses judge each pattern alone.
 */
#include "windows/automations/item_editor/pattern_checks.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations::item_editor {
namespace {

ItemEditorPage alias_page(std::string pattern) {
    return ItemEditorPage{.fields = AliasFields{std::move(pattern)}};
}

ItemEditorPage trigger_page(std::vector<PatternRow> rows) {
    return ItemEditorPage{.fields = TriggerFields{std::move(rows)}};
}

// "kill goblin" fails because the pattern wants a blank right after the k. An empty pattern or an
// empty command gets a prompt in place of a verdict.
TEST(PatternChecks, AnAliasIsTestedAgainstACommand) {
    struct Case {
        std::string pattern;
        std::string sample;
        std::string verdict;
        StatusKind kind;
    };
    const Case kCases[] = {
        {"^k (.+)$", "k goblin", "Matches", StatusKind::Ok},
        {"^k (.+)$", "kill goblin", "No match", StatusKind::Inactive},
        {"(", "k goblin", "Invalid pattern", StatusKind::Error},
        {"^k", "", "Enter a command", StatusKind::Inactive},
        {"", "k goblin", "Enter a pattern", StatusKind::Inactive},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern + " / " + c.sample);
        ItemEditorPage page = alias_page(c.pattern);
        refresh_checks(page, c.sample);
        EXPECT_EQ(page.checks.verdict.text, c.verdict);
        EXPECT_EQ(page.checks.verdict.kind, c.kind);
    }
}

// A pattern that does not compile says why beside the verdict, and which trigger row it is
// when there are several; the reason follows the text as it is edited.
TEST(PatternChecks, ABrokenPatternGivesTheEnginesReason) {
    ItemEditorPage alias = alias_page("^(k [a-");
    refresh_checks(alias, "k goblin");
    EXPECT_EQ(alias.checks.verdict.text, "Invalid pattern");
    // The offset counts from zero and points to the end of the text: "^(k [a-" has seven
    // characters.
    EXPECT_EQ(alias.checks.verdict.detail, "missing terminating ] for character class at offset 7");
    // Closing the character class leaves the group open, so the reason must change with the edit.
    std::get<AliasFields>(alias.fields).pattern = "^(k [a-z]";
    refresh_checks(alias, "k goblin");
    EXPECT_NE(alias.checks.verdict.detail.find("missing closing parenthesis"), std::string::npos)
        << alias.checks.verdict.detail;
    std::get<AliasFields>(alias.fields).pattern = "^(k [a-z])";
    refresh_checks(alias, "k goblin");
    // A detail left over from the broken text would contradict the pattern, so a valid one clears
    // it.
    EXPECT_EQ(alias.checks.verdict.detail, "");

    ItemEditorPage trigger =
        trigger_page({{PatternKind::Match, "hurt"}, {PatternKind::AntiMatch, "(x"}});
    refresh_checks(trigger, "hurt");
    EXPECT_EQ(trigger.checks.verdict.text, "Invalid pattern");
    // Rows are numbered from one, so the broken second row is "Pattern 2". Only the start of the
    // reason is compared.
    EXPECT_TRUE(trigger.checks.verdict.detail.starts_with("Pattern 2: missing closing "))
        << trigger.checks.verdict.detail;
}

// Without a filled Match row there is nothing to fire on, so no rows, an empty row or a lone
// AntiMatch row all ask for input. A Match row that is not found settles the verdict before the
// broken row after it: goblin is missing from "hurt", so the result is "No match". When the first
// row is found, the broken one is reported.
TEST(PatternChecks, ATriggerWouldFireWhenEveryMatchRowIsFoundAndNoAntiMatchRowIs) {
    const PatternRow hurt{PatternKind::Match, "hurt"};
    const PatternRow bleeding{PatternKind::AntiMatch, "bleeding"};
    struct Case {
        std::vector<PatternRow> rows;
        std::string sample;
        std::string verdict;
    };
    const Case kCases[] = {
        {{hurt, bleeding}, "You are badly hurt and bleeding.", "No match"},
        {{hurt, bleeding}, "You are badly hurt.", "Would fire"},
        {{{PatternKind::Match, ""}}, "anything", "Enter a line"},
        {{}, "anything", "Enter a line"},
        {{hurt}, "", "No match"},
        {{bleeding}, "", "Enter a line"},
        {{{PatternKind::Match, "goblin"}, {PatternKind::Match, "("}}, "hurt", "No match"},
        {{hurt, {PatternKind::RawRegex, "("}}, "hurt", "Invalid pattern"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sample);
        ItemEditorPage page = trigger_page(c.rows);
        refresh_checks(page, c.sample);
        EXPECT_EQ(page.checks.verdict.text, c.verdict);
    }
}

// The AntiMatch row is Ok when its text is found, even though that would keep the trigger from
// firing. An empty row is Inactive and a broken one is Error.
TEST(PatternChecks, EachRowsDotSaysOnlyWhetherItsOwnPatternIsFound) {
    ItemEditorPage page = trigger_page({{PatternKind::Match, "hurt"},
                                        {PatternKind::Match, "goblin"},
                                        {PatternKind::AntiMatch, "hurt"},
                                        {PatternKind::Match, ""},
                                        {PatternKind::Match, "("}});
    refresh_checks(page, "You are badly hurt and bleeding.");
    EXPECT_EQ(page.checks.row_status,
              (std::vector<StatusKind>{StatusKind::Ok, StatusKind::Inactive, StatusKind::Ok,
                                       StatusKind::Inactive, StatusKind::Error}));
    // One broken row among five is enough to set this.
    EXPECT_TRUE(page.checks.invalid_row);

    // Removing a row lines the checks up with the rows left.
    auto& rows = std::get<TriggerFields>(page.fields).rows;
    // Drops the goblin row, so the next refresh must return four statuses where there were five,
    // with the AntiMatch row now second.
    rows.erase(rows.begin() + 1);
    refresh_checks(page, "goblin hurt");
    EXPECT_EQ(page.checks.row_status,
              (std::vector<StatusKind>{StatusKind::Ok, StatusKind::Ok, StatusKind::Inactive,
                                       StatusKind::Error}));
}

} // namespace
} // namespace tarvex_ui::windows::automations::item_editor
