/*
 * Pins two rules about package references that differ in how they compare text. HomeInstances
 * ignores case in owner and name and starts out accepting every package, while record_code_import
 * compares exactly and appends only what the list does not yet hold.
 */
#include "package_provider/package_provider.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex_script::package_provider {
namespace {

using module_loader::PackageRef;

TEST(HomeInstances, EveryPackageIsAtHomeUntilASetIsGivenThenOnlyItsMembersInAnyCase) {
    HomeInstances home;
    EXPECT_TRUE(home.contains({"carol", "lib"}));

    // An empty set still counts as a set: after it nothing is at home, unlike the state before the
    // first call.
    home.set({});
    EXPECT_FALSE(home.contains({"carol", "lib"}));

    home.set({{"Alice", "Tools"}, {"bob", "kit"}});
    struct Case {
        PackageRef package;
        bool at_home;
    };
    const Case cases[] = {
        {{"alice", "TOOLS"}, true}, {{"ALICE", "tools"}, true}, {{"bob", "Kit"}, true},
        {{"alice", "kit"}, false},  {{"carol", "lib"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package.owner + "/" + c.package.name);
        EXPECT_EQ(home.contains(c.package), c.at_home);
    }

    home.set({{"carol", "lib"}});
    EXPECT_FALSE(home.contains({"alice", "tools"})) << "a later set replaces the former one";
}

TEST(RecordCodeImport, KeepsEachPackageOnceComparingItsTextExactly) {
    std::vector<PackageRef> imports;
    record_code_import(imports, {"alice", "kit"});
    record_code_import(imports, {"bob", "tools"});
    record_code_import(imports, {"alice", "kit"});
    // Differs from the first entry by one capital, so it is added as a third.
    record_code_import(imports, {"Alice", "kit"});
    const std::vector<PackageRef> expected = {{"alice", "kit"}, {"bob", "tools"}, {"Alice", "kit"}};
    EXPECT_EQ(imports, expected);
}

} // namespace
} // namespace tarvex_script::package_provider
