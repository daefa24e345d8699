#include "element/inspect.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/package_updates/account_fixture.hpp"
#include "windows/automations/private_and_shared/view.hpp"
#include "windows/automations/window_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations::private_and_shared_tests {
namespace {

namespace element = tarvex_toolkit::element;
namespace script_packages = tarvex_records::script_packages;
using ::testing::Contains;
using testing::drive;
using ::testing::ElementsAre;
using ::testing::Not;

std::vector<std::string>
names(const std::optional<std::vector<tarvex_cloud::packages::records::PackageDetail>>& list) {
    std::vector<std::string> listed;
    for (const auto& package :
         list.value_or(std::vector<tarvex_cloud::packages::records::PackageDetail>{}))
        listed.push_back(package.package.name);
    return listed;
}

class PrivateSharedTest : public testing::SignedInWindowTest {
protected:
    PrivateSharedTest() {
        registry_.add(
            {.owner = "ann", .name = "secret", .description = "Mine only", .is_public = false});
        registry_.publish("ann", "secret", {.version = "0.3.0"});
        registry_.add({.owner = "ann", .name = "Maps"});
        registry_.publish("ann", "Maps", {.version = "1.0.0"});
        registry_.add({.owner = "ann", .name = "used"});
        registry_.publish("ann", "used", {.version = "1.0.0"});
        registry_.add(
            {.owner = "bo", .name = "gift", .description = "For friends", .is_public = false});
        registry_.publish("bo", "gift", {.version = "2.1.0"});
        registry_.share("bo", "gift", "ann");
        registry_.add({.owner = "bo", .name = "public"});
        std::filesystem::create_directories(home_.path() / "ice" / "packages" / "maps");
        EXPECT_TRUE(script_packages::fs_write_path_string(home_.path() / "ice" / "packages" /
                                                              "maps" / "tarvex.package.json",
                                                          R"({"version":"1.0.0"})"));
        EXPECT_TRUE(script_packages::package_lock_save(home_.path(), "ice",
                                                       {{.specifier = "tarvex://ann/used"}}));
    }
    State opened() {
        State state = open_window();
        (void)drive(state, Loading{ReloadLocalPackages{}});
        (void)drive(state, Loading{ReloadInstalledPackages{}});
        (void)drive(state, Navigate{OpenPrivateShared{}});
        return state;
    }
};

TEST_F(PrivateSharedTest, ListsOwnAndSharedPackagesEachWithWhatCanBeDone) {
    const State state = opened();
    EXPECT_TRUE(std::holds_alternative<PrivateSharedPage>(state.page));
    EXPECT_THAT(names(state.private_shared.mine),
                ::testing::UnorderedElementsAre("secret", "Maps", "used"));
    EXPECT_THAT(names(state.private_shared.shared), ElementsAre("gift"));
    const auto view = private_and_shared::private_shared_view(state);
    const auto texts = element::texts(view);
    for (const char* shown : {"YOUR PACKAGES", "SHARED WITH YOU", "Private", "Mine only", "v0.3.0",
                              "Local", "Installed", "bo \u00b7 v2.1.0", "For friends"}) {
        EXPECT_THAT(texts, Contains(shown));
    }
    // One Install for the own package neither local nor installed, one for the shared one.
    const auto install = element::find_all(view, [](const element::Node& node) {
        return node.id.find("-install-") != std::string::npos;
    });
    ASSERT_EQ(install.size(), 2U);
}

TEST_F(PrivateSharedTest, InstallPlansWithTheRowsOwnerAndShowsTheConsentInPlaceOfTheLists) {
    State state = opened();
    const auto view = private_and_shared::private_shared_view(state);
    std::optional<Message> press;
    for (const auto& found : element::find_all(view, [](const element::Node& node) {
             return node.id.starts_with("automations-shared-install-");
         })) {
        press = found.message();
    }
    ASSERT_TRUE(press);
    (void)drive(state, *press);
    ASSERT_TRUE(state.install.consent);
    EXPECT_EQ(state.install.consent->specifier, "tarvex://bo/gift");
    EXPECT_TRUE(std::holds_alternative<PrivateSharedPage>(state.page));
    const auto texts = element::texts(private_and_shared::private_shared_view(state));
    EXPECT_THAT(texts, Contains("Install gift v2.1.0"));
    EXPECT_THAT(texts, Not(Contains("SHARED WITH YOU")));
}

TEST_F(PrivateSharedTest, WithoutAnOwnerThereIsNothingToInstall) {
    State state = opened();
    tarvex_cloud::packages::records::PackageDetail orphan;
    orphan.package.name = "orphan";
    state.private_shared.shared = {orphan};
    const auto view = private_and_shared::private_shared_view(state);
    const auto button = element::find_by_id(view, "automations-shared-install-0");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button.message());
    EXPECT_THAT(element::texts(view), Contains(" \u00b7 v\u2014"));
    // Even sent, it plans nothing.
    (void)drive(state, PrivateSharedPackages{
                           private_and_shared::InstallPrivateSharedPackage{"", "orphan"}});
    EXPECT_FALSE(state.install.planning);
    EXPECT_FALSE(state.install.consent);
}

TEST_F(PrivateSharedTest, SignedOutOnlyTheHintAndAFailedListShowsItsError) {
    State state = opened();
    cloud_.account.publish({.signed_in = false});
    state.account = cloud_.account.load();
    const auto signed_out = element::texts(private_and_shared::private_shared_view(state));
    EXPECT_THAT(signed_out, Contains("Sign in from the main window's Settings \u2192 Account to "
                                     "see the packages you own and ones friends have shared."));
    EXPECT_THAT(signed_out, Not(Contains("YOUR PACKAGES"))) << "even with the lists loaded";
    (void)drive(state, Navigate{OpenPrivateShared{}});
    EXPECT_FALSE(state.private_shared.mine) << "signed out nothing is asked";

    cloud_.account.publish({.signed_in = true});
    state.account = cloud_.account.load();
    (void)drive(state, PrivateSharedPackages{
                           private_and_shared::MyPackagesLoaded{std::unexpected(tarvex_cloud::cloud_api::CloudError{
                           tarvex_cloud::cloud_api::CloudError::Internal{"Server error"}})}});
    const auto texts = element::texts(private_and_shared::private_shared_view(state));
    EXPECT_THAT(texts, Contains("Internal error: Server error"));
    EXPECT_THAT(texts, Contains("You don't own any cloud packages yet."));
    EXPECT_THAT(texts, Contains("Loading\u2026")) << "the other list is still loading";
}

} // namespace
} // namespace tarvex_ui::windows::automations::private_and_shared_tests
