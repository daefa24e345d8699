/*
 * Exercises the registry that keeps triggers and aliases in ordered lists, together with what has
 * to stay in step with them: an index from owner and name to list position, a mirror of patterns
 * and enabled flags, queued catalogue notices, a dirty flag and the shared raw capture cell. Tests
 * make a change through the registry functions and then compare these views with each other. Where
 * a test is about the effects of one change, it first clears the flag or the queue, because the
 * inserts that set the scene leave their own marks there.
 */
#include "session/runtime/automation/automation_registry.hpp"

#include "session/runtime/automation/automation_test_support.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::automation {
namespace {

using namespace testing_support;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using Names = std::vector<std::string>;

// A failed assertion here returns from this helper only: the calling test is marked as failed but
// carries on with its next line.
void insert(AutomationRegistry& registry, const TriggerPayload& payload) {
    ASSERT_THAT(registry_insert_trigger(registry, payload), IsOk());
}

TEST(AutomationRegistry, UpsertNoticeJoinsAllSourcesAndMirrorKeepsTheFirstPattern) {
    AutomationRegistry registry = make_registry();
    // Notices are queued only while this is set, so it has to come before the inserts. The package
    // owner matters as well, since changes to the user's own automations queue none.
    registry.notices_enabled = true;
    TriggerPayload both = trigger_payload("t", texts({"a", "b(c)"}), "x", package_owner());
    both.raw_patterns = texts({"x"});
    insert(registry, both);
    TriggerPayload raw_only = trigger_payload("r", nullptr, "y", package_owner());
    raw_only.raw_patterns = texts({"^\\e"});
    insert(registry, raw_only);

    ASSERT_EQ(registry.pending_notices.size(), 2u);
    const auto& upsert = std::get<CatalogueNotice::Upsert>(registry.pending_notices[0].value);
    // Plain patterns come first in their order, then the raw ones, all joined with " | ": "a" and
    // "b(c)" from the patterns, "x" from the raw patterns.
    EXPECT_EQ(upsert.patterns, "a | b(c) | x");
    EXPECT_EQ(upsert.name, "t");
    EXPECT_EQ(upsert.kind, AutomationKind::Trigger);
    EXPECT_EQ(std::get<CatalogueNotice::TextBody>(upsert.body).text, "x");
    const auto entry = [&](std::string_view name) {
        return mirror_find(registry_mirror(registry), AutomationKind::Trigger, package_owner(),
                           name);
    };
    EXPECT_EQ(entry("t"), (MirrorEntry{.pattern = "a", .enabled = true}));
    // The mirror takes its pattern from the plain ones only, so a trigger with nothing but a raw
    // pattern shows an empty string there.
    EXPECT_EQ(entry("r"), (MirrorEntry{.pattern = "", .enabled = true}));
}

TEST(AutomationRegistry, ReplacingKeepsTheTurnAndRestartsTheCounts) {
    AutomationRegistry registry = make_registry();
    for (const char* name : {"a", "b", "c"})
        insert(registry, trigger_payload(name, texts({"x"}), ""));
    // Counts other than zero, so that the reset made by the replacement can be seen.
    registry.triggers[1].fire_count = 4;
    registry.triggers[1].line_count = 2;
    insert(registry, trigger_payload("b", texts({"y"}), "new"));

    // The new "b" takes over slot 1 instead of going to the end, so replacing a trigger does not
    // change its place among the others.
    EXPECT_EQ(names_of(registry.triggers), (Names{"a", "b", "c"}));
    EXPECT_EQ(registry.triggers[1].fire_count, 0u);
    EXPECT_EQ(registry.triggers[1].line_count, 0u);
    EXPECT_EQ(registry.triggers[1].patterns[0].source(), "y");
    EXPECT_EQ(
        mirror_find(registry_mirror(registry), AutomationKind::Trigger, user_owner(), "b")->pattern,
        "y");
}

TEST(AutomationRegistry, OwnerKindAndNameTogetherNameAnAutomation) {
    AutomationRegistry registry = make_registry();
    insert(registry, trigger_payload("same", texts({"x"}), ""));
    insert(registry, trigger_payload("same", texts({"x"}), "", package_owner()));
    // This alias shares both owner and name with the first trigger. The kind keeps them apart, so
    // neither replaces the other.
    ASSERT_THAT(
        registry_add_text_alias(registry, alias_payload("same", texts({"x"})), SharedText()),
        IsOk());
    AutomationOwner module_owner{
        .creator = {tarvex_records::automations::Creator::Module{"./m.ts"}}};
    insert(registry, trigger_payload("same", texts({"x"}), "", module_owner));

    EXPECT_EQ(registry.triggers.size(), 3u);
    EXPECT_EQ(registry.aliases.size(), 1u);
    // The module's trigger was the third one inserted, so the lookup must give slot 2 and not one
    // of its two namesakes.
    EXPECT_EQ(registry_find(registry, AutomationKind::Trigger, module_owner, "same"),
              &registry.triggers[2]);
    EXPECT_FALSE(automation_owner_eq(user_owner(), module_owner));
}

TEST(AutomationRegistry, PatternThatDoesNotCompileChangesNothing) {
    AutomationRegistry registry = make_registry();
    registry.notices_enabled = true;
    insert(registry, trigger_payload("keep", texts({"x"}), "", package_owner()));
    // The insert above left its own flag and notice; with both cleared, whatever shows up below
    // comes from a failed insert.
    registry.triggers_dirty = false;
    registry.pending_notices.clear();

    struct Case {
        const char* what;
        TriggerPayload payload;
    };
    // In each case a valid pattern precedes the bad one, so an insert that stored patterns while
    // still compiling them would leave a half-made trigger. The first case reuses the name "keep":
    // a failed replacement has to leave the old trigger with its pattern "x".
    std::vector<Case> cases = {
        {"second pattern", trigger_payload("keep", texts({"ok", "(bad"}), "", package_owner())},
        {"raw pattern", trigger_payload("new", texts({"ok"}), "", package_owner())},
        {"anti-pattern", trigger_payload("new", texts({"ok"}), "", package_owner())},
    };
    // Both bounds run backwards, z before a and 2 above 1, which makes these patterns fail to
    // compile.
    cases[1].payload.raw_patterns = texts({"[z-a]"});
    cases[2].payload.anti_patterns = texts({"ok", "a{2,1}"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(registry_insert_trigger(registry, c.payload).has_value());
        EXPECT_EQ(names_of(registry.triggers), (Names{"keep"}));
        EXPECT_EQ(registry.triggers[0].patterns[0].source(), "x");
        // One entry means that "new" was not added to the mirror and "keep" was not dropped from
        // it.
        EXPECT_EQ(registry_mirror(registry).triggers.at(package_owner()).size(), 1u);
        EXPECT_TRUE(registry.pending_notices.empty());
        EXPECT_FALSE(registry.triggers_dirty);
    }
    // Aliases follow the same rule, and the regex compiler's own message reaches the caller.
    EXPECT_THAT(
        registry_add_text_alias(registry, alias_payload("a", texts({"(bad"})), SharedText()),
        HasError("missing closing parenthesis"));
    EXPECT_TRUE(registry.aliases.empty());
}

TEST(AutomationRegistry, RemovingShiftsLaterAutomationsForwardAndReindexes) {
    AutomationRegistry registry = make_registry();
    for (const char* name : {"a", "b", "c"})
        insert(registry, trigger_payload(name, texts({"x"}), ""));
    registry_remove_trigger(registry, user_owner(), "a");

    EXPECT_EQ(names_of(registry.triggers), (Names{"b", "c"}));
    // The index holds list positions, so removing slot 0 has to move the later ones down: "b" from
    // 1 to 0 and "c" from 2 to 1. A stale position would make a lookup return the wrong trigger or
    // run past the end.
    EXPECT_EQ(registry.trigger_index.at(user_owner()).at("b"), 0u);
    EXPECT_EQ(registry.trigger_index.at(user_owner()).at("c"), 1u);
    EXPECT_FALSE(
        mirror_find(registry_mirror(registry), AutomationKind::Trigger, user_owner(), "a"));
    registry_remove_trigger(registry, user_owner(), "b");
    registry_remove_trigger(registry, user_owner(), "c");
    // The owner's table stays, empty.
    EXPECT_TRUE(registry_mirror(registry).triggers.at(user_owner()).empty());
}

TEST(AutomationRegistry, MirrorListsEachOwnersNamesSortedThroughEveryChange) {
    AutomationRegistry registry = make_registry();
    const auto listed = [&](const AutomationOwner& owner) {
        return registry_mirror(registry).triggers.at(owner).sorted_names();
    };
    for (const char* name : {"m", "b", "z", "a"})
        insert(registry, trigger_payload(name, texts({"x"}), ""));
    insert(registry, trigger_payload("q", texts({"x"}), "", package_owner()));
    EXPECT_EQ(listed(user_owner()), (Names{"a", "b", "m", "z"}));

    // A removal, an addition, a replacement and a disabling in turn. Only the first two change the
    // listing: "b" goes and "c" comes, while the replaced "z" and the disabled "m" stay listed.
    registry_remove_trigger(registry, user_owner(), "b");
    insert(registry, trigger_payload("c", texts({"x"}), ""));
    insert(registry, trigger_payload("z", texts({"y"}), ""));
    registry_set_trigger_enabled(registry, user_owner(), "m", false);
    EXPECT_EQ(listed(user_owner()), (Names{"a", "c", "m", "z"}));
    EXPECT_EQ(listed(package_owner()), (Names{"q"}));

    // Enough names to regrow the tables between listings, after the five triggers above.
    Names expected = listed(user_owner());
    // Names arrive from n299 down to n0, against the sorted order, and the listing is compared at
    // n200, n100 and n0. The order is that of strings, not numbers, so "n10" sorts before "n2".
    for (int n = 299; n >= 0; --n) {
        const std::string name = "n" + std::to_string(n);
        insert(registry, trigger_payload(name, texts({"x"}), ""));
        expected.push_back(name);
        if (n % 100 == 0) {
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(listed(user_owner()), expected);
        }
    }
    // Slots 0 to 4 hold the earlier triggers, n299 takes slot 5, and n150 comes 149 places later.
    // Finding it there shows that the index still holds after the growth.
    EXPECT_EQ(registry_find(registry, AutomationKind::Trigger, user_owner(), "n150"),
              &registry.triggers[5 + 149]);
}

// The mirror agrees with the lists: each live trigger's first pattern and flag, and per
// owner exactly the live names.
void expect_mirror_matches_triggers(AutomationRegistry& registry) {
    const AutomationMirror& mirror = registry_mirror(registry);
    std::size_t entries = 0;
    for (const auto& [owner, names] : mirror.triggers)
        entries += names.size();
    // The loop below looks up live triggers only and would miss an entry left over from a removed
    // one. Equal totals rule that out.
    EXPECT_EQ(entries, registry.triggers.size());
    for (const RuntimeAutomation& trigger : registry.triggers) {
        SCOPED_TRACE(trigger.name);
        EXPECT_EQ(mirror_find(mirror, AutomationKind::Trigger, trigger.owner(), trigger.name),
                  (MirrorEntry{.pattern = trigger.patterns.front().source(),
                               .enabled = trigger.enabled}));
    }
}

TEST(AutomationRegistry, MirrorAgreesWithTheListsWhetherReadAfterEachChangeOrOnlyAtTheEnd) {
    // The same changes run twice. In the second pass nothing reads the mirror until all twelve are
    // done, so a mirror brought up to date on reading must reach the same state as one read after
    // each step.
    for (const bool read_each_change : {true, false}) {
        SCOPED_TRACE(read_each_change ? "read after each change" : "read at the end");
        AutomationRegistry registry = make_registry();
        const auto step = [&](const auto& change) {
            change();
            if (read_each_change) expect_mirror_matches_triggers(registry);
        };
        for (const char* name : {"a", "b", "c"})
            step([&] { insert(registry, trigger_payload(name, texts({"x"}), "")); });
        step([&] { insert(registry, trigger_payload("p", texts({"x"}), "", package_owner())); });
        step([&] { registry_set_trigger_enabled(registry, user_owner(), "b", false); });
        step([&] { insert(registry, trigger_payload("a", texts({"y"}), "")); });
        step([&] { registry_remove_trigger(registry, user_owner(), "b"); });
        step([&] { insert(registry, trigger_payload("d", texts({"z"}), "")); });
        step([&] { registry_set_trigger_enabled(registry, user_owner(), "d", false); });
        // With "b" gone, "c" sits in slot 1 instead of 2, so replacing it also depends on the
        // index having been corrected.
        step([&] { insert(registry, trigger_payload("c", texts({"w"}), "")); });
        step([&] { registry_remove_trigger(registry, user_owner(), "a"); });
        // "b" was disabled and removed earlier. It comes back as a new trigger at the end of the
        // list, with "v" as its pattern, and nothing of the old entry may show through. The list
        // is now c, p, d, b.
        step([&] { insert(registry, trigger_payload("b", texts({"v"}), "")); });

        expect_mirror_matches_triggers(registry);
        EXPECT_EQ(registry_mirror(registry).triggers.at(user_owner()).sorted_names(),
                  (Names{"b", "c", "d"}));
        // Nothing touched "d" after it was disabled, so its flag has to survive the later changes
        // to its neighbours.
        EXPECT_FALSE(
            mirror_find(registry_mirror(registry), AutomationKind::Trigger, user_owner(), "d")
                ->enabled);
    }
}

TEST(AutomationRegistry, ChangesToMissingAutomationsDoNothing) {
    AutomationRegistry registry = make_registry();
    registry.notices_enabled = true;
    insert(registry, trigger_payload("t", texts({"x"}), "", package_owner()));
    registry.triggers_dirty = false;
    registry.pending_notices.clear();

    // Each call misses the one existing trigger by a different part of its key or kind: the name
    // here, the kind in the two alias calls, the owner in the call for the user.
    registry_remove_trigger(registry, package_owner(), "missing");
    registry_remove_alias(registry, package_owner(), "t");
    registry_set_trigger_enabled(registry, user_owner(), "t", false);
    registry_set_alias_enabled(registry, package_owner(), "t", false);

    EXPECT_EQ(names_of(registry.triggers), (Names{"t"}));
    EXPECT_TRUE(registry.triggers[0].enabled);
    EXPECT_TRUE(registry.pending_notices.empty());
    EXPECT_FALSE(registry.triggers_dirty);
}

TEST(AutomationRegistry, NoticesOnlyWhileHeardAndNeverForTheUser) {
    AutomationRegistry registry = make_registry();
    insert(registry, trigger_payload("unheard", texts({"x"}), "", package_owner()));
    EXPECT_TRUE(registry.pending_notices.empty());

    registry.notices_enabled = true;
    insert(registry, trigger_payload("user", texts({"x"}), ""));
    registry_set_trigger_enabled(registry, user_owner(), "user", false);
    registry_remove_trigger(registry, user_owner(), "user");
    // The queue is still empty after notices were turned on, which also shows that the earlier
    // insert of "unheard" is not announced late.
    EXPECT_TRUE(registry.pending_notices.empty());
    // The user's removal did take effect; it was only not announced.
    EXPECT_FALSE(
        mirror_find(registry_mirror(registry), AutomationKind::Trigger, user_owner(), "user"));

    ASSERT_THAT(registry_add_function_alias(registry,
                                            alias_payload("al", texts({"^k"}), package_owner()), 9,
                                            SharedText("(m) => {}")),
                IsOk());
    // The alias is disabled and then removed so that each kind of notice is queued once, in a
    // known order.
    registry_set_alias_enabled(registry, package_owner(), "al", false);
    registry_remove_alias(registry, package_owner(), "al");
    const tarvex_records::automations::Creator creator = package_owner().creator;
    // One notice per change, in the order made, without merging, although the alias is gone by the
    // end. The first still says enabled, because it describes the alias as it was when inserted.
    // Its body carries the source text; the 9 passed with it does not appear.
    const std::vector<CatalogueNotice> expected = {
        {CatalogueNotice::Upsert{.body = CatalogueNotice::FunctionBody{SharedText("(m) => {}")},
                                 .name = "al",
                                 .creator = creator,
                                 .patterns = SharedText("^k"),
                                 .enabled = true,
                                 .kind = AutomationKind::Alias}},
        {CatalogueNotice::EnabledChanged{
            .name = "al", .creator = creator, .enabled = false, .kind = AutomationKind::Alias}},
        {CatalogueNotice::Removed{.name = "al", .creator = creator, .kind = AutomationKind::Alias}},
    };
    EXPECT_EQ(registry.pending_notices, expected);
}

TEST(AutomationRegistry, DisablingUpdatesTheMirrorButLeavesTheMatchers) {
    AutomationRegistry registry = make_registry();
    insert(registry, trigger_payload("t", texts({"x"}), ""));
    // Inserting a trigger marks the matchers as out of date, so the flag is lowered first to show
    // what disabling alone does.
    registry.triggers_dirty = false;
    registry_set_trigger_enabled(registry, user_owner(), "t", false);
    EXPECT_FALSE(registry.triggers[0].enabled);
    EXPECT_FALSE(mirror_find(registry_mirror(registry), AutomationKind::Trigger, user_owner(), "t")
                     ->enabled);
    // Turning a trigger off changes its flag in the list and the mirror but does not ask for the
    // matchers to be rebuilt.
    EXPECT_FALSE(registry.triggers_dirty);
}

TEST(AutomationRegistry, RawCaptureIsOnExactlyWhileATriggerHasARawPattern) {
    AutomationRegistry registry = make_registry();
    // A second owner of the same cell, so the test reads the very flag that the registry writes.
    const std::shared_ptr<std::atomic<bool>> cell = registry.raw_capture;
    TriggerPayload raw = trigger_payload("raw", texts({"x"}), "");
    raw.raw_patterns = texts({"\\e\\[31m"});
    insert(registry, raw);
    insert(registry, trigger_payload("plain", texts({"x"}), ""));
    EXPECT_TRUE(cell->load());
    // Replacing "raw" with a payload that has no raw pattern must turn capture off, even though
    // the number of triggers stays at two.
    insert(registry, trigger_payload("raw", texts({"x"}), ""));
    EXPECT_FALSE(cell->load());
    insert(registry, raw);
    TriggerPayload second_raw = raw;
    second_raw.name = SharedText("second raw");
    insert(registry, second_raw);
    // One of two triggers with raw patterns goes, so capture has to stay on. It turns off only
    // when the last one is removed, whatever plain triggers remain.
    registry_remove_trigger(registry, user_owner(), "raw");
    EXPECT_TRUE(cell->load());
    registry_remove_trigger(registry, user_owner(), "second raw");
    EXPECT_FALSE(cell->load());

    // A reload's registry takes over the cell, with no triggers: off.
    cell->store(true);
    // The cell was set to true just before, so the false read below can only come from this
    // constructor. The old registry shares the cell and sees the change too.
    AutomationRegistry reloaded(SharedText(";"), cell);
    EXPECT_EQ(reloaded.raw_capture, cell);
    EXPECT_FALSE(cell->load());
}

TEST(AutomationRegistry, AnAliasNeverCarriesTriggerOnlyParts) {
    AutomationRegistry registry = make_registry();
    Result<Regex> pattern = Regex::compile("x");
    ASSERT_THAT(pattern, IsOk());
    // Filled on purpose with the parts that only triggers use, and marked as not being an alias,
    // so the checks below show that inserting strips those parts and sets the mark itself.
    RuntimeAutomation built{.name = "a",
                            .patterns = {*pattern},
                            .raw_patterns = {*pattern},
                            .line_limit = 3,
                            .anti_patterns = {*pattern},
                            .prompt = true,
                            .is_alias = false};
    // The result tells whether an alias was replaced: false for the first insert, true for the
    // second, which leaves the list at one entry.
    EXPECT_FALSE(registry_insert_alias(registry, built));
    EXPECT_TRUE(registry_insert_alias(registry, built));
    ASSERT_EQ(registry.aliases.size(), 1u);
    const RuntimeAutomation& alias = registry.aliases[0];
    EXPECT_TRUE(alias.is_alias);
    EXPECT_TRUE(alias.raw_patterns.empty());
    EXPECT_TRUE(alias.anti_patterns.empty());
    EXPECT_FALSE(alias.line_limit);
    EXPECT_FALSE(alias.prompt);
    EXPECT_TRUE(registry.triggers.empty());
    // The raw pattern handed in with the alias must not switch capture on, as the same pattern on
    // a trigger would.
    EXPECT_FALSE(registry.raw_capture->load());
}

} // namespace
} // namespace tarvex_core::session::runtime::automation
