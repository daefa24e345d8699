/*
 * Checks how PaneRegistry hands out panes: split() creates a pane or finds the one its owner
 * already has under that name, and the other calls look panes up, list, close or sweep them. Names
 * belong to an owner and are compared without regard to case, while the main pane is shared by all
 * owners. The helpers split_ok() and split_error() wrap split(), so a successful call to either
 * may leave a new pane in the registry.
 */
#include "session/runtime/pane_registry.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_core::session::runtime {
namespace {

// Two different owners, one default and one with a pair of names, used to show where panes are
// kept apart and where they count together.
const PaneOwner kUser{};
const PaneOwner kAcme{std::pair{SharedText("acme"), SharedText("tools")}};

// A failed split is reported with its error text, but the helper must return something, so the
// caller goes on with a default SplitOutcome.
SplitOutcome split_ok(PaneRegistry& panes, const PaneOwner& owner, std::string_view name,
                      PaneKind kind = PaneKind::Terminal,
                      std::optional<TitleBarSpec> title_bar = std::nullopt) {
    auto outcome = panes.split(owner, name, kind, title_bar);
    EXPECT_TRUE(outcome.has_value()) << (outcome ? "" : pane_error_display(outcome.error()));
    return outcome.value_or(SplitOutcome{});
}

// Returns "ok" on success, so that a table of cases can compare good and bad names in the same
// way.
std::string split_error(PaneRegistry& panes, std::string_view name,
                        PaneKind kind = PaneKind::Terminal) {
    auto outcome = panes.split(kUser, name, kind, std::nullopt);
    return outcome ? "ok" : pane_error_display(outcome.error());
}

// The main pane exists from the start, so created is false and its stored spelling is returned.
// The error, in contrast, quotes the name as the caller wrote it.
TEST(PaneRegistry, MainInAnyCaseIsPaneZeroForEveryOwner) {
    PaneRegistry panes;
    const SplitOutcome main = split_ok(panes, kAcme, "MaIn");
    EXPECT_EQ(main.pane.id, 0);
    EXPECT_EQ(main.pane.name, "main");
    EXPECT_FALSE(main.created);
    EXPECT_EQ(split_error(panes, "MAIN", PaneKind::Widgets),
              "pane 'MAIN' already exists with a different kind");
}

TEST(PaneRegistry, ChecksNames) {
    PaneRegistry panes;
    // Each of the 64 characters takes two bytes in UTF-8, so accepting this name shows that the
    // limit counts characters, not the 128 bytes.
    std::string sixty_four;
    for (int i = 0; i < 64; ++i)
        sixty_four += "\u00e9";
    struct Case {
        std::string name;
        std::string expected;
    };
    // U+0085 is a control character outside ASCII, so a check for low byte values alone would let
    // it through. Reserved names are refused in any case.
    const Case cases[] = {
        {"", "invalid pane name: name is empty"},
        {sixty_four, "ok"},
        {sixty_four + "x", "invalid pane name: name is longer than 64 characters"},
        {"a\tb", "invalid pane name: name contains control characters"},
        {"a\u0085b", "invalid pane name: name contains control characters"},
        {"Then", "'Then' is a reserved pane name"},
        {"LIST", "'LIST' is a reserved pane name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_error(panes, c.name), c.expected);
    }
}

TEST(PaneRegistry, NamesFoldPerOwnerAndKeepTheirFirstSpelling) {
    PaneRegistry panes;
    const SplitOutcome chat = split_ok(panes, kUser, "Chat");
    EXPECT_TRUE(chat.created);
    const SplitOutcome again = split_ok(panes, kUser, "CHAT");
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.pane.id, chat.pane.id);
    EXPECT_EQ(again.pane.name, "Chat");
    // Full Unicode folding, not ASCII only.
    EXPECT_EQ(split_ok(panes, kUser, "\u00c9T\u00c9").pane.id,
              split_ok(panes, kUser, "\u00e9t\u00e9").pane.id);

    // The same name under another owner is a separate pane, with its own id and its own name id.
    const SplitOutcome other = split_ok(panes, kAcme, "chat");
    EXPECT_TRUE(other.created);
    EXPECT_NE(other.pane.id, chat.pane.id);
    EXPECT_NE(other.pane.name_id, chat.pane.name_id);
    EXPECT_EQ(split_error(panes, "chat", PaneKind::Widgets),
              "pane 'chat' already exists with a different kind");

    // The main pane and this owner's own "chat"; the user's panes are not listed.
    ASSERT_EQ(panes.list(kAcme).size(), 2u);
    EXPECT_EQ(panes.list(kAcme)[1].id, other.pane.id);
    EXPECT_EQ(panes.resolve(kUser, "cHaT")->id, chat.pane.id);
    EXPECT_EQ(panes.resolve_name_id(other.pane.name_id)->id, other.pane.id);
}

// The cap is for the session, not per owner: the panes alternate between two owners, eight each,
// and the next one is refused.
TEST(PaneRegistry, CapsNonMainPanesAtSixteen) {
    PaneRegistry panes;
    for (int i = 0; i < 16; ++i)
        split_ok(panes, i % 2 == 0 ? kUser : kAcme, "pane" + std::to_string(i));
    EXPECT_EQ(split_error(panes, "one more"),
              "pane cap exceeded: at most 16 non-main panes per session");
    // Splitting an existing pane adds none, so it must work even when the cap is reached.
    EXPECT_TRUE(panes.split(kUser, "pane0", PaneKind::Terminal, std::nullopt).has_value());
}

TEST(PaneRegistry, CloseKeepsTheNameIdAndNeverReusesPaneIds) {
    PaneRegistry panes;
    const SplitOutcome chat = split_ok(panes, kUser, "chat");
    EXPECT_EQ(panes.close(kUser, "CHAT"), chat.pane.id);
    // While the pane is closed its name id leads nowhere, although the registry still remembers it
    // for the name.
    EXPECT_FALSE(panes.resolve_name_id(chat.pane.name_id));
    EXPECT_EQ(pane_error_display(panes.close(kUser, "chat").error()), "no pane named 'chat'");
    EXPECT_EQ(pane_error_display(panes.close(kUser, "Main").error()),
              "the main pane cannot be closed");

    // The name id belongs to the name and comes back, but the pane id is new and higher, so an old
    // pane id can't come to mean the reopened pane.
    const SplitOutcome reopened = split_ok(panes, kUser, "chat");
    EXPECT_EQ(reopened.pane.name_id, chat.pane.name_id);
    EXPECT_GT(reopened.pane.id, chat.pane.id);
}

TEST(PaneRegistry, TitleBarChangeIsReportedOnce) {
    PaneRegistry panes;
    split_ok(panes, kUser, "chat");
    EXPECT_TRUE(
        split_ok(panes, kUser, "chat", PaneKind::Terminal, TitleBarSpec::AlwaysShow).changed);
    EXPECT_FALSE(
        split_ok(panes, kUser, "chat", PaneKind::Terminal, TitleBarSpec::AlwaysShow).changed);
    // Leaving out the title bar keeps the current setting; it does not reset it and does not count
    // as a change.
    const SplitOutcome kept = split_ok(panes, kUser, "chat");
    EXPECT_FALSE(kept.changed);
    EXPECT_EQ(kept.pane.title_bar, TitleBarSpec::AlwaysShow);
}

TEST(PaneRegistry, SweepRemovesPanesNotSplitAgainSinceTheReload) {
    PaneRegistry panes;
    std::vector<PaneId> ids;
    for (std::string_view name : {"a", "b", "c", "d"})
        ids.push_back(split_ok(panes, kUser, name).pane.id);
    // No reload has begun, so every pane still counts as claimed and none is swept.
    EXPECT_TRUE(panes.sweep_unclaimed().empty());

    panes.raise_claim_generation();
    // Splitting again renews the claim and keeps the pane and its id, so it survives the sweep.
    EXPECT_EQ(split_ok(panes, kUser, "c").pane.id, ids[2]);
    // The removed ids come back in the order the panes were created.
    EXPECT_EQ(panes.sweep_unclaimed(), (std::vector<PaneId>{ids[0], ids[1], ids[3]}));
    EXPECT_TRUE(panes.resolve(kUser, "c"));
    EXPECT_FALSE(panes.resolve(kUser, "a"));
    // The main pane needs no claim: it was not split again and is still there.
    EXPECT_TRUE(panes.resolve(kUser, "main"));
}

} // namespace
} // namespace tarvex_core::session::runtime
