/*
 * Checks where one script parameter write ends up: a Secret goes to the credential store or, when
 * the store's Set fails, to a scrambled file, while Value and Unset work on a separate values file
 * in the Main folder. Tests write through the fixture's store() helper, then compare the returned
 * ParamStored with what the fake store and the disk hold. Steps within a test build on the state
 * left by the earlier ones, so their order matters.
 */
#include "script_packages/package_settings_store.hpp"

#include "fixtures/secret_test_support.hpp"
#include "fixtures/server_home.hpp"
#include "script_packages/package_params.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using fixtures::ServerHome;
using tarvex_testing::FakeCredentialStore;
using tarvex_testing::HasError;
using Operation = FakeCredentialStore::Operation;

constexpr std::string_view kWeather = "tarvex://ada/weather";

class PackageSettingsStoreTest : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return home_.home() / "Main"; }
    std::filesystem::path values_file() const { return folder() / kPackageParamsFileName; }
    // Calls value() on the load result, so it suits only steps where the values file can be read;
    // the test with broken JSON compares raw text instead.
    PackageParamValues values() const { return package_params_load(folder()).value(); }
    tarvex_platform::Result<ParamStored> store(const ParamWrite& write, std::string_view key,
                                               std::string_view specifier = kWeather) {
        return store_package_secrets(fixtures::secret_context(store_, home_.home()), write, "Main",
                                     specifier, key);
    }

    ServerHome home_;
    FakeCredentialStore store_;
};

TEST_F(PackageSettingsStoreTest, SecretsGoToTheStoreOrItsFileAndNeverToTheValues) {
    EXPECT_EQ(store(param_write::Secret{"t-1"}, "token"), ParamStored::Keyring);
    EXPECT_EQ(store_.stored(record_files::package_secret_entry("Main", kWeather, "token")), "t-1");
    EXPECT_FALSE(std::filesystem::exists(folder() / kPackageSecretsFile));

    store_.break_operation(Operation::Set);
    EXPECT_EQ(store(param_write::Secret{"t-2"}, "token"), ParamStored::ScrambledFile);
    // The fake took t-1 before Set was broken, so this read also proves that the older entry does
    // not win over the newer t-2 in the file.
    EXPECT_EQ(package_secret_get(fixtures::secret_context(store_, home_.home()), "Main", kWeather,
                                 "token"),
              "t-2");
    EXPECT_FALSE(std::filesystem::exists(values_file()));
}

TEST_F(PackageSettingsStoreTest, ValuesReplaceTheirKeyAndUnsetsDropEmptiedPackages) {
    ASSERT_EQ(store(param_write::Value{json::Value(3)}, "count"), ParamStored::ValuesFile);
    ASSERT_EQ(store(param_write::Value{json::Value("north")}, "city"), ParamStored::ValuesFile);
    ASSERT_EQ(store(param_write::Value{json::Value("south")}, "city"), ParamStored::ValuesFile);
    ASSERT_EQ(store(param_write::Value{json::Value(true)}, "on", "tarvex://ada/other"),
              ParamStored::ValuesFile);
    EXPECT_EQ(values(),
              (PackageParamValues{{std::string(kWeather),
                                   {{"city", json::Value("south")}, {"count", json::Value(3)}}},
                                  {"tarvex://ada/other", {{"on", json::Value(true)}}}}));
    EXPECT_EQ(store_.size(), 0U) << "values never reach the credential store";

    // Removing count leaves city behind; removing city too empties the weather package, whose
    // whole entry must then vanish while the other package stays.
    ASSERT_EQ(store(param_write::Unset{}, "count"), ParamStored::ValuesFile);
    ASSERT_EQ(store(param_write::Unset{}, "city"), ParamStored::ValuesFile);
    EXPECT_EQ(values(), (PackageParamValues{{"tarvex://ada/other", {{"on", json::Value(true)}}}}));

    // Text and write time are both kept, because a rewrite with identical bytes would pass a
    // comparison of the text alone.
    const std::string before = ServerHome::read(values_file());
    const auto written_at = std::filesystem::last_write_time(values_file());
    ASSERT_EQ(store(param_write::Unset{}, "city"), ParamStored::ValuesFile);
    // The call above names a package that is already gone, this one a package that exists without
    // the key; both still report ValuesFile.
    ASSERT_EQ(store(param_write::Unset{}, "gone", "tarvex://ada/other"), ParamStored::ValuesFile);
    EXPECT_EQ(std::filesystem::last_write_time(values_file()), written_at)
        << "nothing to remove writes nothing";
    EXPECT_EQ(ServerHome::read(values_file()), before);
}

TEST_F(PackageSettingsStoreTest, AnUnreadableValuesFileIsAnErrorAndStaysAsItWas) {
    ServerHome::write(values_file(), "{not json");
    EXPECT_THAT(store(param_write::Value{json::Value(1)}, "count"),
                HasError("Failed to parse " + values_file().string()));
    // Unset has to load the file before it can remove a key, so it fails with the same parse error
    // as a write.
    EXPECT_THAT(store(param_write::Unset{}, "count"),
                HasError("Failed to parse " + values_file().string()));
    EXPECT_EQ(ServerHome::read(values_file()), "{not json");
}

} // namespace
} // namespace tarvex_records::script_packages
