/*
 * Feeds catalogue notices into a mirror that groups automations by their creator, then looks
 * creators up by name key or by reference. item_map_rebuild replaces the whole content with a full
 * list, while automation_deltas applies single changes on top of what is there.
 */
#include "components/runtime_automations/runtime_automations.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::components::runtime_automations {
namespace {

using tarvex_core::session::runtime::automation::AutomationKind;

// Body and pattern are fixed, since the tests only depend on creator, name, kind and the enabled
// flag.
CatalogueNotice upsert(Creator creator, std::string name, AutomationKind kind,
                       bool enabled = true) {
    return {CatalogueNotice::Upsert{.body = CatalogueNotice::TextBody{SharedText("say hi")},
                                    .name = std::move(name),
                                    .creator = std::move(creator),
                                    .patterns = SharedText("^hi$"),
                                    .enabled = enabled,
                                    .kind = kind}};
}

// Found under "lib/util.ts", its path below the modules directory.
const Creator kModule{Creator::Module{"file:///home/ice/modules/lib/util.ts"}};
// The matching reference joins the first two strings to "pub/kit/sub"; the version is not part of
// it.
const Creator kKit{Creator::Package{"pub/kit", "sub", "1.0.0"}};

TEST(RuntimeAutomations, AFullListReplacesTheMirrorAndChangesApplyInOrder) {
    RuntimeAutomations mirror;
    // Alias and trigger share the name "a" on purpose: the kinds are kept apart, so neither
    // overwrites the other.
    const std::vector<CatalogueNotice> full{upsert(kModule, "a", AutomationKind::Alias),
                                            upsert(kModule, "a", AutomationKind::Trigger)};
    item_map_rebuild(mirror, full);
    // This pointer is read again after automation_deltas, so changes have to be made in place. It
    // must not be used after the next rebuild.
    const CreatorAutomations* module = find_item_by_name_key(mirror, "lib/util.ts");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->aliases.size(), 1U);
    EXPECT_EQ(module->triggers.size(), 1U);

    // The last removal names a creator the mirror does not hold. It has to be ignored without
    // leaving an empty entry, which the creator count below confirms.
    const std::vector<CatalogueNotice> changes{
        {CatalogueNotice::EnabledChanged{
            .name = "a", .creator = kModule, .enabled = false, .kind = AutomationKind::Alias}},
        {CatalogueNotice::Removed{
            .name = "a", .creator = kModule, .kind = AutomationKind::Trigger}},
        {CatalogueNotice::Removed{.name = "a", .creator = kKit, .kind = AutomationKind::Alias}},
    };
    automation_deltas(mirror, changes);
    EXPECT_FALSE(module->aliases.at("a").enabled);
    EXPECT_TRUE(module->triggers.empty());
    EXPECT_EQ(mirror.creators.size(), 1U);

    item_map_rebuild(mirror,
                     std::vector<CatalogueNotice>{upsert(kKit, "b", AutomationKind::Alias)});
    // The second full list does not mention the module, so its entry is gone, although no removal
    // was sent.
    EXPECT_EQ(find_item_by_name_key(mirror, "lib/util.ts"), nullptr);
}

TEST(RuntimeAutomations, ReferencesNameAModuleOrAPackageOfOwnerAndName) {
    RuntimeAutomations mirror;
    item_map_rebuild(mirror,
                     std::vector<CatalogueNotice>{upsert(kModule, "a", AutomationKind::Alias),
                                                  upsert(kKit, "b", AutomationKind::Alias)});
    struct Case {
        std::string_view reference;
        bool found;
    };
    constexpr Case kCases[] = {
        {"module:lib/util.ts", true},
        {"module:", false},
        {"Module:lib/util.ts", false},
        {"package:tarvex://pub/kit/sub", true},
        {"package:", false},
        {"package:tarvex://pub/", false},
        {"package:pub/kit/sub", false},
        {"package:tarvex://pub/kit", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(find_item_by_ref(mirror, c.reference) != nullptr, c.found);
    }
}

} // namespace
} // namespace tarvex_ui::components::runtime_automations
