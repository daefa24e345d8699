/*
 * Runs PackageIndex through a scripted series of writes and checks that its revision, the
 * sidebar's marks worked out from it and the package count stay in step. The table test feeds all
 * its rows to one State, so what a row expects rests on the rows above it and their order matters.
 * The marks are asked for before and after each write, which shows whether the sidebar's memo was
 * kept or replaced. Two smaller tests cover copied windows and local packages that are also
 * installed.
 */
#include "windows/automations/package_index/package_index.hpp"

#include "windows/automations/sidebar/rows.hpp"
#include "windows/automations/state.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::package_index {
namespace {

using tarvex_records::script_packages::LockedPackage;

constexpr std::string_view kMap = "tarvex://ann/map";
constexpr std::string_view kGeo = "tarvex://x/geo";
// Its owner is "local", so with a local package named "tools" both stand for the same one when
// packages are counted. The marks still list two keys, this specifier and "local:tools".
constexpr std::string_view kTools = "tarvex://local/tools";

// One row of the table. The sets and the count are the whole state expected after the write, not
// what the write adds.
struct Write {
    std::string name;
    // Runs twice per row, so it has to be a write that can be repeated with the same result.
    std::function<void(PackageIndex&)> write;
    // Covers the revision and the identity of the marks object alike: both have to move, or
    // neither.
    bool changes;
    /// What the sidebar's marks and count read after it.
    KeySet needed;
    KeySet consent;
    KeySet left_out;
    std::size_t count;
};

// Each writer once, then again: a write that leaves the index as it was keeps the revision,
// and the marks the sidebar worked out stay the same object.
TEST(PackageIndex, TheRevisionMovesExactlyWhenAWriteChangesTheIndex) {
    State state = make_state({.id = {}, .server_name = "ice"});
    PackageIndex& index = state.packages.index;
    // kGeo is not here: it is switched off in the lock and at first nothing requires it.
    const KeySet running = {std::string(kMap), std::string(kTools), "local:tools"};
    KeySet with_geo = running;
    with_geo.emplace(kGeo);
    // What is left once kMap no longer counts. kGeo goes with it, since kMap was the one package
    // requiring it, while kTools is enabled in its own right.
    const KeySet local_only = {std::string(kTools), "local:tools"};
    const std::vector<Write> writes = {
        {"the lock",
         [](PackageIndex& index) {
             // The entries alone make nothing needed: this row still expects an empty set although
             // two of them are enabled. Their switches count from the later refresh_records on.
             index.replace_installed({{.specifier = std::string(kMap), .enabled = true},
                                      {.specifier = std::string(kTools), .enabled = true},
                                      {.specifier = std::string(kGeo), .enabled = false}});
         },
         true,
         {},
         {},
         {},
         3},
        // The installed copy of the local package is counted as the local one.
        {"the local packages",
         [](PackageIndex& index) { index.replace_local({"tools"}); },
         true,
         {},
         {},
         {},
         3},
        {"the records",
         [](PackageIndex& index) {
             // A null manifest gives no requirements to read, yet the package itself still becomes
             // needed as "local:tools".
             const std::vector<
                 std::pair<std::string, const tarvex_records::script_packages::PackageManifest*>>
                 local = {{"tools", nullptr}};
             index.refresh_records(local);
         },
         true,
         running,
         {},
         {},
         3},
        {"a resolve",
         [](PackageIndex& index) {
             // kMap is enabled, so what it requires becomes needed too, although kGeo's own switch
             // stays off.
             const std::vector<PackageRequirement> needs_geo = {{std::string(kGeo), "^1"}};
             index.record_requirements(kMap, needs_geo);
         },
         true,
         with_geo,
         {},
         {},
         3},
        {"a switch",
         [](PackageIndex& index) { index.set_enabled_flag(kMap, false); },
         true,
         local_only,
         {},
         {},
         3},
        {"the lock's switches",
         [](PackageIndex& index) { index.index_installed(); },
         true,
         with_geo,
         {},
         {},
         3},
        {"an entry's edit",
         [](PackageIndex& index) {
             // The result says whether the entry was found, not whether it changed: the second run
             // sets a flag that is already set and still has to return true.
             EXPECT_TRUE(index.edit_installed(kGeo, [](LockedPackage& e) { e.trusted = true; }));
         },
         true,
         with_geo,
         {},
         {},
         3},
        {"an edit of a package not in the lock",
         [](PackageIndex& index) {
             // Nothing is in the lock under this specifier, so the edit reports false and neither
             // the revision nor the marks may move.
             EXPECT_FALSE(index.edit_installed("tarvex://no/one",
                                               [](LockedPackage& e) { e.trusted = true; }));
         },
         false,
         with_geo,
         {},
         {},
         3},
        {"an entry put",
         [](PackageIndex& index) { index.put_installed({.specifier = "tarvex://b/x"}); },
         true,
         with_geo,
         {},
         {},
         4},
        {"a consent hold",
         [](PackageIndex& index) { index.hold_for_consent(kMap, true); },
         true,
         with_geo,
         {std::string(kMap)},
         {},
         4},
        {"a build's left out",
         [](PackageIndex& index) { index.replace_left_out({std::string(kGeo)}); },
         true,
         with_geo,
         {std::string(kMap)},
         {std::string(kGeo)},
         4},
        {"a consent released",
         [](PackageIndex& index) { index.hold_for_consent(kMap, false); },
         true,
         with_geo,
         {},
         {std::string(kGeo)},
         4},
        // The lock is read again after an uninstall: until then its entries stay.
        {"an uninstall",
         [](PackageIndex& index) {
             // kMap's switch and requirements are forgotten, which drops kMap and kGeo from the
             // needed set. The count stays at 4 because the lock entries are left alone.
             const std::vector<std::string> removed = {std::string(kMap)};
             index.forget_removed(removed, std::nullopt);
         },
         true,
         local_only,
         {},
         {std::string(kGeo)},
         4},
    };
    for (const Write& step : writes) {
        SCOPED_TRACE(step.name);
        const std::uint64_t before = index.revision();
        // Asked for before the write so that the memo is filled; a write that changes nothing has
        // to hand back this very object.
        const std::shared_ptr<const sidebar::PackageMarks> marks_before =
            sidebar::package_marks(state.sidebar, state.packages.index);
        step.write(index);
        EXPECT_EQ(index.revision() != before, step.changes);
        const std::shared_ptr<const sidebar::PackageMarks> marks =
            sidebar::package_marks(state.sidebar, state.packages.index);
        // Compares the pointers, not the contents. Setting kGeo's trusted flag leaves every set
        // equal, for example, but still has to give a new object.
        EXPECT_EQ(marks != marks_before, step.changes);
        EXPECT_EQ(marks->needed, step.needed);
        EXPECT_EQ(marks->needing_consent, step.consent);
        EXPECT_EQ(marks->left_out, step.left_out);
        EXPECT_EQ(sidebar::package_count(context_of(state)), step.count);

        // The second run starts from the state the first one left, so even a row that changes the
        // index must now be a write without effect.
        const std::uint64_t after = index.revision();
        step.write(index);
        EXPECT_EQ(index.revision(), after) << "the same write again changes nothing";
        EXPECT_EQ(sidebar::package_marks(state.sidebar, state.packages.index), marks);
    }
}

// Copies of a window share the memo the marks are kept in: a change to one never hands the
// other its marks.
TEST(PackageIndex, CopiesThatChangeApartKeepTheirOwnMarks) {
    State first = make_state({.id = {}, .server_name = "ice"});
    first.packages.index.replace_installed({{.specifier = std::string(kMap), .enabled = true}});
    first.packages.index.index_installed();
    // Both copies start with the same revision and share the memo, then each takes one write of
    // its own.
    State second = first;
    first.packages.index.set_enabled_flag(kMap, false);
    second.packages.index.hold_for_consent(kMap, true);
    // Each copy has had one write since the split, so counting up by one in each would give equal
    // numbers. They have to differ for the memo to tell the two indexes apart.
    EXPECT_NE(first.packages.index.revision(), second.packages.index.revision());
    EXPECT_EQ(sidebar::package_marks(first.sidebar, first.packages.index)->needed, KeySet{});
    EXPECT_EQ(sidebar::package_marks(second.sidebar, second.packages.index)->needed,
              KeySet{std::string(kMap)});
    // The first copy is asked again after the second has used the shared memo, so marks left there
    // by the second would show up here as a consent hold on kMap.
    EXPECT_EQ(sidebar::package_marks(first.sidebar, first.packages.index)->needing_consent,
              KeySet{});
}

// An installed copy of a local package is counted once, under whichever owner names the local
// packages.
TEST(PackageIndex, CountsAnInstalledCopyOfALocalPackageOnceUnderItsOwner) {
    PackageIndex index;
    // Two entries end in "tools" under different owners, and the last is no reference at all but
    // still counts as an entry.
    index.replace_installed({{.specifier = "tarvex://ann/tools"},
                             {.specifier = std::string(kTools)},
                             {.specifier = std::string(kMap)},
                             {.specifier = "not a reference"}});
    index.replace_local({"tools", "notes"});
    // Four entries and two local packages make 6, less one for the installed copy. Without an
    // owner that copy is the one under "local"; with "ann" it is ann's. For "bob" neither matches,
    // so all 6 count.
    EXPECT_EQ(index.package_count(std::nullopt), 5U);
    EXPECT_EQ(index.package_count("ann"), 5U);
    EXPECT_EQ(index.package_count("bob"), 6U);
    // With "tools" no longer local no entry is a copy, which gives 4 + 1 = 5.
    index.replace_local({"notes"});
    EXPECT_EQ(index.package_count(std::nullopt), 5U) << "the count follows the local packages";
}

} // namespace
} // namespace tarvex_ui::windows::automations::package_index
