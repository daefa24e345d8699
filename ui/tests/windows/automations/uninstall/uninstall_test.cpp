#include "element/inspect.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_secrets.hpp"
#include "windows/automations/package_settings/package_window_fixture.hpp"
#include "windows/automations/uninstall/view.hpp"
#include "windows/automations/window_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tarvex_ui::windows::automations::uninstall_tests {
namespace {

namespace element = tarvex_toolkit::element;
namespace script_packages = tarvex_records::script_packages;
namespace record_files = tarvex_records::record_files;
namespace json = tarvex_platform::json;
using tarvex_testing::FakeCredentialStore;
using tarvex_testing::services::RegistryDependency;
using ::testing::Contains;
using testing::drive;
using ::testing::IsEmpty;
using ::testing::Not;

std::string ref(std::string_view name) { return fmt::format("tarvex://ann/{}", name); }

bool reloads(const std::vector<Request>& requests) {
    return std::ranges::any_of(requests, [](const Request& request) {
        return std::holds_alternative<request::ReloadSessions>(request);
    });
}

// app requires lib and shared; lib requires deep; other requires shared; plugin requires app.
// lib, deep and shared were installed only as requirements. Every package has a setting and a
// secret; deep's secret sits in the fallback file and its manifest does not declare it.
class UninstallTest : public testing::PackageWindowTest {
protected:
    UninstallTest() {
        const std::string params =
            R"(,"params":[{"key":"level","default":1},{"key":"token","secret":true}])";
        const auto publish = [&](std::string name, std::vector<std::string> requires_packages,
                                 std::string extra) {
            registry_.publish("ann", name,
                              {.version = "1.0.0",
                               .manifest_extra = std::move(extra),
                               .required_packages = std::move(requires_packages)});
        };
        publish("app", {ref("lib"), ref("shared")}, params);
        publish("lib", {ref("deep")}, params);
        publish("deep", {}, "");
        publish("shared", {}, params);
        publish("other", {ref("shared")}, params);
        publish("plugin", {ref("app")}, params);
    }

    static std::vector<std::string> all() {
        return {ref("app"), ref("lib"), ref("deep"), ref("shared"), ref("other"), ref("plugin")};
    }

    // The lock, a value and a secret of every package, as a fresh install left them.
    void install_all() {
        std::vector<script_packages::LockedPackage> lock;
        script_packages::PackageParamValues values;
        for (const std::string& specifier : all()) {
            const bool requirement =
                specifier == ref("lib") || specifier == ref("deep") || specifier == ref("shared");
            lock.push_back({.specifier = specifier, .installed_as_requirement = requirement});
            values[specifier]["level"] = json::Value(2);
            if (specifier != ref("deep")) {
                ASSERT_TRUE(store_->set_password(
                    record_files::package_secret_entry("ice", specifier, "token"), "s"));
            }
        }
        ASSERT_TRUE(script_packages::package_lock_save(home_.path(), "ice", lock));
        ASSERT_TRUE(script_packages::package_params_save(home_.path() / "ice", values));
        store_->break_operation(FakeCredentialStore::Operation::Set);
        ASSERT_TRUE(script_packages::package_secret_store(
            record_files::make_secret_context(*store_, home_.path()), "ice", ref("deep"), "hidden",
            "x"));
        store_->repair_all();
    }

    State opened(std::string_view specifier) {
        State state = open_window();
        (void)drive(state, Loading{ReloadInstalledPackages{}});
        (void)drive(state, Navigate{OpenInstalledPackage{std::string(specifier)}});
        return state;
    }

    std::vector<std::string> locked() const {
        std::vector<std::string> specifiers;
        const auto lock = script_packages::package_lock_load(home_.path(), "ice");
        if (!lock) return {"unreadable"};
        for (const auto& entry : lock->packages)
            specifiers.push_back(entry.specifier);
        return specifiers;
    }
    std::vector<std::string> with_values() const {
        std::vector<std::string> specifiers;
        for (const auto& [specifier, stored] : values())
            specifiers.push_back(specifier);
        return specifiers;
    }
    std::vector<std::string> with_secrets() const {
        std::vector<std::string> specifiers;
        for (const std::string& specifier : all()) {
            if (secret(specifier, "token")) specifiers.push_back(specifier);
        }
        return specifiers;
    }
    std::size_t fallback_secrets() const {
        return script_packages::package_secrets_fallback_load(home_.path() / "ice").size();
    }

    static std::vector<std::string> texts(const State& state, std::string_view specifier) {
        return element::texts(uninstall::package_actions_view(state, specifier));
    }
};

TEST_F(UninstallTest, RemovesThePackageWhatRequiresItAndWhatNothingElseNeedsWithTheirSettings) {
    struct Case {
        std::string target;
        bool keep_them;
        std::vector<std::string> required_by;
        std::vector<std::string> also_remove;
        std::string question;
        std::vector<std::string> kept;
        std::string status;
    };
    const std::vector<Case> cases = {
        {.target = ref("app"),
         .keep_them = false,
         .required_by = {ref("plugin")},
         .also_remove = {ref("lib"), ref("deep")},
         .question = "Remove these together?",
         .kept = {ref("shared"), ref("other")},
         .status = "Uninstalled app + plugin, lib, deep."},
        {.target = ref("app"),
         .keep_them = true,
         .required_by = {ref("plugin")},
         .also_remove = {ref("lib"), ref("deep")},
         .question = "Remove these together?",
         .kept = {ref("lib"), ref("deep"), ref("shared"), ref("other")},
         .status = "Uninstalled app + plugin."},
        // shared stays: app still requires it.
        {.target = ref("other"),
         .keep_them = false,
         .required_by = {},
         .also_remove = {},
         .question = "Uninstall (clears params + secrets)?",
         .kept = {ref("app"), ref("lib"), ref("deep"), ref("shared"), ref("plugin")},
         .status = "Uninstalled other."},
        // Through lib and app, plugin needs deep too.
        {.target = ref("deep"),
         .keep_them = false,
         .required_by = {ref("app"), ref("lib"), ref("plugin")},
         .also_remove = {},
         .question = "Remove these together?",
         .kept = {ref("shared"), ref("other")},
         .status = "Uninstalled deep + app, lib, plugin."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.status);
        install_all();
        State state = opened(test.target);
        EXPECT_THAT(texts(state, test.target),
                    Contains(fmt::format("Uninstall {}\u2026",
                                         package_index::last_path_segment(test.target))));
        EXPECT_THAT(drive(state, Uninstall{RequestUninstall{}}), IsEmpty());
        ASSERT_TRUE(state.uninstall.confirmation);
        EXPECT_EQ(state.uninstall.confirmation->required_by, test.required_by);
        EXPECT_EQ(state.uninstall.confirmation->also_remove, test.also_remove);
        if (test.keep_them) {
            EXPECT_THAT(texts(state, test.target),
                        Contains("Also remove lib, deep? Nothing else requires them afterward."));
            EXPECT_THAT(texts(state, test.target), Contains("Keep them"));
            (void)drive(state, Uninstall{KeepUnneededPackages{}});
        }
        EXPECT_THAT(texts(state, test.target), Contains(test.question));
        EXPECT_EQ(locked(), all()) << "nothing is written before the confirmation";

        EXPECT_TRUE(reloads(drive(state, Uninstall{ConfirmUninstall{}})));
        EXPECT_EQ(state.status.text, test.status);
        EXPECT_EQ(locked(), test.kept);
        EXPECT_THAT(with_values(), ::testing::UnorderedElementsAreArray(test.kept))
            << "the values of every removed package go";
        std::vector<std::string> secrets = test.kept;
        std::erase(secrets, ref("deep"));
        EXPECT_EQ(with_secrets(), secrets) << "and so do their secrets";
        const bool deep_kept = std::ranges::find(test.kept, ref("deep")) != test.kept.end();
        EXPECT_EQ(fallback_secrets(), deep_kept ? 1U : 0U)
            << "a secret its manifest no longer declares goes from the fallback file too";
        EXPECT_TRUE(std::holds_alternative<OverviewPage>(state.page));
        EXPECT_FALSE(state.uninstall.confirmation);
        EXPECT_EQ(state.packages.index.installed().size(), test.kept.size())
            << "the lock is read again";
    }
}

// The confirmation's cards, question, confirming label and "Keep them", over the impact the
// lock and the manifests' requirements give.
TEST_F(UninstallTest, TheConfirmationSaysWhatGoesAlongAsTheImpactLists) {
    struct Case {
        std::string name;
        std::vector<std::string> installed;
        std::string target;
        bool keep_them;
        std::vector<std::string> cards;
        std::string question;
        std::string label;
        bool offers_keep;
    };
    const std::string required_by = "plugin requires app and will be removed too.";
    const std::string also = "Also remove lib, deep? Nothing else requires them afterward.";
    const std::vector<std::string> without_plugin = {ref("app"), ref("lib"), ref("deep"),
                                                     ref("shared"), ref("other")};
    const std::vector<Case> cases = {
        {"alone",
         all(),
         ref("other"),
         false,
         {},
         "Uninstall (clears params + secrets)?",
         "Uninstall",
         false},
        {"required and orphans",
         all(),
         ref("app"),
         false,
         {required_by, also},
         "Remove these together?",
         "Remove all",
         true},
        {"required, orphans kept",
         all(),
         ref("app"),
         true,
         {required_by},
         "Remove these together?",
         "Remove all",
         false},
        {"orphans only",
         without_plugin,
         ref("app"),
         false,
         {also},
         "Remove these together?",
         "Remove all",
         true},
        {"orphans kept",
         without_plugin,
         ref("app"),
         true,
         {},
         "Uninstall (clears params + secrets)?",
         "Uninstall",
         false},
        {"one orphan",
         {ref("lib"), ref("deep")},
         ref("lib"),
         false,
         {"Also remove deep? Nothing else requires it afterward."},
         "Remove these together?",
         "Remove all",
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<script_packages::LockedPackage> lock;
        for (const std::string& specifier : test.installed) {
            lock.push_back(
                {.specifier = specifier,
                 .installed_as_requirement = specifier != test.target &&
                                             (specifier == ref("lib") || specifier == ref("deep") ||
                                              specifier == ref("shared"))});
        }
        ASSERT_TRUE(script_packages::package_lock_save(home_.path(), "ice", lock));
        State state = opened(test.target);
        (void)drive(state, Uninstall{RequestUninstall{}});
        if (test.keep_them) (void)drive(state, Uninstall{KeepUnneededPackages{}});
        const auto view = uninstall::package_actions_view(state, test.target);
        const auto shown = element::texts(view);
        for (const std::string& card : {required_by, also}) {
            const bool expected = std::ranges::find(test.cards, card) != test.cards.end();
            EXPECT_EQ(std::ranges::find(shown, card) != shown.end(), expected) << card;
        }
        for (const std::string& card : test.cards)
            EXPECT_THAT(shown, Contains(card));
        EXPECT_THAT(shown, Contains(test.question));
        const auto confirm = element::find_by_id(view, "automations-uninstall-confirm");
        EXPECT_EQ(confirm.text(), test.label);
        EXPECT_TRUE(confirm.message()) << "the impact is known: it can be confirmed";
        EXPECT_EQ(static_cast<bool>(element::find_by_id(view, "automations-uninstall-keep")),
                  test.offers_keep);
    }
}

// A local package's requirements are its folder manifest's "requires": they keep what it needs,
// and go with it.
TEST_F(UninstallTest, ALocalPackageRequiresWhatItsFolderManifestNames) {
    const std::string tools = "tarvex://local/tools";
    const std::filesystem::path folder = home_.path() / "ice" / "packages" / "tools";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tarvex.package.json")
        << R"({"version": "1.0.0", "requires": [")" << ref("lib") << R"(@^1"]})";
    struct Case {
        std::vector<std::string> installed;
        std::string target;
        std::vector<std::string> also_remove;
    };
    const std::vector<Case> cases = {
        {{ref("app"), ref("lib"), ref("deep"), tools}, ref("app"), {}},
        {{tools, ref("lib"), ref("deep")}, tools, {ref("lib"), ref("deep")}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.target);
        std::vector<script_packages::LockedPackage> lock;
        for (const std::string& specifier : test.installed) {
            lock.push_back(
                {.specifier = specifier,
                 .installed_as_requirement = specifier == ref("lib") || specifier == ref("deep")});
        }
        ASSERT_TRUE(script_packages::package_lock_save(home_.path(), "ice", lock));
        State state = open_window();
        (void)drive(state, Loading{ReloadLocalPackages{}});
        (void)drive(state, Loading{ReloadInstalledPackages{}});
        (void)drive(state, Navigate{OpenInstalledPackage{test.target}});
        (void)drive(state, Uninstall{RequestUninstall{}});
        ASSERT_TRUE(state.uninstall.confirmation);
        ASSERT_TRUE(state.uninstall.confirmation->loaded);
        EXPECT_EQ(state.uninstall.confirmation->also_remove, test.also_remove);
    }
}

TEST_F(UninstallTest, AStandaloneInstallStaysAsADependencyOnlyWhileWhatNeedsItStays) {
    registry_.publish(
        "ann", "kit",
        {.version = "1.0.0", .manifest_extra = R"(,"params":[{"key":"token","secret":true}])"});
    const RegistryDependency on_kit{
        .owner = "ann", .name = "kit", .range = "^1", .resolved_version = "1.0.0"};
    registry_.publish("ann", "host", {.version = "1.0.0", .dependencies = {on_kit}});
    registry_.publish(
        "ann", "tool",
        {.version = "1.0.0", .dependencies = {on_kit}, .required_packages = {ref("kit")}});
    const auto install = [&](std::string_view needer) {
        ASSERT_TRUE(script_packages::package_lock_save(
            home_.path(), "ice", {{.specifier = ref("kit")}, {.specifier = ref(needer)}}));
        ASSERT_TRUE(store_->set_password(
            record_files::package_secret_entry("ice", ref("kit"), "token"), "s"));
    };

    // host uses kit's code: kit's own entry goes, kit runs on inside host.
    install("host");
    State state = opened(ref("kit"));
    EXPECT_THAT(
        texts(state, ref("kit")),
        Contains("Removes the on-its-own copy. kit stays installed as a dependency of host."));
    EXPECT_THAT(texts(state, ref("kit")), Contains("Remove standalone install\u2026"));
    (void)drive(state, Uninstall{RequestUninstall{}});
    EXPECT_THAT(texts(state, ref("kit")), Contains("Remove the standalone install?"));
    EXPECT_THAT(texts(state, ref("kit")), Contains("Remove"));
    EXPECT_THAT(texts(state, ref("kit")), Not(Contains("Keep them")));
    EXPECT_TRUE(reloads(drive(state, Uninstall{ConfirmUninstall{}})));
    EXPECT_EQ(state.status.text,
              "Removed the standalone install of kit; it stays installed as a dependency.");
    EXPECT_EQ(locked(), std::vector<std::string>{ref("host")});
    EXPECT_EQ(secret(ref("kit"), "token"), "s") << "still running, kit keeps its settings";

    // tool also requires kit as a package: uninstalling kit takes tool along, so nothing stays.
    install("tool");
    state = opened(ref("kit"));
    (void)drive(state, Uninstall{RequestUninstall{}});
    EXPECT_THAT(texts(state, ref("kit")), Contains("tool requires kit and will be removed too."));
    EXPECT_THAT(texts(state, ref("kit")), Contains("Remove all"));
    (void)drive(state, Uninstall{ConfirmUninstall{}});
    EXPECT_EQ(state.status.text, "Uninstalled kit + tool.");
    EXPECT_THAT(locked(), IsEmpty());
    EXPECT_FALSE(secret(ref("kit"), "token"));
}

TEST_F(UninstallTest, AFailedLockChangeLeavesEverythingAsItWasAndSaysWhy) {
    install_all();
    State state = opened(ref("app"));
    (void)drive(state, Uninstall{RequestUninstall{}});
    const std::filesystem::path lock_file = home_.path() / "ice" / "tarvex.lock.json";
    { std::ofstream(lock_file) << "{broken"; }

    EXPECT_FALSE(reloads(drive(state, Uninstall{ConfirmUninstall{}})));
    EXPECT_THAT(state.packages.page_notice.value_or(""),
                ::testing::StartsWith("Uninstall failed: Failed to parse "));
    std::stringstream kept;
    kept << std::ifstream(lock_file).rdbuf();
    EXPECT_EQ(kept.str(), "{broken");
    EXPECT_THAT(with_values(), ::testing::UnorderedElementsAreArray(all()));
    EXPECT_THAT(with_secrets(), Contains(ref("app")));
    EXPECT_TRUE(state.uninstall.confirmation) << "the confirmation stays to try again";
    EXPECT_TRUE(std::holds_alternative<PackageDetailPage>(state.page));
}

TEST_F(UninstallTest, OnlyTheOpenConfirmationTakesItsListsAndOnlyOnceTheyAreKnown) {
    install_all();
    State state = opened(ref("app"));
    // The impact task is left unrun: until it answers, confirming does nothing.
    (void)automations_window_update(state, Uninstall{RequestUninstall{}});
    ASSERT_TRUE(state.uninstall.confirmation);
    EXPECT_THAT(texts(state, ref("app")), Contains("Uninstall (clears params + secrets)?"));
    const Update early = automations_window_update(state, Uninstall{ConfirmUninstall{}});
    EXPECT_FALSE(state.uninstall.removing);
    EXPECT_FALSE(early.request);

    const UninstallImpactLoaded for_app{
        .specifier = ref("app"),
        .impact = {.dependents = {ref("plugin")}, .orphans = {}, .unknown = {}}};
    (void)automations_window_update(state, Uninstall{CancelUninstall{}});
    (void)automations_window_update(state, Uninstall{for_app});
    EXPECT_FALSE(state.uninstall.confirmation) << "an answer after Cancel is dropped";

    (void)drive(state, Navigate{OpenInstalledPackage{ref("other")}});
    (void)automations_window_update(state, Uninstall{RequestUninstall{}});
    (void)automations_window_update(state, Uninstall{for_app});
    EXPECT_THAT(state.uninstall.confirmation->required_by, IsEmpty())
        << "another package's answer is not this one's";
    EXPECT_FALSE(state.uninstall.confirmation->loaded);

    (void)drive(state, Navigate{GoHome{}});
    EXPECT_FALSE(state.uninstall.confirmation) << "leaving the page closes it";
    EXPECT_EQ(locked(), all());
}

} // namespace
} // namespace tarvex_ui::windows::automations::uninstall_tests
