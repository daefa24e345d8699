/*
 * Checks the free functions that answer from a PackageRequirementIndex: which packages are needed,
 * which depend on which, and how references are split. Need starts at enabled and local packages
 * and spreads along the recorded requirement lists, through chains and cycles. The helpers build
 * lock entries and requirement lists by hand, and one of them compares the needed set made in one
 * pass with the answers given key by key. It is called again after each change to the flags or
 * lists, because both ways have to agree in every state.
 */
#include "windows/automations/package_index/requirement_index.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations::package_index {
namespace {

using tarvex_records::script_packages::LockedPackage;
using tarvex_records::script_packages::PackageManifest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

LockedPackage locked(std::string specifier, bool enabled, bool as_requirement = false) {
    return {.specifier = std::move(specifier),
            .enabled = enabled,
            .installed_as_requirement = as_requirement};
}

// Every requirement gets the same range because the tests here ask only about keys. A key may be
// repeated or be absent from the lock.
void require(PackageRequirementIndex& index, std::string_view package,
             std::initializer_list<std::string_view> keys) {
    std::vector<PackageRequirement> requirements;
    for (std::string_view key : keys)
        requirements.push_back({.key = std::string(key), .range = "^1"});
    record_resolved_requirements(index, package, requirements);
}

// The one-pass set answers as the per-key walk does for every key the index knows.
void expect_needed_keys_agree(const PackageRequirementIndex& index) {
    KeySet keys = index.locked_keys;
    keys.insert(index.local_keys.begin(), index.local_keys.end());
    for (const auto& [key, enabled] : index.enabled_flags)
        keys.insert(key);
    for (const auto& [key, requirements] : index.requirements) {
        keys.insert(key);
        for (const PackageRequirement& requirement : requirements)
            keys.insert(requirement.key);
    }
    KeySet expected;
    for (const std::string& key : keys) {
        if (package_is_needed(index, key)) expected.insert(key);
    }
    // Comparing whole sets catches a needed key that was left out as well as one too many.
    EXPECT_EQ(needed_keys(index), expected);
}

TEST(PackageRequirementIndex, NeededFollowsEnabledAndLocalDependentsThroughChains) {
    PackageRequirementIndex index;
    // Gives "core" a dependent that is not in the lock at all, so its need can come only from the
    // local package.
    const PackageManifest tools{.version = "1.0.0", .dependencies = {"tarvex://ann/core"}};
    // Only app is enabled. lib, deep and core are off and can be needed only through something
    // that requires them.
    const std::vector<LockedPackage> lock = {
        locked("tarvex://ann/app", true), locked("tarvex://ann/lib", false, true),
        locked("tarvex://ann/deep", false, true), locked("tarvex://ann/off", false),
        locked("tarvex://ann/core", false, true)};
    // A null pointer stands for a local package whose manifest can't be read. It still gets its
    // "local:broken" key.
    const std::vector<std::pair<std::string, const PackageManifest*>> local = {{"tools", &tools},
                                                                               {"broken", nullptr}};
    refresh_local_package_records(index, lock, local);
    require(index, "tarvex://ann/app", {"tarvex://ann/lib"});
    require(index, "tarvex://ann/lib", {"tarvex://ann/deep"});
    require(index, "tarvex://ann/off", {"tarvex://ann/x"});
    require(index, "tarvex://ann/c1", {"tarvex://ann/c2"});
    // Closes a loop of two packages with no enabled package leading into it, so a walk that
    // doesn't remember where it has been would not end.
    require(index, "tarvex://ann/c2", {"tarvex://ann/c1"});

    EXPECT_TRUE(package_is_needed(index, "tarvex://ann/deep")) << "through lib, from app";
    EXPECT_TRUE(package_is_needed(index, "tarvex://ann/core")) << "a local package requires it";
    EXPECT_TRUE(package_is_needed(index, "local:broken")) << "a local package is always needed";
    EXPECT_FALSE(package_is_needed(index, "tarvex://ann/off"));
    // "off" requires it, but "off" is disabled and needed by nothing, so its requirement does not
    // count.
    EXPECT_FALSE(package_is_needed(index, "tarvex://ann/x"));
    EXPECT_FALSE(package_is_needed(index, "tarvex://ann/c1")) << "a cycle ends, unneeded";
    EXPECT_TRUE(packages_both_needed(index, "tarvex://ann/app", "tarvex://ann/deep"));
    EXPECT_FALSE(packages_both_needed(index, "tarvex://ann/app", "tarvex://ann/off"));
    expect_needed_keys_agree(index);

    // Written straight into the index without a refresh: need is worked out from the flags as they
    // stand. app was the one way to lib, and lib the one way to deep.
    index.enabled_flags["tarvex://ann/app"] = false;
    EXPECT_FALSE(package_is_needed(index, "tarvex://ann/deep"));
    EXPECT_FALSE(package_is_needed(index, "tarvex://ann/lib"));
    expect_needed_keys_agree(index);
    // A cycle that an enabled package reaches is needed all round.
    require(index, "tarvex://ann/app", {"tarvex://ann/lib", "tarvex://ann/c1"});
    index.enabled_flags["tarvex://ann/app"] = true;
    // Reached by app, then c1, then c2, though none of the loop's members is enabled itself.
    EXPECT_TRUE(package_is_needed(index, "tarvex://ann/c2"));
    expect_needed_keys_agree(index);

    // The lock refresh keeps what it does not replace: a broken manifest keeps its list.
    require(index, "local:broken", {"tarvex://ann/off"});
    refresh_local_package_records(index, lock, local);
    // The one thing that makes "off" needed is the list recorded for "local:broken", so this holds
    // only if the refresh kept that list.
    EXPECT_TRUE(package_is_needed(index, "tarvex://ann/off"));
    EXPECT_TRUE(package_is_needed(index, "tarvex://ann/deep")) << "app's flag is read again";
    expect_needed_keys_agree(index);
}

TEST(PackageRequirementIndex, RequirementOnlyAndDependentsInAscendingOrder) {
    PackageRequirementIndex index;
    const std::vector<LockedPackage> lock = {
        locked("tarvex://b/z", true), locked("tarvex://a/y", true), locked("tarvex://c/off", false),
        locked("tarvex://a/lib", false, true)};
    refresh_local_package_records(index, lock, {});
    // Recorded with b before a, and with lib named twice, so the answers below show that
    // dependents are sorted and listed once each.
    for (std::string_view package : {"tarvex://b/z", "tarvex://a/y"})
        require(index, package, {"tarvex://a/lib", "tarvex://gone/dep", "tarvex://a/lib"});
    require(index, "tarvex://c/off", {"tarvex://a/lib", "tarvex://c/only"});

    // c/off requires lib as well but is disabled, so it is absent here and appears only among all
    // dependents below.
    EXPECT_THAT(package_needed_dependents(index, "tarvex://a/lib"),
                ElementsAre("tarvex://a/y", "tarvex://b/z"));
    EXPECT_THAT(package_dependents(index, "tarvex://a/lib"),
                ElementsAre("tarvex://a/y", "tarvex://b/z", "tarvex://c/off"));
    EXPECT_FALSE(package_is_requirement_only(index, "tarvex://a/lib")) << "it has a lock entry";
    EXPECT_TRUE(package_is_requirement_only(index, "tarvex://gone/dep"));
    // Being absent from the lock is not enough: something has to require the package.
    EXPECT_FALSE(package_is_requirement_only(index, "tarvex://nobody/needs"));
    EXPECT_FALSE(package_has_no_needed_dependents(index, "tarvex://a/lib"));
    // Nothing requires it at all, which counts as having no needed dependents.
    EXPECT_TRUE(package_has_no_needed_dependents(index, "tarvex://b/z"));
    EXPECT_FALSE(package_has_no_needed_dependents(index, "tarvex://c/only"))
        << "requirement-only answers no, though its one dependent is off";
    EXPECT_THAT(package_needed_dependents(index, "tarvex://c/only"), IsEmpty());
}

TEST(PackageRequirementIndex, ReferencesAndSegments) {
    using Ref = std::optional<std::pair<std::string, std::string>>;
    EXPECT_EQ(parse_package_ref("tarvex://maker/kit"), Ref({"maker", "kit"}));
    // The split is at the last slash, so an owner may itself hold slashes.
    EXPECT_EQ(parse_package_ref("tarvex://maker/kit/extra"), Ref({"maker/kit", "extra"}));
    // A version suffix is not cut off; it stays part of the name.
    EXPECT_EQ(parse_package_ref("tarvex://maker/kit@1.0"), Ref({"maker", "kit@1.0"}));
    // In turn: an empty owner, an empty name, a trailing slash, no name, another scheme, and the
    // scheme in capitals, which is matched exactly.
    for (std::string_view refused : {"tarvex:///kit", "tarvex://maker/", "tarvex://maker/kit/",
                                     "tarvex://maker", "local:kit", "TARVEX://a/b"}) {
        EXPECT_EQ(parse_package_ref(refused), std::nullopt) << refused;
    }
    EXPECT_EQ(last_path_segment("tarvex://maker/kit"), "kit");
    EXPECT_EQ(last_path_segment("kit"), "kit");
    // The text after the last slash is empty here, and empty is the answer, not the segment before
    // it.
    EXPECT_EQ(last_path_segment("folder/"), "");

    const std::vector<LockedPackage> lock = {locked("tarvex://maker/kit", true)};
    EXPECT_TRUE(is_package_installed(lock, "maker", "kit"));
    // Owners are compared with case, so "Maker" is another owner.
    EXPECT_FALSE(is_package_installed(lock, "Maker", "kit"));
}

} // namespace
} // namespace tarvex_ui::windows::automations::package_index
