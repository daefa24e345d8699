/*
 * Checks how a set of module and package specifiers becomes one flat list of entries, with
 * packages described through a provider. The fake provider holds a single package, so found,
 * absent and unparsable specifiers stand side by side in one list, and its counter shows how many
 * were looked up. A specifier that leads to no package still gets an entry, only without a
 * description.
 */
#include "script_runtime/module_set.hpp"

#include "fake_provider.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace tarvex_script::script_runtime {
namespace {

using module_loader::PackageRef;
using package_provider::ProvidedPackage;

using testing::FakeProvider;

// Each field that the expected description carries has a value here, so one that is not copied
// from the package makes the comparison fail.
std::shared_ptr<const ProvidedPackage> kit_package() {
    ProvidedPackage package{.owner = "alice", .name = "kit", .version = "1.4.0"};
    package.manifest.version = "1.4.0";
    package.manifest.hosts = {"aardmud.org"};
    package.manifest.params.push_back({});
    package.manifest.params.back().key = "colour";
    package.manifest.permissions.net = {"api.example.org:443"};
    package.integrity = "mod.ts=abc";
    package.modules = {{"mod.ts", "export {}"}};
    return std::make_shared<const ProvidedPackage>(std::move(package));
}

TEST(ModuleSetEntries, ModulesComeFirstThenPackagesEachInTheirOrder) {
    FakeProvider provider;
    provider.add(*kit_package());
    const ModuleSet set{.module_specifiers = {"file:///home/u/main.ts", "file:///home/u/extra.js"},
                        .package_specifiers = {"tarvex://alice/kit/ui", "tarvex://bob/missing",
                                               "not a package", "tarvex://alice/kit"}};

    const std::vector<ModuleSetEntry> entries = build_module_set_entries(&provider, set);

    const PackageDescription kit{.version = "1.4.0",
                                 .integrity = "mod.ts=abc",
                                 .params = kit_package()->manifest.params,
                                 .hosts = {"aardmud.org"},
                                 .permissions = kit_package()->manifest.permissions};
    const std::vector<ModuleSetEntry> expected = {
        {"file:///home/u/main.ts", std::nullopt, false},
        {"file:///home/u/extra.js", std::nullopt, false},
        {"tarvex://alice/kit/ui", kit, true},
        {"tarvex://bob/missing", std::nullopt, true},
        {"not a package", std::nullopt, true},
        {"tarvex://alice/kit", kit, true},
    };
    EXPECT_EQ(entries, expected);
    // The three are alice/kit/ui, bob/missing and alice/kit: a package named by two specifiers is
    // looked up twice.
    EXPECT_EQ(provider.lookups, 3); // the text that does not parse never reaches the provider
}

// A null provider is a valid argument: the package keeps its entry and its true flag, and an empty
// set gives an empty list.
TEST(ModuleSetEntries, WithoutAProviderPackagesHaveNoDescription) {
    const ModuleSet set{.module_specifiers = {}, .package_specifiers = {"tarvex://alice/kit"}};
    const std::vector<ModuleSetEntry> expected = {{"tarvex://alice/kit", std::nullopt, true}};
    EXPECT_EQ(build_module_set_entries(nullptr, set), expected);
    EXPECT_TRUE(build_module_set_entries(nullptr, ModuleSet{}).empty());
}

} // namespace
} // namespace tarvex_script::script_runtime
